#include "platform/byte_search.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "platform/byte_search_paths.h"
#include "tests/support/byte_notation.h"

namespace quorvane {
namespace {

using byte_search_paths::Path;
using ::quorvane::test::Bytes;

// The bytes in a buffer of their own size, so that AddressSanitizer sees a read past
// either end.
std::vector<char> Buffer(const std::string& bytes) { return {bytes.begin(), bytes.end()}; }

size_t Texts(const std::string& bytes, size_t from, std::string_view first,
             std::string_view second) {
  const std::vector<char> w = Buffer(bytes);
  return FindTextAfterBreakOrStop(w.data(), from, w.size(), first, second);
}

size_t CrOrStop(const std::string& bytes, size_t from) {
  const std::vector<char> w = Buffer(bytes);
  return FindCrOrStop(w.data(), from, w.size());
}

size_t LastCr(const std::string& bytes, size_t from) {
  const std::vector<char> w = Buffer(bytes);
  return FindLastCr(w.data(), from, w.size());
}

std::string Xs(size_t n) { return std::string(n, 'x'); }

// One search of a table: in `bytes` from `from` on, the place it must give.
struct SearchCase {
  const char* name;
  std::string bytes;
  size_t from;
  size_t want;
};

// Runs every case with each search path the processor has.
template <size_t N, typename Search>
void ExpectOnEveryPath(const SearchCase (&cases)[N], Search search) {
  for (const Path path : byte_search_paths::Available()) {
    byte_search_paths::ScopedPath use(path);
    for (const SearchCase& c : cases) {
      SCOPED_TRACE(c.name);
      EXPECT_EQ(search(c.bytes, c.from), c.want) << byte_search_paths::Name(path);
    }
  }
}

TEST(ByteSearchTest, TextSearchFindsWhatItPromises) {
  static const SearchCase cases[] = {
      {"first text after CR LF", Bytes("ab{0D}{0A}KEN on"), 1, 4},
      {"second text after a lone CR", Bytes("ab{0D}KENNY O"), 1, 3},
      {"a text after a lone LF counts here", Bytes("ab{0A}KEN on"), 1, 3},
      {"a text right after `from` - 1 when that is a break", Bytes("{0D}KEN on"), 1, 1},
      {"a text after a space is not found", Bytes("ab KEN on{0D}{0A}"), 1, 11},
      {"a text cut short by the end", Bytes("ab{0D}{0A}KEN o"), 1, 9},
      {"a NUL", Bytes("abc{00}def"), 1, 3},
      {"a Ctrl-Z", Bytes("abc{1A}def"), 1, 3},
      {"a NUL before the text", Bytes("a{00}{0D}KEN on"), 1, 1},
      {"nothing", Bytes("abc{0D}{0A}def"), 1, 8},
      {"the place at `from` - 1 is not looked at", Bytes("{00}{0D}KEN on"), 1, 2},
      {"an empty range", Bytes("abc"), 3, 3},
      {"far into a long buffer", Xs(300) + Bytes("{0A}") + Xs(50) + Bytes("{0D}{0A}KENNY O"), 1,
       353},
      {"the same text as both", Bytes("ab{0D}{0A}KEN on"), 1, 4},
  };
  ExpectOnEveryPath(cases, [](const std::string& bytes, size_t from) {
    return Texts(bytes, from, "KEN on", "KENNY O");
  });
}

TEST(ByteSearchTest, LineEndSearchFindsWhatItPromises) {
  static const SearchCase cases[] = {
      {"a CR", Bytes("ab{0D}{0A}"), 0, 2},
      {"a LF is passed over", Bytes("ab{0A}c{0D}"), 0, 4},
      {"a NUL", Bytes("ab{00}{0D}"), 0, 2},
      {"a Ctrl-Z", Bytes("ab{1A}{0D}"), 0, 2},
      {"from a later place", Bytes("{0D}ab{0D}"), 1, 3},
      {"nothing", Bytes("ab{0A}cd"), 0, 5},
      {"far into a long buffer", Xs(1000) + Bytes("{0A}{09}{0D}"), 0, 1002},
  };
  ExpectOnEveryPath(cases, CrOrStop);
}

TEST(ByteSearchTest, LastCrSearchFindsWhatItPromises) {
  static const SearchCase cases[] = {
      {"the last of several", Bytes("a{0D}b{0D}c"), 0, 3},
      {"a CR as the last byte", Bytes("ab{0D}"), 0, 2},
      {"a CR as the first byte", Bytes("{0D}ab"), 0, 0},
      {"LF, NUL and Ctrl-Z are passed over", Bytes("a{0D}{0A}{00}{1A}"), 0, 1},
      {"none", Bytes("ab{0A}cd"), 0, 5},
      {"none from `from` on", Bytes("{0D}abc"), 1, 4},
      {"far back in a long buffer", Bytes("{0D}") + Xs(1000), 0, 0},
  };
  ExpectOnEveryPath(cases, LastCr);
}

// Each way against the byte loop: one thing to find, put at every place of the first
// few vectors after every start, so that a fault in any lane, in the step from one
// vector to the next or at the end of the vector steps shows.
// The pairs of texts that the vector steps tell apart: both begin with the same byte,
// with different bytes, or with spaces (the same first other byte at the same place, or
// not).
const struct {
  const char* first;
  const char* second;
} kTextPairs[] = {
    {"KEN OYELARAN logged on at", "K"},
    {"KEN OYELARAN logged on at", "JD logged on at"},
    {"  KEN logged on at", "  KENNY O logged on at"},
    {"KEN OYELARAN logged on at", " logged on at"},
};

TEST(ByteSearchTest, EveryWayFindsEachPlaceTheByteLoopFinds) {
  const std::vector<Path> paths = byte_search_paths::Available();
  for (const auto& texts : kTextPairs) {
    const std::string first = texts.first;
    const std::string second = texts.second;
    SCOPED_TRACE(first + " / " + second);
    const struct {
      const char* name;
      std::string put;   // written at the place
      bool after_break;  // a CR LF right before it
    } things[] = {
        {"a NUL", std::string(1, '\0'), false},
        {"a Ctrl-Z", "\x1a", false},
        {"the first text after CR LF", first, true},
        {"the second text after CR LF", second, true},
        {"the first text after a lone CR", "\r" + first, false},
        {"the first text without a break", first, false},
        {"the second text cut short", second.substr(0, second.size() - 1), true},
        {"a CR", "\r", false},
    };
    for (const auto& thing : things) {
      SCOPED_TRACE(thing.name);
      for (size_t place = 3; place < 200; ++place) {
        // Bytes of the texts around, none at a line start.
        std::string bytes = std::string(place, 'x');
        for (size_t i = 0; i < place; i += 7) bytes[i] = "Kt J"[i % 4];
        if (thing.after_break) bytes.replace(place - 2, 2, "\r\n");
        bytes += thing.put;
        bytes += std::string(place % 90, 'y');
        for (size_t from : {size_t{1}, size_t{2}, place - 1, place, place + 1}) {
          if (from > bytes.size()) continue;
          size_t want_texts;
          size_t want_cr;
          size_t want_last_cr;
          {
            byte_search_paths::ScopedPath bytes_only(Path::kBytes);
            want_texts = Texts(bytes, from, first, second);
            want_cr = CrOrStop(bytes, from);
            want_last_cr = LastCr(bytes, from);
          }
          for (const Path path : paths) {
            byte_search_paths::ScopedPath use(path);
            ASSERT_EQ(Texts(bytes, from, first, second), want_texts)
                << byte_search_paths::Name(path) << ": place " << place << ", from " << from;
            ASSERT_EQ(CrOrStop(bytes, from), want_cr)
                << byte_search_paths::Name(path) << ": place " << place << ", from " << from;
            ASSERT_EQ(LastCr(bytes, from), want_last_cr)
                << byte_search_paths::Name(path) << ": place " << place << ", from " << from;
          }
        }
      }
    }
  }
}

// Random buffers of the bytes that matter (line ends, stops, the texts' first and last
// bytes, pieces of the texts, other bytes below and above the word loops' 0x1B, bytes of
// 0x80 and above) with random ranges: every way gives the byte loop's answer.
TEST(ByteSearchTest, RandomBuffersGiveTheByteLoopsAnswer) {
  static const struct {
    const char* first;
    const char* second;
  } texts[] = {
      {"KEN logged on at", "KENNY O logged on at"},
      {"A", "AB"},
      {"JOHN DOE logged on at", "JD logged on at"},
      {"a", "a longer text than any two vectors of the widest way, with its own last byte: z"},
      {"  A", "  a"},
      {"KEN logged on at", " logged on at"},
  };
  const std::vector<std::string> pieces = {
      "\r\n", "\r", "\n", "K", "t", "A", "a", "z", " ", "xxxxxxxxxx", "\t", "\x1b", "\x19",
      "\xb0\xdb\xff\x80", std::string(1, '\0'), "\x1a"};
  std::mt19937 rng(19940105);
  const auto pick = [&rng](size_t n) { return static_cast<size_t>(rng() % n); };
  const std::vector<Path> paths = byte_search_paths::Available();
  size_t found_texts = 0;
  for (int round = 0; round < 4000; ++round) {
    const auto& t = texts[round % 6];
    const std::string first = t.first;
    const std::string second = t.second;
    // Some buffers have no NUL or Ctrl-Z, so that the texts are searched to the end.
    const size_t kinds = pieces.size() - (round % 3 == 0 ? 2 : 0);
    const size_t size = 1 + pick(round % 10 == 0 ? 3000 : 300);
    std::string bytes;
    while (bytes.size() < size) {
      const size_t k = pick(kinds + 6);
      if (k < kinds) {
        bytes += pieces[k];
      } else if (k < kinds + 3) {
        bytes += k % 2 == 0 ? first : second;
      } else {
        const std::string& text = k % 2 == 0 ? first : second;
        bytes += text.substr(0, pick(text.size() + 1));
      }
    }
    const size_t from = 1 + pick(std::min<size_t>(bytes.size(), 70));
    const std::vector<char> w = Buffer(bytes);
    size_t want_texts;
    size_t want_cr;
    size_t want_last_cr;
    {
      byte_search_paths::ScopedPath bytes_only(Path::kBytes);
      want_texts = FindTextAfterBreakOrStop(w.data(), from, w.size(), t.first, t.second);
      want_cr = FindCrOrStop(w.data(), from, w.size());
      want_last_cr = FindLastCr(w.data(), from, w.size());
    }
    found_texts += want_texts < w.size() && w[want_texts] != '\0' && w[want_texts] != '\x1a';
    for (const Path path : paths) {
      byte_search_paths::ScopedPath use(path);
      ASSERT_EQ(FindTextAfterBreakOrStop(w.data(), from, w.size(), t.first, t.second), want_texts)
          << byte_search_paths::Name(path) << ": round " << round;
      ASSERT_EQ(FindCrOrStop(w.data(), from, w.size()), want_cr)
          << byte_search_paths::Name(path) << ": round " << round;
      ASSERT_EQ(FindLastCr(w.data(), from, w.size()), want_last_cr)
          << byte_search_paths::Name(path) << ": round " << round;
    }
  }
  EXPECT_GT(found_texts, 500u);  // the buffers did hold texts to find
}

TEST(ByteSearchTest, RunsEveryWayTheProcessorHas) {
  const std::vector<Path> paths = byte_search_paths::Available();
  ASSERT_FALSE(paths.empty());
  EXPECT_EQ(paths.front(), Path::kBytes);
  // The word loops need nothing of the processor.
  EXPECT_NE(std::find(paths.begin(), paths.end(), Path::kWords), paths.end());
  // The build took the vectors of the processor it built for.
#if defined(__x86_64__) || defined(__i386__)
#if defined(__x86_64__)
  EXPECT_NE(std::find(paths.begin(), paths.end(), Path::kSse2), paths.end());
#endif
  EXPECT_EQ(std::find(paths.begin(), paths.end(), Path::kSse2) != paths.end(),
            __builtin_cpu_supports("sse2") != 0);
  EXPECT_EQ(std::find(paths.begin(), paths.end(), Path::kAvx2) != paths.end(),
            __builtin_cpu_supports("avx2") != 0);
#elif defined(__aarch64__)
  EXPECT_EQ(paths.back(), Path::kNeon);
#endif
  EXPECT_FALSE(byte_search_paths::Use(static_cast<Path>(99)));
}

}  // namespace
}  // namespace quorvane
