// Helpers for the tests of the RIPscrip drawing: the fonts, drawing a scene, MegaNums and
// probes of texts on the picture.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "rip_draw.h"

namespace quorvane::preview::test {

// The fonts of the Debian packages, loaded once.
const RipFonts& Fonts();

struct Drawn {
  RipPicture picture;
  std::vector<std::string> problems;
};
Drawn Draw(std::string_view scene, std::string_view name = "SCENE.RIP");

// `value` as a MegaNum of `width` digits.
std::string Mega(int value, int width = 2);
// Several values as two-digit MegaNums, one after the other.
std::string Megas(std::initializer_list<int> values);

// Empty when `text` stands at (x, y) in font 0 size 1 in `colour` over `background`: every
// set pixel of each glyph in the colour and every clear one in the background; otherwise
// the first pixel that differs.
std::string TextMismatch(const RipPicture& picture, int x, int y, std::string_view text, int colour,
                         int background = 0);

// The number of pixels of `colour` in the rectangle (corners inclusive).
int CountColour(const RipPicture& picture, int x0, int y0, int x1, int y1, int colour);

}  // namespace quorvane::preview::test
