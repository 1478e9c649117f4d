// Caller text as it may appear in a screen or notice file.
//
// Caller text is every field of the drop file and every text cell of a history record.
// The sysop's and the system's own texts never pass through here.
#pragma once

#include <string>
#include <string_view>

namespace quorvane {

// The guard a rendering puts caller text through: SafeText, or SafeRipText in RIP scenes.
using Sanitiser = std::string (*)(std::string_view caller_text);

// Each control byte 0x01-0x1F and 0x7F becomes "?"; NUL stays. Keeps a caller's text
// from carrying escape sequences or RIPscrip starters to every later reader.
std::string SafeText(std::string_view caller_text);

// SafeText, then each "\", "|" and "!" preceded by "\", as a RIPscrip text parameter
// takes literal characters.
std::string SafeRipText(std::string_view caller_text);

}  // namespace quorvane
