/*
 * Reads the sequence length from the leading bits of the first byte, then answers 0 if the
 * following bytes or the forbidden ranges rule the sequence out.
 */
#include "common/utf8.h"

#include <cstdint>

namespace quorvane {

size_t Utf8SequenceLength(std::string_view text, size_t pos) {
  auto byte = [&](size_t i) { return static_cast<std::uint8_t>(text[i]); };
  // Read before any length check, so pos must lie inside the text.
  const std::uint8_t first = byte(pos);
  const size_t length = first < 0x80           ? 1
                        : (first >> 5) == 0x6  ? 2
                        : (first >> 4) == 0xE  ? 3
                        : (first >> 3) == 0x1E ? 4
                                               : 0;
  if (length == 0 || pos + length > text.size()) return 0;
  for (size_t i = 1; i < length; ++i) {
    if ((byte(pos + i) & 0xC0) != 0x80) return 0;
  }
  // Overlong forms, surrogates and values past U+10FFFF are not UTF-8.
  if (length == 2 && first < 0xC2) return 0;
  if (length == 3 && first == 0xE0 && byte(pos + 1) < 0xA0) return 0;
  // ED A0 80 would decode to the surrogate U+D800.
  if (length == 3 && first == 0xED && byte(pos + 1) >= 0xA0) return 0;
  if (length == 4 && first == 0xF0 && byte(pos + 1) < 0x90) return 0;
  if (length == 4 && (first > 0xF4 || (first == 0xF4 && byte(pos + 1) >= 0x90))) return 0;
  return length;
}

}  // namespace quorvane
