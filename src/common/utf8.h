// UTF-8 as the sysop's terminal and the preview's pages take it: which bytes of a text
// (a host path, a file's name) already are well-formed UTF-8.
#pragma once

#include <cstddef>
#include <string_view>

namespace quorvane {

// The length of the well-formed UTF-8 sequence that starts at `pos` of `text`: 1 for an
// ASCII byte, 2 to 4 for a character past U+007F; 0 when none starts there (a stray
// continuation byte, a sequence cut short, an overlong form, a surrogate, a value past
// U+10FFFF).
size_t Utf8SequenceLength(std::string_view text, size_t pos);

}  // namespace quorvane
