#include "rip_canvas.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace quorvane::preview::rip {
namespace {

constexpr double kPi = 3.14159265358979323846;

// Whether the direction (u, v) (y up) lies on the sweep, ends included.
class SweepTest {
 public:
  explicit SweepTest(Sweep sweep)
      : whole_(sweep.sweep >= 360),
        wide_(sweep.sweep > 180),
        start_x_(std::cos(sweep.start * kPi / 180)),
        start_y_(std::sin(sweep.start * kPi / 180)),
        end_x_(std::cos((sweep.start + sweep.sweep) * kPi / 180)),
        end_y_(std::sin((sweep.start + sweep.sweep) * kPi / 180)) {}

  bool Holds(double u, double v) const {
    if (whole_ || (u == 0 && v == 0)) return true;
    constexpr double kSlack = 1e-9;
    const double from_start = start_x_ * v - start_y_ * u;  // > 0: counter-clockwise of start
    const double to_end = u * end_y_ - v * end_x_;          // > 0: clockwise of end
    if (!wide_) return from_start >= -kSlack && to_end >= -kSlack;
    return !(from_start < -kSlack && to_end < -kSlack);
  }

 private:
  bool whole_, wide_;
  double start_x_, start_y_, end_x_, end_y_;
};

// The outline of an axis-aligned ellipse as offsets from its centre (y down), each once,
// by the midpoint rule.
std::vector<Point> EllipseOutline(int rx, int ry) {
  std::vector<Point> points;
  if (rx == 0 || ry == 0) {
    for (int dx = -rx; dx <= rx; ++dx) {
      for (int dy = -ry; dy <= ry; ++dy) points.push_back({dx, dy});
    }
    return points;
  }
  const auto add4 = [&points](std::int64_t x, std::int64_t y) {
    const int ix = static_cast<int>(x), iy = static_cast<int>(y);
    points.push_back({ix, iy});
    if (ix != 0) points.push_back({-ix, iy});
    if (iy != 0) points.push_back({ix, -iy});
    if (ix != 0 && iy != 0) points.push_back({-ix, -iy});
  };
  const std::int64_t rx2 = static_cast<std::int64_t>(rx) * rx;
  const std::int64_t ry2 = static_cast<std::int64_t>(ry) * ry;
  std::int64_t x = 0, y = ry;
  std::int64_t dx = 0, dy = 2 * rx2 * y;
  // Decision values are kept four times their size so that they stay whole numbers.
  std::int64_t d = 4 * ry2 - 4 * rx2 * ry + rx2;
  while (dx < dy) {
    add4(x, y);
    ++x;
    dx += 2 * ry2;
    if (d < 0) {
      d += 4 * (dx + ry2);
    } else {
      --y;
      dy -= 2 * rx2;
      d += 4 * (dx - dy + ry2);
    }
  }
  d = ry2 * (2 * x + 1) * (2 * x + 1) + 4 * rx2 * (y - 1) * (y - 1) - 4 * rx2 * ry2;
  while (y >= 0) {
    add4(x, y);
    --y;
    dy -= 2 * rx2;
    if (d > 0) {
      d += 4 * (rx2 - dy);
    } else {
      ++x;
      dx += 2 * ry2;
      d += 4 * (dx - dy + rx2);
    }
  }
  return points;
}

}  // namespace

Rect Rect::Intersect(const Rect& other) const {
  return {std::max(x0, other.x0), std::max(y0, other.y0), std::min(x1, other.x1),
          std::min(y1, other.y1)};
}

void Canvas::Plot(int x, int y, std::uint8_t colour, WriteOp op) {
  if (!clip.Contains(x, y)) return;
  std::uint8_t& pixel = pixels_[Index(x, y)];
  switch (op) {
    case WriteOp::kCopy:
      pixel = colour;
      break;
    case WriteOp::kXor:
      pixel = static_cast<std::uint8_t>((pixel ^ colour) & 0x0F);
      break;
    case WriteOp::kOr:
      pixel = static_cast<std::uint8_t>((pixel | colour) & 0x0F);
      break;
    case WriteOp::kAnd:
      pixel = static_cast<std::uint8_t>(pixel & colour);
      break;
    case WriteOp::kNot:
      pixel = static_cast<std::uint8_t>(~colour & 0x0F);
      break;
  }
}

void Canvas::PlotPen(int x, int y, std::uint8_t colour, bool thick) {
  if (!thick) {
    Plot(x, y, colour);
    return;
  }
  for (int dy = -1; dy <= 1; ++dy) {
    for (int dx = -1; dx <= 1; ++dx) Plot(x + dx, y + dy, colour);
  }
}

void Canvas::Line(Point from, Point to, const Pen& pen) {
  const int dx = std::abs(to.x - from.x), dy = std::abs(to.y - from.y);
  const int step_x = from.x < to.x ? 1 : -1, step_y = from.y < to.y ? 1 : -1;
  // A thick line is three lines side by side, across its main direction.
  const bool steep = dy > dx;
  int error = dx - dy;
  int x = from.x, y = from.y;
  for (unsigned i = 0;; ++i) {
    if ((pen.pattern >> (15u - (i & 15u))) & 1u) {
      Plot(x, y, pen.colour, pen.op);
      if (pen.thick) {
        if (steep) {
          Plot(x - 1, y, pen.colour, pen.op);
          Plot(x + 1, y, pen.colour, pen.op);
        } else {
          Plot(x, y - 1, pen.colour, pen.op);
          Plot(x, y + 1, pen.colour, pen.op);
        }
      }
    }
    if (x == to.x && y == to.y) break;
    const int twice = 2 * error;
    if (twice > -dy) {
      error -= dy;
      x += step_x;
    }
    if (twice < dx) {
      error += dx;
      y += step_y;
    }
  }
}

void Canvas::Bar(Rect rect, const FillStyle& fill) {
  const Rect area = rect.Intersect(clip);
  for (int y = area.y0; y <= area.y1; ++y) {
    for (int x = area.x0; x <= area.x1; ++x) pixels_[Index(x, y)] = fill.At(x, y);
  }
}

void Canvas::FillPolygon(const std::vector<Point>& points, const FillStyle& fill) {
  if (points.empty()) return;
  int top = points[0].y, bottom = points[0].y;
  for (const Point& p : points) {
    top = std::min(top, p.y);
    bottom = std::max(bottom, p.y);
  }
  top = std::max(top, clip.y0);
  bottom = std::min(bottom, clip.y1);
  std::vector<double> crossings;
  const size_t n = points.size();
  for (int y = top; y <= bottom; ++y) {
    crossings.clear();
    for (size_t i = 0; i < n; ++i) {
      const Point a = points[i], b = points[(i + 1) % n];
      if (a.y == b.y) continue;
      // Each edge holds its upper end and not its lower one, so a vertex between two
      // edges counts once and a peak or a valley twice.
      if (y < std::min(a.y, b.y) || y >= std::max(a.y, b.y)) continue;
      crossings.push_back(a.x + static_cast<double>(y - a.y) * (b.x - a.x) / (b.y - a.y));
    }
    std::sort(crossings.begin(), crossings.end());
    for (size_t i = 0; i + 1 < crossings.size(); i += 2) {
      const double left = std::max(std::ceil(crossings[i]), static_cast<double>(clip.x0));
      const double right = std::min(std::floor(crossings[i + 1]), static_cast<double>(clip.x1));
      for (int x = static_cast<int>(left); x <= static_cast<int>(right); ++x) {
        pixels_[Index(x, y)] = fill.At(x, y);
      }
    }
  }
  // The edges themselves belong to the inside too.
  for (size_t i = 0; i < n; ++i) {
    const Point a = points[i], b = points[(i + 1) % n];
    const int dx = std::abs(b.x - a.x), dy = std::abs(b.y - a.y);
    const int step_x = a.x < b.x ? 1 : -1, step_y = a.y < b.y ? 1 : -1;
    int error = dx - dy, x = a.x, y = a.y;
    for (;;) {
      if (clip.Contains(x, y)) pixels_[Index(x, y)] = fill.At(x, y);
      if (x == b.x && y == b.y) break;
      const int twice = 2 * error;
      if (twice > -dy) {
        error -= dy;
        x += step_x;
      }
      if (twice < dx) {
        error += dx;
        y += step_y;
      }
    }
  }
}

void Canvas::EllipseArc(Point centre, int rx, int ry, Sweep sweep, std::uint8_t colour,
                        bool thick) {
  // Nothing of an outline far outside the clip can show.
  const int reach = thick ? 1 : 0;
  if (centre.x + rx + reach < clip.x0 || centre.x - rx - reach > clip.x1 ||
      centre.y + ry + reach < clip.y0 || centre.y - ry - reach > clip.y1) {
    return;
  }
  const SweepTest test(sweep);
  for (const Point& p : EllipseOutline(rx, ry)) {
    // The angle is the ellipse's parameter: the point (rx cos t, ry sin t) has angle t.
    if (!test.Holds(static_cast<double>(p.x) * std::max(ry, 1),
                    -static_cast<double>(p.y) * std::max(rx, 1))) {
      continue;
    }
    PlotPen(centre.x + p.x, centre.y + p.y, colour, thick);
  }
}

void Canvas::FillEllipse(Point centre, int rx, int ry, Sweep sweep, const FillStyle& fill) {
  const SweepTest test(sweep);
  const int top = std::max(centre.y - ry, clip.y0), bottom = std::min(centre.y + ry, clip.y1);
  for (int y = top; y <= bottom; ++y) {
    const int dy = y - centre.y;
    const double ratio = ry == 0 ? 0.0 : static_cast<double>(dy) / ry;
    const int half = static_cast<int>(std::floor(rx * std::sqrt(std::max(0.0, 1 - ratio * ratio))));
    const int left = std::max(centre.x - half, clip.x0), right = std::min(centre.x + half, clip.x1);
    for (int x = left; x <= right; ++x) {
      if (test.Holds(static_cast<double>(x - centre.x) * std::max(ry, 1),
                     -static_cast<double>(dy) * std::max(rx, 1))) {
        pixels_[Index(x, y)] = fill.At(x, y);
      }
    }
  }
}

void Canvas::FloodFill(Point seed, std::uint8_t border, const FillStyle& fill) {
  if (!clip.Contains(seed.x, seed.y) || Get(seed.x, seed.y) == border) return;
  // Pixels are painted as their run is marked: only unmarked pixels are tested against the
  // border, so a pattern that paints the border colour cannot stop the fill halfway. The
  // marks carry the number of the fill, so they need no clearing between fills.
  if (fill_marks_.empty()) fill_marks_.assign(pixels_.size(), 0);
  if (++fill_number_ == 0) {
    std::fill(fill_marks_.begin(), fill_marks_.end(), 0);
    fill_number_ = 1;
  }
  const std::uint8_t mark = fill_number_;
  // A run waiting to be filled: a pixel of it, the direction of the row it was found from
  // (+1: from the row above) and the columns of the run there, whose row needs no new look.
  struct Pending {
    int x, y, from, parent_left, parent_right;
  };
  std::vector<Pending> pending{{seed.x, seed.y, 0, 1, 0}};
  const auto open = [border, mark](const std::uint8_t* row_pixels, const std::uint8_t* row_marks,
                                   int x) {
    return row_marks[x] != mark && row_pixels[x] != border;
  };
  while (!pending.empty()) {
    const Pending p = pending.back();
    pending.pop_back();
    std::uint8_t* pixels = &pixels_[Index(0, p.y)];
    std::uint8_t* marks = &fill_marks_[Index(0, p.y)];
    if (!open(pixels, marks, p.x)) continue;
    int left = p.x, right = p.x;
    while (left > clip.x0 && open(pixels, marks, left - 1)) --left;
    while (right < clip.x1 && open(pixels, marks, right + 1)) ++right;
    const std::uint8_t pattern = fill.rows[static_cast<unsigned>(p.y) & 7u];
    for (int x = left; x <= right; ++x) {
      marks[x] = mark;
      pixels[x] = ((pattern >> (7u - (static_cast<unsigned>(x) & 7u))) & 1u) ? fill.colour : 0;
    }
    const auto look = [&](int y, int from, int x0, int x1) {
      if (y < clip.y0 || y > clip.y1) return;
      const std::uint8_t* row_pixels = &pixels_[Index(0, y)];
      const std::uint8_t* row_marks = &fill_marks_[Index(0, y)];
      bool in_run = false;
      for (int x = x0; x <= x1; ++x) {
        const bool here = open(row_pixels, row_marks, x);
        if (here && !in_run) pending.push_back({x, y, from, left, right});
        in_run = here;
      }
    };
    // Onwards, the whole run; back towards the row it came from, only past that row's run.
    for (const int direction : {-1, 1}) {
      const int y = p.y + direction;
      if (p.from == -direction) {
        look(y, direction, left, p.parent_left - 1);
        look(y, direction, p.parent_right + 1, right);
      } else {
        look(y, direction, left, right);
      }
    }
  }
}

Image Canvas::Copy(Rect rect) const {
  Image image;
  const Rect area = rect.Intersect(kScreen);
  if (area.Empty()) return image;
  image.width = area.Width();
  image.height = area.Height();
  image.pixels.reserve(static_cast<size_t>(image.width) * static_cast<size_t>(image.height));
  for (int y = area.y0; y <= area.y1; ++y) {
    for (int x = area.x0; x <= area.x1; ++x) image.pixels.push_back(Get(x, y));
  }
  return image;
}

void Canvas::Paste(const Image& image, Point at, WriteOp op) {
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      Plot(at.x + x, at.y + y,
           image.pixels[static_cast<size_t>(y) * static_cast<size_t>(image.width) +
                        static_cast<size_t>(x)],
           op);
    }
  }
}

Point Canvas::ArcPoint(Point centre, int rx, int ry, int degrees) {
  const double t = degrees * kPi / 180;
  return {centre.x + static_cast<int>(std::lround(rx * std::cos(t))),
          centre.y - static_cast<int>(std::lround(ry * std::sin(t)))};
}

}  // namespace quorvane::preview::rip
