/*
 * Replaces control bytes in caller text one for one, so its length stays the same; the RIP form
 * then adds escapes and may grow.
 */
#include "common/caller_text.h"

namespace quorvane {

std::string SafeText(std::string_view caller_text) {
  std::string out(caller_text);
  for (char& c : out) {
    unsigned char b = static_cast<unsigned char>(c);
    if ((b >= 0x01 && b <= 0x1F) || b == 0x7F) c = '?';
  }
  return out;
}

std::string SafeRipText(std::string_view caller_text) {
  std::string safe = SafeText(caller_text);
  std::string out;
  out.reserve(safe.size());
  for (char c : safe) {
    // "A|B" becomes "A\|B".
    if (c == '\\' || c == '|' || c == '!') out += '\\';
    out += c;
  }
  return out;
}

}  // namespace quorvane
