/*
 * Covers writing a date in two text forms, parsing stored texts back, and counting days between a
 * stored date and a local time. Parsers answer nullopt for a bad text, so a caller can treat it as
 * no date.
 */
#include <gtest/gtest.h>

#include "platform/dates.h"

namespace valkor {
namespace {

TEST(Dates, BothFormsAreWrittenWithFixedWidthFields) {
  LocalDateTime t{2024, 3, 7, 23, 59, 1};
  EXPECT_EQ(compactDate(t), "20240307");
  EXPECT_EQ(shortDate(t), "2024-03-07");
}

TEST(Dates, StoredTextsReadBackOrReadAsNoDate) {
  struct Case {
    const char* text;
    std::optional<CalendarDate> compact, shortForm;
  };
  const CalendarDate d{2024, 2, 29};
  // The short-form parser also takes the compact form, but not the other way round. A text must
  // match its form exactly and name a real day: 20240229 is accepted because 2024 is a leap year,
  // 20230229 is not.
  const Case cases[] = {
      {"20240229", d, d},
      {"2024-02-29", std::nullopt, d},
      {"20230229", std::nullopt, std::nullopt},  // no such day
      {"2024-13-01", std::nullopt, std::nullopt},
      {"20241301", std::nullopt, std::nullopt},
      {"20240100", std::nullopt, std::nullopt},
      {"00000101", std::nullopt, std::nullopt},
      {"", std::nullopt, std::nullopt},
      {"2024022", std::nullopt, std::nullopt},
      {"202402290", std::nullopt, std::nullopt},
      {"2024/02/29", std::nullopt, std::nullopt},
      {"3/7/2024", std::nullopt, std::nullopt},
      {"2024-2-29", std::nullopt, std::nullopt},
      {"+2024229", std::nullopt, std::nullopt},
      {"2024-02-2x", std::nullopt, std::nullopt},
      {"２０２４０２２９", std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(parseCompactDate(c.text), c.compact) << c.text;
    EXPECT_EQ(parseShortDate(c.text), c.shortForm) << c.text;
  }
}

TEST(Dates, DaysSinceCountsCalendarDaysFromTheStoredMidnight) {
  struct Case {
    CalendarDate stored;
    LocalDateTime now;
    int days;
  } cases[] = {
      {{2024, 3, 7}, {2024, 3, 7, 23, 59, 59}, 0},
      {{2024, 3, 7}, {2024, 3, 8, 0, 0, 0}, 1},
      {{2024, 2, 28}, {2024, 3, 1, 12, 0, 0}, 2},
      {{2023, 12, 31}, {2024, 1, 1, 0, 0, 1}, 1},
      {{2024, 3, 9}, {2024, 3, 7, 10, 0, 0}, -2},
  };
  for (const auto& c : cases) EXPECT_EQ(daysSince(c.stored, c.now), c.days) << compactDate(c.stored);
}

}  // namespace
}  // namespace valkor
