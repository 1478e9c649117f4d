#include "platform/ascii.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/byte_notation.h"

namespace quorvane::test {
namespace {

TEST(UpperCaseTest, ChangesOnlyTheLettersAToZ) {
  static const struct {
    const char* text;
    const char* expected;
  } cases[] = {
      {"abc xyz", "ABC XYZ"},
      {"John Doe 12", "JOHN DOE 12"},
      {"`{7B}@[", "`{7B}@["},  // the bytes right around a-z and A-Z
      {"{E4}{81}{FF}a", "{E4}{81}{FF}A"},
      {"", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(UpperCase(Bytes(c.text)), Bytes(c.expected)) << "text \"" << c.text << "\"";
  }
}

// Lower-casing and the comparison fold the same 52 letters and nothing else: CP437's
// upper-case letters ({8E} Ä, {90} É) are not the lower-case ones ({84} ä, {82} é).
TEST(LetterCaseTest, LowerCaseAndComparisonFoldOnlyTheAsciiLetters) {
  static const struct {
    const char* text;
    const char* lower;
    const char* other;  // compared with `text`
    bool same;
  } cases[] = {
      {"LastTen.ANS", "lastten.ans", "LASTTEN.ans", true},
      {"@[`{7B}", "@[`{7B}", "`{7B}@[", false},  // the bytes right around A-Z and a-z
      {"{8E}{90}Z", "{8E}{90}z", "{84}{82}z", false},
      {"{8E}", "{8E}", "{8E}", true},
      {"ab", "ab", "abc", false},
      {"", "", "", true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(LowerCase(Bytes(c.text)), Bytes(c.lower)) << "text \"" << c.text << "\"";
    EXPECT_EQ(SameIgnoringCase(Bytes(c.text), Bytes(c.other)), c.same)
        << "\"" << c.text << "\" and \"" << c.other << "\"";
  }
}

}  // namespace
}  // namespace quorvane::test
