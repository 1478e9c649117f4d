// The console half of the operating-system seam on Windows: standard handles, the console
// (with or without virtual terminal processing), the console's ending events.
#include "platform/console_windows.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>

#include "platform/os.h"

#ifndef ENABLE_VIRTUAL_TERMINAL_PROCESSING
#define ENABLE_VIRTUAL_TERMINAL_PROCESSING 0x0004
#endif

namespace quorvane::os {

// ---- the console without virtual terminal processing ----

void LegacyConsole::Feed(std::wstring_view text) {
  size_t run = 0;  // start of the text not yet given out
  for (size_t i = 0; i < text.size(); ++i) {
    const wchar_t c = text[i];
    switch (state_) {
      case State::kText:
        if (c == 0x1B) {
          if (i > run) target_.Text(text.substr(run, i - run));
          state_ = State::kEscape;
        }
        break;
      case State::kEscape:
        if (c == L'[') {
          state_ = State::kSequence;
          count_ = 0;
          for (int& p : parameters_) p = 0;
        } else {
          state_ = State::kText;  // not a sequence the mirror sends: dropped
          run = i + 1;
        }
        break;
      case State::kSequence:
        if (c >= L'0' && c <= L'9') {
          if (count_ == 0) count_ = 1;
          int& p = parameters_[count_ - 1];
          if (p < 10000) p = p * 10 + (c - L'0');
        } else if (c == L';' || c == L'?') {
          if (c == L';') {
            if (count_ == 0) count_ = 1;
            if (count_ < 8) ++count_;
          }
        } else {
          Finish(c);
          state_ = State::kText;
          run = i + 1;
        }
        break;
    }
  }
  if (state_ == State::kText && run < text.size()) target_.Text(text.substr(run));
}

void LegacyConsole::Finish(wchar_t final) {
  switch (final) {
    case L'm': {
      if (count_ == 0) count_ = 1;  // "ESC[m" is "ESC[0m"
      for (int k = 0; k < count_; ++k) {
        const int p = parameters_[k];
        if (p == 0) {
          attributes_ = original_;
        } else if (p == 1 || p == 5) {
          attributes_ |= FOREGROUND_INTENSITY;
        } else if (p >= 30 && p <= 37) {
          // ANSI counts red, green, blue from the lowest bit; the console the other way.
          const int ansi = p - 30;
          std::uint16_t colour = static_cast<std::uint16_t>(((ansi & 1) ? FOREGROUND_RED : 0) |
                                                            ((ansi & 2) ? FOREGROUND_GREEN : 0) |
                                                            ((ansi & 4) ? FOREGROUND_BLUE : 0));
          attributes_ = static_cast<std::uint16_t>(
              (attributes_ & ~(FOREGROUND_RED | FOREGROUND_GREEN | FOREGROUND_BLUE)) | colour);
        }
      }
      target_.Attributes(attributes_);
      break;
    }
    case L'H': {
      const int row = count_ >= 1 && parameters_[0] > 0 ? parameters_[0] : 1;
      const int column = count_ >= 2 && parameters_[1] > 0 ? parameters_[1] : 1;
      target_.MoveTo(row, column);
      break;
    }
    case L'J':
      if (count_ >= 1 && parameters_[0] == 2) target_.ClearWindow();
      break;
    default:
      break;
  }
}

namespace {

// The console-event number of closing the console, logging off or shutting down, as
// SIGHUP has it on POSIX (Windows has no SIGHUP).
constexpr int kHangup = 1;
// How a process ended by Ctrl-C ends on Windows.
constexpr UINT kEndedByConsoleEvent = 0xC000013A;  // STATUS_CONTROL_C_EXIT

// Standard output takes bytes as they are, from the start of the process on: the C
// runtime adds no CR before a LF (in the snapshot, the setup check's report, the help), as
// on POSIX.
const bool standard_output_in_binary = [] {
  (void)_setmode(_fileno(stdout), _O_BINARY);
  return true;
}();

HANDLE output = INVALID_HANDLE_VALUE;
bool console = false;
bool virtual_terminal = false;
DWORD original_mode = 0;
bool mode_changed = false;
void (*ending_signal_handler)(int) = nullptr;

// The legacy console's calls on the real console.
class RealConsole : public LegacyConsoleTarget {
 public:
  void Text(std::wstring_view text) override {
    DWORD written = 0;
    WriteConsoleW(output, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
  }
  void Attributes(std::uint16_t attributes) override {
    SetConsoleTextAttribute(output, attributes);
  }
  void MoveTo(int row, int column) override {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (!GetConsoleScreenBufferInfo(output, &info)) return;
    COORD at{static_cast<SHORT>(info.srWindow.Left + column - 1),
             static_cast<SHORT>(info.srWindow.Top + row - 1)};
    SetConsoleCursorPosition(output, at);
  }
  void ClearWindow() override {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (!GetConsoleScreenBufferInfo(output, &info)) return;
    const DWORD width = static_cast<DWORD>(info.srWindow.Right - info.srWindow.Left + 1);
    for (SHORT row = info.srWindow.Top; row <= info.srWindow.Bottom; ++row) {
      COORD start{info.srWindow.Left, row};
      DWORD done = 0;
      FillConsoleOutputCharacterW(output, L' ', width, start, &done);
      FillConsoleOutputAttribute(output, info.wAttributes, width, start, &done);
    }
    SetConsoleCursorPosition(output, COORD{info.srWindow.Left, info.srWindow.Top});
  }
};

RealConsole real_console;
LegacyConsole* legacy = nullptr;

// The console as the run found it: its mode (the code page is never changed).
void RestoreConsole() {
  if (mode_changed) SetConsoleMode(output, original_mode);
  mode_changed = false;
}

// A standard handle that is missing, or whose value names nothing open, is put on the
// null device: a handle the run opens later can take a closed one's value, and the
// console's output must never land in a data file.
void EnsureOpen(DWORD which) {
  HANDLE handle = GetStdHandle(which);
  bool open = handle != nullptr && handle != INVALID_HANDLE_VALUE;
  if (open) {
    DWORD flags = 0;
    open = GetHandleInformation(handle, &flags) != 0;
  }
  if (open) return;
  HANDLE null_device =
      CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                  OPEN_EXISTING, 0, nullptr);
  if (null_device != INVALID_HANDLE_VALUE) SetStdHandle(which, null_device);
}

bool WriteFileQuietly(HANDLE file, std::string_view bytes) {
  while (!bytes.empty()) {
    DWORD n = 0;
    const DWORD size = static_cast<DWORD>(bytes.size() > (1u << 30) ? (1u << 30) : bytes.size());
    // A closed pipe or a full disk: nowhere to show it, and the run goes on.
    if (!WriteFile(file, bytes.data(), size, &n, nullptr) || n == 0) return false;
    bytes.remove_prefix(n);
  }
  return true;
}

// UTF-8 to the console, a piece at a time through a buffer on the stack (this may run on
// the console-event thread while the run ends).
bool WriteConsoleQuietly(std::string_view bytes) {
  constexpr size_t kPiece = 1024;
  bool all = true;
  wchar_t wide[kPiece];
  while (!bytes.empty()) {
    size_t n = bytes.size() < kPiece ? bytes.size() : kPiece;
    // Never cut a character in two: back up to the start of the one that is cut.
    if (n < bytes.size()) {
      while (n > 0 && (static_cast<unsigned char>(bytes[n]) & 0xC0) == 0x80) --n;
      if (n == 0) n = kPiece < bytes.size() ? kPiece : bytes.size();
    }
    const int count = MultiByteToWideChar(CP_UTF8, 0, bytes.data(), static_cast<int>(n), wide,
                                          static_cast<int>(kPiece));
    if (count > 0) {
      if (virtual_terminal || legacy == nullptr) {
        DWORD written = 0;
        if (!WriteConsoleW(output, wide, static_cast<DWORD>(count), &written, nullptr)) {
          all = false;
        }
      } else {
        legacy->Feed(std::wstring_view(wide, static_cast<size_t>(count)));
      }
    } else {
      all = false;
    }
    bytes.remove_prefix(n);
  }
  return all;
}

BOOL WINAPI OnConsoleEvent(DWORD event) { return HandleConsoleEvent(event) ? TRUE : FALSE; }

}  // namespace

bool PrepareStandardStreams() {
  EnsureOpen(STD_INPUT_HANDLE);
  EnsureOpen(STD_OUTPUT_HANDLE);
  EnsureOpen(STD_ERROR_HANDLE);
  output = GetStdHandle(STD_OUTPUT_HANDLE);
  DWORD mode = 0;
  console = GetConsoleMode(output, &mode) != 0;
  if (!console) return false;
  original_mode = mode;
  const DWORD wanted = mode | ENABLE_PROCESSED_OUTPUT | ENABLE_VIRTUAL_TERMINAL_PROCESSING;
  virtual_terminal = SetConsoleMode(output, wanted) != 0;
  mode_changed = virtual_terminal && wanted != mode;
  if (!virtual_terminal) {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    WORD attributes = FOREGROUND_RED | FOREGROUND_GREEN | FOREGROUND_BLUE;
    if (GetConsoleScreenBufferInfo(output, &info)) attributes = info.wAttributes;
    static LegacyConsole translator(real_console, attributes);
    legacy = &translator;
  }
  std::atexit(RestoreConsole);
  return true;
}

bool StandardErrorOnOutputTerminal() {
  DWORD mode = 0;
  const HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
  // A process has one console: standard output and standard error on a console are on it.
  return console && error != INVALID_HANDLE_VALUE && error != nullptr &&
         GetConsoleMode(error, &mode) != 0;
}

bool WriteStandardOutput(std::string_view bytes) {
  if (output == INVALID_HANDLE_VALUE || output == nullptr) output = GetStdHandle(STD_OUTPUT_HANDLE);
  if (output == INVALID_HANDLE_VALUE || output == nullptr) return false;
  return console ? WriteConsoleQuietly(bytes) : WriteFileQuietly(output, bytes);
}

// Standard error is a text stream, as the C runtime's text mode makes it: a sysop's log of
// it (2>>quorvane.log) gets CR LF line ends, as text files on Windows have them.
bool WriteStandardError(std::string_view bytes) {
  HANDLE errors = GetStdHandle(STD_ERROR_HANDLE);
  if (errors == INVALID_HANDLE_VALUE || errors == nullptr) return false;
  for (size_t end = bytes.find('\n'); end != std::string_view::npos; end = bytes.find('\n')) {
    if (!WriteFileQuietly(errors, bytes.substr(0, end)) || !WriteFileQuietly(errors, "\r\n")) {
      return false;
    }
    bytes.remove_prefix(end + 1);
  }
  return WriteFileQuietly(errors, bytes);
}

bool HandleConsoleEvent(unsigned long event) {
  int signal = 0;
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
      signal = SIGINT;
      break;
    case CTRL_CLOSE_EVENT:
    case CTRL_SHUTDOWN_EVENT:
      signal = kHangup;
      break;
    default:
      return false;
  }
  if (ending_signal_handler != nullptr) ending_signal_handler(signal);
  // The system may end the process as soon as the handler returns: it never does.
  for (;;) Sleep(INFINITE);
}

void CatchEndingSignals(void (*on_signal)(int signal)) {
  ending_signal_handler = on_signal;
  // Ctrl-C counts even where the process that started this one had it ignored.
  SetConsoleCtrlHandler(nullptr, FALSE);
  SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
}

unsigned BlockEndingSignals() { return 0; }

void RestoreEndingSignals(unsigned) {}

bool EndingSignalsBlocked() { return true; }

void EndBySignal(int) {
  RestoreConsole();
  ExitProcess(kEndedByConsoleEvent);
}

}  // namespace quorvane::os
