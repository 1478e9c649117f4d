// The EGA screen the RIPscrip drawing paints on, and the BGI-style drawing primitives.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace quorvane::preview::rip {

constexpr int kScreenWidth = 640, kScreenHeight = 350;

struct Point {
  int x = 0, y = 0;
};

// A rectangle of pixels, both corners inclusive; empty when x1 < x0 or y1 < y0.
struct Rect {
  int x0 = 0, y0 = 0, x1 = -1, y1 = -1;
  bool Empty() const { return x1 < x0 || y1 < y0; }
  bool Contains(int x, int y) const { return x >= x0 && x <= x1 && y >= y0 && y <= y1; }
  Rect Intersect(const Rect& other) const;
  int Width() const { return x1 - x0 + 1; }
  int Height() const { return y1 - y0 + 1; }
};

constexpr Rect kScreen{0, 0, kScreenWidth - 1, kScreenHeight - 1};

// How a drawn pixel meets the one on the screen.
enum class WriteOp : std::uint8_t { kCopy, kXor, kOr, kAnd, kNot };

// An 8x8 fill pattern, anchored to the screen's top left corner: set bits take the fill
// colour, clear bits the background colour 0.
struct FillStyle {
  std::array<std::uint8_t, 8> rows{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  std::uint8_t colour = 15;
  std::uint8_t At(int x, int y) const {
    return ((rows[static_cast<unsigned>(y) & 7u] >> (7u - (static_cast<unsigned>(x) & 7u))) & 1u)
               ? colour
               : 0;
  }
};

// How lines are drawn: a 16-pixel pattern (its top bit at the line's start), the width
// (1 or 3 pixels), the colour and the write mode.
struct Pen {
  std::uint16_t pattern = 0xFFFF;
  bool thick = false;
  std::uint8_t colour = 15;
  WriteOp op = WriteOp::kCopy;
};

// A rectangle of pixels taken from the screen.
struct Image {
  int width = 0, height = 0;
  std::vector<std::uint8_t> pixels;
};

// An arc's sweep: from `start` counter-clockwise through `sweep` degrees (360: whole).
struct Sweep {
  int start = 0, sweep = 360;
};

// The screen; every primitive takes screen coordinates and paints only inside `clip`.
class Canvas {
 public:
  Canvas() : pixels_(static_cast<size_t>(kScreenWidth) * kScreenHeight, 0) {}

  Rect clip = kScreen;

  std::vector<std::uint8_t>& pixels() { return pixels_; }
  const std::vector<std::uint8_t>& pixels() const { return pixels_; }
  std::uint8_t Get(int x, int y) const { return pixels_[Index(x, y)]; }

  void Plot(int x, int y, std::uint8_t colour, WriteOp op = WriteOp::kCopy);
  // A 3x3 block around (x, y) when `thick`, else the one pixel; write mode copy.
  void PlotPen(int x, int y, std::uint8_t colour, bool thick);

  void Line(Point from, Point to, const Pen& pen);
  void Bar(Rect rect, const FillStyle& fill);
  // The inside of a polygon by the even-odd rule (no outline).
  void FillPolygon(const std::vector<Point>& points, const FillStyle& fill);
  // An ellipse's (or its arc's) outline in `colour`, 1 or 3 pixels wide.
  void EllipseArc(Point centre, int rx, int ry, Sweep sweep, std::uint8_t colour, bool thick);
  // The inside of an ellipse, or of its pie slice when the sweep is less than whole.
  void FillEllipse(Point centre, int rx, int ry, Sweep sweep, const FillStyle& fill);
  // Fills the 4-connected area around `seed` whose pixels are not `border`.
  void FloodFill(Point seed, std::uint8_t border, const FillStyle& fill);

  // The pixels of `rect` (already inside the screen).
  Image Copy(Rect rect) const;
  void Paste(const Image& image, Point at, WriteOp op);

  // The point of an ellipse at `degrees` counter-clockwise from three o'clock.
  static Point ArcPoint(Point centre, int rx, int ry, int degrees);

 private:
  static std::size_t Index(int x, int y) {
    return static_cast<std::size_t>(y) * kScreenWidth + static_cast<std::size_t>(x);
  }
  std::vector<std::uint8_t> pixels_;
  std::vector<std::uint8_t> fill_marks_;  // which fill (of the last 255) last took each pixel
  std::uint8_t fill_number_ = 0;
};

}  // namespace quorvane::preview::rip
