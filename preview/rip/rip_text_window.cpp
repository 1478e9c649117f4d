// The terminal's text window: plain text, its ANSI sequences, and the commands that move
// and erase in it.
#include <algorithm>

#include "rip_scene.h"
#include "rip_text.h"

namespace quorvane::preview::rip {

// Turns terminal bytes into cells painted on the canvas. TtyByte takes one byte at a time and
// keeps its place within an escape sequence between calls; printable bytes go to TtyChar, line
// feeds to TtyLineFeed and finished sequences to TtyCsi. They share the window's cursor, which
// counts cells from the window's own top left corner, and its colours. Painting here sets the
// canvas clip for itself and puts the viewport back afterwards, so that later drawing commands are
// still cut to the viewport.
Rect Scene::TextWindowRect() const {
  const CellSize& cells = kCellSizes[static_cast<size_t>(window_.size)];
  // Corners are inclusive, hence the + 1 before scaling and the - 1 after: cells 0 to 79 at 8
  // pixels give x from 0 to 639.
  return Rect{window_.x0 * cells.width, window_.y0 * cells.height,
              (window_.x1 + 1) * cells.width - 1, (window_.y1 + 1) * cells.height - 1}
      .Intersect(rip::kScreen);
}

// Both columns are included and, like the row, count from the window's corner.
void Scene::EraseCells(int row, int from_column, int to_column, std::uint8_t colour) {
  const CellSize& cells = kCellSizes[static_cast<size_t>(window_.size)];
  const Rect window = TextWindowRect();
  const Rect cells_rect{window.x0 + from_column * cells.width, window.y0 + row * cells.height,
                        window.x0 + (to_column + 1) * cells.width - 1,
                        window.y0 + (row + 1) * cells.height - 1};
  canvas_.clip = window;
  canvas_.Bar(cells_rect, FillStyle{kFillPatterns[1], colour});
  canvas_.clip = viewport_;
}

// The plain text a terminal shows: printable characters in the text window's cells in the
// ANSI colours, the line controls, and the ANSI sequences that move, colour and erase;
// ESC[1! and ESC[2! turn the reading of commands off and on.
void Scene::TtyByte(unsigned char c) {
  if (tty_state_ == 1) {
    // Any byte but '[' ends the sequence here and is swallowed, not printed.
    tty_state_ = c == '[' ? 2 : 0;
    tty_params_.clear();
    return;
  }
  if (tty_state_ == 2) {
    // Bytes from 0x40 to 0x7E end a sequence; '!' lies below that range and so needs its own
    // branch.
    if (c >= 0x40 && c <= 0x7E && c != '[') {
      tty_state_ = 0;
      TtyCsi(static_cast<char>(c));
    } else if (c == '!') {
      tty_state_ = 0;
      // Past 64 bytes the parameters are dropped, but the sequence is still read to its final
      // byte, so none of it shows as text.
      TtyCsi('!');
    } else if (tty_params_.size() < 64) {
      tty_params_.push_back(static_cast<char>(c));
    }
    return;
  }
  // An inactive window prints nothing, yet escape sequences are still followed, so ESC[2! can turn
  // command reading on again.
  if (!window_.active) {
    if (c == 0x1B) tty_state_ = 1;
    return;
  }
  switch (c) {
    case 0x1B:
      tty_state_ = 1;
      return;
    case '\r':
      window_.column = 0;
      return;
    case '\n':
      TtyLineFeed();
      return;
    case '\b':
      window_.column = std::max(window_.column - 1, 0);
      return;
    case '\t':
      // Spaces up to the next multiple of 8, painted over what was there: from column 10 six of
      // them lead to column 16.
      for (int i = 8 - window_.column % 8; i > 0; --i) TtyChar(' ');
      return;
    case '\f': {
      const Rect window = TextWindowRect();
      canvas_.clip = rip::kScreen;
      canvas_.Bar(window, FillStyle{kFillPatterns[1], window_.background});
      canvas_.clip = viewport_;
      window_.column = window_.row = 0;
      return;
    }
    default:
      if (c >= 0x20) TtyChar(c);
      return;
  }
}

void Scene::TtyChar(unsigned char c) {
  const int columns = window_.x1 - window_.x0 + 1;
  // The wrap waits for the next character: in 80 columns the 80th fills column 79 and leaves the
  // cursor at 80, and only the 81st moves to the next row.
  if (window_.column >= columns) {
    if (!window_.wrap) return;  // cut at the right margin
    window_.column = 0;
    TtyLineFeed();
  }
  const CellSize& cells = kCellSizes[static_cast<size_t>(window_.size)];
  const Rect window = TextWindowRect();
  canvas_.clip = window;
  const BitmapFont& font = cells.height == 14 ? fonts_.font8x14 : fonts_.font8x8;
  // Bold adds 8 when painting, so red 4 becomes light red 12 while the stored colour stays as set.
  const std::uint8_t foreground =
      static_cast<std::uint8_t>(window_.foreground | (window_.bold ? 8 : 0));
  DrawCellGlyph(canvas_, font, c,
                {window.x0 + window_.column * cells.width, window.y0 + window_.row * cells.height},
                cells.width, foreground, window_.background);
  canvas_.clip = viewport_;
  ++window_.column;
}

// The column is kept; only a carriage return or the wrap in TtyChar sets it to 0.
void Scene::TtyLineFeed() {
  const int rows = window_.y1 - window_.y0 + 1;
  if (window_.row + 1 < rows) {
    ++window_.row;
    return;
  }
  if (!window_.wrap) return;
  // The window scrolls up by one row of cells.
  const CellSize& cells = kCellSizes[static_cast<size_t>(window_.size)];
  const Rect window = TextWindowRect();
  // A window one row high has nothing to move up and is only erased.
  if (window.Height() > cells.height) {
    const Image below = canvas_.Copy({window.x0, window.y0 + cells.height, window.x1, window.y1});
    canvas_.clip = window;
    canvas_.Paste(below, {window.x0, window.y0}, WriteOp::kCopy);
    canvas_.clip = viewport_;
  }
  EraseCells(rows - 1, 0, window_.x1 - window_.x0, window_.background);
}

void Scene::TtyCsi(char final) {
  std::vector<int> numbers;
  // -1 marks an omitted number, so "5;" gives 5 and -1, and the list always holds at least one
  // entry.
  int value = -1;
  for (const char c : tty_params_) {
    if (c >= '0' && c <= '9') {
      // The cap at 9999 keeps long digit runs from overflowing.
      value = std::min(std::max(value, 0) * 10 + (c - '0'), 9999);
    } else if (c == ';') {
      numbers.push_back(value);
      value = -1;
    }
  }
  numbers.push_back(value);
  const auto number = [&numbers](size_t i, int fallback) {
    return i < numbers.size() && numbers[i] >= 0 ? numbers[i] : fallback;
  };
  const int columns = window_.x1 - window_.x0 + 1, rows = window_.y1 - window_.y0 + 1;
  // ANSI counts red as 1 and blue as 4, the palette the other way round: 31 gives colour 4 and 34
  // gives colour 1.
  static constexpr std::array<std::uint8_t, 8> kAnsiColours = {0, 4, 2, 6, 1, 5, 3, 7};
  switch (final) {
    case '!':
      // ESC[! and ESC[0! ask the terminal for its version: nothing shows.
      if (number(0, 0) == 1) rip_on_ = false;
      if (number(0, 0) == 2) rip_on_ = true;
      return;
    case 'm':
      for (size_t i = 0; i < numbers.size(); ++i) {
        const int n = number(i, 0);
        if (n == 0) {
          window_.foreground = 7;
          window_.background = 0;
          window_.bold = false;
        } else if (n == 1) {
          window_.bold = true;
        } else if (n == 22) {
          window_.bold = false;
        } else if (n >= 30 && n <= 37) {
          window_.foreground = kAnsiColours[static_cast<size_t>(n - 30)];
        } else if (n >= 40 && n <= 47) {
          window_.background = kAnsiColours[static_cast<size_t>(n - 40)];
        }
      }
      return;
    case 'H':
    case 'f':
      // Positions count from 1, so ESC[H is the top left cell. The clamp needs a window of at
      // least one row and one column.
      window_.row = std::clamp(number(0, 1) - 1, 0, rows - 1);
      window_.column = std::clamp(number(1, 1) - 1, 0, columns - 1);
      return;
    case 'A':
      window_.row = std::max(window_.row - std::max(number(0, 1), 1), 0);
      return;
    case 'B':
      window_.row = std::min(window_.row + std::max(number(0, 1), 1), rows - 1);
      return;
    case 'C':
      window_.column = std::min(window_.column + std::max(number(0, 1), 1), columns - 1);
      return;
    case 'D':
      window_.column = std::max(window_.column - std::max(number(0, 1), 1), 0);
      return;
    case 's':
      window_.saved_column = window_.column;
      window_.saved_row = window_.row;
      return;
    case 'u':
      // The saved column may lie past the last cell, awaiting a wrap, or the window may have
      // changed since.
      window_.column = std::min(window_.saved_column, columns - 1);
      window_.row = std::min(window_.saved_row, rows - 1);
      return;
    case 'J':
      if (!window_.active) return;
      for (int row = 0; row < rows; ++row) EraseCells(row, 0, columns - 1, window_.background);
      if (number(0, 0) == 2) window_.column = window_.row = 0;
      return;
    case 'K':
      if (!window_.active) return;
      // A cursor waiting to wrap stands past the last cell; the limit makes that last cell the one
      // erased.
      EraseCells(window_.row, std::min(window_.column, columns - 1), columns - 1,
                 window_.background);
      return;
    default:
      return;  // other sequences change nothing that shows
  }
}

}  // namespace quorvane::preview::rip
