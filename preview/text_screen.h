// ANSI (.ans) and plain (.bbs) screens drawn by libansilove as a caller's terminal shows
// them: 80 columns of 8 pixels, the IBM VGA font, 16 pixels a row.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace quorvane::preview {

// The deepest screen row drawn (16 pixels each): a taller file is drawn to here.
inline constexpr int kMaxTextRows = 1000;

// How many leading bytes of `bytes` draw nothing below row `max_rows` (counted from 0),
// following the moves a terminal makes: line ends, the wrap after column 80, tabs and the
// cursor sequences (position, up, down, forward, back, next line, save and restore, clear).
// A move is never counted shorter than a terminal makes it, so the drawing never goes
// deeper than this says.
size_t DrawableLength(std::string_view bytes, int max_rows = kMaxTextRows);

// A drawn screen: the PNG file's bytes and its size in pixels.
struct TextPicture {
  std::string png;
  int width = 0;
  int height = 0;
};

// Draws `bytes` (the file `name`) up to its first Ctrl-Z, where a terminal stops. Every part
// left undrawn is added to `problems` as a line starting with `name`; when no picture can be
// made, a RunFailure says why in such a line.
TextPicture DrawTextScreen(std::string_view bytes, std::string_view name,
                           std::vector<std::string>& problems);

}  // namespace quorvane::preview
