/*
 * Converts calendar dates to and from fixed-width text and counts the days between two of them.
 * Parsing cuts the text at fixed positions, takes decimal digits only and accepts the result only
 * when that day exists. Differences go through chrono's day count, which takes care of month
 * lengths and leap years.
 */
#include "platform/dates.h"

#include <chrono>

#include <fmt/format.h>

namespace valkor {

namespace {

// Signs and spaces are refused. Callers pass at most four characters, so the int cannot overflow.
std::optional<int> digits(std::string_view s) {
  int v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return std::nullopt;
    v = v * 10 + (c - '0');
  }
  return v;
}

std::optional<CalendarDate> fromFields(std::string_view y, std::string_view m, std::string_view d) {
  auto yy = digits(y), mm = digits(m), dd = digits(d);
  if (!yy || !mm || !dd) return std::nullopt;
  CalendarDate date{*yy, *mm, *dd};
  if (!isCalendarDate(date)) return std::nullopt;
  return date;
}

std::chrono::sys_days daysOf(const CalendarDate& d) {
  return std::chrono::sys_days(std::chrono::year_month_day(
      std::chrono::year(d.year), std::chrono::month(static_cast<unsigned>(d.month)),
      std::chrono::day(static_cast<unsigned>(d.day))));
}

}  // namespace

bool isCalendarDate(const CalendarDate& d) {
  // The ranges come first because chrono's month and day hold only small values reliably. ok()
  // then settles the month's length: 2024-02-29 passes, 2023-02-29 does not.
  if (d.year < 1 || d.year > 9999 || d.month < 1 || d.month > 12 || d.day < 1 || d.day > 31)
    return false;
  return std::chrono::year_month_day(std::chrono::year(d.year),
                                     std::chrono::month(static_cast<unsigned>(d.month)),
                                     std::chrono::day(static_cast<unsigned>(d.day)))
      .ok();
}

std::string compactDate(const CalendarDate& d) {
  return fmt::format("{:04}{:02}{:02}", d.year, d.month, d.day);
}

std::optional<CalendarDate> parseCompactDate(std::string_view t) {
  if (t.size() != 8) return std::nullopt;
  return fromFields(t.substr(0, 4), t.substr(4, 2), t.substr(6, 2));
}

std::string shortDate(const CalendarDate& d) {
  return fmt::format("{:04}-{:02}-{:02}", d.year, d.month, d.day);
}

std::optional<CalendarDate> parseShortDate(std::string_view t) {
  if (t.size() == 10 && t[4] == '-' && t[7] == '-')
    return fromFields(t.substr(0, 4), t.substr(5, 2), t.substr(8, 2));
  // Anything without the two dashes in place is tried as the compact form, whose length test
  // refuses the rest.
  return parseCompactDate(t);
}

int daysSince(const CalendarDate& stored, const LocalDateTime& now) {
  CalendarDate today = dateOf(now);
  // An invalid date on either side counts as 0 days, the same answer as for today. From 2024-02-28
  // to 2024-03-01 the result is 2.
  if (!isCalendarDate(stored) || !isCalendarDate(today)) return 0;
  return static_cast<int>((daysOf(today) - daysOf(stored)).count());
}

}  // namespace valkor
