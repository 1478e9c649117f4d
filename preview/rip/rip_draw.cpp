// The RIPscrip reader and the drawing of its commands.
#include "rip_draw.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "rip_scene.h"
#include "rip_text.h"

namespace quorvane::preview {
namespace rip {
namespace {

// An EGA master colour (bits rgbRGB: the upper-case bits two thirds, the lower-case ones a
// third of full strength) as 0xRRGGBB.
std::uint32_t MasterColour(int value) {
  const auto component = [value](int strong, int weak) {
    return static_cast<std::uint32_t>(((value >> strong) & 1) * 0xAA +
                                      ((value >> weak) & 1) * 0x55);
  };
  return component(2, 5) << 16 | component(1, 4) << 8 | component(0, 3);
}

// The four line styles of RIP_LINE_STYLE; style 4 is the scene's own pattern.
constexpr std::array<std::uint16_t, 4> kLineStyles = {0xFFFF, 0x3333, 0x1E3F, 0x1F1F};

constexpr size_t kMaxProblems = 100;

}  // namespace

void Scene::Problem(const std::string& key, int line, const std::string& what) {
  if (reported_.count(key) != 0 || too_many_reported_) return;
  if (reported_.size() >= kMaxProblems) {
    problems_.push_back(name_ + ":" + std::to_string(line) + ": more problems than " +
                        std::to_string(kMaxProblems) + "; the rest are not listed");
    too_many_reported_ = true;
    return;
  }
  reported_.insert(key);
  problems_.push_back(name_ + ":" + std::to_string(line) + ": " + what);
}

void Scene::Run(std::string_view bytes) {
  Reset();
  // A file ends at its first Ctrl-Z: what follows (a SAUCE record, a line for DOS's TYPE)
  // is never drawn, and a command the Ctrl-Z cuts ends there.
  bytes = bytes.substr(0, bytes.find('\x1A'));
  size_t at = 0;
  while (at < bytes.size()) {
    if (rip_on_ && bytes[at] == '!' && at + 1 < bytes.size() && bytes[at + 1] == '|') {
      at = RipLine(bytes, at + 1);
    } else {
      at = RawLine(bytes, at);
    }
  }
}

// One line of commands, from the character after its "!" (or Ctrl-A, Ctrl-B) through its
// line end. Commands end at each "|" that no backslash escapes; "\|", "\\" and "\!" are the
// characters themselves, and a backslash right before the line end joins the next line on.
size_t Scene::RipLine(std::string_view bytes, size_t at) {
  std::string command;
  bool in_command = false;
  int command_line = line_;
  const auto flush = [&] {
    if (in_command) Execute(command, command_line);
    command.clear();
    in_command = false;
  };
  while (at < bytes.size()) {
    const char c = bytes[at];
    if (c == '\r' || c == '\n') {
      at += (c == '\r' && at + 1 < bytes.size() && bytes[at + 1] == '\n') ? 2 : 1;
      ++line_;
      flush();
      return at;
    }
    if (c == '\\' && at + 1 < bytes.size()) {
      const char next = bytes[at + 1];
      if (next == '\r' || next == '\n') {
        at += 2;
        if (next == '\r' && at < bytes.size() && bytes[at] == '\n') ++at;
        ++line_;
        continue;
      }
      if (next == '|' || next == '\\' || next == '!') {
        if (in_command) command.push_back(next);
        at += 2;
        continue;
      }
    }
    if (c == '|') {
      flush();
      in_command = true;
      command_line = line_;
    } else if (in_command) {
      command.push_back(c);
    }
    ++at;
  }
  flush();
  return at;
}

// A line of plain text, through its line end, as the terminal shows it in its text window;
// a Ctrl-A or Ctrl-B starts commands for the rest of the line.
size_t Scene::RawLine(std::string_view bytes, size_t at) {
  while (at < bytes.size()) {
    const unsigned char c = static_cast<unsigned char>(bytes[at]);
    if (rip_on_ && (c == 0x01 || c == 0x02)) return RipLine(bytes, at + 1);
    ++at;
    TtyByte(c);
    if (c == '\n' || (c == '\r' && (at >= bytes.size() || bytes[at] != '\n'))) {
      ++line_;
      return at;
    }
  }
  return at;
}

void Scene::Execute(std::string_view command, int line) {
  size_t k = 0;
  std::string level;
  if (k < command.size() && command[k] >= '1' && command[k] <= '9') {
    while (k < command.size() && command[k] >= '0' && command[k] <= '9' && level.size() < 9) {
      level.push_back(command[k++]);
    }
  }
  if (k >= command.size()) {
    if (!level.empty()) {
      Problem("level " + level, line, "the command |" + level + " has no command letter");
    }
    return;
  }
  const char type = command[k];
  const std::string key =
      level +
      (type == '\x1b' ? std::string("<ESC>")
       : (static_cast<unsigned char>(type) < 0x20 || static_cast<unsigned char>(type) >= 0x7F)
           ? "<" + std::to_string(static_cast<unsigned char>(type)) + ">"
           : std::string(1, type));
  Args args(command.substr(k + 1));
  const auto need = [&](std::initializer_list<std::pair<int, int*>> numbers) {
    return Need(args, key, line, numbers);
  };
  int a = 0, b = 0, c = 0, d = 0;

  if (level.empty()) {
    switch (type) {
      case 'w':
        SetTextWindow(args, key, line);
        return;
      case 'v':
        SetViewport(args, key, line);
        return;
      case '*':
        Reset();
        return;
      case 'e': {
        if (!window_.active) return;
        const Rect r = TextWindowRect();
        canvas_.clip = rip::kScreen;
        canvas_.Bar(r, FillStyle{kFillPatterns[0], 0});
        canvas_.clip = viewport_;
        window_.column = window_.row = 0;
        return;
      }
      case 'E':
        if (!viewport_on_) return;
        canvas_.Bar(viewport_, FillStyle{kFillPatterns[0], 0});
        return;
      case 'g':
        if (!need({{2, &a}, {2, &b}}) || !window_.active) return;
        window_.column = std::min(a, window_.x1 - window_.x0);
        window_.row = std::min(b, window_.y1 - window_.y0);
        return;
      case 'H':
        window_.column = window_.row = 0;
        return;
      case '>':
        if (!window_.active) return;
        EraseCells(window_.row, window_.column, window_.x1 - window_.x0, 0);
        return;
      case 'c':
        if (need({{2, &a}})) colour_ = static_cast<std::uint8_t>(a & 15);
        return;
      case 'Q': {
        std::array<int, 16> values{};
        for (int& value : values) {
          if (!need({{2, &value}})) return;
        }
        for (size_t i = 0; i < 16; ++i) palette_[i] = static_cast<std::uint8_t>(values[i] & 63);
        return;
      }
      case 'a':
        if (need({{2, &a}, {2, &b}})) {
          palette_[static_cast<size_t>(a & 15)] = static_cast<std::uint8_t>(b & 63);
        }
        return;
      case 'W':
        if (need({{2, &a}})) write_op_ = a == 1 ? WriteOp::kXor : WriteOp::kCopy;
        return;
      case 'm':
        if (need({{2, &a}, {2, &b}}) && viewport_on_) position_ = {a, b};
        return;
      case 'T':
        if (viewport_on_) DrawText(args.Rest());
        return;
      case '@':
        if (!need({{2, &a}, {2, &b}}) || !viewport_on_) return;
        position_ = {a, b};
        DrawText(args.Rest());
        return;
      case 'Y':
        if (!need({{2, &a}, {2, &b}, {2, &c}})) return;
        // A font beyond the ten is read as the bitmap font, a size beyond 1-10 as the
        // nearer end.
        font_.font = a <= 10 ? a : 0;
        font_.vertical = b != 0;
        font_.size = std::clamp(c, 1, 10);
        return;
      case 'X':
        if (!need({{2, &a}, {2, &b}}) || !viewport_on_) return;
        canvas_.Plot(Abs(a, b).x, Abs(a, b).y, colour_);
        return;
      case 'L':
        if (!need({{2, &a}, {2, &b}, {2, &c}, {2, &d}}) || !viewport_on_) return;
        canvas_.Line(Abs(a, b), Abs(c, d), CurrentPen());
        return;
      case 'R': {
        if (!need({{2, &a}, {2, &b}, {2, &c}, {2, &d}}) || !viewport_on_) return;
        const Rect r = AbsRect(a, b, c, d);
        // Each pixel of the outline is drawn once, so that XOR leaves no holes at the corners.
        const Pen pen = CurrentPen();
        canvas_.Line({r.x0, r.y0}, {r.x1, r.y0}, pen);
        if (r.y1 != r.y0) canvas_.Line({r.x0, r.y1}, {r.x1, r.y1}, pen);
        if (r.y1 - r.y0 >= 2) {
          canvas_.Line({r.x0, r.y0 + 1}, {r.x0, r.y1 - 1}, pen);
          if (r.x1 != r.x0) canvas_.Line({r.x1, r.y0 + 1}, {r.x1, r.y1 - 1}, pen);
        }
        return;
      }
      case 'B':
        if (!need({{2, &a}, {2, &b}, {2, &c}, {2, &d}}) || !viewport_on_) return;
        canvas_.Bar(AbsRect(a, b, c, d), fill_);
        return;
      case 'C':
        if (!need({{2, &a}, {2, &b}, {2, &c}}) || !viewport_on_) return;
        canvas_.EllipseArc(Abs(a, b), c, AspectRadius(c), Sweep{}, colour_, thick_);
        return;
      case 'O':
      case 'V':
      case 'A':
      case 'I':
      case 'i':
        Arc(args, key, line, type);
        return;
      case 'o':
        if (!need({{2, &a}, {2, &b}, {2, &c}, {2, &d}}) || !viewport_on_) return;
        canvas_.FillEllipse(Abs(a, b), c, d, Sweep{}, fill_);
        canvas_.EllipseArc(Abs(a, b), c, d, Sweep{}, colour_, thick_);
        return;
      case 'Z':
        Bezier(args, key, line);
        return;
      case 'P':
      case 'p':
      case 'l':
        Polygon(args, key, line, type);
        return;
      case 'F':
        if (!need({{2, &a}, {2, &b}, {2, &c}}) || !viewport_on_) return;
        canvas_.FloodFill(Abs(a, b), static_cast<std::uint8_t>(c & 15), fill_);
        return;
      case '=':
        if (!need({{2, &a}, {4, &b}, {2, &c}})) return;
        // Styles beyond the five are read as solid; a thickness of 2 or more as 3 pixels.
        line_pattern_ = a == 4  ? static_cast<std::uint16_t>(b & 0xFFFF)
                        : a < 4 ? kLineStyles[static_cast<size_t>(a)]
                                : 0xFFFF;
        thick_ = c >= 2;
        return;
      case 'S':
        if (!need({{2, &a}, {2, &b}})) return;
        // Patterns beyond the twelve are read as solid.
        fill_.rows = kFillPatterns[static_cast<size_t>(a < 12 ? a : 1)];
        fill_.colour = static_cast<std::uint8_t>(b & 15);
        return;
      case 's': {
        std::array<int, 9> values{};
        for (int& value : values) {
          if (!need({{2, &value}})) return;
        }
        for (size_t i = 0; i < 8; ++i) fill_.rows[i] = static_cast<std::uint8_t>(values[i] & 0xFF);
        fill_.colour = static_cast<std::uint8_t>(values[8] & 15);
        return;
      }
      case '#':
        // The end of a scene: a terminal now takes mouse clicks; the screen stays as it is
        // and what follows draws on.
        return;
      default:
        break;
    }
  } else if (level == "1") {
    switch (type) {
      case 'M':     // a mouse field: nothing shows
      case 'K':     // the mouse fields are forgotten
      case 'W':     // the clipboard is written to the terminal's disk
      case 'D':     // a text variable is asked of the caller
      case '\x1b':  // a text variable is sent to the host
      case 'F':     // the host asks about a file
        return;
      case 'T':
        if (!need({{2, &a}, {2, &b}, {2, &c}, {2, &d}}) || !viewport_on_) return;
        text_region_ = AbsRect(a, b, c, d);
        region_y_ = text_region_->y0;
        return;
      case 't':
        RegionText(args, key, line);
        return;
      case 'E':
        text_region_.reset();
        return;
      case 'C':
        GetImage(args, key, line);
        return;
      case 'P':
        PutImage(args, key, line);
        return;
      case 'G':
        CopyRegion(args, key, line);
        return;
      case 'B':
        SetButtonStyle(args, key, line);
        return;
      case 'U':
        Button(args, key, line);
        return;
      case 'I':
        Problem(key, line,
                "the command |1I stamps an icon file kept on the caller's terminal; icons are "
                "not drawn");
        return;
      case 'R':
        Problem(key, line,
                "the command |1R plays a scene file kept on the caller's terminal; it is not "
                "drawn");
        return;
      default:
        break;
    }
  } else if (level == "9" && type == '\x1b') {
    return;  // a file transfer starts
  }
  Problem(key, line, "the command |" + key + " is not drawn");
}

void Scene::Reset() {
  window_ = TextWindow{};
  viewport_ = rip::kScreen;
  viewport_on_ = true;
  canvas_.clip = rip::kScreen;
  std::fill(canvas_.pixels().begin(), canvas_.pixels().end(), 0);
  palette_ = kDefaultPalette;
  clipboard_.reset();
  text_region_.reset();
}

void Scene::SetTextWindow(Args& args, const std::string& key, int line) {
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0, wrap = 0, size = 0;
  if (!Need(args, key, line, {{2, &x0}, {2, &y0}, {2, &x1}, {2, &y1}, {1, &wrap}, {1, &size}})) {
    return;
  }
  const TextWindow old = window_;
  if (x0 == 0 && y0 == 0 && x1 == 0 && y1 == 0) {
    window_.active = false;
    return;
  }
  // A size beyond the five is read as the 8x8 cells; corners beyond the screen stop at
  // its last column and row.
  const CellSize& cells = kCellSizes[static_cast<size_t>(size < 5 ? size : 0)];
  x1 = std::min(x1, cells.columns - 1);
  y1 = std::min(y1, cells.rows - 1);
  if (x0 > x1 || y0 > y1) {
    Problem(key + " corners", line, "the text window of |w has its corners the wrong way round");
    return;
  }
  window_.x0 = x0;
  window_.y0 = y0;
  window_.x1 = x1;
  window_.y1 = y1;
  window_.size = size < 5 ? size : 0;
  window_.wrap = wrap != 0;
  window_.active = true;
  const bool same = old.active && old.x0 == x0 && old.y0 == y0 && old.x1 == x1 && old.y1 == y1 &&
                    old.size == window_.size;
  if (!same) window_.column = window_.row = 0;
}

void Scene::SetViewport(Args& args, const std::string& key, int line) {
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  if (!Need(args, key, line, {{2, &x0}, {2, &y0}, {2, &x1}, {2, &y1}})) return;
  if (x0 == 0 && y0 == 0 && x1 == 0 && y1 == 0) {
    viewport_on_ = false;
    return;
  }
  x1 = std::min(x1, rip::kScreenWidth - 1);
  y1 = std::min(y1, rip::kScreenHeight - 1);
  if (x0 >= x1 || y0 >= y1) {
    Problem(key + " corners", line,
            "the viewport of |v has its corners the wrong way round or off the screen");
    return;
  }
  viewport_ = {x0, y0, x1, y1};
  viewport_on_ = true;
  canvas_.clip = viewport_;
}

void Scene::DrawText(std::string_view text) {
  const int width = TextPainter(fonts_, canvas_).Draw(text, Abs(position_.x, position_.y), font_, colour_, write_op_);
  // The position stays within what a MegaNum can give, so it cannot grow without end.
  if (font_.vertical) {
    position_.y = std::max(position_.y - width, -4096);
  } else {
    position_.x = std::min(position_.x + width, 4096);
  }
}

void Scene::Polygon(Args& args, const std::string& key, int line, char kind) {
  int count = 0;
  if (!Need(args, key, line, {{2, &count}})) return;
  std::vector<Point> points;
  points.reserve(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) {
    int x = 0, y = 0;
    if (!Need(args, key, line, {{2, &x}, {2, &y}})) break;
    points.push_back(Abs(x, y));
  }
  if (!viewport_on_ || points.size() < 2) return;
  if (kind == 'p') canvas_.FillPolygon(points, fill_);
  const Pen pen = CurrentPen();
  for (size_t i = 0; i + 1 < points.size(); ++i) canvas_.Line(points[i], points[i + 1], pen);
  if (kind != 'l') canvas_.Line(points.back(), points.front(), pen);
}

void Scene::Bezier(Args& args, const std::string& key, int line) {
  std::array<int, 8> v{};
  int count = 0;
  for (int& value : v) {
    if (!Need(args, key, line, {{2, &value}})) return;
  }
  if (!Need(args, key, line, {{2, &count}})) return;
  if (!viewport_on_) return;
  // A count of 0 is read as one segment, a straight line from the first to the last point.
  count = std::max(count, 1);
  const Pen pen = CurrentPen();
  Point previous = Abs(v[0], v[1]);
  for (int i = 1; i <= count; ++i) {
    const double t = static_cast<double>(i) / count, u = 1 - t;
    const double w0 = u * u * u, w1 = 3 * u * u * t, w2 = 3 * u * t * t, w3 = t * t * t;
    const Point next =
        Abs(static_cast<int>(std::lround(w0 * v[0] + w1 * v[2] + w2 * v[4] + w3 * v[6])),
            static_cast<int>(std::lround(w0 * v[1] + w1 * v[3] + w2 * v[5] + w3 * v[7])));
    canvas_.Line(previous, next, pen);
    previous = next;
  }
}

void Scene::Arc(Args& args, const std::string& key, int line, char kind) {
  int x = 0, y = 0, start = 0, end = 0, rx = 0, ry = 0;
  const bool oval = kind == 'O' || kind == 'V' || kind == 'i';
  if (!Need(args, key, line, {{2, &x}, {2, &y}, {2, &start}, {2, &end}, {2, &rx}}) ||
      (oval && !Need(args, key, line, {{2, &ry}}))) {
    return;
  }
  if (!viewport_on_) return;
  if (!oval) ry = AspectRadius(rx);
  const std::optional<Sweep> sweep = SweepOf(start, end);
  if (!sweep) return;
  const Point centre = Abs(x, y);
  if (kind == 'I' || kind == 'i') {
    canvas_.FillEllipse(centre, rx, ry, *sweep, fill_);
    Pen pen;
    pen.thick = thick_;
    pen.colour = colour_;
    if (sweep->sweep < 360) {
      canvas_.Line(centre, Canvas::ArcPoint(centre, rx, ry, sweep->start), pen);
      canvas_.Line(centre, Canvas::ArcPoint(centre, rx, ry, sweep->start + sweep->sweep), pen);
    }
  }
  canvas_.EllipseArc(centre, rx, ry, *sweep, colour_, thick_);
}

void Scene::RegionText(Args& args, const std::string& key, int line) {
  int justify = 0;
  if (!Need(args, key, line, {{1, &justify}})) return;
  if (!viewport_on_ || !text_region_) return;
  FontStyle style = font_;
  style.vertical = false;
  const int height = rip::MetricsOf(style).Height();
  const Rect region = *text_region_;
  const int y = region_y_;
  region_y_ = std::min(region_y_ + height, 8192);
  // A line that would go past the region's bottom is dropped: the region does not scroll.
  if (y + height - 1 > region.y1) return;
  canvas_.clip = region.Intersect(viewport_);
  const std::string_view text = args.Rest();
  TextPainter painter(fonts_, canvas_);
  const int spare = region.Width() - painter.Width(text, style);
  const auto gaps = static_cast<int>(std::count(text.begin(), text.end(), ' '));
  if (justify != 1 || spare <= 0 || gaps == 0) {
    painter.Draw(text, {region.x0, y}, style, colour_, write_op_);
  } else {
    // The spare pixels go to the spaces, spread as evenly as whole pixels allow.
    int x = region.x0, gap = 0;
    size_t from = 0;
    while (from <= text.size()) {
      const size_t space = std::min(text.find(' ', from), text.size());
      x += painter.Draw(text.substr(from, space - from), {x, y}, style, colour_, write_op_);
      if (space >= text.size()) break;
      x += painter.CharWidth(' ', style) + spare * (gap + 1) / gaps - spare * gap / gaps;
      ++gap;
      from = space + 1;
    }
  }
  canvas_.clip = viewport_;
}

void Scene::GetImage(Args& args, const std::string& key, int line) {
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  if (!Need(args, key, line, {{2, &x0}, {2, &y0}, {2, &x1}, {2, &y1}})) return;
  // Corners the wrong way round make the command void; the part of the rectangle outside
  // the viewport is left out of the image.
  if (!viewport_on_ || x0 > x1 || y0 > y1) return;
  const Point p0 = Abs(x0, y0), p1 = Abs(x1, y1);
  const Rect area = Rect{p0.x, p0.y, p1.x, p1.y}.Intersect(viewport_);
  if (area.Empty()) return;
  clipboard_ = canvas_.Copy(area);
}

void Scene::PutImage(Args& args, const std::string& key, int line) {
  int x = 0, y = 0, mode = 0;
  if (!Need(args, key, line, {{2, &x}, {2, &y}, {2, &mode}})) return;
  if (!viewport_on_ || !clipboard_) return;
  const Point at = Abs(x, y);
  // An image whose right edge would pass the screen's is not pasted at all.
  if (at.x + clipboard_->width > rip::kScreenWidth) return;
  static constexpr std::array<WriteOp, 5> kModes = {WriteOp::kCopy, WriteOp::kXor, WriteOp::kOr,
                                                    WriteOp::kAnd, WriteOp::kNot};
  canvas_.Paste(*clipboard_, at, mode < 5 ? kModes[static_cast<size_t>(mode)] : WriteOp::kCopy);
}

void Scene::CopyRegion(Args& args, const std::string& key, int line) {
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0, reserved = 0, dest = 0;
  if (!Need(args, key, line,
            {{2, &x0}, {2, &y0}, {2, &x1}, {2, &y1}, {2, &reserved}, {2, &dest}})) {
    return;
  }
  // Screen coordinates, whatever the viewport; the columns widen to whole bytes: from x0
  // down to a multiple of 8 up to (not including) x1 raised to one.
  const int left = x0 / 8 * 8, right = std::min((x1 + 7) / 8 * 8, rip::kScreenWidth) - 1;
  if (y0 > y1 || left > right || dest == y0 || y1 >= rip::kScreenHeight ||
      dest + (y1 - y0) >= rip::kScreenHeight) {
    return;
  }
  const Image rows = canvas_.Copy({left, y0, right, y1});
  const Rect clip = canvas_.clip;
  canvas_.clip = rip::kScreen;
  canvas_.Paste(rows, {left, dest}, WriteOp::kCopy);
  canvas_.clip = clip;
}

}  // namespace rip

RipPicture DrawRip(std::string_view bytes, const RipFonts& fonts, std::string_view name,
                   std::vector<std::string>& problems) {
  rip::Scene scene(fonts, name, problems);
  scene.Run(bytes);
  RipPicture picture;
  picture.pixels = scene.TakePixels();
  for (size_t i = 0; i < 16; ++i) picture.palette[i] = rip::MasterColour(scene.Palette()[i]);
  return picture;
}

}  // namespace quorvane::preview
