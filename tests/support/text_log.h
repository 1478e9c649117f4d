// A log kept in a string, for the tests of programs that write their log line by line.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace quorvane::test {

struct TextLog {
  std::string text;
  const std::string& str() const { return text; }
  // What a program writes its lines to: each appended to the text.
  std::function<void(std::string_view)> Sink() {
    return [this](std::string_view line) { text.append(line); };
  }
};

}  // namespace quorvane::test
