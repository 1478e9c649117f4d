// Buttons: their style, their base image, special effects and label.
#include <algorithm>
#include <utility>

#include "rip_scene.h"
#include "rip_text.h"

namespace quorvane::preview::rip {
namespace {

// The height of a button and the chisel's inset from its edges.
struct ChiselInset {
  int min_height, x, y;
};
// Rows must stay in falling order of min_height, since Button takes the first one that fits: a
// height of 50 stops at the row for 40, giving insets 6 and 5.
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
// These bits are tested in flags2, not flags. There the value 8 means kChisel, so testing the
// wrong word compiles and quietly picks another effect.
enum : int { kHighlightHotKey = 2, kLeftJustify = 8, kRightJustify = 16 };

// Characters whose glyphs reach below the base line (an underline goes lower for them).
bool HasDescender(unsigned char c) {
  return c == 'Q' || c == 'g' || c == 'j' || c == 'p' || c == 'q' || c == 'y' || c == 128 ||
         c == 135 || c == 152 || c == 159 || c == 171 || c == 172 || (c >= 176 && c <= 223) ||
         c == 230 || c == 244;
}

}  // namespace

// Fills a local style first, so a command that Need rejects leaves the current style in place.
// group is read only to keep the fields after it in step.
void Scene::SetButtonStyle(Command& c) {
  ButtonStyle s;
  int group = 0;
  if (!Need(c, {{2, &s.width},
                {2, &s.height},
                {2, &s.orient},
                {4, &s.flags},
                {2, &s.bevel},
                {2, &s.label_colour},
                {2, &s.shadow_colour},
                {2, &s.bright},
                {2, &s.dark},
                {2, &s.surface},
                {2, &group},
                {2, &s.flags2},
                {2, &s.underline_colour},
                {2, &s.corner_colour}})) {
    return;
  }
  for (int* colour : {&s.label_colour, &s.shadow_colour, &s.bright, &s.dark, &s.surface,
                      &s.underline_colour, &s.corner_colour}) {
    *colour &= 15;
  }
  button_style_ = s;
}

// Paints the base image, sunken edge, chisel and bevel, then takes the stamp, then adds the recess
// and the label. The stamp has to come before those two, which later buttons draw for themselves.
void Scene::Button(Command& c) {
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0, hot_key = 0, flags = 0, reserved = 0;
  if (!Need(c, {{2, &x0}, {2, &y0}, {2, &x1}, {2, &y1}, {2, &hot_key}, {1, &flags}})) {
    return;
  }
  c.args.Num(1, reserved);
  if (!viewport_on_) return;
  // The text holds up to three blocks split by "<>": icon file, label, host command.
  const std::string_view text = c.args.Rest();
  // For "ICON<>OK<>cmd" the label is first "OK<>cmd", then "OK". Without a second "<>" it runs to
  // the end of the text; without any it stays empty and is not drawn.
  const size_t first = text.find("<>");
  std::string_view label;
  if (first != std::string_view::npos) {
    label = text.substr(first + 2);
    label = label.substr(0, label.find("<>"));
  }
  // A reference, because the stamp step changes the stored style for the buttons that follow.
  ButtonStyle& style = button_style_;
  if (style.flags & kIconButton) {
    Problem(c.key + " icon", c.line,
            "the command |1U draws an icon button from an icon file kept on the caller's "
            "terminal; icon buttons are not drawn");
    return;
  }
  Rect base;
  const Point at = Abs(x0, y0);
  if (style.flags & kClipboardButton) {
    if (!clipboard_) return;
    // Rect corners are inclusive, hence the -1: an image 100 wide at x 10 covers columns 10 to
    // 109.
    base = {at.x, at.y, at.x + clipboard_->width - 1, at.y + clipboard_->height - 1};
  } else if (style.width > 0 && style.height > 0) {
    base = {at.x, at.y, at.x + style.width - 1, at.y + style.height - 1};
  } else {
    base = AbsRect(x0, y0, x1, y1);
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
  // Kept in a local because the stamp step clears kChisel before ButtonLabel needs it for the
  // indent.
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
      // Light first, so that the dark line wins where the two cross.
      Frame(light, bright, bright, -1);
      Frame(groove, dark, dark, -1);
    }
  }
  // The outer edge so far; bevel and recess widen it, and labels outside the button are placed
  // from it.
  Rect outside = base;
  if ((style.flags & kBevel) && style.bevel > 0) {
    const int size = std::min(style.bevel, rip::kScreenWidth);
    // Rings grow outwards from the base, so a bevel of 3 turns columns 10 to 109 into 7 to 112.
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
    // The stamped image already holds these effects, so clearing them keeps later buttons from
    // drawing them again; kRecessed stays set and still applies below.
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
  TextPainter text(fonts_, canvas_);
  const int width = text.Width(label, font);
  const int height =
      ((style.flags & kAdjustCentring) ? metrics.drop : metrics.base) - metrics.top + 1;
  const int indent = chisel ? 20 : 10;
  // Across: centred, or set in from the left or the right edge.
  int x = base.x0 + (base.Width() - width) / 2;
  if (style.flags2 & kLeftJustify) x = base.x0 + indent;
  // Tested second, so right wins when both bits are set. The +1 puts the last column of text at x1
  // - indent.
  if (style.flags2 & kRightJustify) x = base.x1 - indent - width + 1;
  // Subtracting top turns the row of the letters' top into the y that Draw takes: with y0 100,
  // button height 30, top 2 and base 12, the text height is 11 and y is 100 + 9 - 2 = 107.
  int y = base.y0 + (base.Height() - height) / 2 - metrics.top;
  // Labels outside the button stand two pixels off its outer edge.
  switch (style.orient) {
    case 0:
      // The text's lowest row lands on outside.y0 - 3, leaving two rows clear. Only y changes, so
      // the justification across still holds.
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
    text.Draw(label, {x + 1, y + 1}, font, static_cast<std::uint8_t>(style.shadow_colour),
              WriteOp::kCopy);
  }
  text.Draw(label, {x, y}, font, static_cast<std::uint8_t>(style.label_colour), WriteOp::kCopy);
  const size_t hot = label.find(static_cast<char>(hot_key));
  if (hot_key == 0 || hot == std::string_view::npos) return;
  // The width of the text before the letter gives its column: for 'v' in "Save", the width of
  // "Sa".
  const int hot_x = x + text.Width(label.substr(0, hot), font);
  const unsigned char hot_char = static_cast<unsigned char>(label[hot]);
  const auto underline = static_cast<std::uint8_t>(style.underline_colour);
  if (style.flags2 & kHighlightHotKey) {
    text.Draw(label.substr(hot, 1), {hot_x, y}, font, underline, WriteOp::kCopy);
  }
  if (style.flags & kUnderlineHotKey) {
    const int under = y + (HasDescender(hot_char) ? metrics.drop : metrics.base) + 1;
    HLine(hot_x, hot_x + text.CharWidth(hot_char, font) - 1, under, underline);
  }
}

}  // namespace quorvane::preview::rip
