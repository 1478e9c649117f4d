#include "common/utf8.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/byte_notation.h"

namespace quorvane::test {
namespace {

// The first and last values of each length, and the forms just past them.
TEST(Utf8Test, SequenceLengthTakesOnlyWellFormedUtf8) {
  static const struct {
    const char* text;  // the sequence is looked for at its first byte
    size_t length;
  } cases[] = {
      {"A", 1},
      {"{00}", 1},
      {"{7F}", 1},
      {"{C2}{80}", 2},              // U+0080
      {"{DF}{BF}", 2},              // U+07FF
      {"{E0}{A0}{80}", 3},          // U+0800
      {"{ED}{9F}{BF}", 3},          // U+D7FF
      {"{EE}{80}{80}", 3},          // U+E000
      {"{EF}{BF}{BF}", 3},          // U+FFFF
      {"{F0}{90}{80}{80}", 4},      // U+10000
      {"{F4}{8F}{BF}{BF}", 4},      // U+10FFFF
      {"{CD}{CD}", 0},              // two CP437 double lines: no continuation byte
      {"{80}", 0},                  // a continuation byte alone
      {"{C0}{AF}", 0},              // overlong "/"
      {"{C1}{BF}", 0},              // overlong
      {"{E0}{9F}{BF}", 0},          // overlong U+07FF
      {"{ED}{A0}{80}", 0},          // surrogate U+D800
      {"{F0}{8F}{BF}{BF}", 0},      // overlong U+FFFF
      {"{F4}{90}{80}{80}", 0},      // U+110000
      {"{F5}{80}{80}{80}", 0},      // past U+10FFFF
      {"{E2}{95}", 0},              // cut short
      {"{E2}{95}A", 0},             // a continuation byte missing
      {"{F8}{80}{80}{80}{80}", 0},  // five bytes
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Utf8SequenceLength(Bytes(c.text), 0), c.length) << c.text;
  }
  // Looked for inside a text, up to its end only.
  EXPECT_EQ(Utf8SequenceLength(Bytes("ab{C3}{A9}"), 2), 2u);
  EXPECT_EQ(Utf8SequenceLength(Bytes("ab{C3}"), 2), 0u);
}

}  // namespace
}  // namespace quorvane::test
