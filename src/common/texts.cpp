/*
 * Builds and parses small texts: padded numbers, dates, times, fixed-width fields and flags. The
 * functions hold no state. The date and time builders format the ClockReading they are handed
 * through TwoDigits, so texts made from one reading agree with each other.
 */
#include "common/texts.h"

#include <limits>

namespace quorvane {
namespace {

// Keeps only the last two decimal digits, so 7 gives "07" and 123 gives "23". The value must not
// be negative, as the characters would then fall below '0'.
std::string TwoDigits(int value) {
  std::string s(2, '0');
  s[0] = static_cast<char>('0' + (value / 10) % 10);
  s[1] = static_cast<char>('0' + value % 10);
  return s;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

std::string NumberText(std::int64_t value) {
  // Digits of the magnitude, taken without negating (INT64_MIN has no positive twin).
  std::string digits;
  std::int64_t v = value;
  do {
    // The remainder takes the sign of v, so -12 yields -2 first and the digit's sign is flipped
    // rather than the number's.
    int d = static_cast<int>(v % 10);
    digits.insert(digits.begin(), static_cast<char>('0' + (d < 0 ? -d : d)));
    v /= 10;
  } while (v != 0);
  return (value < 0 ? "-" : " ") + digits + " ";
}

std::int32_t NumberValue(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
    if (i + 1 >= text.size() || !IsDigit(text[i + 1])) return 0;
    negative = text[i] == '-';
    ++i;
  }
  // Only the whole part counts; the fraction is dropped by truncation toward zero.
  std::int64_t magnitude = 0;
  constexpr std::int64_t kLimit = std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1;
  while (i < text.size() && IsDigit(text[i])) {
    // Growth stops at the limit while the remaining digits are still passed over, so a long run of
    // digits cannot overflow 64 bits.
    if (magnitude < kLimit) magnitude = magnitude * 10 + (text[i] - '0');
    ++i;
  }
  // The limit is 2147483648: negated it is exactly the 32-bit minimum, while a positive value is
  // cut to 2147483647 below.
  if (magnitude > kLimit) magnitude = kLimit;
  std::int64_t value = negative ? -magnitude : magnitude;
  if (value > std::numeric_limits<std::int32_t>::max()) {
    value = std::numeric_limits<std::int32_t>::max();
  }
  return static_cast<std::int32_t>(value);
}

std::string SystemDateText(const ClockReading& now) {
  return TwoDigits(now.month) + "-" + TwoDigits(now.day) + "-" + std::to_string(now.year);
}

std::string SystemTimeText(const ClockReading& now) {
  int second = now.second + (now.hundredths >= 50 ? 1 : 0);
  int minute = now.minute;
  int hour = now.hour;
  // At 10:59:59 with 50 hundredths the second becomes 60, then the minute 60, which gives
  // 11:00:00.
  if (second == 60) {
    second = 0;
    if (++minute == 60) {
      minute = 0;
      ++hour;
    }
  }
  return TwoDigits(hour) + ":" + TwoDigits(minute) + ":" + TwoDigits(second);
}

std::string TodayText(const ClockReading& now) {
  static constexpr const char* kMonths[12] = {"January",   "February", "March",    "April",
                                              "May",       "June",     "July",     "August",
                                              "September", "October",  "November", "December"};
  // A month outside 1 to 12 shows as January, which keeps the index inside the table.
  int month = now.month >= 1 && now.month <= 12 ? now.month : 1;
  std::string day = TwoDigits(now.day);
  if (day[0] == '0') day.erase(0, 1);
  return std::string(kMonths[month - 1]) + " " + day + "," + std::to_string(now.year);
}

std::string MonthDayText(const ClockReading& now) {
  return TwoDigits(now.month) + "/" + TwoDigits(now.day);
}

std::string TodayLogDate(const ClockReading& now) {
  return TwoDigits(now.month) + "/" + TwoDigits(now.day) + "/" + TwoDigits(now.year % 100);
}

bool IsOn(std::string_view flag) { return UpperCase(flag) == "YES"; }

bool IsNone(std::string_view entry) { return UpperCase(entry) == "NONE"; }

std::string FitField(std::string_view text, size_t width) {
  std::string out(text.substr(0, width));
  out.resize(width, ' ');
  return out;
}

// Both trims return views into the caller's buffer, which must outlive them.
std::string_view TrimSpaces(std::string_view text) {
  size_t b = 0;
  while (b < text.size() && text[b] == ' ') ++b;
  return TrimTrailingSpaces(text.substr(b));
}

std::string_view TrimTrailingSpaces(std::string_view text) {
  size_t e = text.size();
  while (e > 0 && text[e - 1] == ' ') --e;
  return text.substr(0, e);
}

std::string InQuotes(std::string_view text) { return "\"" + std::string(text) + "\""; }

}  // namespace quorvane
