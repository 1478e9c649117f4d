// Text on the RIPscrip screen: the bitmap font 0 and the stroked fonts, in their sizes.
#pragma once

#include <string_view>

#include "rip_canvas.h"
#include "rip_fonts.h"

namespace quorvane::preview::rip {

// Where a font's letters stand in their cell, in pixels from the cell's top: the top of a
// capital, the base line and the lowest pixel of a descender.
struct FontMetrics {
  int top = 0, base = 0, drop = 0;
  int Height() const { return drop + 1; }
};

FontMetrics MetricsOf(const FontStyle& style);

// Draws and measures texts; a text's position is the top left corner of its first cell.
class TextPainter {
 public:
  TextPainter(const RipFonts& fonts, Canvas& canvas) : fonts_(fonts), canvas_(canvas) {}

  // The width of `text` in pixels along its direction.
  int Width(std::string_view text, const FontStyle& style) const;
  // The width of one character.
  int CharWidth(unsigned char c, const FontStyle& style) const;
  // Draws `text`; returns its width.
  int Draw(std::string_view text, Point at, const FontStyle& style, std::uint8_t colour,
           WriteOp op);

 private:
  const RipFonts& fonts_;
  Canvas& canvas_;
};

// Draws one glyph of a bitmap font into a cell of `width` x font height pixels (a narrow
// cell shows the glyph's left columns, a cell of 16 shows it twice as wide), with the cell
// background when `background` is not negative.
void DrawCellGlyph(Canvas& canvas, const BitmapFont& font, unsigned char c, Point at, int width,
                   std::uint8_t colour, int background);

}  // namespace quorvane::preview::rip
