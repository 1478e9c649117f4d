// The status screen as a run draws it at its start: rows 1 to 23 of the frame and its
// texts, as UTF-8, for the tests that look at the screen of a whole run.
#pragma once

#include <array>
#include <ctime>
#include <string>

namespace quorvane::test {

// The local time now in strftime's `format`.
inline std::string Strftime(const char* format) {
  std::time_t t = std::time(nullptr);
  std::tm local = *std::localtime(&t);
  char text[64];
  std::strftime(text, sizeof text, format, &local);
  return text;
}

// "Today is " and the date as the status screen writes it: no leading zero on the day,
// no space after the comma.
inline std::string TodayLine() {
  std::string day = Strftime("%d");
  if (day[0] == '0') day.erase(0, 1);
  return "Today is " + Strftime("%B") + " " + day + "," + Strftime("%Y");
}

// The status screen's rows as the snapshot prints them, from the start-up screen.
inline std::array<std::string, 23> StartupRows(const std::string& today_line) {
  const std::string rule = [] {
    std::string s;
    for (int i = 0; i < 78; ++i) s += "═";
    return s;
  }();
  auto rule_of = [](int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += "═";
    return s;
  };
  const std::string blank = "║" + std::string(78, ' ') + "║";
  auto split = [](const std::string& right) {
    return "║" + std::string(30, ' ') + "║" + right + std::string(47 - right.size(), ' ') + "║";
  };
  std::string date_row = "║" + std::string(28, ' ') + today_line;
  date_row += std::string(78 - 28 - today_line.size(), ' ') + "║";
  return {
      "╔" + rule + "╗",
      "║ Quorvane Bulletin Creator" + std::string(32, ' ') + "Quorvane ver 3.00   ║",
      "╠" + rule_of(30) + "╦" + rule_of(47) + "╣",
      split("Last Callers, New Users and Event Screens"),
      split("Bulletins made fresh after every call."),
      split("This software will make a bulletin of the"),
      split("last ten callers on your system. This is a"),
      split("Drop Carrier Notification, a New User Welcome"),
      split("Screen Maker, Last Ten New User Screen Maker"),
      split("and New User Notification System. It is not"),
      split("dependent on the Callers.log to keep the last"),
      split("ten caller/new users info as well!"),
      split("Made to run once by your BBS after each call"),
      "╠" + rule_of(30) + "╩" + rule_of(47) + "╣",
      date_row,
      "╠" + rule + "╣",
      "║Please wait..Quorvane is now working" + std::string(42, ' ') + "║",
      blank,
      blank,
      blank,
      blank,
      blank,
      "╚" + rule + "╝",
  };
}

inline std::string Join(const std::array<std::string, 23>& rows) {
  std::string s;
  for (const auto& row : rows) s += row + "\n";
  return s;
}

}  // namespace quorvane::test
