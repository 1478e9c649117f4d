// The RIPscrip reader and the drawing of its commands, with the terminal's text window.
#include "rip_draw.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <set>
#include <utility>

#include "rip_canvas.h"
#include "rip_text.h"

namespace quorvane::preview {
namespace {

using rip::Canvas;
using rip::FillStyle;
using rip::FontStyle;
using rip::Image;
using rip::Pen;
using rip::Point;
using rip::Rect;
using rip::Sweep;
using rip::TextPainter;
using rip::WriteOp;

// The 16 colours' entries in the EGA's 64-colour master palette at the start and after a
// reset: black, blue, green, cyan, red, magenta, brown, light gray, dark gray, then the
// light colours, yellow and white.
constexpr std::array<std::uint8_t, 16> kDefaultPalette = {0,  1,  2,  3,  4,  5,  20, 7,
                                                          56, 57, 58, 59, 60, 61, 62, 63};

// An EGA master colour (bits rgbRGB: the upper-case bits two thirds, the lower-case ones a
// third of full strength) as 0xRRGGBB.
std::uint32_t MasterColour(int value) {
  const auto component = [value](int strong, int weak) {
    return static_cast<std::uint32_t>(((value >> strong) & 1) * 0xAA +
                                      ((value >> weak) & 1) * 0x55);
  };
  return component(2, 5) << 16 | component(1, 4) << 8 | component(0, 3);
}

// The twelve fill patterns of RIP_FILL_STYLE, top row first, leftmost pixel in the top bit.
constexpr std::array<std::array<std::uint8_t, 8>, 12> kFillPatterns = {{
    {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00},  // background
    {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},  // solid
    {0xFF, 0xFF, 0x00, 0x00, 0xFF, 0xFF, 0x00, 0x00},  // lines
    {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80},  // light slashes
    {0xE0, 0xC1, 0x83, 0x07, 0x0E, 0x1C, 0x38, 0x70},  // slashes
    {0xF0, 0x78, 0x3C, 0x1E, 0x0F, 0x87, 0xC3, 0xE1},  // backslashes
    {0xA5, 0xD2, 0x69, 0xB4, 0x5A, 0x2D, 0x96, 0x4B},  // light backslashes
    {0xFF, 0x88, 0x88, 0x88, 0xFF, 0x88, 0x88, 0x88},  // light hatch
    {0x81, 0x42, 0x24, 0x18, 0x18, 0x24, 0x42, 0x81},  // heavy cross hatch
    {0xCC, 0x33, 0xCC, 0x33, 0xCC, 0x33, 0xCC, 0x33},  // interleaving lines
    {0x80, 0x00, 0x08, 0x00, 0x80, 0x00, 0x08, 0x00},  // wide dots
    {0x88, 0x00, 0x22, 0x00, 0x88, 0x00, 0x22, 0x00},  // close dots
}};

// The four line styles of RIP_LINE_STYLE; style 4 is the scene's own pattern.
constexpr std::array<std::uint16_t, 4> kLineStyles = {0xFFFF, 0x3333, 0x1E3F, 0x1F1F};

// The text window's cells for each size: width and height in pixels, columns and rows.
struct CellSize {
  int width, height, columns, rows;
};
constexpr std::array<CellSize, 5> kCellSizes = {
    {{8, 8, 80, 43}, {7, 8, 91, 43}, {8, 14, 80, 25}, {7, 14, 91, 25}, {16, 14, 40, 25}}};

// The height of a button and the chisel's inset from its edges.
struct ChiselInset {
  int min_height, x, y;
};
constexpr std::array<ChiselInset, 9> kChiselInsets = {{{300, 13, 9},
                                                       {250, 11, 8},
                                                       {200, 10, 7},
                                                       {150, 8, 6},
                                                       {75, 7, 5},
                                                       {40, 6, 5},
                                                       {25, 4, 3},
                                                       {12, 3, 2},
                                                       {0, 1, 1}}};

// Button style flags.
enum : int {
  kClipboardButton = 1,
  kChisel = 8,
  kRecessed = 16,
  kDropShadow = 32,
  kAutoStamp = 64,
  kIconButton = 128,
  kPlainButton = 256,
  kBevel = 512,
  kUnderlineHotKey = 2048,
  kAdjustCentring = 8192,
  kSunken = 32768,
};
enum : int { kHighlightHotKey = 2, kLeftJustify = 8, kRightJustify = 16 };

// Characters whose glyphs reach below the base line (an underline goes lower for them).
bool HasDescender(unsigned char c) {
  return c == 'Q' || c == 'g' || c == 'j' || c == 'p' || c == 'q' || c == 'y' || c == 128 ||
         c == 135 || c == 152 || c == 159 || c == 171 || c == 172 || (c >= 176 && c <= 223) ||
         c == 230 || c == 244;
}

int MegaDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
  if (c >= 'a' && c <= 'z') return c - 'a' + 10;
  return -1;
}

// A command's parameters: MegaNums of fixed widths, then perhaps a text.
class Args {
 public:
  explicit Args(std::string_view text) : text_(text) {}

  // The next number of `width` digits. A number at the end of the command may have fewer
  // digits (the protocol lets the last one be shorter); none at all, or a character that is
  // not a digit, fails.
  bool Num(int width, int& out) {
    int value = 0, digits = 0;
    while (digits < width && at_ < text_.size()) {
      const int digit = MegaDigit(text_[at_]);
      if (digit < 0) return false;
      value = value * 36 + digit;
      ++digits;
      ++at_;
    }
    if (digits == 0) return false;
    out = value;
    return true;
  }
  std::string_view Rest() const { return text_.substr(at_); }

 private:
  std::string_view text_;
  size_t at_ = 0;
};

struct ButtonStyle {
  int width = 0, height = 0, orient = 2, flags = 0, bevel = 0;
  int label_colour = 15, shadow_colour = 0, bright = 15, dark = 8, surface = 7;
  int flags2 = 0, underline_colour = 15, corner_colour = 7;
};

struct TextWindow {
  int x0 = 0, y0 = 0, x1 = 79, y1 = 42;
  bool wrap = true;
  int size = 0;
  bool active = true;
  int column = 0, row = 0, saved_column = 0, saved_row = 0;
  std::uint8_t foreground = 7, background = 0;
  bool bold = false;
};

constexpr size_t kMaxProblems = 100;

class Scene {
 public:
  Scene(const RipFonts& fonts, std::string_view name, std::vector<std::string>& problems)
      : fonts_(fonts), name_(name), problems_(problems), text_(fonts, canvas_) {
    palette_ = kDefaultPalette;
  }

  void Run(std::string_view bytes);
  RipPicture TakePicture();

 private:
  // Reading.
  size_t RipLine(std::string_view bytes, size_t at);
  size_t RawLine(std::string_view bytes, size_t at);
  void Execute(std::string_view command, int line);
  void Problem(const std::string& key, int line, const std::string& what);
  void CutShort(const std::string& key, int line) {
    Problem(key + " short", line,
            "the command |" + key + " is cut short or holds a bad number; it is not drawn");
  }

  // Coordinates of the viewport and its state.
  bool ViewportOn() const { return viewport_on_; }
  Point Abs(int x, int y) const { return {viewport_.x0 + x, viewport_.y0 + y}; }
  Pen CurrentPen() const {
    Pen pen;
    pen.pattern = line_pattern_;
    pen.thick = thick_;
    pen.colour = colour_;
    pen.op = write_op_;
    return pen;
  }
  static std::optional<Sweep> SweepOf(int start, int end) {
    if (start == end) return std::nullopt;
    int sweep = ((end - start) % 360 + 360) % 360;
    if (sweep == 0) sweep = 360;
    return Sweep{start % 360, sweep};
  }
  // The vertical radius of a round circle of horizontal radius r: the pixels of the
  // 640x350 screen on a 4:3 display are 480/350 times as high as they are wide.
  static int AspectRadius(int r) { return static_cast<int>(std::lround(r * 350.0 / 480.0)); }

  // Commands.
  void Reset();
  void SetTextWindow(Args& args, const std::string& key, int line);
  void SetViewport(Args& args, const std::string& key, int line);
  void DrawText(std::string_view text);
  void Polygon(Args& args, const std::string& key, int line, char kind);
  void Bezier(Args& args, const std::string& key, int line);
  void Arc(Args& args, const std::string& key, int line, char kind);
  void RegionText(Args& args, const std::string& key, int line);
  void GetImage(Args& args, const std::string& key, int line);
  void PutImage(Args& args, const std::string& key, int line);
  void CopyRegion(Args& args, const std::string& key, int line);
  void SetButtonStyle(Args& args, const std::string& key, int line);
  void Button(Args& args, const std::string& key, int line);
  void ButtonLabel(std::string_view label, int hot_key, Rect base, Rect outside, bool chisel);

  // The text window.
  Rect TextWindowRect() const;
  void TtyByte(unsigned char c);
  void TtyChar(unsigned char c);
  void TtyLineFeed();
  void TtyCsi(char final);
  void EraseCells(int row, int from_column, int to_column, std::uint8_t colour);

  // Straight pixel runs in copy mode.
  void HLine(int x0, int x1, int y, int colour) {
    for (int x = x0; x <= x1; ++x) canvas_.Plot(x, y, static_cast<std::uint8_t>(colour));
  }
  void VLine(int x, int y0, int y1, int colour) {
    for (int y = y0; y <= y1; ++y) canvas_.Plot(x, y, static_cast<std::uint8_t>(colour));
  }
  // A one-pixel frame: top and left in one colour, bottom and right in another, and the
  // top right and bottom left corners in a third.
  void Frame(Rect r, int top_left, int bottom_right, int corner) {
    HLine(r.x0, r.x1, r.y0, top_left);
    VLine(r.x0, r.y0, r.y1, top_left);
    HLine(r.x0, r.x1, r.y1, bottom_right);
    VLine(r.x1, r.y0, r.y1, bottom_right);
    if (corner >= 0) {
      canvas_.Plot(r.x1, r.y0, static_cast<std::uint8_t>(corner));
      canvas_.Plot(r.x0, r.y1, static_cast<std::uint8_t>(corner));
    }
  }

  const RipFonts& fonts_;
  std::string name_;
  std::vector<std::string>& problems_;
  std::set<std::string> reported_;
  bool too_many_reported_ = false;

  Canvas canvas_;
  TextPainter text_;
  std::array<std::uint8_t, 16> palette_;

  Rect viewport_ = rip::kScreen;
  bool viewport_on_ = true;
  TextWindow window_;
  bool rip_on_ = true;
  int tty_state_ = 0;  // 0: text, 1: after ESC, 2: in a control sequence
  std::string tty_params_;

  std::uint8_t colour_ = 15;
  WriteOp write_op_ = WriteOp::kCopy;
  std::uint16_t line_pattern_ = 0xFFFF;
  bool thick_ = false;
  FillStyle fill_;
  FontStyle font_;
  Point position_;  // in viewport coordinates

  std::optional<Image> clipboard_;
  ButtonStyle button_style_;
  std::optional<Rect> text_region_;
  int region_y_ = 0;
  int line_ = 1;  // the line of the file being read
};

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
  size_t at = 0;
  while (at < bytes.size()) {
    if (rip_on_ && bytes[at] == '!' && at + 1 < bytes.size() && bytes[at + 1] == '|') {
      at = RipLine(bytes, at + 1);
    } else {
      at = RawLine(bytes, at);
    }
  }
}

RipPicture Scene::TakePicture() {
  RipPicture picture;
  picture.pixels = std::move(canvas_.pixels());
  for (size_t i = 0; i < 16; ++i) picture.palette[i] = MasterColour(palette_[i]);
  return picture;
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
    for (const auto& [width, out] : numbers) {
      if (!args.Num(width, *out)) {
        CutShort(key, line);
        return false;
      }
    }
    return true;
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
        const Point p0 = Abs(std::min(a, c), std::min(b, d));
        const Point p1 = Abs(std::max(a, c), std::max(b, d));
        // Each pixel of the outline is drawn once, so that XOR leaves no holes at the corners.
        const Pen pen = CurrentPen();
        canvas_.Line(p0, {p1.x, p0.y}, pen);
        if (p1.y != p0.y) canvas_.Line({p0.x, p1.y}, p1, pen);
        if (p1.y - p0.y >= 2) {
          canvas_.Line({p0.x, p0.y + 1}, {p0.x, p1.y - 1}, pen);
          if (p1.x != p0.x) canvas_.Line({p1.x, p0.y + 1}, {p1.x, p1.y - 1}, pen);
        }
        return;
      }
      case 'B':
        if (!need({{2, &a}, {2, &b}, {2, &c}, {2, &d}}) || !viewport_on_) return;
        canvas_.Bar({Abs(std::min(a, c), 0).x, Abs(0, std::min(b, d)).y, Abs(std::max(a, c), 0).x,
                     Abs(0, std::max(b, d)).y},
                    fill_);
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
        text_region_ = Rect{Abs(std::min(a, c), 0).x, Abs(0, std::min(b, d)).y,
                            Abs(std::max(a, c), 0).x, Abs(0, std::max(b, d)).y};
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
  if (!args.Num(2, x0) || !args.Num(2, y0) || !args.Num(2, x1) || !args.Num(2, y1) ||
      !args.Num(1, wrap) || !args.Num(1, size)) {
    CutShort(key, line);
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
  if (!args.Num(2, x0) || !args.Num(2, y0) || !args.Num(2, x1) || !args.Num(2, y1)) {
    CutShort(key, line);
    return;
  }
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
  const int width = text_.Draw(text, Abs(position_.x, position_.y), font_, colour_, write_op_);
  // The position stays within what a MegaNum can give, so it cannot grow without end.
  if (font_.vertical) {
    position_.y = std::max(position_.y - width, -4096);
  } else {
    position_.x = std::min(position_.x + width, 4096);
  }
}

void Scene::Polygon(Args& args, const std::string& key, int line, char kind) {
  int count = 0;
  if (!args.Num(2, count)) {
    CutShort(key, line);
    return;
  }
  std::vector<Point> points;
  points.reserve(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) {
    int x = 0, y = 0;
    if (!args.Num(2, x) || !args.Num(2, y)) {
      CutShort(key, line);
      break;
    }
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
    if (!args.Num(2, value)) {
      CutShort(key, line);
      return;
    }
  }
  if (!args.Num(2, count)) {
    CutShort(key, line);
    return;
  }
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
  if (!args.Num(2, x) || !args.Num(2, y) || !args.Num(2, start) || !args.Num(2, end) ||
      !args.Num(2, rx) || (oval && !args.Num(2, ry))) {
    CutShort(key, line);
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
  if (!args.Num(1, justify)) {
    CutShort(key, line);
    return;
  }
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
  const int spare = region.Width() - text_.Width(text, style);
  const auto gaps = static_cast<int>(std::count(text.begin(), text.end(), ' '));
  if (justify != 1 || spare <= 0 || gaps == 0) {
    text_.Draw(text, {region.x0, y}, style, colour_, write_op_);
  } else {
    // The spare pixels go to the spaces, spread as evenly as whole pixels allow.
    int x = region.x0, gap = 0;
    size_t from = 0;
    while (from <= text.size()) {
      const size_t space = std::min(text.find(' ', from), text.size());
      x += text_.Draw(text.substr(from, space - from), {x, y}, style, colour_, write_op_);
      if (space >= text.size()) break;
      x += text_.CharWidth(' ', style) + spare * (gap + 1) / gaps - spare * gap / gaps;
      ++gap;
      from = space + 1;
    }
  }
  canvas_.clip = viewport_;
}

void Scene::GetImage(Args& args, const std::string& key, int line) {
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  if (!args.Num(2, x0) || !args.Num(2, y0) || !args.Num(2, x1) || !args.Num(2, y1)) {
    CutShort(key, line);
    return;
  }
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
  if (!args.Num(2, x) || !args.Num(2, y) || !args.Num(2, mode)) {
    CutShort(key, line);
    return;
  }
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
  if (!args.Num(2, x0) || !args.Num(2, y0) || !args.Num(2, x1) || !args.Num(2, y1) ||
      !args.Num(2, reserved) || !args.Num(2, dest)) {
    CutShort(key, line);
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

void Scene::SetButtonStyle(Args& args, const std::string& key, int line) {
  ButtonStyle s;
  int group = 0;
  if (!args.Num(2, s.width) || !args.Num(2, s.height) || !args.Num(2, s.orient) ||
      !args.Num(4, s.flags) || !args.Num(2, s.bevel) || !args.Num(2, s.label_colour) ||
      !args.Num(2, s.shadow_colour) || !args.Num(2, s.bright) || !args.Num(2, s.dark) ||
      !args.Num(2, s.surface) || !args.Num(2, group) || !args.Num(2, s.flags2) ||
      !args.Num(2, s.underline_colour) || !args.Num(2, s.corner_colour)) {
    CutShort(key, line);
    return;
  }
  for (int* colour : {&s.label_colour, &s.shadow_colour, &s.bright, &s.dark, &s.surface,
                      &s.underline_colour, &s.corner_colour}) {
    *colour &= 15;
  }
  button_style_ = s;
}

void Scene::Button(Args& args, const std::string& key, int line) {
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0, hot_key = 0, flags = 0, reserved = 0;
  if (!args.Num(2, x0) || !args.Num(2, y0) || !args.Num(2, x1) || !args.Num(2, y1) ||
      !args.Num(2, hot_key) || !args.Num(1, flags)) {
    CutShort(key, line);
    return;
  }
  args.Num(1, reserved);
  if (!viewport_on_) return;
  // The text holds up to three blocks split by "<>": icon file, label, host command.
  const std::string_view text = args.Rest();
  const size_t first = text.find("<>");
  std::string_view label;
  if (first != std::string_view::npos) {
    label = text.substr(first + 2);
    label = label.substr(0, label.find("<>"));
  }
  ButtonStyle& style = button_style_;
  if (style.flags & kIconButton) {
    Problem(key + " icon", line,
            "the command |1U draws an icon button from an icon file kept on the caller's "
            "terminal; icon buttons are not drawn");
    return;
  }
  Rect base;
  const Point at = Abs(x0, y0);
  if (style.flags & kClipboardButton) {
    if (!clipboard_) return;
    base = {at.x, at.y, at.x + clipboard_->width - 1, at.y + clipboard_->height - 1};
  } else if (style.width > 0 && style.height > 0) {
    base = {at.x, at.y, at.x + style.width - 1, at.y + style.height - 1};
  } else {
    base = {Abs(std::min(x0, x1), 0).x, Abs(0, std::min(y0, y1)).y, Abs(std::max(x0, x1), 0).x,
            Abs(0, std::max(y0, y1)).y};
  }
  // A button drawn as selected looks pressed: its light and dark edges change places.
  int bright = style.bright, dark = style.dark;
  if (flags & 1) std::swap(bright, dark);

  if (style.flags & kClipboardButton) {
    canvas_.Paste(*clipboard_, {base.x0, base.y0}, WriteOp::kCopy);
  } else if (style.flags & kPlainButton) {
    canvas_.Bar(base, FillStyle{kFillPatterns[1], static_cast<std::uint8_t>(style.surface)});
  }
  if ((style.flags & kSunken) && base.Width() > 2 && base.Height() > 2) {
    Frame({base.x0 + 1, base.y0 + 1, base.x1 - 1, base.y1 - 1}, dark, bright, -1);
  }
  const bool chisel = (style.flags & kChisel) != 0;
  if (chisel) {
    const ChiselInset* inset = &kChiselInsets.back();
    for (const ChiselInset& candidate : kChiselInsets) {
      if (base.Height() >= candidate.min_height) {
        inset = &candidate;
        break;
      }
    }
    // A groove: a dark line with a light one a pixel below and to the right of it.
    const Rect groove{base.x0 + inset->x, base.y0 + inset->y, base.x1 - inset->x - 1,
                      base.y1 - inset->y - 1};
    if (!groove.Empty()) {
      const Rect light{groove.x0 + 1, groove.y0 + 1, groove.x1 + 1, groove.y1 + 1};
      Frame(light, bright, bright, -1);
      Frame(groove, dark, dark, -1);
    }
  }
  Rect outside = base;
  if ((style.flags & kBevel) && style.bevel > 0) {
    const int size = std::min(style.bevel, rip::kScreenWidth);
    for (int d = 1; d <= size; ++d) {
      Frame({base.x0 - d, base.y0 - d, base.x1 + d, base.y1 + d}, bright, dark, -1);
    }
    // The corners where the light and the dark edges meet take the corner colour.
    const Rect top_right{base.x1 + 1, base.y0 - size, base.x1 + size, base.y0 - 1};
    const Rect bottom_left{base.x0 - size, base.y1 + 1, base.x0 - 1, base.y1 + size};
    const FillStyle corner{kFillPatterns[1], static_cast<std::uint8_t>(style.corner_colour)};
    canvas_.Bar(top_right, corner);
    canvas_.Bar(bottom_left, corner);
    outside = {base.x0 - size, base.y0 - size, base.x1 + size, base.y1 + size};
  }
  if (style.flags & kAutoStamp) {
    const Rect area = outside.Intersect(rip::kScreen);
    if (!area.Empty()) clipboard_ = canvas_.Copy(area);
    style.flags &= ~(kIconButton | kPlainButton | kChisel | kBevel | kAutoStamp | kSunken);
    style.flags |= kClipboardButton;
  }
  if (style.flags & kRecessed) {
    Frame({outside.x0 - 1, outside.y0 - 1, outside.x1 + 1, outside.y1 + 1}, 0, 0, -1);
    Frame({outside.x0 - 2, outside.y0 - 2, outside.x1 + 2, outside.y1 + 2}, dark, bright,
          style.corner_colour);
    outside = {outside.x0 - 2, outside.y0 - 2, outside.x1 + 2, outside.y1 + 2};
  }
  if (!label.empty()) ButtonLabel(label, hot_key, base, outside, chisel);
}

void Scene::ButtonLabel(std::string_view label, int hot_key, Rect base, Rect outside, bool chisel) {
  const ButtonStyle& style = button_style_;
  FontStyle font = font_;
  font.vertical = false;
  const rip::FontMetrics metrics = rip::MetricsOf(font);
  const int width = text_.Width(label, font);
  const int height =
      ((style.flags & kAdjustCentring) ? metrics.drop : metrics.base) - metrics.top + 1;
  const int indent = chisel ? 20 : 10;
  // Across: centred, or set in from the left or the right edge.
  int x = base.x0 + (base.Width() - width) / 2;
  if (style.flags2 & kLeftJustify) x = base.x0 + indent;
  if (style.flags2 & kRightJustify) x = base.x1 - indent - width + 1;
  int y = base.y0 + (base.Height() - height) / 2 - metrics.top;
  // Labels outside the button stand two pixels off its outer edge.
  switch (style.orient) {
    case 0:
      y = outside.y0 - 3 - metrics.drop;
      break;
    case 1:
      x = outside.x0 - 2 - width;
      break;
    case 3:
      x = outside.x1 + 3;
      break;
    case 4:
      y = outside.y1 + 3 - metrics.top;
      break;
    default:
      break;
  }
  if (style.flags & kDropShadow) {
    text_.Draw(label, {x + 1, y + 1}, font, static_cast<std::uint8_t>(style.shadow_colour),
               WriteOp::kCopy);
  }
  text_.Draw(label, {x, y}, font, static_cast<std::uint8_t>(style.label_colour), WriteOp::kCopy);
  const size_t hot = label.find(static_cast<char>(hot_key));
  if (hot_key == 0 || hot == std::string_view::npos) return;
  const int hot_x = x + text_.Width(label.substr(0, hot), font);
  const unsigned char hot_char = static_cast<unsigned char>(label[hot]);
  const auto underline = static_cast<std::uint8_t>(style.underline_colour);
  if (style.flags2 & kHighlightHotKey) {
    text_.Draw(label.substr(hot, 1), {hot_x, y}, font, underline, WriteOp::kCopy);
  }
  if (style.flags & kUnderlineHotKey) {
    const int under = y + (HasDescender(hot_char) ? metrics.drop : metrics.base) + 1;
    HLine(hot_x, hot_x + text_.CharWidth(hot_char, font) - 1, under, underline);
  }
}

Rect Scene::TextWindowRect() const {
  const CellSize& cells = kCellSizes[static_cast<size_t>(window_.size)];
  return Rect{window_.x0 * cells.width, window_.y0 * cells.height,
              (window_.x1 + 1) * cells.width - 1, (window_.y1 + 1) * cells.height - 1}
      .Intersect(rip::kScreen);
}

void Scene::EraseCells(int row, int from_column, int to_column, std::uint8_t colour) {
  const CellSize& cells = kCellSizes[static_cast<size_t>(window_.size)];
  const Rect window = TextWindowRect();
  const Rect cells_rect{window.x0 + from_column * cells.width, window.y0 + row * cells.height,
                        window.x0 + (to_column + 1) * cells.width - 1,
                        window.y0 + (row + 1) * cells.height - 1};
  canvas_.clip = window;
  canvas_.Bar(cells_rect, FillStyle{kFillPatterns[1], colour});
  canvas_.clip = viewport_;
}

// The plain text a terminal shows: printable characters in the text window's cells in the
// ANSI colours, the line controls, and the ANSI sequences that move, colour and erase;
// ESC[1! and ESC[2! turn the reading of commands off and on.
void Scene::TtyByte(unsigned char c) {
  if (tty_state_ == 1) {
    tty_state_ = c == '[' ? 2 : 0;
    tty_params_.clear();
    return;
  }
  if (tty_state_ == 2) {
    if (c >= 0x40 && c <= 0x7E && c != '[') {
      tty_state_ = 0;
      TtyCsi(static_cast<char>(c));
    } else if (c == '!') {
      tty_state_ = 0;
      TtyCsi('!');
    } else if (tty_params_.size() < 64) {
      tty_params_.push_back(static_cast<char>(c));
    }
    return;
  }
  if (!window_.active) {
    if (c == 0x1B) tty_state_ = 1;
    return;
  }
  switch (c) {
    case 0x1B:
      tty_state_ = 1;
      return;
    case '\r':
      window_.column = 0;
      return;
    case '\n':
      TtyLineFeed();
      return;
    case '\b':
      window_.column = std::max(window_.column - 1, 0);
      return;
    case '\t':
      for (int i = 8 - window_.column % 8; i > 0; --i) TtyChar(' ');
      return;
    case '\f': {
      const Rect window = TextWindowRect();
      canvas_.clip = rip::kScreen;
      canvas_.Bar(window, FillStyle{kFillPatterns[1], window_.background});
      canvas_.clip = viewport_;
      window_.column = window_.row = 0;
      return;
    }
    default:
      if (c >= 0x20) TtyChar(c);
      return;
  }
}

void Scene::TtyChar(unsigned char c) {
  const int columns = window_.x1 - window_.x0 + 1;
  if (window_.column >= columns) {
    if (!window_.wrap) return;  // cut at the right margin
    window_.column = 0;
    TtyLineFeed();
  }
  const CellSize& cells = kCellSizes[static_cast<size_t>(window_.size)];
  const Rect window = TextWindowRect();
  canvas_.clip = window;
  const BitmapFont& font = cells.height == 14 ? fonts_.font8x14 : fonts_.font8x8;
  const std::uint8_t foreground =
      static_cast<std::uint8_t>(window_.foreground | (window_.bold ? 8 : 0));
  DrawCellGlyph(canvas_, font, c,
                {window.x0 + window_.column * cells.width, window.y0 + window_.row * cells.height},
                cells.width, foreground, window_.background);
  canvas_.clip = viewport_;
  ++window_.column;
}

void Scene::TtyLineFeed() {
  const int rows = window_.y1 - window_.y0 + 1;
  if (window_.row + 1 < rows) {
    ++window_.row;
    return;
  }
  if (!window_.wrap) return;
  // The window scrolls up by one row of cells.
  const CellSize& cells = kCellSizes[static_cast<size_t>(window_.size)];
  const Rect window = TextWindowRect();
  if (window.Height() > cells.height) {
    const Image below = canvas_.Copy({window.x0, window.y0 + cells.height, window.x1, window.y1});
    canvas_.clip = window;
    canvas_.Paste(below, {window.x0, window.y0}, WriteOp::kCopy);
    canvas_.clip = viewport_;
  }
  EraseCells(rows - 1, 0, window_.x1 - window_.x0, window_.background);
}

void Scene::TtyCsi(char final) {
  std::vector<int> numbers;
  int value = -1;
  for (const char c : tty_params_) {
    if (c >= '0' && c <= '9') {
      value = std::min(std::max(value, 0) * 10 + (c - '0'), 9999);
    } else if (c == ';') {
      numbers.push_back(value);
      value = -1;
    }
  }
  numbers.push_back(value);
  const auto number = [&numbers](size_t i, int fallback) {
    return i < numbers.size() && numbers[i] >= 0 ? numbers[i] : fallback;
  };
  const int columns = window_.x1 - window_.x0 + 1, rows = window_.y1 - window_.y0 + 1;
  static constexpr std::array<std::uint8_t, 8> kAnsiColours = {0, 4, 2, 6, 1, 5, 3, 7};
  switch (final) {
    case '!':
      // ESC[! and ESC[0! ask the terminal for its version: nothing shows.
      if (number(0, 0) == 1) rip_on_ = false;
      if (number(0, 0) == 2) rip_on_ = true;
      return;
    case 'm':
      for (size_t i = 0; i < numbers.size(); ++i) {
        const int n = number(i, 0);
        if (n == 0) {
          window_.foreground = 7;
          window_.background = 0;
          window_.bold = false;
        } else if (n == 1) {
          window_.bold = true;
        } else if (n == 22) {
          window_.bold = false;
        } else if (n >= 30 && n <= 37) {
          window_.foreground = kAnsiColours[static_cast<size_t>(n - 30)];
        } else if (n >= 40 && n <= 47) {
          window_.background = kAnsiColours[static_cast<size_t>(n - 40)];
        }
      }
      return;
    case 'H':
    case 'f':
      window_.row = std::clamp(number(0, 1) - 1, 0, rows - 1);
      window_.column = std::clamp(number(1, 1) - 1, 0, columns - 1);
      return;
    case 'A':
      window_.row = std::max(window_.row - std::max(number(0, 1), 1), 0);
      return;
    case 'B':
      window_.row = std::min(window_.row + std::max(number(0, 1), 1), rows - 1);
      return;
    case 'C':
      window_.column = std::min(window_.column + std::max(number(0, 1), 1), columns - 1);
      return;
    case 'D':
      window_.column = std::max(window_.column - std::max(number(0, 1), 1), 0);
      return;
    case 's':
      window_.saved_column = window_.column;
      window_.saved_row = window_.row;
      return;
    case 'u':
      window_.column = std::min(window_.saved_column, columns - 1);
      window_.row = std::min(window_.saved_row, rows - 1);
      return;
    case 'J':
      if (!window_.active) return;
      for (int row = 0; row < rows; ++row) EraseCells(row, 0, columns - 1, window_.background);
      if (number(0, 0) == 2) window_.column = window_.row = 0;
      return;
    case 'K':
      if (!window_.active) return;
      EraseCells(window_.row, std::min(window_.column, columns - 1), columns - 1,
                 window_.background);
      return;
    default:
      return;  // other sequences change nothing that shows
  }
}

}  // namespace

RipPicture DrawRip(std::string_view bytes, const RipFonts& fonts, std::string_view name,
                   std::vector<std::string>& problems) {
  Scene scene(fonts, name, problems);
  scene.Run(bytes);
  return scene.TakePicture();
}

}  // namespace quorvane::preview
