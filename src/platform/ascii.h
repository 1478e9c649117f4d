// Letter case, the one way the program knows it: the ASCII letters A-Z and a-z change
// case, every other byte (CP437's accented letters among them) stays as it is. Names of
// files match, switches are read and names are compared by it.
#pragma once

#include <string>
#include <string_view>

namespace quorvane {

// Ctrl-Z (SUB, 0x1A): where a DOS text file ends, whatever bytes follow it.
inline constexpr char kCtrlZ = '\x1A';

constexpr bool IsAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

constexpr char UpperCaseLetter(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

constexpr char LowerCaseLetter(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// `text` with its letters a-z upper-cased, or its letters A-Z lower-cased.
std::string UpperCase(std::string_view text);
std::string LowerCase(std::string_view text);

// Whether `a` and `b` are the same but for the case of their letters.
bool SameIgnoringCase(std::string_view a, std::string_view b);

}  // namespace quorvane
