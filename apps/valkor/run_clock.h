#pragma once
// The calendar of a run that must repeat: it starts at 12:00 on a given day and follows the world's
// real-time clock (simulated, like every other clock of the run), so the dates the calendars read
// and the times the result screens send are the same from run to run.

#include <CLI/CLI.hpp>

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "engine/world.h"
#include "platform/dates.h"
#include "platform/wall_clock.h"

namespace valkor {

class RunWallClock final : public WallClock {
 public:
  RunWallClock(World& w, CalendarDate day) : world_(w), start_(noonOf(day)) {}
  std::chrono::system_clock::time_point now() const override {
    return start_ + std::chrono::milliseconds(static_cast<int64_t>(world_.time().realtimeSinceStartup * 1000));
  }
  LocalDateTime local(std::chrono::system_clock::time_point t) const override { return utc_.local(t); }
  static std::chrono::system_clock::time_point noonOf(CalendarDate d);

 private:
  World& world_;
  std::chrono::system_clock::time_point start_;
  FixedWallClock utc_;
};

// The --date option: a day written YYYY-MM-DD that the calendar has; anything else is a usage
// error. Without it the run's day is today's local date.
struct DateOption {
  std::string text;
  void add(CLI::App& cmd);
  CalendarDate day() const;
  // Installs the run's clock and puts "date YYYY-MM-DD" on the timeline.
  void install(World& w) const;
};

}  // namespace valkor
