/*
 * Checks the number, date, time, flag, trim and padding texts with tables of inputs and expected
 * results, one loop per table. Some rows spell spaces and control bytes as {SP} or {09}, which
 * Bytes turns into the real bytes. A failed row is reported and the loop goes on, since the checks
 * are EXPECT ones.
 */
#include "common/texts.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "tests/support/byte_notation.h"

namespace quorvane::test {
namespace {

constexpr std::int32_t kInt32Max = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t kInt32Min = std::numeric_limits<std::int32_t>::min();

// The time fields stay as ClockReading leaves them; the date texts read only year, month and day.
ClockReading Date(int year, int month, int day) {
  ClockReading r;
  r.year = year;
  r.month = month;
  r.day = day;
  return r;
}

// SystemTimeText does not read the date, so the fixed one here has no effect on the result.
ClockReading Time(int hour, int minute, int second, int hundredths) {
  ClockReading r = Date(2026, 12, 22);
  r.hour = hour;
  r.minute = minute;
  r.second = second;
  r.hundredths = hundredths;
  return r;
}

// The 10 and -10 rows show that a final zero survives, 2147483648 goes past 32 bits, and the
// lowest 64-bit value has a magnitude that no positive signed 64-bit integer holds.
TEST(NumberTextTest, SignPositionDigitsAndOneSpace) {
  static const struct {
    std::int64_t value;
    const char* expected;
  } cases[] = {
      {0, "{SP}0{SP}"},
      {12, "{SP}12{SP}"},
      {10, "{SP}10{SP}"},
      {-5, "-5{SP}"},
      {-10, "-10{SP}"},
      {1000000, "{SP}1000000{SP}"},
      {2147483648LL, "{SP}2147483648{SP}"},
      {std::numeric_limits<std::int64_t>::max(), "{SP}9223372036854775807{SP}"},
      {std::numeric_limits<std::int64_t>::min(), "-9223372036854775808{SP}"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(NumberText(c.value), Bytes(c.expected)) << "value " << c.value;
  }
}

// Rows cover where reading stops ("12abc", "1e5"), signs without a digit right behind them,
// fractions cut toward zero, and both ends of the 32-bit range. The long rows of nines exceed 64
// bits as well, so they need the digits to stop adding up at the limit.
TEST(NumberValueTest, LeadingSpacesSignDigitsFractionTruncatedAndClamped) {
  static const struct {
    const char* text;
    std::int32_t expected;
  } cases[] = {
      {" 12", 12},
      {"  12", 12},
      {"12", 12},
      {"0012", 12},
      {"12abc", 12},
      {"12 34", 12},
      {" 12 ", 12},
      {"5-", 5},
      {"1e5", 1},
      {"-7", -7},
      {"+3", 3},
      {"-0", 0},
      {"- 5", 0},
      {"+ 3", 0},
      {"--5", 0},
      {"+-5", 0},
      {"-", 0},
      {"+", 0},
      {".5", 0},
      {"-.5", 0},
      {"3.", 3},
      {"3.9", 3},
      {"12.99", 12},
      {"3.9.9", 3},
      {"-3.9", -3},
      {"-0.9", 0},
      {"", 0},
      {"abc", 0},
      {"    ", 0},
      {"{09}5", 0},  // only spaces are skipped
      {"2147483647", kInt32Max},
      {"2147483648", kInt32Max},
      {"99999999999999999999999999", kInt32Max},
      {"2147483647.9", kInt32Max},
      {"-2147483648", kInt32Min},
      {"-2147483648.5", kInt32Min},
      {"-2147483649", kInt32Min},
      {"-99999999999999999999999999", kInt32Min},
      {"  -2147483647", -2147483647},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(NumberValue(Bytes(c.text)), c.expected) << "text \"" << c.text << "\"";
  }
}

// Hundredths of 49 and 50 sit on either side of the rounding step. 12:34:59.50 carries into the
// minute, 09:59:59.99 into the hour, and 23:59:59.50 gives 24:00:00 because the hour is not
// wrapped.
TEST(SystemTimeTextTest, SecondsRoundedToTheNearestWithTheCarryUnwrapped) {
  static const struct {
    int hour, minute, second, hundredths;
    const char* expected;
  } cases[] = {
      {0, 0, 0, 0, "00:00:00"},     {8, 5, 3, 0, "08:05:03"},     {12, 34, 56, 50, "12:34:57"},
      {12, 34, 59, 50, "12:35:00"}, {12, 34, 59, 49, "12:34:59"}, {12, 58, 59, 50, "12:59:00"},
      {9, 59, 59, 99, "10:00:00"},  {23, 59, 59, 49, "23:59:59"}, {23, 59, 59, 50, "24:00:00"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(SystemTimeText(Time(c.hour, c.minute, c.second, c.hundredths)), c.expected)
        << c.hour << ":" << c.minute << ":" << c.second << "." << c.hundredths;
  }
}

TEST(SystemDateTextTest, MonthDayFourDigitYear) {
  static const struct {
    int year, month, day;
    const char* expected;
  } cases[] = {
      {1994, 1, 5, "01-05-1994"},
      {2026, 12, 22, "12-22-2026"},
      {2000, 10, 31, "10-31-2000"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(SystemDateText(Date(c.year, c.month, c.day)), c.expected) << c.expected;
  }
}

// Each month has one row, so a misplaced name in the table shows up. Days 10, 20 and 30 make sure
// that only a leading zero is dropped.
TEST(TodayTextTest, MonthNameDayWithoutLeadingZeroCommaYear) {
  static const struct {
    int year, month, day;
    const char* expected;
  } cases[] = {
      {1994, 1, 5, "January 5,1994"},     {1994, 2, 10, "February 10,1994"},
      {1994, 3, 7, "March 7,1994"},       {2026, 4, 1, "April 1,2026"},
      {2026, 5, 9, "May 9,2026"},         {2026, 6, 20, "June 20,2026"},
      {2026, 7, 30, "July 30,2026"},      {2026, 8, 31, "August 31,2026"},
      {2026, 9, 5, "September 5,2026"},   {2026, 10, 10, "October 10,2026"},
      {2026, 11, 11, "November 11,2026"}, {2026, 12, 22, "December 22,2026"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TodayText(Date(c.year, c.month, c.day)), c.expected) << c.expected;
  }
}

// The year 2000 gives "00" and 2009 gives "09": the remainder by 100 keeps its leading zero.
TEST(TodayLogDateTest, MonthDayTwoDigitYearWithSlashes) {
  static const struct {
    int year, month, day;
    const char* expected;
  } cases[] = {
      {1994, 1, 5, "01/05/94"},
      {2026, 12, 22, "12/22/26"},
      {2000, 3, 7, "03/07/00"},
      {2009, 10, 31, "10/31/09"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TodayLogDate(Date(c.year, c.month, c.day)), c.expected) << c.expected;
  }
}

// Near misses count as off: one letter short, one letter more, or a space or a {09} byte beside
// the word.
TEST(SwitchTest, OnIsYesInAnyLetterCaseNothingTrimmed) {
  static const struct {
    const char* value;
    bool on;
  } cases[] = {
      {"yes", true},   {"Yes", true},   {"YES", true},   {"yEs", true},      {"Y", false},
      {"y", false},    {" YES", false}, {"YES ", false}, {"", false},        {"YE", false},
      {"YESS", false}, {"NO", false},   {"1", false},    {"{09}YES", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(IsOn(Bytes(c.value)), c.on) << "value \"" << c.value << "\"";
  }
}

// A name that merely contains the word, with an extension or a folder path, is not none.
TEST(SwitchTest, NoneIsNoneInAnyLetterCaseNothingTrimmed) {
  static const struct {
    const char* value;
    bool none;
  } cases[] = {
      {"none", true},   {"None", true},      {"NONE", true},      {"nOnE", true},
      {"NONE ", false}, {" NONE", false},    {"", false},         {"NON", false},
      {"N", false},     {"NONE.ans", false}, {"C:\\NONE", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(IsNone(c.value), c.none) << "value \"" << c.value << "\"";
  }
}

// The {09} and {00} bytes at the ends are not spaces, so they stay and shield the spaces inside
// them.
TEST(TrimTest, RemovesOnlyTheSpaceByte) {
  static const struct {
    const char* text;
    const char* both;
    const char* trailing;
  } cases[] = {
      {"{SP*2}ab{SP*2}", "ab", "{SP*2}ab"},
      {"{SP}a b{SP}", "a b", "{SP}a b"},
      {"{SP*3}", "", ""},
      {"", "", ""},
      {"{09}ab{09}", "{09}ab{09}", "{09}ab{09}"},
      {"{00}{SP}a{SP}{00}", "{00}{SP}a{SP}{00}", "{00}{SP}a{SP}{00}"},
  };
  for (const auto& c : cases) {
    // Both trims return views, so a named string holds the bytes they point into.
    std::string text = Bytes(c.text);
    EXPECT_EQ(TrimSpaces(text), Bytes(c.both)) << "text \"" << c.text << "\"";
    EXPECT_EQ(TrimTrailingSpaces(text), Bytes(c.trailing)) << "text \"" << c.text << "\"";
  }
}

// Width 0 gives an empty text, an exact fit is left alone, and a space in front counts as content
// and is kept.
TEST(FitFieldTest, CutsOrFillsWithSpaces) {
  static const struct {
    const char* text;
    size_t width;
    const char* expected;
  } cases[] = {
      {"abc", 5, "abc{SP*2}"}, {"abcdef", 3, "abc"}, {"", 2, "{SP*2}"},
      {"ab", 2, "ab"},         {"ab", 0, ""},        {"{SP}a", 3, "{SP}a{SP}"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FitField(Bytes(c.text), c.width), Bytes(c.expected))
        << "text \"" << c.text << "\" width " << c.width;
  }
}

}  // namespace
}  // namespace quorvane::test
