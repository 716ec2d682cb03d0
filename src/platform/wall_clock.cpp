/*
 * Converts time points to calendar fields and text, and parses such text back to a count of
 * seconds. `WallClock` uses the machine's time zone, `FixedWallClock` UTC, and both fill their
 * result through `fromTm`. The parser consumes its input from the front, one number or separator
 * at a time.
 */
#include "platform/wall_clock.h"

#include <ctime>

#include <fmt/format.h>

namespace valkor {

namespace {
// `tm` counts years from 1900 and months from 0, so 124 and 0 become 2024 and 1.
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

// UTC makes the result independent of the time zone of the machine.
LocalDateTime FixedWallClock::local(std::chrono::system_clock::time_point t) const {
  std::time_t tt = std::chrono::system_clock::to_time_t(t);
  std::tm tm{};
  gmtime_r(&tt, &tm);
  return fromTm(tm);
}

std::string WallClock::localNowText() const {
  LocalDateTime d = localNow();
  // Only minutes and seconds are padded, as in "2024/3/5 7:05:09".
  return fmt::format("{}/{}/{} {}:{:02}:{:02}", d.year, d.month, d.day, d.hour, d.minute, d.second);
}

}  // namespace valkor

namespace valkor {

namespace {
// A decimal number of 1 to `maxDigits` digits at the front of `s`, which it leaves behind.
std::optional<int> takeNumber(std::string_view& s, size_t maxDigits) {
  size_t n = 0;
  int v = 0;
  while (n < s.size() && n < maxDigits && s[n] >= '0' && s[n] <= '9') v = v * 10 + (s[n++] - '0');
  // A longer run of digits is refused, not split: "123" with `maxDigits` 2 fails and leaves `s`
  // untouched.
  if (n == 0 || (n < s.size() && s[n] >= '0' && s[n] <= '9')) return std::nullopt;
  s.remove_prefix(n);
  return v;
}

bool takeChar(std::string_view& s, char c) {
  if (s.empty() || s.front() != c) return false;
  s.remove_prefix(1);
  return true;
}
}  // namespace

std::optional<int64_t> secondsOfDateTimeText(std::string_view text) {
  std::string_view s = text;
  auto year = takeNumber(s, 4);
  if (!year || !takeChar(s, '/')) return std::nullopt;
  auto month = takeNumber(s, 2);
  if (!month || !takeChar(s, '/')) return std::nullopt;
  auto day = takeNumber(s, 2);
  if (!day || !takeChar(s, ' ')) return std::nullopt;
  auto hour = takeNumber(s, 2);
  if (!hour || !takeChar(s, ':')) return std::nullopt;
  auto minute = takeNumber(s, 2);
  if (!minute || !takeChar(s, ':')) return std::nullopt;
  auto second = takeNumber(s, 2);
  if (!second || !s.empty()) return std::nullopt;
  if (*hour > 23 || *minute > 59 || *second > 59) return std::nullopt;
  std::chrono::year_month_day ymd{std::chrono::year(*year), std::chrono::month(static_cast<unsigned>(*month)),
                                  std::chrono::day(static_cast<unsigned>(*day))};
  // Refuses dates that do not exist, such as 2023/2/29.
  if (!ymd.ok()) return std::nullopt;
  int64_t days = std::chrono::sys_days(ymd).time_since_epoch().count();
  // No time zone is applied: "1970/1/2 03:04:05" gives 86400 + 10800 + 240 + 5 = 97445.
  return days * 86400 + *hour * 3600 + *minute * 60 + *second;
}

}  // namespace valkor
