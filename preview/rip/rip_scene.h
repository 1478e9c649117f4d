// The reading and drawing of one RIPscrip file: the scene's state and its commands. The
// commands are in rip_draw.cpp, the buttons in rip_buttons.cpp and the terminal's text
// window in rip_text_window.cpp.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "rip_canvas.h"
#include "rip_fonts.h"

namespace quorvane::preview::rip {

// The 16 colours' entries in the EGA's 64-colour master palette at the start and after a
// reset: black, blue, green, cyan, red, magenta, brown, light gray, dark gray, then the
// light colours, yellow and white.
inline constexpr std::array<std::uint8_t, 16> kDefaultPalette = {0,  1,  2,  3,  4,  5,  20, 7,
                                                                 56, 57, 58, 59, 60, 61, 62, 63};

// The twelve fill patterns of RIP_FILL_STYLE, top row first, leftmost pixel in the top bit.
inline constexpr std::array<std::array<std::uint8_t, 8>, 12> kFillPatterns = {{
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

// The text window's cells for each size: width and height in pixels, columns and rows.
struct CellSize {
  int width, height, columns, rows;
};
inline constexpr std::array<CellSize, 5> kCellSizes = {
    {{8, 8, 80, 43}, {7, 8, 91, 43}, {8, 14, 80, 25}, {7, 14, 91, 25}, {16, 14, 40, 25}}};

inline int MegaDigit(char c) {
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

// One command as read: its parameters, its key (the level's digits and the letter, as the
// problem lines name the command), the line of the file it starts on, and its letter.
struct Command {
  Args args;
  std::string key;
  int line = 0;
  char letter = 0;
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

class Scene {
 public:
  Scene(const RipFonts& fonts, std::string_view name, std::vector<std::string>& problems)
      : fonts_(fonts), name_(name), problems_(problems) {
    palette_ = kDefaultPalette;
  }

  void Run(std::string_view bytes);
  // The screen's pixels once the scene is drawn (taken out of the scene), and the master
  // palette's entry of each of the 16 colours.
  std::vector<std::uint8_t> TakePixels() { return std::move(canvas_.pixels()); }
  const std::array<std::uint8_t, 16>& Palette() const { return palette_; }

 private:
  // Reading.
  size_t RipLine(std::string_view bytes, size_t at);
  size_t RawLine(std::string_view bytes, size_t at);
  void Execute(std::string_view text, int line);
  void Problem(const std::string& key, int line, const std::string& what);
  void CutShort(const std::string& key, int line) {
    Problem(key + " short", line,
            "the command |" + key + " is cut short or holds a bad number; it is not drawn");
  }
  // Reads the numbers of the given widths in turn; the first one missing or bad makes the
  // command cut short, said once, and the reading stops.
  bool Need(Args& args, const std::string& key, int line,
            std::initializer_list<std::pair<int, int*>> numbers) {
    for (const auto& [width, out] : numbers) {
      if (!args.Num(width, *out)) {
        CutShort(key, line);
        return false;
      }
    }
    return true;
  }
  bool Need(Command& command, std::initializer_list<std::pair<int, int*>> numbers) {
    return Need(command.args, command.key, command.line, numbers);
  }

  // The command table: a command's level and letter, and the member that carries it out
  // or, where none does, why the command is not drawn.
  using Handler = void (Scene::*)(Command& command);
  struct CommandEntry {
    std::string_view level;
    char letter;
    Handler handler;
    std::string_view not_drawn = {};
  };
  static const CommandEntry* FindCommand(std::string_view level, char letter);

  // Coordinates of the viewport and its state.
  bool ViewportOn() const { return viewport_on_; }
  Point Abs(int x, int y) const { return {viewport_.x0 + x, viewport_.y0 + y}; }
  // The rectangle between two corners in viewport coordinates, given either way round.
  Rect AbsRect(int x0, int y0, int x1, int y1) const {
    const Point p0 = Abs(std::min(x0, x1), std::min(y0, y1));
    const Point p1 = Abs(std::max(x0, x1), std::max(y0, y1));
    return {p0.x, p0.y, p1.x, p1.y};
  }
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

  // Commands, each as the table names it.
  void Reset();
  void Ignore(Command&) {}
  void ResetScene(Command& c);
  void SetTextWindow(Command& c);
  void SetViewport(Command& c);
  void EraseWindow(Command& c);
  void EraseViewport(Command& c);
  void GotoXY(Command& c);
  void Home(Command& c);
  void EraseEndOfLine(Command& c);
  void SetColour(Command& c);
  void SetPalette(Command& c);
  void SetOnePalette(Command& c);
  void SetWriteMode(Command& c);
  void Move(Command& c);
  void Text(Command& c);
  void TextXY(Command& c);
  void SetFontStyle(Command& c);
  void Pixel(Command& c);
  void DrawLine(Command& c);
  void Rectangle(Command& c);
  void Bar(Command& c);
  void Circle(Command& c);
  void Arc(Command& c);  // O, V, A, I and i
  void FilledOval(Command& c);
  void Bezier(Command& c);
  void Polygon(Command& c);  // P, p and l
  void FloodFill(Command& c);
  void SetLineStyle(Command& c);
  void SetFillStyle(Command& c);
  void SetFillPattern(Command& c);
  void BeginTextRegion(Command& c);
  void RegionText(Command& c);
  void EndTextRegion(Command& c);
  void GetImage(Command& c);
  void PutImage(Command& c);
  void CopyRegion(Command& c);
  void SetButtonStyle(Command& c);
  void Button(Command& c);
  void DrawText(std::string_view text);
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

}  // namespace quorvane::preview::rip
