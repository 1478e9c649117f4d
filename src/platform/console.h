// The text console: an 80x25 grid of cells, mirrored live on a terminal when there is one.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace quorvane {

// One screen cell: a CP437 byte and a colour (0-15, plus 16 for blinking).
struct ConsoleCell {
  unsigned char byte = ' ';
  int colour = 7;
};

class Console {
 public:
  static constexpr int kRows = 25;
  static constexpr int kColumns = 80;

  // `mirror` receives the ANSI/UTF-8 bytes that keep a terminal in step with the grid;
  // leave it empty when there is no terminal.
  explicit Console(std::function<void(std::string_view)> mirror = {});

  void Clear();
  void SetColour(int colour);
  // Row and column counted from 1.
  void MoveTo(int row, int column);
  // Puts each byte into a cell, control bytes included: no byte moves the cursor but for
  // the wrap after column 80, which is deferred until the next byte is written.
  void Write(std::string_view text);
  // Column 1 of the next row; right after a full row it moves one row only.
  void LineEnd();
  // Ends the session: on a terminal resets the attributes and leaves the cursor below
  // the frame.
  void Finish();

  const ConsoleCell& At(int row, int column) const { return cells_[row - 1][column - 1]; }
  // Where the next byte goes: row 1-25 and column 1-80, or column 81 while the wrap after
  // a full row is pending.
  int CursorRow() const { return row_; }
  int CursorColumn() const { return column_; }
  // The text of one row (80 CP437 bytes).
  std::string RowText(int row) const;
  // Rows 1-25 as UTF-8, trailing spaces (0x20 and 0x00) of each row and trailing empty
  // rows left out, LF line ends.
  std::string Snapshot() const;
  // The same snapshot handed to `sink` piece by piece, without allocating (so that it can
  // be printed from a signal handler).
  void SnapshotTo(void (*sink)(void* context, std::string_view piece), void* context) const;

 private:
  void Advance();
  void Scroll();
  void Emit(std::string_view bytes);
  void MirrorAll();

  std::array<std::array<ConsoleCell, kColumns>, kRows> cells_{};
  int row_ = 1;
  int column_ = 1;  // kColumns + 1 while a wrap is pending
  int colour_ = 7;
  std::function<void(std::string_view)> mirror_;
};

// The UTF-8 text of a CP437 byte as the console shows it (control bytes as their
// glyphs, NUL as a space).
std::string_view Cp437Glyph(unsigned char byte);
// A CP437 text as UTF-8, each byte as Cp437Glyph shows it.
std::string Cp437Text(std::string_view cp437);

// The program's own text for the sysop (the setup check's listing, the help, the release,
// the line that tells why a run failed), written whole to standard output or standard
// error: the bytes as they are, but that standard error is the system's text stream
// (Windows: LF as CR LF). False when not all of `text` went out.
bool PrintToStandardOutput(std::string_view text);
bool PrintToStandardError(std::string_view text);

// Console output for the process: a live mirror on standard output when it is a
// terminal, else the text snapshot printed when the run ends. It also catches the ending
// signals (ending_signals.h), whose last words are its Finish.
class ProcessConsole {
 public:
  ProcessConsole();
  ~ProcessConsole();
  ProcessConsole(const ProcessConsole&) = delete;
  ProcessConsole& operator=(const ProcessConsole&) = delete;
  Console& console() { return console_; }
  // Called at every end of the run; only the first call does anything.
  void Finish();
  // Whether standard error writes to the terminal the console is mirrored on: a line
  // written there would scroll the 80x25 screen.
  bool StandardErrorOnScreen() const { return error_on_screen_; }

 private:
  bool terminal_;
  bool error_on_screen_;
  Console console_;
  std::atomic<bool> finished_{false};
};

}  // namespace quorvane
