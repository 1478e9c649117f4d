// The console mirror on a Windows console without virtual terminal processing: the grid's
// ANSI output carried out through the console calls gives the same screen, cell for cell,
// with colour 20 (blinking red) shown bright red.
#include "platform/console_windows.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <array>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "platform/console.h"
#include "platform/ending_signals.h"

namespace quorvane {
namespace {

using os::LegacyConsole;
using os::LegacyConsoleTarget;

constexpr std::uint16_t kWhite = FOREGROUND_RED | FOREGROUND_GREEN | FOREGROUND_BLUE;

// An 80x25 console window: what the calls leave in each cell.
class ScreenTarget : public LegacyConsoleTarget {
 public:
  struct Cell {
    wchar_t c = L' ';
    std::uint16_t attributes = kWhite;
  };

  void Text(std::wstring_view text) override {
    for (wchar_t c : text) {
      if (c == L'\r') {
        column_ = 0;
      } else if (c == L'\n') {
        row_ = row_ + 1 < 25 ? row_ + 1 : 24;
      } else {
        cells_[row_][column_] = Cell{c, attributes_};
        if (++column_ == 80) {
          column_ = 0;
          row_ = row_ + 1 < 25 ? row_ + 1 : 24;
        }
      }
    }
  }
  void Attributes(std::uint16_t attributes) override { attributes_ = attributes; }
  void MoveTo(int row, int column) override {
    row_ = row - 1;
    column_ = column - 1;
  }
  void ClearWindow() override {
    for (auto& row : cells_) row.fill(Cell{L' ', attributes_});
    row_ = 0;
    column_ = 0;
    ++clears;
  }
  const Cell& At(int row, int column) const { return cells_[row - 1][column - 1]; }
  std::uint16_t attributes() const { return attributes_; }

  int clears = 0;

 private:
  std::array<std::array<Cell, 80>, 25> cells_{};
  int row_ = 0;
  int column_ = 0;
  std::uint16_t attributes_ = kWhite;
};

std::wstring Utf16(std::string_view utf8) {
  std::wstring wide(utf8.size(), L'\0');
  int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(),
                              static_cast<int>(wide.size()));
  wide.resize(static_cast<size_t>(n));
  return wide;
}

// The console attributes a text-mode colour shows as: the same four bits, blinking as
// bright.
std::uint16_t AttributesOf(int colour) {
  return static_cast<std::uint16_t>((colour & 15) | ((colour & 16) ? FOREGROUND_INTENSITY : 0));
}

TEST(LegacyConsole, ShowsTheGridCellForCellWithBlinkingRedAsBrightRed) {
  ScreenTarget screen;
  LegacyConsole legacy(screen, kWhite);
  // The mirror's output goes to the console a few bytes at a time, so sequences and
  // characters are cut between calls as they may be.
  std::string pending;
  auto feed = [&](std::string_view bytes) {
    pending.append(bytes);
    size_t whole = pending.size();
    while (whole > 0 && (static_cast<unsigned char>(pending[whole - 1]) & 0xC0) == 0x80) --whole;
    if (whole > 0 && static_cast<unsigned char>(pending[whole - 1]) >= 0xC0) --whole;
    const std::wstring wide = Utf16(std::string_view(pending).substr(0, whole));
    for (size_t i = 0; i < wide.size(); i += 3) legacy.Feed(std::wstring_view(wide).substr(i, 3));
    pending.erase(0, whole);
  };
  Console console(feed);
  console.Clear();
  console.SetColour(15);
  console.MoveTo(1, 1);
  console.Write("\xC9\xCD\xCD\xBB Quorvane");  // ╔══╗
  console.SetColour(7);
  console.MoveTo(17, 2);
  console.Write("Please wait..");
  console.SetColour(20);
  console.MoveTo(20, 2);
  console.Write("ERROR....Another node is still updating the bulletins");
  console.SetColour(9);
  console.MoveTo(25, 75);
  console.Write("12345678");  // wraps past column 80 and scrolls the screen
  console.SetColour(14);
  console.Write("\x01\x1B[2J");  // caller text: glyphs, never sequences

  EXPECT_EQ(screen.clears, 1);
  for (int row = 1; row <= 25; ++row) {
    for (int column = 1; column <= 80; ++column) {
      const ConsoleCell& cell = console.At(row, column);
      const ScreenTarget::Cell& shown = screen.At(row, column);
      ASSERT_EQ(shown.c, Utf16(Cp437Glyph(cell.byte))[0]) << row << "," << column;
      if (cell.byte != ' ') {
        ASSERT_EQ(shown.attributes, AttributesOf(cell.colour)) << row << "," << column;
      }
    }
  }
  // Row 19 now (the screen scrolled by one): the error in bright red.
  EXPECT_EQ(screen.At(19, 2).c, L'E');
  EXPECT_EQ(screen.At(19, 2).attributes, FOREGROUND_RED | FOREGROUND_INTENSITY);

  console.Finish();
  EXPECT_EQ(screen.attributes(), kWhite) << "the attributes the console had";
}

TEST(LegacyConsole, ResetGivesBackTheConsolesOwnAttributes) {
  ScreenTarget screen;
  const std::uint16_t own = FOREGROUND_GREEN | BACKGROUND_BLUE;
  LegacyConsole legacy(screen, own);
  legacy.Feed(L"\x1b[0;1;31mA\x1b[0mB\x1b[m\x1b[5;34mC\x1b[?25lD\x1b[7;9HE");
  EXPECT_EQ(screen.At(1, 1).attributes, FOREGROUND_RED | FOREGROUND_INTENSITY | BACKGROUND_BLUE);
  EXPECT_EQ(screen.At(1, 2).attributes, own);
  EXPECT_EQ(screen.At(1, 3).attributes, FOREGROUND_BLUE | FOREGROUND_INTENSITY | BACKGROUND_BLUE);
  EXPECT_EQ(screen.At(1, 4).c, L'D');  // a sequence it does not carry out is dropped
  EXPECT_EQ(screen.At(7, 9).c, L'E');
}

// ---- the console's ending events ----

// How a run ended by a console event ends on Windows.
constexpr int kEndedByConsoleEvent = static_cast<int>(0xC000013A);

void Say(const char* words) {
  DWORD written = 0;
  WriteFile(GetStdHandle(STD_ERROR_HANDLE), words, static_cast<DWORD>(strlen(words)), &written,
            nullptr);
}

void LastWords() { Say("last words;"); }

// The event comes on a thread of its own, as Windows delivers it.
void SendEvent(DWORD event) {
  std::thread([event] { os::HandleConsoleEvent(event); }).detach();
}

TEST(ConsoleEventsDeathTest, CtrlCCtrlBreakAndCloseEndTheRunWithItsLastWords) {
  for (DWORD event : {CTRL_C_EVENT, CTRL_BREAK_EVENT, CTRL_CLOSE_EVENT, CTRL_SHUTDOWN_EVENT}) {
    SCOPED_TRACE(event);
    EXPECT_EXIT(
        {
          CatchEndingSignals(LastWords);
          SendEvent(event);
          std::this_thread::sleep_for(std::chrono::seconds(10));
          Say("not ended;");
          std::exit(0);
        },
        ::testing::ExitedWithCode(kEndedByConsoleEvent), "^last words;$");
  }
}

// An append or a rename in flight is done first: the event waits for the hold, and the run
// ends as the hold ends, before anything else is begun.
TEST(ConsoleEventsDeathTest, AnEventWaitsForTheHoldInForce) {
  EXPECT_EXIT(
      {
        CatchEndingSignals(LastWords);
        {
          EndingSignalHold in_flight;
          SendEvent(CTRL_C_EVENT);
          std::this_thread::sleep_for(std::chrono::milliseconds(300));
          Say("done in flight;");
        }
        Say("went on;");
        std::exit(0);
      },
      ::testing::ExitedWithCode(kEndedByConsoleEvent), "^done in flight;last words;$");
}

// An event that comes while the run is between holds ends it from the event's thread; a hold
// the run takes meanwhile waits, so nothing is begun that the end could cut.
TEST(ConsoleEventsDeathTest, AHoldTakenWhileTheRunEndsWaits) {
  EXPECT_EXIT(
      {
        CatchEndingSignals([] {
          LastWords();
          std::this_thread::sleep_for(std::chrono::milliseconds(300));
        });
        SendEvent(CTRL_BREAK_EVENT);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        EndingSignalHold too_late;
        Say("begun;");
        std::exit(0);
      },
      ::testing::ExitedWithCode(kEndedByConsoleEvent), "^last words;$");
}

TEST(ConsoleEvents, LoggingOffIsNotAnEndingEvent) {
  EXPECT_FALSE(os::HandleConsoleEvent(CTRL_LOGOFF_EVENT));
}

}  // namespace
}  // namespace quorvane
