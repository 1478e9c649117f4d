#include "common/text_sink.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace quorvane {
namespace {

// What a sink takes: text and single bytes, and no number, which would otherwise land as
// one byte by conversion (an int as a char) or as a truth value (a pointer as a bool).
template <typename T>
concept Puttable = requires(TextSink& sink, T value) {
  sink << value;
};
static_assert(Puttable<const char*> && Puttable<std::string> && Puttable<std::string_view> &&
              Puttable<char>);
static_assert(!Puttable<int> && !Puttable<std::uint64_t> && !Puttable<unsigned char> &&
              !Puttable<bool> && !Puttable<double> && !Puttable<const int*>);

// Each piece lands whole and in order, NUL and CP437 bytes kept.
TEST(TextSink, KeepsEveryPieceInOrder) {
  TextSink out;
  const std::string with_nul("a\0b", 3);
  out << "C: " << std::string("is ") << std::string_view("/srv/bbs") << '\n'
      << with_nul << '\xB3' << "\xE2\x86\x92";
  EXPECT_EQ(out.text(), std::string("C: is /srv/bbs\na\0b\xB3\xE2\x86\x92", 22));
}

}  // namespace
}  // namespace quorvane
