/*
 * Applies the header's single-letter case functions to whole strings byte by byte, so a text keeps
 * its length.
 */
#include "platform/ascii.h"

namespace quorvane {

std::string UpperCase(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = UpperCaseLetter(c);
  return out;
}

std::string LowerCase(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = LowerCaseLetter(c);
  return out;
}

bool SameIgnoringCase(std::string_view a, std::string_view b) {
  // Equal lengths are settled first, which keeps b[i] in range in the loop.
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (LowerCaseLetter(a[i]) != LowerCaseLetter(b[i])) return false;
  }
  return true;
}

}  // namespace quorvane
