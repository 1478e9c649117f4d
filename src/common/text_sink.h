// Text for the sysop's terminal put together piece by piece into one string: the setup
// check's listing builds its report in one, and the program prints it whole through the
// platform's standard output (platform/console.h).
#pragma once

#include <concepts>
#include <string>
#include <string_view>

namespace quorvane {

// Appends what is put to it, in order: text as it is, a char as one byte. Nothing else
// compiles (a number, a bool, a pointer other than a C string): a number goes in as the
// text its caller chose for it (std::to_string, say), never as a byte by conversion. The
// pieces are appended by calls, not inline code, which keeps the listing's many rows
// small in the program.
class TextSink {
 public:
  TextSink& operator<<(std::string_view text);
  TextSink& operator<<(const char* text);
  TextSink& operator<<(char byte);
  template <typename Other>
  requires(std::integral<Other> || std::floating_point<Other>) TextSink& operator<<(Other) = delete;

  // Everything put so far.
  const std::string& text() const { return text_; }

 private:
  std::string text_;
};

}  // namespace quorvane
