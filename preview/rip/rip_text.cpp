/*
 * Measures texts and draws them as pixels, in two ways: font 0 enlarges the dots of an 8x8 bitmap
 * by whole factors, fonts 1 to 10 scale strokes to the heights of a table. A font number outside 1
 * to 10 takes the bitmap way in measuring and drawing alike, so the two agree. Drawing works in
 * coordinates along and across the text and turns them into screen points last, so one loop serves
 * both directions.
 */
#include "rip_text.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace quorvane::preview::rip {
namespace {

// The cell metrics of the stroked fonts 1-10 in the sizes 1-10: the top of a capital, the
// base line and the lowest pixel, in pixels from the cell's top.
struct SizeMetrics {
  std::array<int, 10> top, base, drop;
};
// The small font's base line in size 7 stands at 18: the 13 of the protocol's table would put
// it above that of size 6, against the rise of its other columns.
constexpr std::array<SizeMetrics, 10> kStrokedMetrics = {{
    {{6, 6, 8, 10, 13, 16, 20, 25, 30, 40},  // 1 triplex
     {18, 20, 23, 31, 41, 51, 62, 77, 93, 124},
     {22, 24, 28, 38, 50, 62, 76, 94, 114, 152}},
    {{2, 2, 2, 3, 4, 5, 6, 7, 9, 12},  // 2 small
     {5, 6, 6, 9, 12, 15, 18, 22, 27, 36},
     {6, 7, 7, 11, 14, 18, 22, 27, 33, 44}},
    {{7, 7, 9, 11, 14, 18, 22, 28, 33, 74},  // 3 sans serif
     {19, 21, 24, 32, 42, 53, 64, 80, 96, 158},
     {23, 25, 29, 39, 51, 64, 78, 97, 117, 186}},
    {{7, 7, 9, 11, 14, 18, 22, 28, 33, 44},  // 4 gothic
     {19, 21, 24, 32, 42, 53, 64, 80, 96, 128},
     {23, 25, 29, 39, 51, 64, 78, 97, 117, 156}},
    {{10, 10, 12, 16, 21, 26, 32, 40, 48, 63},  // 5 script
     {22, 24, 27, 37, 49, 61, 74, 92, 111, 147},
     {29, 32, 36, 49, 65, 80, 98, 122, 147, 195}},
    {{9, 9, 11, 14, 18, 23, 28, 35, 42, 56},  // 6 simplex
     {21, 23, 26, 35, 46, 58, 70, 87, 105, 140},
     {25, 27, 31, 42, 56, 69, 84, 104, 126, 168}},
    {{5, 5, 7, 9, 12, 15, 19, 24, 29, 39},  // 7 triplex script
     {17, 19, 22, 30, 40, 50, 61, 77, 92, 123},
     {21, 23, 27, 37, 49, 61, 75, 93, 113, 151}},
    {{8, 8, 10, 13, 17, 22, 27, 34, 41, 54},  // 8 complex
     {20, 22, 25, 34, 45, 57, 69, 86, 104, 139},
     {24, 26, 30, 41, 54, 68, 83, 103, 125, 167}},
    {{7, 7, 9, 12, 16, 20, 25, 31, 38, 51},  // 9 European
     {32, 35, 40, 54, 72, 96, 109, 136, 164, 219},
     {38, 41, 47, 64, 85, 106, 129, 161, 194, 259}},
    {{11, 13, 14, 19, 27, 33, 39, 49, 59, 79},  // 10 bold
     {35, 39, 44, 59, 79, 99, 119, 149, 179, 239},
     {39, 43, 49, 66, 88, 110, 133, 166, 200, 267}},
}};

// Characters outside 32 to 127 share the entry of the space, so they advance like a space and the
// index stays within the table.
const StrokedGlyph& GlyphOf(const StrokedFont& font, unsigned char c) {
  return font.glyphs[c >= 32 && c < 128 ? c - 32 : 0];
}

// Pixels for each unit of the font's own coordinates, taken from the height of a capital. Font 1
// in size 1 has its top at 6 and its base line at 18, so its capitals are scaled to span 12
// pixels. The widths use the same factor, which keeps the letters' proportions.
double Scale(const StrokedFont& font, const FontMetrics& metrics) {
  return static_cast<double>(metrics.base - metrics.top) / (font.base - font.cap_top);
}

}  // namespace

FontMetrics MetricsOf(const FontStyle& style) {
  const size_t size = static_cast<size_t>(std::clamp(style.size, 1, 10) - 1);
  if (style.font <= 0 || style.font > 10) {
    const int n = static_cast<int>(size) + 1;
    return {0, 7 * n - 1, 8 * n - 1};
  }
  const SizeMetrics& m = kStrokedMetrics[static_cast<size_t>(style.font - 1)];
  return {m.top[size], m.base[size], m.drop[size]};
}

int TextPainter::CharWidth(unsigned char c, const FontStyle& style) const {
  if (style.font <= 0 || style.font > 10) return 8 * std::clamp(style.size, 1, 10);
  const StrokedFont& font = fonts_.stroked[static_cast<size_t>(style.font - 1)];
  const StrokedGlyph& glyph = GlyphOf(font, c);
  // Rounded for this one character, so a sum of these can differ from Width: two letters of 4.4
  // pixels give 4 + 4 = 8 here, but Width rounds 8.8 to 9.
  return static_cast<int>(std::lround((glyph.right - glyph.left) * Scale(font, MetricsOf(style))));
}

int TextPainter::Width(std::string_view text, const FontStyle& style) const {
  if (style.font <= 0 || style.font > 10) {
    // The length is capped at 2^20 before the cast; times 8 and the largest size 10 that is
    // 83,886,080, which still fits an int.
    return static_cast<int>(std::min<size_t>(text.size(), 1u << 20)) * 8 *
           std::clamp(style.size, 1, 10);
  }
  const StrokedFont& font = fonts_.stroked[static_cast<size_t>(style.font - 1)];
  const double scale = Scale(font, MetricsOf(style));
  double width = 0;
  for (const char c : text) {
    const StrokedGlyph& glyph = GlyphOf(font, static_cast<unsigned char>(c));
    width += (glyph.right - glyph.left) * scale;
  }
  return static_cast<int>(std::lround(width));
}

int TextPainter::Draw(std::string_view text, Point at, const FontStyle& style, std::uint8_t colour,
                      WriteOp op) {
  // Positions along the text (u) and down its letters (v) turn into screen positions; vertical
  // text turns the letters a quarter to the left, so the text runs up from `at`.
  const auto screen = [&](double u, double v) {
    // Rounding comes last, on the offset from `at`. For vertical text at (100, 200), u = 8 and v =
    // 3 give (103, 192): along the text is up, down the letter is right.
    const int iu = static_cast<int>(std::lround(u)), iv = static_cast<int>(std::lround(v));
    return style.vertical ? Point{at.x + iv, at.y - iu} : Point{at.x + iu, at.y + iv};
  };
  const Rect& clip = canvas_.clip;
  if (style.font <= 0 || style.font > 10) {
    const int n = std::clamp(style.size, 1, 10);
    const BitmapFont& font = fonts_.font8x8;
    int u = 0;
    for (const char c : text) {
      // A letter wholly beyond the clip along the text's direction ends what can be seen.
      const Point corner = screen(u, 0);
      if (style.vertical ? corner.y < clip.y0 : corner.x > clip.x1) break;
      const auto& rows = font.rows[static_cast<unsigned char>(c)];
      for (int row = 0; row < std::min(font.height, 8); ++row) {
        for (int column = 0; column < 8; ++column) {
          if (!((rows[static_cast<size_t>(row)] >> (7 - column)) & 1)) continue;
          // Each set dot becomes a square of n x n pixels. In size 3 the dot in column 5 of row 2
          // covers 15 to 17 along the text and 6 to 8 down the letter.
          for (int dv = 0; dv < n; ++dv) {
            for (int du = 0; du < n; ++du) {
              const Point p = screen(u + column * n + du, row * n + dv);
              canvas_.Plot(p.x, p.y, colour, op);
            }
          }
        }
      }
      u += 8 * n;
    }
    // The width of the whole text, even when the loop stopped early at the clip.
    return static_cast<int>(std::min<size_t>(text.size(), 1u << 20)) * 8 * n;
  }
  const StrokedFont& font = fonts_.stroked[static_cast<size_t>(style.font - 1)];
  const FontMetrics metrics = MetricsOf(style);
  const double scale = Scale(font, metrics);
  Pen pen;
  pen.colour = colour;
  pen.op = op;
  // Kept as a fraction across the letters, so that rounding errors do not add up along a long
  // text.
  double u = 0;
  for (const char c : text) {
    const Point corner = screen(u, 0);
    if (style.vertical ? corner.y < clip.y0 - metrics.Height() : corner.x > clip.x1) break;
    const StrokedGlyph& glyph = GlyphOf(font, static_cast<unsigned char>(c));
    for (const auto& stroke : glyph.strokes) {
      for (size_t i = 0; i < stroke.size(); ++i) {
        const auto at_point = [&](const std::array<int, 2>& p) {
          // The glyph's left edge lands on u and its capital top on metrics.top; by the choice of
          // scale its base line then lands on metrics.base.
          return screen(u + (p[0] - glyph.left) * scale,
                        metrics.top + (p[1] - font.cap_top) * scale);
        };
        // A stroke of one point has no segment to draw and would vanish without this plot.
        if (stroke.size() == 1) {
          const Point p = at_point(stroke[0]);
          canvas_.Plot(p.x, p.y, colour, op);
        } else if (i + 1 < stroke.size()) {
          canvas_.Line(at_point(stroke[i]), at_point(stroke[i + 1]), pen);
        }
      }
    }
    u += (glyph.right - glyph.left) * scale;
  }
  return Width(text, style);
}

void DrawCellGlyph(Canvas& canvas, const BitmapFont& font, unsigned char c, Point at, int width,
                   std::uint8_t colour, int background) {
  // A font without rows still gets a cell 8 pixels high with no set bits, so the background is
  // painted and font.rows is not read.
  const int height = font.height == 0 ? 8 : font.height;
  for (int row = 0; row < height; ++row) {
    const std::uint8_t bits = font.height == 0 ? 0 : font.rows[c][static_cast<size_t>(row)];
    for (int x = 0; x < width; ++x) {
      // In a cell of 16, x = 6 and x = 7 both show column 3. In a cell of 7, column 7 is not
      // reached and is cut off.
      const int column = width >= 16 ? x / 2 : x;
      if (column < 8 && ((bits >> (7 - column)) & 1)) {
        canvas.Plot(at.x + x, at.y + row, colour);
      } else if (background >= 0) {
        canvas.Plot(at.x + x, at.y + row, static_cast<std::uint8_t>(background));
      }
    }
  }
}

}  // namespace quorvane::preview::rip
