#pragma once
// The two date forms of the profile store, both of the local calendar:
//   compact date  "yyyyMMdd", read back by position (year 0-3, month 4-5, day 6-7);
//   short date    written "yyyy-MM-dd" whatever the device's culture; read back from that form
//                 or from the compact form.
// A stored text that is not one of these forms, or names no calendar day, reads as no date.

#include <optional>
#include <string>
#include <string_view>

#include "platform/wall_clock.h"

namespace valkor {

struct CalendarDate {
  int year = 1970, month = 1, day = 1;
  constexpr bool operator==(const CalendarDate&) const = default;
};

inline CalendarDate dateOf(const LocalDateTime& t) { return {t.year, t.month, t.day}; }
bool isCalendarDate(const CalendarDate& d);

std::string compactDate(const CalendarDate& d);
inline std::string compactDate(const LocalDateTime& t) { return compactDate(dateOf(t)); }
std::optional<CalendarDate> parseCompactDate(std::string_view text);

std::string shortDate(const CalendarDate& d);
inline std::string shortDate(const LocalDateTime& t) { return shortDate(dateOf(t)); }
std::optional<CalendarDate> parseShortDate(std::string_view text);

// Whole days from the midnight that begins `stored` to `now`: above 0 once a later calendar day
// has begun, negative when the stored day lies ahead (the clock was set back).
int daysSince(const CalendarDate& stored, const LocalDateTime& now);

}  // namespace valkor
