/*
 * Keeps a World and its scope alive for one test and collects what the world logs after
 * construction, for logged() to search.
 */
#include "support/test_world.h"

namespace valkor::test {

TestWorld::TestWorld(uint64_t seed, std::string name) {
  WorldConfig cfg;
  cfg.clock = std::make_unique<ManualClock>(1.0 / 60.0);
  cfg.seed = seed;
  cfg.name = std::move(name);
  world_ = std::make_unique<World>(std::move(cfg));
  scope_ = std::make_unique<WorldScope>(*world_);
  world_->log().subscribe([this](LogLevel level, std::string_view text) {
    std::string line = level == LogLevel::Info ? "" : std::string(toString(level)) + ": ";
    line += text;
    lines_.push_back(std::move(line));
  });
}

TestWorld::~TestWorld() {
  // The world goes while lines_, which its log callback appends to, still exists; default member
  // order would destroy lines_ first.
  world_.reset();
  scope_.reset();
}

void TestWorld::stepSeconds(double s) {
  // The 1e-9 slack keeps a sum of frame times that rounds just short of the target from costing an
  // extra frame.
  double end = world_->time().realtimeSinceStartup + s - 1e-9;
  for (int guard = 0; guard < 10'000'000 && world_->time().realtimeSinceStartup < end; ++guard)
    world_->step();
}

bool TestWorld::logged(std::string_view fragment) const {
  for (auto& l : lines_)
    if (l.find(fragment) != std::string::npos) return true;
  return false;
}

}  // namespace valkor::test
