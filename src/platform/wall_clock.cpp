#include "platform/wall_clock.h"

#include <ctime>

#include <fmt/format.h>

namespace valkor {

namespace {
LocalDateTime fromTm(const std::tm& tm) {
  return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}
}  // namespace

LocalDateTime WallClock::local(std::chrono::system_clock::time_point t) const {
  std::time_t tt = std::chrono::system_clock::to_time_t(t);
  std::tm tm{};
  localtime_r(&tt, &tm);
  return fromTm(tm);
}

LocalDateTime FixedWallClock::local(std::chrono::system_clock::time_point t) const {
  std::time_t tt = std::chrono::system_clock::to_time_t(t);
  std::tm tm{};
  gmtime_r(&tt, &tm);
  return fromTm(tm);
}

std::string WallClock::localNowText() const {
  LocalDateTime d = localNow();
  return fmt::format("{}/{}/{} {}:{:02}:{:02}", d.year, d.month, d.day, d.hour, d.minute, d.second);
}

}  // namespace valkor
