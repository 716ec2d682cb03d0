# Valkor build entry points. Every target does its own setup, so `make run` and `make test`
# work on a fresh machine.
BUILD      ?= build
JOBS       ?= $(shell nproc 2>/dev/null || echo 2)
GENERATOR  := $(shell command -v ninja >/dev/null 2>&1 && echo Ninja || echo "Unix Makefiles")
CMAKE_ARGS ?=
RUN_ARGS   ?=

DEB_PACKAGES := build-essential cmake ninja-build pkg-config clang libclang-rt-14-dev \
  nlohmann-json3-dev libfmt-dev libcli11-dev libsqlite3-dev libenet-dev libcurl4-openssl-dev \
  libstb-dev libcpp-httplib-dev librecast-dev libgtest-dev libgmock-dev libbenchmark-dev \
  fonts-wqy-microhei chromium

.PHONY: deps build run test bench asan fuzz clean

deps:
	@missing=$$(for p in $(DEB_PACKAGES); do \
	    dpkg-query -W -f='$${Status}\n' $$p 2>/dev/null | grep -q 'install ok installed' || echo $$p; \
	  done); \
	if [ -n "$$missing" ]; then \
	  echo "installing:" $$missing; \
	  SUDO=$$( [ "$$(id -u)" = 0 ] || echo sudo ); \
	  $$SUDO apt-get update -qq && DEBIAN_FRONTEND=noninteractive $$SUDO apt-get install -y -qq $$missing; \
	fi


build: deps
	@[ -f $(BUILD)/CMakeCache.txt ] || cmake -S . -B $(BUILD) -G "$(GENERATOR)" $(CMAKE_ARGS)
	cmake --build $(BUILD) -j $(JOBS)

run: build
	./$(BUILD)/valkor match $(RUN_ARGS)

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

bench: build
	./$(BUILD)/bench/valkor_bench

asan:
	@$(MAKE) --no-print-directory build test BUILD=build-asan CMAKE_ARGS="-DVALKOR_SANITIZE=ON -DVALKOR_BENCH=OFF -DVALKOR_WERROR=ON -DCMAKE_BUILD_TYPE=Debug"

fuzz: deps
	@[ -f build-fuzz/CMakeCache.txt ] || CXX=clang++ cmake -S . -B build-fuzz -G "$(GENERATOR)" -DVALKOR_FUZZ=ON -DVALKOR_TESTS=OFF -DVALKOR_BENCH=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build build-fuzz -j $(JOBS)

clean:
	rm -rf build build-asan build-fuzz
