// Number, date and time texts, switch tests and the system's fixed texts.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/ascii.h"
#include "platform/clock.h"

namespace quorvane {

// Fixed texts of the system.
inline constexpr std::string_view kVersionText = "3.00";
// The credits open the header lines of the bulletins and the notices; the columns after
// them are fixed, so their lengths are too.
inline constexpr std::string_view kCreditText = "Quorvane Bulletin Creator";
inline constexpr std::string_view kShortCreditText = "Quorvane Bulletin Maker";
static_assert(kCreditText.size() == 25);
static_assert(kShortCreditText.size() == 23);

// A number as written into output text: a sign position (space or "-"), the digits
// without leading zeros, then one space. 12 gives " 12 ", 0 gives " 0 ".
std::string NumberText(std::int64_t value);

// The value of a number text: leading spaces skipped, then an optional sign directly
// followed by digits, an optional "." and digits; anything else gives 0. Truncated
// toward zero and clamped to the signed 32-bit range.
std::int32_t NumberValue(std::string_view text);

// "MM-DD-YYYY".
std::string SystemDateText(const ClockReading& now);
// "hh:mm:ss", the seconds rounded to the nearest (hundredths 50 and up count up, the
// carry going into the minutes and hours; the hour does not wrap, so the last half
// second of a day shows 24:00:00).
std::string SystemTimeText(const ClockReading& now);
// "March 7,1994": month name, a space, the day without a leading zero, a comma, the year.
std::string TodayText(const ClockReading& now);
// "MM/DD", the date of a history entry.
std::string MonthDayText(const ClockReading& now);
// "MM/DD/YY", the date as the BBS writes it in its log.
std::string TodayLogDate(const ClockReading& now);

// A flag is on when, upper-cased, it equals "YES"; nothing is trimmed.
bool IsOn(std::string_view flag);
// A template entry or base name means none when, upper-cased, it equals "NONE".
bool IsNone(std::string_view entry);

// Cuts `text` to `width` bytes or fills it out with spaces.
std::string FitField(std::string_view text, size_t width);
// Removes the space byte 0x20 (only) from the ends.
std::string_view TrimSpaces(std::string_view text);
std::string_view TrimTrailingSpaces(std::string_view text);
// `text` in double quotes, as the setup check and the preview name a value the sysop wrote.
std::string InQuotes(std::string_view text);

}  // namespace quorvane
