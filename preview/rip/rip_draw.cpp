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

const Scene::CommandEntry* Scene::FindCommand(std::string_view level, char letter) {
  // Every command a scene takes: its level ("" for the commands without one), its letter,
  // and the member that carries it out, or why it is not drawn.
  static constexpr CommandEntry kCommands[] = {
      {"", 'w', &Scene::SetTextWindow},
      {"", 'v', &Scene::SetViewport},
      {"", '*', &Scene::ResetScene},
      {"", 'e', &Scene::EraseWindow},
      {"", 'E', &Scene::EraseViewport},
      {"", 'g', &Scene::GotoXY},
      {"", 'H', &Scene::Home},
      {"", '>', &Scene::EraseEndOfLine},
      {"", 'c', &Scene::SetColour},
      {"", 'Q', &Scene::SetPalette},
      {"", 'a', &Scene::SetOnePalette},
      {"", 'W', &Scene::SetWriteMode},
      {"", 'm', &Scene::Move},
      {"", 'T', &Scene::Text},
      {"", '@', &Scene::TextXY},
      {"", 'Y', &Scene::SetFontStyle},
      {"", 'X', &Scene::Pixel},
      {"", 'L', &Scene::DrawLine},
      {"", 'R', &Scene::Rectangle},
      {"", 'B', &Scene::Bar},
      {"", 'C', &Scene::Circle},
      {"", 'O', &Scene::Arc},
      {"", 'V', &Scene::Arc},
      {"", 'A', &Scene::Arc},
      {"", 'I', &Scene::Arc},
      {"", 'i', &Scene::Arc},
      {"", 'o', &Scene::FilledOval},
      {"", 'Z', &Scene::Bezier},
      {"", 'P', &Scene::Polygon},
      {"", 'p', &Scene::Polygon},
      {"", 'l', &Scene::Polygon},
      {"", 'F', &Scene::FloodFill},
      {"", '=', &Scene::SetLineStyle},
      {"", 'S', &Scene::SetFillStyle},
      {"", 's', &Scene::SetFillPattern},
      // The end of a scene: a terminal now takes mouse clicks; the screen stays as it is
      // and what follows draws on.
      {"", '#', &Scene::Ignore},
      {"1", 'M', &Scene::Ignore},     // a mouse field: nothing shows
      {"1", 'K', &Scene::Ignore},     // the mouse fields are forgotten
      {"1", 'W', &Scene::Ignore},     // the clipboard is written to the terminal's disk
      {"1", 'D', &Scene::Ignore},     // a text variable is asked of the caller
      {"1", '\x1b', &Scene::Ignore},  // a text variable is sent to the host
      {"1", 'F', &Scene::Ignore},     // the host asks about a file
      {"1", 'T', &Scene::BeginTextRegion},
      {"1", 't', &Scene::RegionText},
      {"1", 'E', &Scene::EndTextRegion},
      {"1", 'C', &Scene::GetImage},
      {"1", 'P', &Scene::PutImage},
      {"1", 'G', &Scene::CopyRegion},
      {"1", 'B', &Scene::SetButtonStyle},
      {"1", 'U', &Scene::Button},
      {"1", 'I', nullptr, "stamps an icon file kept on the caller's terminal; icons are not drawn"},
      {"1", 'R', nullptr, "plays a scene file kept on the caller's terminal; it is not drawn"},
      {"9", '\x1b', &Scene::Ignore},  // a file transfer starts
  };
  for (const CommandEntry& entry : kCommands) {
    if (entry.letter == letter && entry.level == level) return &entry;
  }
  return nullptr;
}

// One command, from its level digits (none, or up to nine starting with 1-9) and its letter.
void Scene::Execute(std::string_view text, int line) {
  size_t k = 0;
  std::string level;
  if (k < text.size() && text[k] >= '1' && text[k] <= '9') {
    while (k < text.size() && text[k] >= '0' && text[k] <= '9' && level.size() < 9) {
      level.push_back(text[k++]);
    }
  }
  if (k >= text.size()) {
    if (!level.empty()) {
      Problem("level " + level, line, "the command |" + level + " has no command letter");
    }
    return;
  }
  const char letter = text[k];
  const auto byte = static_cast<unsigned char>(letter);
  Command command{Args(text.substr(k + 1)),
                  level + (letter == '\x1b'                ? std::string("<ESC>")
                           : (byte < 0x20 || byte >= 0x7F) ? "<" + std::to_string(byte) + ">"
                                                           : std::string(1, letter)),
                  line, letter};
  const CommandEntry* entry = FindCommand(level, letter);
  if (entry == nullptr) {
    Problem(command.key, line, "the command |" + command.key + " is not drawn");
  } else if (entry->handler == nullptr) {
    Problem(command.key, line, "the command |" + command.key + " " + std::string(entry->not_drawn));
  } else {
    (this->*entry->handler)(command);
  }
}

void Scene::ResetScene(Command&) { Reset(); }

void Scene::EraseWindow(Command&) {
  if (!window_.active) return;
  const Rect r = TextWindowRect();
  canvas_.clip = rip::kScreen;
  canvas_.Bar(r, FillStyle{kFillPatterns[0], 0});
  canvas_.clip = viewport_;
  window_.column = window_.row = 0;
}

void Scene::EraseViewport(Command&) {
  if (!viewport_on_) return;
  canvas_.Bar(viewport_, FillStyle{kFillPatterns[0], 0});
}

void Scene::GotoXY(Command& c) {
  int x = 0, y = 0;
  if (!Need(c, {{2, &x}, {2, &y}}) || !window_.active) return;
  window_.column = std::min(x, window_.x1 - window_.x0);
  window_.row = std::min(y, window_.y1 - window_.y0);
}

void Scene::Home(Command&) { window_.column = window_.row = 0; }

void Scene::EraseEndOfLine(Command&) {
  if (!window_.active) return;
  EraseCells(window_.row, window_.column, window_.x1 - window_.x0, 0);
}

void Scene::SetColour(Command& c) {
  int colour = 0;
  if (Need(c, {{2, &colour}})) colour_ = static_cast<std::uint8_t>(colour & 15);
}

void Scene::SetPalette(Command& c) {
  std::array<int, 16> values{};
  for (int& value : values) {
    if (!Need(c, {{2, &value}})) return;
  }
  for (size_t i = 0; i < 16; ++i) palette_[i] = static_cast<std::uint8_t>(values[i] & 63);
}

void Scene::SetOnePalette(Command& c) {
  int index = 0, value = 0;
  if (Need(c, {{2, &index}, {2, &value}})) {
    palette_[static_cast<size_t>(index & 15)] = static_cast<std::uint8_t>(value & 63);
  }
}

void Scene::SetWriteMode(Command& c) {
  int mode = 0;
  if (Need(c, {{2, &mode}})) write_op_ = mode == 1 ? WriteOp::kXor : WriteOp::kCopy;
}

void Scene::Move(Command& c) {
  int x = 0, y = 0;
  if (Need(c, {{2, &x}, {2, &y}}) && viewport_on_) position_ = {x, y};
}

void Scene::Text(Command& c) {
  if (viewport_on_) DrawText(c.args.Rest());
}

void Scene::TextXY(Command& c) {
  int x = 0, y = 0;
  if (!Need(c, {{2, &x}, {2, &y}}) || !viewport_on_) return;
  position_ = {x, y};
  DrawText(c.args.Rest());
}

void Scene::SetFontStyle(Command& c) {
  int font = 0, direction = 0, size = 0;
  if (!Need(c, {{2, &font}, {2, &direction}, {2, &size}})) return;
  // A font beyond the ten is read as the bitmap font, a size beyond 1-10 as the nearer end.
  font_.font = font <= 10 ? font : 0;
  font_.vertical = direction != 0;
  font_.size = std::clamp(size, 1, 10);
}

void Scene::Pixel(Command& c) {
  int x = 0, y = 0;
  if (!Need(c, {{2, &x}, {2, &y}}) || !viewport_on_) return;
  canvas_.Plot(Abs(x, y).x, Abs(x, y).y, colour_);
}

void Scene::DrawLine(Command& c) {
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  if (!Need(c, {{2, &x0}, {2, &y0}, {2, &x1}, {2, &y1}}) || !viewport_on_) return;
  canvas_.Line(Abs(x0, y0), Abs(x1, y1), CurrentPen());
}

void Scene::Rectangle(Command& c) {
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  if (!Need(c, {{2, &x0}, {2, &y0}, {2, &x1}, {2, &y1}}) || !viewport_on_) return;
  const Rect r = AbsRect(x0, y0, x1, y1);
  // Each pixel of the outline is drawn once, so that XOR leaves no holes at the corners.
  const Pen pen = CurrentPen();
  canvas_.Line({r.x0, r.y0}, {r.x1, r.y0}, pen);
  if (r.y1 != r.y0) canvas_.Line({r.x0, r.y1}, {r.x1, r.y1}, pen);
  if (r.y1 - r.y0 >= 2) {
    canvas_.Line({r.x0, r.y0 + 1}, {r.x0, r.y1 - 1}, pen);
    if (r.x1 != r.x0) canvas_.Line({r.x1, r.y0 + 1}, {r.x1, r.y1 - 1}, pen);
  }
}

void Scene::Bar(Command& c) {
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  if (!Need(c, {{2, &x0}, {2, &y0}, {2, &x1}, {2, &y1}}) || !viewport_on_) return;
  canvas_.Bar(AbsRect(x0, y0, x1, y1), fill_);
}

void Scene::Circle(Command& c) {
  int x = 0, y = 0, r = 0;
  if (!Need(c, {{2, &x}, {2, &y}, {2, &r}}) || !viewport_on_) return;
  canvas_.EllipseArc(Abs(x, y), r, AspectRadius(r), Sweep{}, colour_, thick_);
}

void Scene::FilledOval(Command& c) {
  int x = 0, y = 0, rx = 0, ry = 0;
  if (!Need(c, {{2, &x}, {2, &y}, {2, &rx}, {2, &ry}}) || !viewport_on_) return;
  canvas_.FillEllipse(Abs(x, y), rx, ry, Sweep{}, fill_);
  canvas_.EllipseArc(Abs(x, y), rx, ry, Sweep{}, colour_, thick_);
}

void Scene::FloodFill(Command& c) {
  int x = 0, y = 0, border = 0;
  if (!Need(c, {{2, &x}, {2, &y}, {2, &border}}) || !viewport_on_) return;
  canvas_.FloodFill(Abs(x, y), static_cast<std::uint8_t>(border & 15), fill_);
}

void Scene::SetLineStyle(Command& c) {
  int style = 0, pattern = 0, thickness = 0;
  if (!Need(c, {{2, &style}, {4, &pattern}, {2, &thickness}})) return;
  // Styles beyond the five are read as solid; a thickness of 2 or more as 3 pixels.
  line_pattern_ = style == 4  ? static_cast<std::uint16_t>(pattern & 0xFFFF)
                  : style < 4 ? kLineStyles[static_cast<size_t>(style)]
                              : 0xFFFF;
  thick_ = thickness >= 2;
}

void Scene::SetFillStyle(Command& c) {
  int pattern = 0, colour = 0;
  if (!Need(c, {{2, &pattern}, {2, &colour}})) return;
  // Patterns beyond the twelve are read as solid.
  fill_.rows = kFillPatterns[static_cast<size_t>(pattern < 12 ? pattern : 1)];
  fill_.colour = static_cast<std::uint8_t>(colour & 15);
}

void Scene::SetFillPattern(Command& c) {
  std::array<int, 9> values{};
  for (int& value : values) {
    if (!Need(c, {{2, &value}})) return;
  }
  for (size_t i = 0; i < 8; ++i) fill_.rows[i] = static_cast<std::uint8_t>(values[i] & 0xFF);
  fill_.colour = static_cast<std::uint8_t>(values[8] & 15);
}

void Scene::BeginTextRegion(Command& c) {
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  if (!Need(c, {{2, &x0}, {2, &y0}, {2, &x1}, {2, &y1}}) || !viewport_on_) return;
  text_region_ = AbsRect(x0, y0, x1, y1);
  region_y_ = text_region_->y0;
}

void Scene::EndTextRegion(Command&) { text_region_.reset(); }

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

void Scene::SetTextWindow(Command& c) {
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0, wrap = 0, size = 0;
  if (!Need(c, {{2, &x0}, {2, &y0}, {2, &x1}, {2, &y1}, {1, &wrap}, {1, &size}})) {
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
    Problem(c.key + " corners", c.line,
            "the text window of |w has its corners the wrong way round");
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

void Scene::SetViewport(Command& c) {
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  if (!Need(c, {{2, &x0}, {2, &y0}, {2, &x1}, {2, &y1}})) return;
  if (x0 == 0 && y0 == 0 && x1 == 0 && y1 == 0) {
    viewport_on_ = false;
    return;
  }
  x1 = std::min(x1, rip::kScreenWidth - 1);
  y1 = std::min(y1, rip::kScreenHeight - 1);
  if (x0 >= x1 || y0 >= y1) {
    Problem(c.key + " corners", c.line,
            "the viewport of |v has its corners the wrong way round or off the screen");
    return;
  }
  viewport_ = {x0, y0, x1, y1};
  viewport_on_ = true;
  canvas_.clip = viewport_;
}

void Scene::DrawText(std::string_view text) {
  const int width = TextPainter(fonts_, canvas_)
                        .Draw(text, Abs(position_.x, position_.y), font_, colour_, write_op_);
  // The position stays within what a MegaNum can give, so it cannot grow without end.
  if (font_.vertical) {
    position_.y = std::max(position_.y - width, -4096);
  } else {
    position_.x = std::min(position_.x + width, 4096);
  }
}

void Scene::Polygon(Command& c) {
  const char kind = c.letter;
  int count = 0;
  if (!Need(c, {{2, &count}})) return;
  std::vector<Point> points;
  points.reserve(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) {
    int x = 0, y = 0;
    if (!Need(c, {{2, &x}, {2, &y}})) break;
    points.push_back(Abs(x, y));
  }
  if (!viewport_on_ || points.size() < 2) return;
  if (kind == 'p') canvas_.FillPolygon(points, fill_);
  const Pen pen = CurrentPen();
  for (size_t i = 0; i + 1 < points.size(); ++i) canvas_.Line(points[i], points[i + 1], pen);
  if (kind != 'l') canvas_.Line(points.back(), points.front(), pen);
}

void Scene::Bezier(Command& c) {
  std::array<int, 8> v{};
  int count = 0;
  for (int& value : v) {
    if (!Need(c, {{2, &value}})) return;
  }
  if (!Need(c, {{2, &count}})) return;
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

void Scene::Arc(Command& c) {
  const char kind = c.letter;
  int x = 0, y = 0, start = 0, end = 0, rx = 0, ry = 0;
  const bool oval = kind == 'O' || kind == 'V' || kind == 'i';
  if (!Need(c, {{2, &x}, {2, &y}, {2, &start}, {2, &end}, {2, &rx}}) ||
      (oval && !Need(c, {{2, &ry}}))) {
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

void Scene::RegionText(Command& c) {
  int justify = 0;
  if (!Need(c, {{1, &justify}})) return;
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
  const std::string_view text = c.args.Rest();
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

void Scene::GetImage(Command& c) {
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  if (!Need(c, {{2, &x0}, {2, &y0}, {2, &x1}, {2, &y1}})) return;
  // Corners the wrong way round make the command void; the part of the rectangle outside
  // the viewport is left out of the image.
  if (!viewport_on_ || x0 > x1 || y0 > y1) return;
  const Point p0 = Abs(x0, y0), p1 = Abs(x1, y1);
  const Rect area = Rect{p0.x, p0.y, p1.x, p1.y}.Intersect(viewport_);
  if (area.Empty()) return;
  clipboard_ = canvas_.Copy(area);
}

void Scene::PutImage(Command& c) {
  int x = 0, y = 0, mode = 0;
  if (!Need(c, {{2, &x}, {2, &y}, {2, &mode}})) return;
  if (!viewport_on_ || !clipboard_) return;
  const Point at = Abs(x, y);
  // An image whose right edge would pass the screen's is not pasted at all.
  if (at.x + clipboard_->width > rip::kScreenWidth) return;
  static constexpr std::array<WriteOp, 5> kModes = {WriteOp::kCopy, WriteOp::kXor, WriteOp::kOr,
                                                    WriteOp::kAnd, WriteOp::kNot};
  canvas_.Paste(*clipboard_, at, mode < 5 ? kModes[static_cast<size_t>(mode)] : WriteOp::kCopy);
}

void Scene::CopyRegion(Command& c) {
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0, reserved = 0, dest = 0;
  if (!Need(c, {{2, &x0}, {2, &y0}, {2, &x1}, {2, &y1}, {2, &reserved}, {2, &dest}})) {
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
