/*
 * Checks the text date functions against the civil calendar of std::chrono and against fixed
 * cases. Dates are digit texts of eight (YYYYMMDD), six (YYMMDD) or four (YYMM) characters, with
 * two-digit years placed in a century by a pivot. Day numbers count from 1600-01-01 as day 0, so
 * the exhaustive loops can compare day numbers, weekdays, validity and AddDays with chrono's own
 * arithmetic. Text8 turns a chrono date into the eight-digit form used on the text side.
 */
#include "text/dates.h"

#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <string>

namespace text {
namespace {

namespace chr = std::chrono;

// Each part is zero-padded to its width, so 2024-03-15 gives "2024" + "03" + "15".
std::string Text8(const chr::year_month_day& d) {
  return ZeroPadded(static_cast<int>(d.year()), 4) +
         ZeroPadded(static_cast<unsigned>(d.month()), 2) +
         ZeroPadded(static_cast<unsigned>(d.day()), 2);
}

// Every day from 1600-01-01 to 2400-12-31 against the standard library's
// civil calendar: the day number, the day of the week, validity, and the
// way back through AddDays.
TEST(TextDates, EveryDayAgainstTheCivilCalendar) {
  const chr::sys_days origin = chr::year{1600} / 1 / 1;
  const chr::sys_days last = chr::year{2400} / 12 / 31;
  std::string previous;
  for (chr::sys_days day = origin; day <= last; day += chr::days{1}) {
    const std::string t = Text8(chr::year_month_day{day});
    // Days since the origin: 1601-01-01 gives 366, because 1600 is a leap year.
    const int number = static_cast<int>((day - origin).count());
    ASSERT_EQ(DayNumber(t), number) << t;
    ASSERT_TRUE(IsValidDate(t)) << t;
    // c_encoding counts Sunday as 0 through Saturday as 6, so 2000-01-01, a Saturday, gives 6.
    ASSERT_EQ(DayOfWeek(t), static_cast<int>(chr::weekday{day}.c_encoding())) << t;
    ASSERT_EQ(AddDays("16000101", number), t);
    // Skipped on the first day, which has no previous text; later days check one step forward and
    // one step back.
    if (!previous.empty()) {
      ASSERT_EQ(AddDays(previous, 1), t);
      ASSERT_EQ(AddDays(t, -1), previous);
    }
    previous = t;
  }
}

TEST(TextDates, ValidityAgainstTheCivilCalendar) {
  for (int y = 1599; y <= 2401; ++y) {
    for (unsigned m = 0; m <= 13; ++m) {
      for (unsigned d = 0; d <= 32; ++d) {
        const std::string t = ZeroPadded(y, 4) + ZeroPadded(m, 2) + ZeroPadded(d, 2);
        // chrono rejects month 0 or 13 and day 0 or 32 by itself; years before 1600 are invalid
        // for the text functions whatever the calendar says.
        const bool ok = y >= 1600 && chr::year_month_day{chr::year{y}, chr::month{m}, chr::day{d}}.ok();
        ASSERT_EQ(IsValidDate(t), ok) << t;
      }
    }
  }
}

TEST(TextDates, AddDaysRoundTripsOverLongSpans) {
  const char* starts[] = {"16000101", "16000229", "17000228", "19991231", "20000229", "24001231"};
  const int steps[] = {1, -1, 28, 365, 366, -366, 1461, 36524, -36524, 146097, -146097, 1000000};
  for (const char* s : starts) {
    for (int n : steps) {
      const std::string r = AddDays(s, n);
      // A sum before day 0 leaves the text unchanged: "16000229" is day 59, and 59 - 366 < 0.
      if (DayNumber(s) + n < 0) {
        EXPECT_EQ(r, s);
        continue;
      }
      ASSERT_TRUE(IsValidDate(r)) << s << " " << n;
      EXPECT_EQ(DayNumber(r), DayNumber(s) + n) << s << " " << n;
    }
  }
}

TEST(TextDates, PartsAndPivot) {
  // Two-digit years pivot between 35 and 36: "35" gives 2035 and "36" gives 1936. A
  // seven-character text gives 0.
  EXPECT_EQ(YearOf("350101"), 2035);
  EXPECT_EQ(YearOf("360101"), 1936);
  EXPECT_EQ(YearOf("0003"), 2000);
  EXPECT_EQ(YearOf("9912"), 1999);
  EXPECT_EQ(YearOf("1234567"), 0);
  EXPECT_EQ(YearOf("20240315"), 2024);
  EXPECT_EQ(MonthOf("240315"), 3);
  EXPECT_EQ(MonthOf("2403"), 3);
  EXPECT_EQ(MonthOf("20240315"), 3);
  EXPECT_EQ(MonthOf("12345"), 0);
  EXPECT_EQ(DayOf("240315"), 15);
  EXPECT_EQ(DayOf("20240315"), 15);
  // A four-character text has no day part, and DayOf gives 1 for it.
  EXPECT_EQ(DayOf("2403"), 1);
  EXPECT_EQ(CenturyOf("35"), "20");
  EXPECT_EQ(CenturyOf("36"), "19");
  EXPECT_EQ(CenturyOf(""), "20");
  EXPECT_EQ(DateTextLength("2024"), 4);
  EXPECT_EQ(DateTextLength("240315"), 6);
  EXPECT_EQ(DateTextLength("2024031"), 0);
  EXPECT_EQ(DateTextLength("2024-3-1"), 0);
  EXPECT_EQ(DateTextLength(""), 0);
  EXPECT_EQ(TextToInt("0812"), 812);
  EXPECT_EQ(TextToInt("x"), 0);
}

TEST(TextDates, Validity) {
  struct Case {
    const char* T;
    bool Valid;
  };
  const Case cases[] = {
      {"20000229", true}, {"19000229", false}, {"20240431", false}, {"15991231", false},
      {"2402", true},     {"2413", false},     {"2400", false},     {"000229", true},
      {"010229", false},  {"360229", true},    {"20241301", false}, {"20240100", false},
      {"2024011 ", false}, {"", false},        {"abcdefgh", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsValidDate(c.T), c.Valid) << c.T;
}

TEST(TextDates, DayNumbersAndDifferences) {
  EXPECT_EQ(DayNumber("16000101"), 0);
  EXPECT_EQ(DayNumber("16010101"), 366);
  EXPECT_EQ(DayNumber("15991231"), 0);
  EXPECT_EQ(DayNumber("2401"), DayNumber("20240101"));
  EXPECT_EQ(DayNumber("240101"), DayNumber("20240101"));
  EXPECT_EQ(DayNumber("abc"), 0);
  // Not checked first, but never out of the month table.
  EXPECT_EQ(DayNumber("20249901"), DayNumber("20241201") + 30 + 1);
  EXPECT_EQ(DayOfWeek("20000101"), 6);
  EXPECT_EQ(DayOfWeek("16000101"), 6);
  EXPECT_EQ(DayOfWeek("20240101"), 1);
  EXPECT_EQ(DayOfWeek("20240230"), 7);
  // The first date minus the second: "000228" is read as 2000-02-28, and 29 February lies between,
  // so the result is 2.
  EXPECT_EQ(DaysBetween("20000301", "000228"), 2);
  EXPECT_EQ(DaysBetween("000228", "20000301"), -2);
  // A text with month 00 or an unrecognised length gives 0.
  EXPECT_EQ(DaysBetween("2000", "20000301"), 0);
  EXPECT_EQ(DaysBetween("20240101", "2024010"), 0);
}

TEST(TextDates, AddDaysKeepsTheForm) {
  struct Case {
    const char* T;
    int N;
    const char* Want;
  };
  const Case cases[] = {
      {"20240228", 1, "20240229"},
      {"20240228", 2, "20240301"},
      {"240228", 2, "240301"},
      {"2402", 30, "2403"},      // a month text: the month of that day
      {"20231231", 1, "20240101"},
      {"16000101", -1, "16000101"},  // before the origin: unchanged
      {"99991231", 1, "99991231"},   // past year 9999: unchanged
      {"20240101", INT_MAX, "20240101"},
      {"20240101", INT_MIN, "20240101"},
      {"2024011", 1, "2024011"},     // not a date text
      {"", 5, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(AddDays(c.T, c.N), c.Want) << c.T << " " << c.N;
}

TEST(TextDates, MonthsYearsAndHelpers) {
  EXPECT_EQ(DaysInMonth("20240201"), 29);
  // 2100 is divisible by 100 but not by 400, so it is not a leap year.
  EXPECT_EQ(DaysInMonth("21000201"), 28);
  EXPECT_EQ(DaysInMonth("2404"), 30);
  EXPECT_EQ(DaysInMonth("200013"), 0);
  EXPECT_EQ(DaysInMonth("2000xx"), 0);
  EXPECT_EQ(DaysInYear("20000101"), 366);
  EXPECT_EQ(DaysInYear("19000101"), 365);
  EXPECT_EQ(DaysInYear("2000010"), 365);
  EXPECT_TRUE(IsLeapYear(2000));
  EXPECT_FALSE(IsLeapYear(1900));
  EXPECT_TRUE(IsLeapYear(2024));
  EXPECT_EQ(MonthEnd("200002"), "20000229");
  EXPECT_EQ(MonthEnd("190002"), "19000228");
  EXPECT_EQ(MonthEnd("202404"), "20240430");
  EXPECT_EQ(MonthEnd("2412"), "241231");
  EXPECT_EQ(MonthEnd("200013"), "200013??");
  // The all-zero six-digit text expands to 1980-01-01; other six-digit texts take their century
  // from the pivot.
  EXPECT_EQ(ExpandDate("000000"), "19800101");
  EXPECT_EQ(ExpandDate("240315"), "20240315");
  EXPECT_EQ(ExpandDate("991231"), "19991231");
  EXPECT_EQ(ExpandDate("2403"), "2403");
  EXPECT_EQ(ZeroPadded(7, 3), "007");
  EXPECT_EQ(ZeroPadded(1234, 2), "1234");
  // The sign counts toward the width, so -5 padded to 3 has one zero.
  EXPECT_EQ(ZeroPadded(-5, 3), "-05");
  EXPECT_EQ(ZeroPadded(0, 0), "0");
  EXPECT_EQ(DigitsOnly("2024.03.15."), "20240315");
  // The length of 3 keeps the zero byte in the string; it is not a digit and is dropped.
  EXPECT_EQ(DigitsOnly(std::string("a\0" "1", 3)), "1");
}

}  // namespace
}  // namespace text
