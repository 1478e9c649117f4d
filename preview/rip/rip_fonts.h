// The fonts of the RIPscrip screen: the bitmap fonts, the stroked fonts and the style a text
// is drawn in. Read from the Debian packages' files by rip_fonts.cpp.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace quorvane::preview {

// A bitmap font of 256 glyphs, 8 pixels wide: one byte a row, the leftmost pixel in the top bit.
struct BitmapFont {
  int height = 0;  // 0 while no font is loaded: every glyph is blank
  std::array<std::array<std::uint8_t, 16>, 256> rows{};
};

// One stroked glyph: pen strokes in font units (y grows downwards) and its left and right
// edges, which give its advance.
struct StrokedGlyph {
  int left = 0, right = 0;
  std::vector<std::vector<std::array<int, 2>>> strokes;
};

// A stroked font: glyphs for the codes 32-127 (the rest are blank), and the top and the
// base line of its capital letters in font units, which scale it to a text size.
struct StrokedFont {
  std::array<StrokedGlyph, 96> glyphs{};
  int cap_top = -12, base = 9;
  bool loaded = false;
};

// The fonts a scene may use: the 8x8 CP437 bitmap font (font 0) from console-data, and the stroked
// fonts.
class RipFonts {
 public:
  // Loads from the Debian packages' files; every file it cannot read is added to `problems`
  // (one line each) and a blank stand-in is used, so drawing still goes on.
  static RipFonts Load(std::vector<std::string>& problems);
  // The same from other folders (the console fonts' and the Hershey fonts').
  static RipFonts LoadFrom(const std::string& console_font_dir, const std::string& hershey_dir,
                           std::vector<std::string>& problems);

  // The file that stands in for each stroked font 1-10 (the Hershey face closest to it).
  static const std::array<const char*, 10>& StrokedFontFiles();

  BitmapFont font8x8;                     // font 0 and the text window's 8-pixel-high cells
  BitmapFont font8x14;                    // the text window's 14-pixel-high cells
  std::array<StrokedFont, 10> stroked{};  // fonts 1-10 (index 0 is font 1)
};

namespace rip {

// The font, direction and size a text is drawn in (RIP_FONT_STYLE).
struct FontStyle {
  int font = 0;           // 0: the 8x8 bitmap font; 1-10: the stroked fonts
  bool vertical = false;  // vertical text reads upwards, the letters' tops to the left
  int size = 1;           // 1-10
};

}  // namespace rip
}  // namespace quorvane::preview
