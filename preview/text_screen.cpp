#include "text_screen.h"

#include <ansilove.h>

#include <algorithm>
#include <cstdint>

#include "platform/failure.h"
#include "png_file.h"
#include "sauce.h"

namespace quorvane::preview {

namespace {

// Used both for the guard's wrap and for libansilove's width; if the two differed, the rows
// counted would not be the rows drawn.
constexpr int kColumns = 80;
constexpr char kEsc = 0x1B;

// The cursor of the terminal the guard follows. The column may run past the last one:
// the wrap happens when the next character is drawn.
struct Cursor {
  long row = 0;
  long column = 0;
  long saved_row = 0;
};

// The first parameter of a control sequence, `fallback` when it is missing or 0.
long Parameter(std::string_view parameters, int index, long fallback) {
  // Parameters are separated by semicolons and counted from 0: in "2;5", index 1 skips the 2 and
  // gives 5.
  long value = 0;
  bool any = false;
  int current = 0;
  for (char c : parameters) {
    if (c == ';') {
      if (current == index) break;
      ++current;
      continue;
    }
    if (current != index) continue;
    if (c >= '0' && c <= '9') {
      // The cap keeps a long run of digits from overflowing: no step goes above 10,000,009, which
      // fits a 32-bit long.
      value = std::min<long>(value * 10 + (c - '0'), 1000000);
      any = true;
    }
  }
  return any && value > 0 ? value : fallback;
}

}  // namespace

size_t DrawableLength(std::string_view bytes, int max_rows) {
  Cursor cursor;
  size_t pos = 0;
  while (pos < bytes.size()) {
    // Remembered because `pos` moves on at once; a cut has to leave out the byte that would be
    // drawn too deep.
    size_t start = pos;
    char c = bytes[pos++];
    if (c == '\n') {
      ++cursor.row;
      cursor.column = 0;
    } else if (c == '\r') {
      cursor.column = 0;
    } else if (c == '\t') {
      // Goes to the next multiple of 8, also past the last column: 5 becomes 8, 8 becomes 16, 152
      // becomes 160.
      cursor.column += 8 - cursor.column % 8;
    } else if (c == kEsc && pos < bytes.size() && bytes[pos] == '[') {
      // Steps over the '['. An ESC without one after it falls through to the last branch and
      // counts as a drawn character.
      size_t params = ++pos;
      while (pos < bytes.size() && !(bytes[pos] >= 0x40 && bytes[pos] <= 0x7E)) ++pos;
      if (pos == bytes.size()) break;  // cut short: nothing more is drawn
      std::string_view parameters = bytes.substr(params, pos - params);
      char final = bytes[pos++];
      switch (final) {
        case 'H':
        case 'f':
          // Sequences count from 1, the cursor from 0: "30000;1" gives row 29999, column 0.
          cursor.row = Parameter(parameters, 0, 1) - 1;
          cursor.column = Parameter(parameters, 1, 1) - 1;
          break;
        case 'A':
          cursor.row = std::max<long>(0, cursor.row - Parameter(parameters, 0, 1));
          break;
        case 'B':
        case 'E':
          cursor.row += Parameter(parameters, 0, 1);
          break;
        case 'C':
          cursor.column += Parameter(parameters, 0, 1);
          break;
        case 'D':
          cursor.column = std::max<long>(0, cursor.column - Parameter(parameters, 0, 1));
          break;
        case 's':
          cursor.saved_row = cursor.row;
          break;
        case 'u':
          cursor.row = cursor.saved_row;
          break;
        case 'J':
          // The fallback 0 keeps a bare "J" apart from "2J", the one form that sends the cursor
          // home.
          if (Parameter(parameters, 0, 0) == 2) cursor.row = cursor.column = 0;
          break;
        default:
          break;
      }
    } else {
      // Every other byte is drawn, control bytes as their glyphs.
      cursor.row += cursor.column / kColumns;
      // Has to follow the division above, which needs the full column: 199 adds two rows and
      // leaves column 39.
      cursor.column %= kColumns;
      // Only a drawn character is tested, so moves may pass the limit and come back without a cut.
      if (cursor.row >= max_rows) return start;
      ++cursor.column;
    }
  }
  return bytes.size();
}

TextPicture DrawTextScreen(std::string_view bytes, std::string_view name,
                           std::vector<std::string>& problems) {
  const std::string prefix(name);
  const auto fail = [&](const std::string& why) { Fail(FailureKind::kOther, prefix + ": " + why); };
  if (bytes.empty()) fail("empty file, nothing to draw");
  // libansilove stops at a Ctrl-Z itself, but not inside a control sequence: it is handed
  // the content alone.
  bytes = ArtContent(bytes);
  if (bytes.empty()) fail(std::string(kNothingBeforeCtrlZ));
  const size_t length = DrawableLength(bytes);
  if (length < bytes.size()) {
    const size_t left = bytes.size() - length;
    const std::string cut = "drawn down to screen row " + std::to_string(kMaxTextRows) + "; " +
                            (left == 1 ? std::string("its last byte is")
                                       : "its last " + std::to_string(left) + " bytes are") +
                            " not drawn, they go further down";
    // Nothing left to draw: the cut is why there is no picture.
    if (length == 0) fail(cut);
    problems.push_back(prefix + ": " + cut);
  }

  ansilove_ctx ctx;
  ansilove_options options;
  if (ansilove_init(&ctx, &options) != 0) {
    fail(std::string("libansilove could not start: ") + ansilove_error(&ctx));
  }
  options.columns = kColumns;
  options.font = ANSILOVE_FONT_CP437;
  options.bits = 8;
  std::vector<std::uint8_t> buffer(bytes.begin(), bytes.begin() + static_cast<long>(length));
  ctx.buffer = buffer.data();
  ctx.length = buffer.size();
  ctx.maplen = 0;
  std::string why;
  TextPicture picture;
  if (ansilove_ansi(&ctx, &options) != 0) {
    why = std::string("libansilove could not draw it: ") + ansilove_error(&ctx);
  } else if (ctx.png.buffer == nullptr || ctx.png.length <= 0) {
    why = "libansilove made no picture";
  } else {
    picture.png.assign(reinterpret_cast<const char*>(ctx.png.buffer),
                       static_cast<size_t>(ctx.png.length));
  }
  // The buffer is ours: the context must not unmap it.
  ctx.buffer = nullptr;
  ctx.maplen = 0;
  ansilove_clean(&ctx);
  if (!why.empty()) fail(why);
  try {
    const PngSize size = SizeOfPng(picture.png);
    picture.width = size.width;
    picture.height = size.height;
  } catch (const RunFailure& failure) {
    fail(std::string("libansilove's picture cannot be read: ") + failure.what());
  }
  return picture;
}

}  // namespace quorvane::preview
