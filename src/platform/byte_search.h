// The searches that let the line reader pass over bytes a vector at a time: the line
// starts that may begin with one of two texts, the bytes that end a line or a file, and
// the last CR before a place.
//
// Each search runs on the widest vectors the processor has (AVX2 or SSE2 on x86, NEON on
// aarch64), or a machine word at a time where it has none, chosen once when first used,
// and gives the same position as a plain byte loop over the same bytes.
#pragma once

#include <cstddef>
#include <string_view>

namespace quorvane {

// The first position p in [from, end) where w[p] is a NUL or a Ctrl-Z, or where w[p - 1]
// is a CR or a LF and `first` or `second` lies wholly in w[p, end) from p on; `end` when
// there is none. Needs 1 <= from <= end and two texts that are not empty.
size_t FindTextAfterBreakOrStop(const char* w, size_t from, size_t end, std::string_view first,
                                std::string_view second);

// The first position in [from, end) that holds a CR, a NUL or a Ctrl-Z; `end` when there
// is none.
size_t FindCrOrStop(const char* w, size_t from, size_t end);

// The last position in [from, end) that holds a CR; `end` when there is none.
size_t FindLastCr(const char* w, size_t from, size_t end);

}  // namespace quorvane
