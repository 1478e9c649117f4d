/*
 * Keeps a text screen in memory as cells of a CP437 byte and a colour, and optionally mirrors each
 * change to a terminal as UTF-8 with ANSI sequences. Writing fills cells from the cursor on, wraps
 * at the last column and scrolls at the last row. The process's own console picks its output once,
 * at construction: a terminal gets the live mirror, anything else gets the final screen as plain
 * text when Finish runs. Finish may also be called by an ending signal, which is why its path uses
 * atomics and a fixed buffer.
 */
#include "platform/console.h"

#include <algorithm>

#include "platform/ending_signals.h"
#include "platform/os.h"

namespace quorvane {
namespace {

// CP437 as UTF-8; 0x00 shows as a space, 0x01-0x1F and 0x7F as their glyphs.
constexpr const char* kGlyphs[256] = {
    " ", "☺", "☻",  "♥",      "♦", "♣", "♠", "•", "◘", "○", "◙", "♂", "♀", "♪", "♫", "☼", "►",  "◄",
    "↕", "‼", "¶",  "§",      "▬", "↨", "↑", "↓", "→", "←", "∟", "↔", "▲", "▼", " ", "!", "\"", "#",
    "$", "%", "&",  "'",      "(", ")", "*", "+", ",", "-", ".", "/", "0", "1", "2", "3", "4",  "5",
    "6", "7", "8",  "9",      ":", ";", "<", "=", ">", "?", "@", "A", "B", "C", "D", "E", "F",  "G",
    "H", "I", "J",  "K",      "L", "M", "N", "O", "P", "Q", "R", "S", "T", "U", "V", "W", "X",  "Y",
    "Z", "[", "\\", "]",      "^", "_", "`", "a", "b", "c", "d", "e", "f", "g", "h", "i", "j",  "k",
    "l", "m", "n",  "o",      "p", "q", "r", "s", "t", "u", "v", "w", "x", "y", "z", "{", "|",  "}",
    "~", "⌂", "Ç",  "ü",      "é", "â", "ä", "à", "å", "ç", "ê", "ë", "è", "ï", "î", "ì", "Ä",  "Å",
    "É", "æ", "Æ",  "ô",      "ö", "ò", "û", "ù", "ÿ", "Ö", "Ü", "¢", "£", "¥", "₧", "ƒ", "á",  "í",
    "ó", "ú", "ñ",  "Ñ",      "ª", "º", "¿", "⌐", "¬", "½", "¼", "¡", "«", "»", "░", "▒", "▓",  "│",
    "┤", "╡", "╢",  "╖",      "╕", "╣", "║", "╗", "╝", "╜", "╛", "┐", "└", "┴", "┬", "├", "─",  "┼",
    "╞", "╟", "╚",  "╔",      "╩", "╦", "╠", "═", "╬", "╧", "╨", "╤", "╥", "╙", "╘", "╒", "╓",  "╫",
    "╪", "┘", "┌",  "█",      "▄", "▌", "▐", "▀", "α", "ß", "Γ", "π", "Σ", "σ", "µ", "τ", "Φ",  "Θ",
    "Ω", "δ", "∞",  "φ",      "ε", "∩", "≡", "±", "≥", "≤", "⌠", "⌡", "÷", "≈", "°", "∙", "·",  "√",
    "ⁿ", "²", "■",  "\u00a0",
};

// Text-mode colour numbers to ANSI colour digits (the two orders differ).
constexpr int kAnsiColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// The leading 0 clears bold and blink left by an earlier colour. The low three bits choose the
// colour, 8 adds bold and 16 blink: 12 is 8 + 4, and kAnsiColour[4] is 1, which gives "0;1;31".
std::string Sgr(int colour) {
  std::string s = "\x1b[0;";
  if (colour & 8) s += "1;";
  if (colour & 16) s += "5;";
  s += "3";
  s += static_cast<char>('0' + kAnsiColour[colour & 7]);
  s += "m";
  return s;
}

std::string CursorTo(int row, int column) {
  return "\x1b[" + std::to_string(row) + ";" + std::to_string(column) + "H";
}

}  // namespace

std::string_view Cp437Glyph(unsigned char byte) { return kGlyphs[byte]; }

std::string Cp437Text(std::string_view cp437) {
  std::string text;
  // The cast keeps bytes of 0x80 and above from becoming negative indexes where char is signed.
  for (char c : cp437) text += Cp437Glyph(static_cast<unsigned char>(c));
  return text;
}

Console::Console(std::function<void(std::string_view)> mirror) : mirror_(std::move(mirror)) {}

void Console::Clear() {
  for (auto& row : cells_) row.fill(ConsoleCell{' ', colour_});
  row_ = 1;
  column_ = 1;
  Emit("\x1b[0m\x1b[2J\x1b[1;1H");
}

// Keeps the five bits that Sgr reads. Nothing is sent here: Write puts the colour in front of each
// stretch.
void Console::SetColour(int colour) { colour_ = colour & 31; }

void Console::MoveTo(int row, int column) {
  row_ = row < 1 ? 1 : (row > kRows ? kRows : row);
  column_ = column < 1 ? 1 : (column > kColumns ? kColumns : column);
}

void Console::Write(std::string_view text) {
  size_t i = 0;
  while (i < text.size()) {
    // The wrap waits for more text. A row filled exactly leaves column_ at kColumns + 1, so a
    // LineEnd after it moves down one row, not two, and a full last row does not scroll by itself.
    if (column_ > kColumns) Advance();
    // One stretch of the current row at a time, so the mirror gets one cursor move each.
    size_t room = static_cast<size_t>(kColumns - column_ + 1);
    // At least 1, as `room` is at least 1 after the wrap above, so the loop always moves on.
    size_t n = std::min(room, text.size() - i);
    if (mirror_) {
      std::string out = CursorTo(row_, column_) + Sgr(colour_);
      for (size_t k = 0; k < n; ++k) out += Cp437Glyph(static_cast<unsigned char>(text[i + k]));
      Emit(out);
    }
    for (size_t k = 0; k < n; ++k) {
      cells_[row_ - 1][column_ - 1 + k] =
          ConsoleCell{static_cast<unsigned char>(text[i + k]), colour_};
    }
    column_ += static_cast<int>(n);
    i += n;
  }
}

void Console::LineEnd() { Advance(); }

void Console::Advance() {
  column_ = 1;
  if (row_ == kRows) {
    Scroll();
  } else {
    ++row_;
  }
}

void Console::Scroll() {
  // From the top down, so that each row is copied before it is overwritten.
  for (int r = 0; r + 1 < kRows; ++r) cells_[r] = cells_[r + 1];
  cells_[kRows - 1].fill(ConsoleCell{' ', colour_});
  // The terminal is not asked to scroll; it gets the whole screen again from the cells.
  MirrorAll();
}

void Console::Emit(std::string_view bytes) {
  if (mirror_) mirror_(bytes);
}

void Console::MirrorAll() {
  if (!mirror_) return;
  std::string out = "\x1b[1;1H";
  for (int r = 1; r <= kRows; ++r) {
    out += CursorTo(r, 1);
    // No colour SetColour can store, so each row begins with its own colour sequence; after that
    // one is sent only where the colour changes.
    int colour = -1;
    for (int c = 1; c <= kColumns; ++c) {
      const ConsoleCell& cell = At(r, c);
      if (cell.colour != colour) {
        colour = cell.colour;
        out += Sgr(colour);
      }
      out += Cp437Glyph(cell.byte);
    }
  }
  Emit(out);
}

void Console::Finish() { Emit("\x1b[0m\x1b[24;1H\r\n"); }

std::string Console::RowText(int row) const {
  std::string text;
  for (int c = 1; c <= kColumns; ++c) text += static_cast<char>(At(row, c).byte);
  return text;
}

std::string Console::Snapshot() const {
  std::string out;
  SnapshotTo(
      [](void* text, std::string_view piece) { static_cast<std::string*>(text)->append(piece); },
      &out);
  return out;
}

// Leaves out spaces and NULs at the end of a row, and empty rows after the last text. Text in rows
// 1 and 4 alone gives "a\n\n\nb\n"; an empty screen gives nothing. The plain function pointer with
// a context lets Finish print without allocating.
void Console::SnapshotTo(void (*sink)(void* context, std::string_view piece), void* context) const {
  int empty_rows = 0;  // held back until a later row has text
  for (int r = 1; r <= kRows; ++r) {
    int last = kColumns;
    while (last >= 1 && (At(r, last).byte == ' ' || At(r, last).byte == 0)) --last;
    if (last == 0) {
      ++empty_rows;
      continue;
    }
    for (; empty_rows > 0; --empty_rows) sink(context, "\n");
    for (int c = 1; c <= last; ++c) sink(context, Cp437Glyph(At(r, c).byte));
    sink(context, "\n");
  }
}

namespace {

// Standard output through a buffer of its own, for printing without allocating.
class StandardOutputBuffer {
 public:
  static void Put(void* self, std::string_view piece) {
    static_cast<StandardOutputBuffer*>(self)->Append(piece);
  }
  void Append(std::string_view piece) {
    // A piece is never split. With 4095 bytes held, a glyph of 3 would make 4098, so the 4095 go
    // out first. Flushing before the direct write below also keeps a long piece in order.
    if (used_ + piece.size() > sizeof bytes_) Flush();
    if (piece.size() > sizeof bytes_) {
      os::WriteStandardOutput(piece);
      return;
    }
    for (char c : piece) bytes_[used_++] = c;
  }
  void Flush() {
    os::WriteStandardOutput(std::string_view(bytes_, used_));
    used_ = 0;
  }

 private:
  char bytes_[4096];
  size_t used_ = 0;
};

}  // namespace

bool PrintToStandardOutput(std::string_view text) { return os::WriteStandardOutput(text); }

bool PrintToStandardError(std::string_view text) { return os::WriteStandardError(text); }

namespace {

// The console whose Finish is the process's last words at an ending signal.
std::atomic<ProcessConsole*> process_console{nullptr};

void LastWords() {
  // Null before a ProcessConsole exists and after it is destroyed; then there are no last words.
  if (ProcessConsole* console = process_console.load()) console->Finish();
}

}  // namespace

ProcessConsole::ProcessConsole()
    : terminal_(os::PrepareStandardStreams()),
      error_on_screen_(terminal_ && os::StandardErrorOnOutputTerminal()),
      console_(terminal_ ? std::function<void(std::string_view)>(os::WriteStandardOutput)
                         : std::function<void(std::string_view)>()) {
  // Stored before the signals are caught, so that LastWords finds the console from the first one
  // on.
  process_console.store(this);
  CatchEndingSignals(LastWords);
}

// Keeps a later signal from calling Finish on a destroyed object. The screen is not printed here;
// that takes a call of Finish.
ProcessConsole::~ProcessConsole() { process_console.store(nullptr); }

// Also runs in a signal handler (as the last words), so it allocates nothing. A signal
// that comes while the snapshot is printed waits for it.
void ProcessConsole::Finish() {
  // Taken before the flag is set: a signal between the two would otherwise find finished_ true and
  // end the process with nothing printed.
  EndingSignalHold hold;
  // The exchange lets just one call print, whether it comes from the program or from a signal.
  if (finished_.exchange(true)) return;
  if (terminal_) {
    console_.Finish();
  } else {
    StandardOutputBuffer out;
    console_.SnapshotTo(StandardOutputBuffer::Put, &out);
    // The buffer has no destructor to do this; without it the last bytes held would be lost.
    out.Flush();
  }
}

}  // namespace quorvane
