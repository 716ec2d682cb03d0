/*
 * Gives a run a calendar day of its own, from --date or today, and installs a clock that starts at
 * noon on it. The same strict check serves the option's validator and day(), so both accept the
 * same texts.
 */
#include "run_clock.h"

#include <cctype>

#include "game/core/timeline.h"
#include "platform/services.h"

namespace valkor {

namespace {
std::optional<CalendarDate> strictDate(const std::string& s) {
  // The shape is fixed before parsing: 2024-5-01 has nine characters and fails here, while
  // 2023-02-30 passes and is refused by the calendar check below.
  if (s.size() != 10 || s[4] != '-' || s[7] != '-') return std::nullopt;
  for (size_t i : {0, 1, 2, 3, 5, 6, 8, 9})
    if (!std::isdigit(static_cast<unsigned char>(s[i]))) return std::nullopt;
  auto d = parseShortDate(s);
  if (!d || !isCalendarDate(*d)) return std::nullopt;
  return d;
}
}  // namespace

std::chrono::system_clock::time_point RunWallClock::noonOf(CalendarDate d) {
  // sys_days carries no time zone, so this is noon UTC on every machine.
  auto day = std::chrono::sys_days(std::chrono::year(d.year) / std::chrono::month(static_cast<unsigned>(d.month)) /
                                   std::chrono::day(static_cast<unsigned>(d.day)));
  return day + std::chrono::hours(12);
}

void DateOption::add(CLI::App& cmd) {
  cmd.add_option("--date", text,
                 "the local date of the run, YYYY-MM-DD: the run starts at 12:00 on that day (default: today, "
                 "printed as \"date YYYY-MM-DD\")")
      ->check(CLI::Validator(
          [](std::string& s) -> std::string {
            return strictDate(s) ? std::string() : "--date wants a calendar day YYYY-MM-DD, got \"" + s + "\"";
          },
          "YYYY-MM-DD"));
}

CalendarDate DateOption::day() const {
  // Empty text fails the check too, which is how a missing option becomes today.
  if (auto d = strictDate(text)) return *d;
  return dateOf(SystemWallClock().localNow());
}

void DateOption::install(World& w) const {
  // Read once, so the clock and the timeline line agree even if midnight passes in between.
  CalendarDate d = day();
  platform(w).wallClock = std::make_shared<RunWallClock>(w, d);
  timeline(w, "date", shortDate(d));
}

}  // namespace valkor
