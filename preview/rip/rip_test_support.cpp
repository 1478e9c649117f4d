/*
 * Draws scenes with one shared set of fonts and checks the pixels that come out. The text probe
 * reads its glyphs from the same fonts the drawing used, so it tests the place and colours of a
 * text, not the shapes of the font.
 */
#include "rip_test_support.h"

namespace quorvane::preview::test {

const RipFonts& Fonts() {
  // Loaded at the first call and kept for the rest of the run. What the loading reports is dropped
  // here, so the problems in a Drawn are those of its scene alone.
  static const RipFonts fonts = [] {
    std::vector<std::string> problems;
    return RipFonts::Load(problems);
  }();
  return fonts;
}

Drawn Draw(std::string_view scene, std::string_view name) {
  Drawn drawn;
  drawn.picture = DrawRip(scene, Fonts(), name, drawn.problems);
  return drawn;
}

std::string Mega(int value, int width) {
  static constexpr char kDigits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  std::string out(static_cast<size_t>(width), '0');
  // Fills from the last digit backwards: 75 in two digits gives 3, then 2, so "23". Digits that do
  // not fit are lost: 1296 in two digits is "00".
  for (int i = width - 1; i >= 0; --i) {
    out[static_cast<size_t>(i)] = kDigits[value % 36];
    value /= 36;
  }
  return out;
}

std::string Megas(std::initializer_list<int> values) {
  std::string out;
  for (const int value : values) out += Mega(value);
  return out;
}

std::string TextMismatch(const RipPicture& picture, int x, int y, std::string_view text, int colour,
                         int background) {
  const BitmapFont& font = Fonts().font8x8;
  for (size_t i = 0; i < text.size(); ++i) {
    const auto& rows = font.rows[static_cast<unsigned char>(text[i])];
    for (int row = 0; row < 8; ++row) {
      for (int column = 0; column < 8; ++column) {
        const int px = x + static_cast<int>(i) * 8 + column, py = y + row;
        const bool set = (rows[static_cast<size_t>(row)] >> (7 - column)) & 1;
        const int want = set ? colour : background;
        if (picture.At(px, py) != want) {
          return "character " + std::to_string(i) + " ('" + std::string(1, text[i]) +
                 "') at pixel (" + std::to_string(px) + ", " + std::to_string(py) + ") is " +
                 std::to_string(picture.At(px, py)) + ", not " + std::to_string(want);
        }
      }
    }
  }
  return "";
}

int CountColour(const RipPicture& picture, int x0, int y0, int x1, int y1, int colour) {
  int count = 0;
  for (int y = y0; y <= y1; ++y) {
    for (int x = x0; x <= x1; ++x) count += picture.At(x, y) == colour ? 1 : 0;
  }
  return count;
}

}  // namespace quorvane::preview::test
