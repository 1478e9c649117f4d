// RIPscrip scenes drawn on the 640x350 EGA screen.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quorvane::preview {

struct RipPicture {
  static constexpr int kWidth = 640, kHeight = 350;
  std::vector<std::uint8_t>
      pixels;  // kWidth*kHeight palette indices (0-15), row-major, top row first
  std::array<std::uint32_t, 16>
      palette;  // 0xRRGGBB of each index, after the scene's palette commands
  std::uint8_t At(int x, int y) const { return pixels[static_cast<size_t>(y) * kWidth + x]; }
};

// One stroked glyph: pen strokes in font units, y growing downwards, the origin on the
// glyph's left edge at the base line.
struct StrokedGlyph {
  int advance = 0;
  std::vector<std::vector<std::array<int, 2>>> strokes;
};

// One stroked font: its glyphs by character code (32-126; the rest are blank) and the
// height of a capital letter in font units.
struct StrokedFont {
  std::array<StrokedGlyph, 128> glyphs;
  int cap_height = 0;
  bool loaded = false;
};

// The fonts a scene may use: the 8x8 CP437 bitmap font (font 0) from console-data, and the stroked
// fonts.
class RipFonts {
 public:
  // Loads from the Debian packages' files; every file it cannot read is added to `problems`
  // (one line each) and a blank stand-in is used, so drawing still goes on.
  static RipFonts Load(std::vector<std::string>& problems);

  // 8 rows of 8 pixels per character, the leftmost pixel in the top bit.
  std::array<std::array<std::uint8_t, 8>, 256> bitmap{};
  // Stroked fonts 1-4 (index 0 is font 1).
  std::array<StrokedFont, 4> stroked{};
};

// Draws one file's bytes. `problems` receives one line per thing not drawn ("<name>:<line>: ..."),
// each unknown command named once per file; never throws for bad input; bounded time and memory.
RipPicture DrawRip(std::string_view bytes, const RipFonts& fonts, std::string_view name,
                   std::vector<std::string>& problems);

}  // namespace quorvane::preview
