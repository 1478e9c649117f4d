// The Windows console without virtual terminal processing (before Windows 10, or where it
// is turned off): the mirror's ANSI sequences carried out through the console calls.
// Used by console_windows.cpp; declared here for its test.
#pragma once

#include <cstdint>
#include <string_view>

namespace quorvane::os {

// What the mirror asks of a console, in the console's own terms.
class LegacyConsoleTarget {
 public:
  virtual ~LegacyConsoleTarget() = default;
  virtual void Text(std::wstring_view text) = 0;
  // Character attributes: FOREGROUND_BLUE (1), _GREEN (2), _RED (4), _INTENSITY (8).
  virtual void Attributes(std::uint16_t attributes) = 0;
  // Row and column of the visible window, counted from 1.
  virtual void MoveTo(int row, int column) = 0;
  virtual void ClearWindow() = 0;
};

// Reads the mirror's output (as UTF-16: the escape sequences are ASCII) and turns the
// sequences it sends into calls of the target: "ESC[...m" (0 the attributes the console
// had, 1 bright, 5 blinking, which a console without virtual terminal processing shows
// bright, 30-37 the colour), "ESC[row;columnH", "ESC[2J". Text between them goes out as
// it is; other sequences are dropped. A sequence may be cut between two calls of Feed.
class LegacyConsole {
 public:
  LegacyConsole(LegacyConsoleTarget& target, std::uint16_t original_attributes)
      : target_(target), original_(original_attributes), attributes_(original_attributes) {}

  void Feed(std::wstring_view text);

 private:
  void Finish(wchar_t final);

  LegacyConsoleTarget& target_;
  std::uint16_t original_;
  std::uint16_t attributes_;
  enum class State { kText, kEscape, kSequence } state_ = State::kText;
  int parameters_[8] = {};
  int count_ = 0;  // parameters begun
};

// What the console's control handler does with `event` (a CTRL_..._EVENT): Ctrl-C and
// Ctrl-Break are SIGINT, closing the console and shutting down SIGHUP; each goes to the
// handler CatchEndingSignals was given, and when that comes back (an append or a rename is
// in flight, and the run ends as soon as it is done) this waits for the end. False, at
// once, for any other event (a user logging off: maybe not the one this run belongs to).
bool HandleConsoleEvent(unsigned long event);

}  // namespace quorvane::os
