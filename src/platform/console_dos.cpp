// The console half of the operating-system seam in DOS: the screen is the text-mode video
// memory itself (80x25 cells of a CP437 byte and an attribute, at B800:0, B000:0 on a
// monochrome adapter), written directly; standard output that DOS's IOCTL says is not the
// console (a file, NUL, a serial port) gets the text snapshot in CP437 with CR LF line ends.
//
// What comes here is what the console's mirror sends a terminal (console.cpp): UTF-8 text
// with the few ANSI sequences it uses, "ESC[...m" (0 plain, 1 bright, 5 blinking, 30-37
// the colour), "ESC[row;columnH" and "ESC[2J". Each glyph goes back to the CP437 byte it
// stands for; the attributes are the text mode's own (blinking as bit 7, so the error row's
// blinking red is 84h). Ctrl-C and Ctrl-Break are the ending signals (SIGINT).
#include <cstdint>

#include "platform/console.h"
#include "platform/interrupts_dos.h"
#include "platform/os.h"

namespace quorvane::os {
namespace {

constexpr int kRows = 25;
constexpr int kColumns = 80;

// ANSI colour digits to text-mode colour numbers (the two orders differ).
constexpr std::uint8_t kTextColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};

bool to_screen = false;

// The glyphs' code points, sorted, with the CP437 byte of each: the way back from UTF-8.
struct GlyphByte {
  std::uint32_t code;
  unsigned char byte;
};
GlyphByte glyph_bytes[256];
int glyph_count = 0;

std::uint32_t Decode(std::string_view text, size_t* i) {
  const auto lead = static_cast<unsigned char>(text[*i]);
  int more = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : 0;
  std::uint32_t code = more == 0 ? lead : lead & (0x3F >> more);
  ++*i;
  for (; more > 0 && *i < text.size(); --more, ++*i) {
    code = (code << 6) | (static_cast<unsigned char>(text[*i]) & 0x3F);
  }
  return code;
}

void BuildGlyphTable() {
  if (glyph_count > 0) return;
  // NUL shows as a space: the space itself is the byte a space goes back to.
  for (int b = 1; b < 256; ++b) {
    const std::string_view glyph = Cp437Glyph(static_cast<unsigned char>(b));
    size_t i = 0;
    const std::uint32_t code = Decode(glyph, &i);
    int at = glyph_count++;
    while (at > 0 && glyph_bytes[at - 1].code > code) {
      glyph_bytes[at] = glyph_bytes[at - 1];
      --at;
    }
    glyph_bytes[at] = GlyphByte{code, static_cast<unsigned char>(b)};
  }
}

unsigned char ByteOf(std::uint32_t code) {
  if (code >= 0x20 && code < 0x7F) return static_cast<unsigned char>(code);
  int low = 0;
  int high = glyph_count - 1;
  while (low <= high) {
    const int mid = (low + high) / 2;
    if (glyph_bytes[mid].code == code) return glyph_bytes[mid].byte;
    if (glyph_bytes[mid].code < code) {
      low = mid + 1;
    } else {
      high = mid - 1;
    }
  }
  return '?';
}

// Through a buffer on the stack, which DOS reaches (the bytes may be in extended memory).
bool WriteHandle(std::uint16_t handle, const char* bytes, size_t n) {
  char piece[512];
  while (n > 0) {
    const size_t k = n < sizeof piece ? n : sizeof piece;
    for (size_t i = 0; i < k; ++i) piece[i] = bytes[i];
    QvRegisters r{};
    r.eax = 0x4000;
    r.ebx = handle;
    r.ecx = static_cast<std::uint32_t>(k);
    r.ds = QvSegmentOf(piece);
    r.edx = QvOffsetOf(piece);
    qv_real_interrupt(0x21, &r);
    if ((r.flags & kQvCarry) != 0 || (r.eax & 0xFFFF) == 0) return false;
    const size_t done = r.eax & 0xFFFF;
    bytes += done;
    n -= done;
  }
  return true;
}

// ---- the screen ----

struct Screen {
  volatile std::uint16_t* cells = nullptr;
  int row = 1;
  int column = 1;
  std::uint8_t attribute = 0x07;
  // An escape sequence under way: its parameters so far.
  enum class State { kText, kEscape, kSequence } state = State::kText;
  int parameters[8] = {};
  int count = 0;
};
Screen screen;

void Put(unsigned char byte) {
  if (screen.column > kColumns) {
    screen.column = 1;
    if (screen.row < kRows) ++screen.row;
  }
  screen.cells[(screen.row - 1) * kColumns + (screen.column - 1)] =
      static_cast<std::uint16_t>(screen.attribute << 8 | byte);
  ++screen.column;
}

void Sequence(char final) {
  const int n = screen.count;
  switch (final) {
    case 'm':
      for (int k = 0; k < (n == 0 ? 1 : n); ++k) {
        const int p = screen.parameters[k];
        if (p == 0) {
          screen.attribute = 0x07;
        } else if (p == 1) {
          screen.attribute |= 0x08;
        } else if (p == 5) {
          screen.attribute |= 0x80;
        } else if (p >= 30 && p <= 37) {
          screen.attribute = static_cast<std::uint8_t>((screen.attribute & 0xF8) | kTextColour[p - 30]);
        }
      }
      break;
    case 'H': {
      const int row = n >= 1 && screen.parameters[0] > 0 ? screen.parameters[0] : 1;
      const int column = n >= 2 && screen.parameters[1] > 0 ? screen.parameters[1] : 1;
      screen.row = row > kRows ? kRows : row;
      screen.column = column > kColumns ? kColumns : column;
      break;
    }
    case 'J':
      for (int i = 0; i < kRows * kColumns; ++i) {
        screen.cells[i] = static_cast<std::uint16_t>(screen.attribute << 8 | ' ');
      }
      break;
    default:
      break;
  }
}

void ShowCursor() {
  QvRegisters r{};
  r.eax = 0x0200;
  r.ebx = 0;
  const int column = screen.column > kColumns ? kColumns : screen.column;
  r.edx = static_cast<std::uint32_t>((screen.row - 1) << 8 | (column - 1));
  qv_real_interrupt(0x10, &r);
}

void ToScreen(std::string_view text) {
  size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    switch (screen.state) {
      case Screen::State::kText:
        if (c == '\x1b') {
          screen.state = Screen::State::kEscape;
          ++i;
        } else if (c == '\r') {
          screen.column = 1;
          ++i;
        } else if (c == '\n') {
          if (screen.row < kRows) ++screen.row;
          ++i;
        } else {
          Put(ByteOf(Decode(text, &i)));
        }
        break;
      case Screen::State::kEscape:
        ++i;
        if (c == '[') {
          screen.state = Screen::State::kSequence;
          screen.count = 0;
          for (int& p : screen.parameters) p = 0;
        } else {
          screen.state = Screen::State::kText;
        }
        break;
      case Screen::State::kSequence:
        ++i;
        if (c >= '0' && c <= '9') {
          if (screen.count == 0) screen.count = 1;
          int& p = screen.parameters[screen.count - 1];
          p = p * 10 + (c - '0');
        } else if (c == ';') {
          if (screen.count == 0) screen.count = 1;
          if (screen.count < 8) ++screen.count;
        } else {
          screen.state = Screen::State::kText;
          Sequence(c);
        }
        break;
    }
  }
  ShowCursor();
}

// The snapshot's UTF-8 as CP437, each LF as CR LF, through a buffer on the stack. A glyph
// whose CP437 byte is Ctrl-Z (the arrow "→") is written "->": DOS's TYPE and many an
// editor take Ctrl-Z for the end of a text file.
bool ToFile(std::string_view text) {
  BuildGlyphTable();
  char out[512];
  size_t used = 0;
  size_t i = 0;
  while (i < text.size()) {
    if (used + 2 > sizeof out) {
      if (!WriteHandle(1, out, used)) return false;
      used = 0;
    }
    if (text[i] == '\n') {
      out[used++] = '\r';
      out[used++] = '\n';
      ++i;
    } else if (static_cast<unsigned char>(text[i]) < 0x80) {
      out[used++] = text[i++];
    } else if (const unsigned char byte = ByteOf(Decode(text, &i)); byte == 0x1A) {
      out[used++] = '-';
      out[used++] = '>';
    } else {
      out[used++] = static_cast<char>(byte);
    }
  }
  return WriteHandle(1, out, used);
}

}  // namespace

// DOS opens the three standard handles for every program. Standard output is the screen
// when DOS says it is the console's output device (IOCTL 4400h: a device, console output).
bool PrepareStandardStreams() {
  BuildGlyphTable();
  QvRegisters r{};
  r.eax = 0x4400;
  r.ebx = 1;
  qv_real_interrupt(0x21, &r);
  to_screen = (r.flags & kQvCarry) == 0 && (r.edx & 0x80) != 0 && (r.edx & 0x02) != 0;
  if (to_screen) {
    // The BIOS's video mode: 7 is the monochrome adapter's text mode.
    const auto mode = *static_cast<volatile std::uint8_t*>(QvRealPointer(0x40, 0x49));
    screen.cells = static_cast<volatile std::uint16_t*>(QvRealPointer(mode == 7 ? 0xB000 : 0xB800, 0));
  }
  return to_screen;
}

// Standard error is the screen too when DOS says it is the console's output device (as it
// is unless the BBS's after-call line sends it elsewhere).
bool StandardErrorOnOutputTerminal() {
  if (!to_screen) return false;
  QvRegisters r{};
  r.eax = 0x4400;
  r.ebx = 2;
  qv_real_interrupt(0x21, &r);
  return (r.flags & kQvCarry) == 0 && (r.edx & 0x80) != 0 && (r.edx & 0x02) != 0;
}

bool WriteStandardOutput(std::string_view bytes) {
  if (!to_screen) return ToFile(bytes);
  ToScreen(bytes);
  return true;
}

// Each LF as CR LF, as DOS's text files have it.
bool WriteStandardError(std::string_view text) {
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    if (!WriteHandle(2, text.data() + start, end - start)) return false;
    if (end < text.size() && !WriteHandle(2, "\r\n", 2)) return false;
    start = end + 1;
  }
  return true;
}

// Ctrl-C and Ctrl-Break: noted in real mode while DOS or the BIOS runs (START.ASM), each
// handed to `on_signal` when the call it came in is done.
void CatchEndingSignals(void (*on_signal)(int)) { qv_on_break = on_signal; }

// One thread, and no signal reaches it.
unsigned BlockEndingSignals() { return 0; }

void RestoreEndingSignals(unsigned) {}

bool EndingSignalsBlocked() { return true; }

void EndBySignal(int signal) { qv_real_exit((128 + signal) & 0xFF); }

}  // namespace quorvane::os
