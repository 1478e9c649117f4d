// Art files as art packs ship them: what a terminal draws ends at the file's first Ctrl-Z
// (0x1A); after it may come a SAUCE record, the 128 bytes that end the file ("SAUCE00",
// then title, author, group and date), with a comment block ("COMNT" and 64 bytes a line)
// right before it.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace quorvane::preview {

// The end of a file's drawable content.
inline constexpr char kCtrlZ = '\x1A';

// The bytes of `bytes` before the first Ctrl-Z: all of them when there is none.
std::string_view ArtContent(std::string_view bytes);

// What is said of a file whose content is empty because it starts with a Ctrl-Z.
inline constexpr std::string_view kNothingBeforeCtrlZ =
    "nothing to draw: the file starts with a Ctrl-Z (1Ah), where its content ends";

// The fields of a SAUCE record a caption shows, as UTF-8 (the record's CP437 bytes, control
// bytes as their glyphs) without their padding: the spaces at the end, and everything from a
// NUL on. Each may be empty.
struct Sauce {
  std::string title;
  std::string author;
  std::string group;
  std::string date;  // "YYYY-MM-DD" from the record's CCYYMMDD; any other date as it stands
};

// An art file read: its content, and its SAUCE record when it has a whole and sound one.
struct ArtFile {
  std::string_view content;    // as ArtContent gives it
  std::optional<Sauce> sauce;  // a record that ends the file after the first Ctrl-Z
  // Why a SAUCE record found in the file is not taken (cut short, not at the end, no Ctrl-Z
  // before it, a comment block that is not there), one sentence without the file's name;
  // empty when there is none to report.
  std::string problem;
};

// Reads `bytes`, the whole file; the views in the result point into it.
ArtFile ReadArtFile(std::string_view bytes);

}  // namespace quorvane::preview
