/*
 * Turns readable notation into raw bytes in one pass from left to right, copying what stands
 * outside braces unchanged and throwing on an unclosed brace or an unknown token.
 */
#include "tests/support/byte_notation.h"

#include <stdexcept>

namespace quorvane::test {

std::string Bytes(std::string_view n) {
  std::string out;
  size_t i = 0;
  while (i < n.size()) {
    if (n[i] != '{') {
      out += n[i++];
      continue;
    }
    size_t close = n.find('}', i);
    if (close == std::string_view::npos) throw std::invalid_argument("unclosed {");
    std::string_view token = n.substr(i + 1, close - i - 1);
    i = close + 1;
    size_t count = 1;
    size_t star = token.find('*');
    std::string_view what = token.substr(0, star);
    // {41*3} splits into "41" and a count of 3, giving AAA.
    if (star != std::string_view::npos) count = std::stoul(std::string(token.substr(star + 1)));
    char byte;
    // SP has to be matched before the two-character case, which would try to read it as hex.
    if (what == "ESC") {
      byte = '\x1b';
    } else if (what == "SP") {
      byte = ' ';
    } else if (what.size() == 2) {
      byte = static_cast<char>(std::stoi(std::string(what), nullptr, 16));
    } else {
      throw std::invalid_argument("bad token {" + std::string(token) + "}");
    }
    out.append(count, byte);
  }
  return out;
}

}  // namespace quorvane::test
