/*
 * Draws the fixed frame and banner of a run, then writes progress and failure messages to set rows
 * in or below that frame. DrawStartup has to come first: it clears the console and leaves the
 * colour light cyan, which the methods that set no colour rely on. Text other than the frame goes
 * through Line. Several messages share a row, row 20 above all, so a later one is written over an
 * earlier one.
 */
#include "run/status_screen.h"

#include "common/texts.h"

namespace quorvane {
namespace {

// Console colours of the status screen.
constexpr int kBlue = 1;
constexpr int kLightCyan = 11;
constexpr int kYellow = 14;
constexpr int kBrightWhite = 15;
constexpr int kBlinkingRed = 20;

// The banner's first two lines and its closing line, in the right part of the frame
// (columns 33-78); the frame's border stays clear of them.
constexpr std::string_view kBannerLine1 = "Last Callers, New Users and Event Screens";
constexpr std::string_view kBannerLine2 = "Bulletins made fresh after every call.";
constexpr std::string_view kClosingLine = "Made to run once by your BBS after each call";
// From column 33 the longest of the three, 44 characters, ends at column 76. A rewording that
// changes a length stops the build here.
static_assert(kBannerLine1.size() == 41 && kBannerLine2.size() == 38 && kClosingLine.size() == 44);

}  // namespace

// Column 2 is the default because the frame's left border stands in column 1. Nothing here cuts
// the text to the frame's width.
void StatusScreen::Line(int row, std::string_view text, int column) {
  console_.MoveTo(row, column);
  console_.Write(text);
  console_.LineEnd();
}

void StatusScreen::DrawStartup(std::string_view today_text) {
  console_.Clear();
  console_.SetColour(kBlue);
  console_.MoveTo(1, 1);
  const std::string plain_row = "\xBA" + std::string(78, ' ') + "\xBA";
  // A frame row must be exactly 80 characters, here 1 + 30 + 1 + 47 + 1, which puts the divider in
  // column 32 and leaves columns 33 to 79 for the banner.
  const std::string split_row =
      "\xBA" + std::string(30, ' ') + "\xBA" + std::string(47, ' ') + "\xBA";
  auto frame_line = [this](const std::string& line) {
    console_.Write(line);
    console_.LineEnd();
  };
  frame_line("\xC9" + std::string(78, '\xCD') + "\xBB");
  frame_line(plain_row);
  frame_line("\xCC" + std::string(30, '\xCD') + "\xCB" + std::string(47, '\xCD') + "\xB9");
  // The loop variable only counts; the position comes from the line ends since row 1. Three lines
  // stand above, so these ten fill rows 4 to 13, one for each banner line.
  for (int row = 4; row <= 13; ++row) frame_line(split_row);
  frame_line("\xCC" + std::string(30, '\xCD') + "\xCA" + std::string(47, '\xCD') + "\xB9");
  frame_line(plain_row);
  frame_line("\xCC" + std::string(78, '\xCD') + "\xB9");
  for (int row = 17; row <= 22; ++row) frame_line(plain_row);
  frame_line("\xC8" + std::string(78, '\xCD') + "\xBC");

  console_.SetColour(kYellow);
  Line(2, kCreditText, 3);
  Line(2, "Quorvane ver " + std::string(kVersionText), 60);
  console_.SetColour(kBrightWhite);
  Line(15, "Today is " + std::string(today_text), 30);
  static constexpr std::string_view kBanner[] = {
      kBannerLine1,
      kBannerLine2,
      "This software will make a bulletin of the",
      "last ten callers on your system. This is a",
      "Drop Carrier Notification, a New User Welcome",
      "Screen Maker, Last Ten New User Screen Maker",
      "and New User Notification System. It is not",
      "dependent on the Callers.log to keep the last",
      "ten caller/new users info as well!",
      kClosingLine,
  };
  int row = 4;
  for (std::string_view line : kBanner) Line(row++, line, 33);

  console_.SetColour(kLightCyan);
  Line(17, "Please wait..Quorvane is now working");
}

void StatusScreen::ShowExcludeCheck() {
  Line(18, "Checking to see if last caller is one to be excluded");
}

void StatusScreen::ShowExcluded(std::string_view line) {
  Line(19, std::string(line) + " is a person in the exclude file");
  Line(20, "Not updating screens!");
}

void StatusScreen::ShowNotExcluded(std::string_view user_name) {
  Line(19, std::string(user_name) + " is not in the qvexclud.txt");
}

void StatusScreen::ShowNoCallsToday(bool exclude_check_on) {
  console_.SetColour(kLightCyan);
  Line(exclude_check_on ? 20 : 18, "There have been no calls today");
}

void StatusScreen::ShowLastTenCallersDone(std::string_view bbs_name,
                                          std::int64_t total_calls_today) {
  console_.SetColour(kLightCyan);
  Line(18, "Done Making The Last Ten Callers Screen for " + std::string(bbs_name));
  // The blanks write over the tail of the exclude-check text on this row: a one-digit total gives
  // 20 characters, padded to 42, where a name of 8 characters had taken 35.
  Line(19, "Total Calls today: " + NumberText(total_calls_today) + std::string(22, ' '));
}

void StatusScreen::ShowTemplateCopied(EventKind kind, Rendering rendering, std::string_view name) {
  // Rows and texts of the six copies; the capitals are the screen's own.
  static constexpr std::string_view kWelcomeDone[] = {
      "Done making the Ansi New User Welcome Screen for ",
      "Done making the Ascii New User Welcome Screen for ",
      "Done making the Rip New User Welcome Screen for ",
  };
  static constexpr std::string_view kDropCarrierDone[] = {
      "Done making the Ansi Dropped Carrier Screen for ",
      "Done making the Ascii Dropped Carrier Screen for ",
      "Done Making the Rip Dropped Carrier Screen for ",
  };
  // The value of `rendering` is both table index and row offset, so it must run 0, 1, 2 in the
  // order of the tables: 2 picks the Rip text and row 22.
  const auto n = static_cast<size_t>(rendering);
  const std::string_view text = kind == EventKind::kNewUser ? kWelcomeDone[n] : kDropCarrierDone[n];
  Line(20 + static_cast<int>(n), std::string(text) + std::string(name));
}

void StatusScreen::ShowLastTenNewUsersDone(std::string_view bbs_name) {
  Line(22, "Done making Last Ten New Users Screen for " + std::string(bbs_name));
}

void StatusScreen::ShowEarlierCallFinished(std::string_view name) {
  console_.SetColour(kLightCyan);
  Line(24, "Finished the call of " + std::string(name) + " that was cut off before its end");
}

void StatusScreen::ShowRecordSetAside(std::string_view set_aside_as) {
  console_.SetColour(kLightCyan);
  Line(24, "A cut-off run's record could not be read: set aside as " + std::string(set_aside_as));
}

void StatusScreen::ShowFailure(std::string_view message) {
  // The console keeps this colour until a method that sets its own is called.
  console_.SetColour(kBlinkingRed);
  Line(20, message);
}

}  // namespace quorvane
