#pragma once
// A world for tests: manual clock at 60 frames per second, fixed seed, captured log.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/engine.h"

namespace valkor::test {

class TestWorld {
 public:
  explicit TestWorld(uint64_t seed = 1234, std::string name = "test");
  ~TestWorld();

  World& world() { return *world_; }
  World* operator->() { return world_.get(); }

  void stepFrames(int n) { world_->stepFrames(n); }
  // Steps whole frames until at least `s` more seconds of real time have passed.
  void stepSeconds(double s);

  const std::vector<std::string>& logLines() const { return lines_; }
  bool logged(std::string_view fragment) const;
  void clearLog() { lines_.clear(); }

 private:
  std::unique_ptr<World> world_;
  std::unique_ptr<WorldScope> scope_;
  std::vector<std::string> lines_;
};

}  // namespace valkor::test
