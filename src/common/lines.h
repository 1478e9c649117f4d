// Building the text of a screen or notice, one line at a time, each ending in CR LF.
#pragma once

#include <string>
#include <string_view>

namespace quorvane {

inline constexpr std::string_view kLineEnd = "\r\n";

// Collects lines; each Line() call is one output line, its pieces in order.
class LineBuilder {
 public:
  template <typename... Pieces>
  void Line(const Pieces&... pieces) {
    (text_.append(std::string_view(pieces)), ...);
    text_.append(kLineEnd);
  }
  const std::string& text() const { return text_; }

 private:
  std::string text_;
};

// `count` copies of `byte`, for rules and gaps ("{CD*78}", "{SP*22}").
inline std::string Repeat(char byte, size_t count) { return std::string(count, byte); }

// A rule of `width` double horizontal lines (0xCD), as the screens and notices draw them.
inline std::string Rule(size_t width) { return Repeat('\xCD', width); }

}  // namespace quorvane
