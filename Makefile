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

# One clang build serves the sanitized tests and the fuzz targets: every object carries ASan, UBSan
# and coverage instrumentation; only the fuzz_* programs link libFuzzer.
SAN_ARGS := -DVALKOR_SANITIZE=ON -DVALKOR_FUZZ=ON -DVALKOR_BENCH=OFF -DVALKOR_WERROR=ON -DCMAKE_BUILD_TYPE=$(SAN_BUILD_TYPE)
SAN_BUILD_TYPE ?= RelWithDebInfo

asan: deps
	@[ -f build-asan/CMakeCache.txt ] || CC=clang CXX=clang++ cmake -S . -B build-asan -G "$(GENERATOR)" $(SAN_ARGS)
	cmake --build build-asan -j $(JOBS)
	cd build-asan && ctest --output-on-failure -j $(JOBS)

fuzz: deps
	@[ -f build-asan/CMakeCache.txt ] || CC=clang CXX=clang++ cmake -S . -B build-asan -G "$(GENERATOR)" $(SAN_ARGS)
	cmake --build build-asan -j $(JOBS) --target $$(cd fuzz && ls fuzz_*.cpp | sed 's/\.cpp$$//')

clean:
	rm -rf build build-asan
