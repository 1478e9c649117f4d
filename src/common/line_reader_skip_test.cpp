#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "common/line_reader.h"
#include "common/read_ahead.h"
#include "platform/byte_search_paths.h"
#include "platform/files.h"
#include "tests/support/byte_notation.h"
#include "tests/support/file_test.h"
#include "tests/support/reading_ways.h"

namespace quorvane::test {
namespace {

constexpr size_t kBlock = LineReader::kBlockSize;

class LineSkipTest : public FileTest {
 protected:
  void WriteFile(const std::string& bytes) { FileTest::WriteFile("case.txt", bytes); }
  // Every line of the file, read one by one with the byte loops.
  std::vector<std::string> AllLines() {
    byte_search_paths::ScopedPath bytes(byte_search_paths::Path::kBytes);
    return FileTest::AllLines("case.txt");
  }

  // The lines read when every read follows a skip, as the log search reads them.
  std::vector<std::string> LinesAfterSkips(std::string_view first, std::string_view second) {
    LineReader reader(InputFile(fs_, "case.txt"), "case.txt");
    std::vector<std::string> lines;
    for (;;) {
      reader.SkipLinesNotStartingWith(first, second);
      if (reader.AtEnd()) break;
      lines.push_back(reader.ReadLine());
    }
    return lines;
  }

  // The same, read each way with the reader's threads (line_reader.h); every way must
  // give the lines that reading alone gives, which the caller compares.
  std::vector<std::string> LinesAfterSkipsWithThreads(std::string_view first,
                                                      std::string_view second) {
    std::vector<std::string> lines;
    for (const ReadingWay& way : kThreadWays) {
      ScopedReadingWay reading(way);
      std::vector<std::string> read = LinesAfterSkips(first, second);
      if (&way != kThreadWays) {
        EXPECT_EQ(read, lines) << Name(way) << " against " << Name(kThreadWays[0]);
      }
      lines = std::move(read);
    }
    return lines;
  }
};

bool BeginsWith(const std::string& line, std::string_view text) {
  return line.compare(0, text.size(), text) == 0;
}

// Checks what the skip may do: the lines read after skips are lines of the file in
// their order, and every line that begins with a text is among them. Returns the lines
// of the file that begin with a text.
std::vector<std::string> CheckSkips(const std::vector<std::string>& all,
                                    const std::vector<std::string>& read, std::string_view first,
                                    std::string_view second) {
  std::vector<std::string> wanted;
  size_t next = 0;
  for (size_t i = 0; i < all.size(); ++i) {
    const bool begins = BeginsWith(all[i], first) || BeginsWith(all[i], second);
    if (begins) wanted.push_back(all[i]);
    if (next < read.size() && read[next] == all[i]) {
      ++next;
    } else if (begins) {
      ADD_FAILURE() << "line " << i + 1 << " begins with a text but was passed over";
      return wanted;
    }
  }
  EXPECT_EQ(next, read.size()) << "the skips read lines the file does not hold in that order";
  return wanted;
}

std::string Xs(size_t n) { return std::string(n, 'x'); }

// Exactly `total` bytes (at least 2) of short lines ending in CR LF.
std::string ShortLines(size_t total) {
  std::string bytes;
  while (total - bytes.size() > 40) bytes += Xs(28) + "\r\n";
  return bytes + Xs(total - bytes.size() - 2) + "\r\n";
}

const std::string kName = "KEN logged on at";
const std::string kAlias = "KENNY O logged on at";

struct SkipCase {
  const char* name;
  std::string bytes;
  // When set, the skips must stop at no other line than those that begin with a text:
  // the file gives the fast search nothing it has to leave to the line reader.
  bool only_hits;
  size_t hits;  // lines that begin with a text
};

TEST_F(LineSkipTest, StopsAtEveryLineThatBeginsWithAText) {
  const std::string hit = kName + " 12/22/26";
  const std::string other = "JANE logged on at 12/22/26";
  std::string lf_only_line;
  while (lf_only_line.size() < 3 * kBlock) lf_only_line += other + "\n" + hit + "\n";
  lf_only_line += "x\r\n" + hit;
  std::string spread;
  size_t spread_hits = 0;
  for (int i = 0; spread.size() < 3 * kBlock; ++i) {
    spread += (i % 997 == 0 ? hit : other) + "\r\n";
    if (i % 997 == 0) ++spread_hits;
  }
  std::string crowded;  // more such lines in a block than a thread lists
  size_t crowded_hits = 0;
  for (; crowded.size() < 3 * kBlock; ++crowded_hits) crowded += hit + "\r\n";
  // A thread lists at most ReadAhead::kMaxHits places in a block where a text
  // may begin a line; here the next one after them does.
  std::string past_the_list = ShortLines(kBlock) + "z";
  for (size_t i = 0; i < ReadAhead::kMaxHits; ++i) past_the_list += "\n" + kName;
  past_the_list += "\r\n" + hit + "\r\n";
  const SkipCase cases[] = {
      {"a hit at the very start of the file", hit + Bytes("{0D}{0A}") + other, true, 1},
      {"a hit as the whole file, without a line end", hit, true, 1},
      {"a hit as the last line, without a line end",
       other + Bytes("{0D}{0A}") + Xs(100) + Bytes("{0D}{0A}") + hit, true, 1},
      {"the text cut short by the end of the file", other + Bytes("{0D}{0A}KEN logged on"), true,
       0},
      {"hits after CR LF, a lone CR and CR CR",
       other + Bytes("{0D}{0A}") + hit + Bytes("{0D}") + hit + Bytes("{0D}{0D}") + hit, true, 3},
      {"after an empty line", other + Bytes("{0D}{0A}{0D}{0A}") + hit + Bytes("{0D}{0A}"), true, 1},
      {"after a lone LF: no line start", other + Bytes("{0A}") + hit + Bytes("{0D}{0A}"), true, 0},
      {"after LF CR: the CR is a byte of the line",
       other + Bytes("{0A}{0D}") + hit + Bytes("{0D}{0A}"), true, 0},
      {"after LF CR LF: all three are bytes of the line",
       other + Bytes("{0A}{0D}{0A}") + hit + Bytes("{0D}{0A}"), true, 0},
      {"after LF CR CR: the second CR ends the line",
       other + Bytes("{0A}{0D}{0D}") + hit + Bytes("{0D}{0A}"), true, 1},
      {"after CR LF LF: the line begins with the second LF",
       other + Bytes("{0D}{0A}{0A}") + hit + Bytes("{0D}{0A}"), true, 0},
      {"after CR LF CR LF CR: an empty line, then a line end",
       other + Bytes("{0D}{0A}{0D}{0A}{0D}") + hit, true, 1},
      {"in the middle of a line", other + " " + hit + Bytes("{0D}{0A}"), true, 0},
      {"a hit right after a NUL at a line start",
       other + Bytes("{0D}{0A}{00}") + hit + Bytes("{0D}{0A}") + other, false, 1},
      {"a NUL inside the name", other + Bytes("{0D}{0A}KE{00}N logged on at 12/22/26{0D}{0A}"),
       false, 1},
      {"NULs before the marker's last character",
       other + Bytes("{0D}{0A}KEN logged on a{00}{00}t{0D}{0A}"), false, 1},
      {"a NUL before the longer text's last character",
       other + Bytes("{0D}{0A}KENNY O logged on a{00}t{0D}{0A}"), false, 1},
      {"LF NUL CR: the CR ends the line", other + Bytes("{0A}{00}{0D}") + hit + Bytes("{0D}{0A}"),
       false, 1},
      {"CR NUL LF: the LF begins the next line",
       other + Bytes("{0D}{00}{0A}") + hit + Bytes("{0D}{0A}"), false, 0},
      {"a hit right after a Ctrl-Z is past the end",
       other + Bytes("{0D}{0A}{1A}") + hit + Bytes("{0D}{0A}"), false, 0},
      {"a hit right before a Ctrl-Z", other + Bytes("{0D}{0A}") + hit + Bytes("{1A}") + hit, false,
       1},
      {"the alias, longer than the name", other + Bytes("{0D}{0A}") + kAlias + Bytes("{0D}{0A}"),
       true, 1},
      {"the alias near the end after a short line", Xs(20) + Bytes("{0D}{0A}x{0D}{0A}") + kAlias,
       true, 1},
      {"a longer name that begins with the name",
       other + Bytes("{0D}{0A}KENNY logged on at{0D}{0A}KEN  logged on at{0D}{0A}"), true, 0},
      {"a name across the buffer boundary",
       ShortLines(kBlock - 6) + hit + Bytes("{0D}{0A}") + other, true, 1},
      {"a name that begins right at the buffer boundary",
       ShortLines(kBlock) + hit + Bytes("{0D}{0A}") + other, true, 1},
      {"CR LF split by the buffer boundary before a name",
       ShortLines(kBlock - 11) + Xs(10) + Bytes("{0D}{0A}") + hit + Bytes("{0D}{0A}"), true, 1},
      {"LF CR split by the buffer boundary before a name",
       ShortLines(kBlock - 11) + Xs(10) + Bytes("{0A}{0D}") + hit + Bytes("{0D}{0A}") + hit, true,
       1},
      {"a NUL at the buffer boundary inside a name",
       ShortLines(kBlock - 2) + Bytes("KE{00}N logged on at{0D}{0A}") + other, false, 1},
      {"a first line nearly as long as the buffer, then a name",
       Xs(kBlock - 6) + Bytes("{0D}{0A}") + hit + Bytes("{0D}{0A}"), false, 1},
      {"a name right after a line of three buffers",
       Xs(3 * kBlock) + Bytes("{0D}{0A}") + hit + Bytes("{0D}{0A}") + other, false, 1},
      {"names after lone LFs inside a line of three buffers", lf_only_line, false, 1},
      {"many short lines across several buffers, hits spread through them", spread, true,
       spread_hits},
      {"a line that begins with a text in every line of three buffers", crowded, true,
       crowded_hits},
      {"a name right after more places to look at in a block than a thread lists", past_the_list,
       true, 1},
      {"empty file", "", true, 0},
      {"Ctrl-Z only", Bytes("{1A}"), false, 0},
  };
  for (const SkipCase& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFile(c.bytes);
    const std::vector<std::string> all = AllLines();
    for (const byte_search_paths::Path path : byte_search_paths::Available()) {
      SCOPED_TRACE(byte_search_paths::Name(path));
      byte_search_paths::ScopedPath use(path);
      const std::vector<std::string> read = LinesAfterSkips(kName, kAlias);
      const std::vector<std::string> wanted = CheckSkips(all, read, kName, kAlias);
      EXPECT_EQ(wanted.size(), c.hits);
      if (c.only_hits) {
        EXPECT_EQ(read, wanted);
      }
      EXPECT_EQ(LinesAfterSkipsWithThreads(kName, kAlias), read);
    }
  }
}

TEST_F(LineSkipTest, PassesOverNothingForTextsItCannotSearch) {
  WriteFile(Bytes("a{0D}{0A}b{0A}c{0D}{0A}d"));
  const std::vector<std::string> all = AllLines();
  static const struct {
    const char* name;
    std::string first;
    std::string second;
  } cases[] = {
      {"empty text", "", "b"},
      {"text with a LF", "b", Bytes("b{0A}c")},
      {"text with a CR", Bytes("c{0D}"), "b"},
      {"text with a NUL", "b", Bytes("b{00}")},
      {"text with a Ctrl-Z", Bytes("{1A}"), "b"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(LinesAfterSkips(c.first, c.second), all);
  }
}

// Random files of line pieces, line ends of every kind, NULs and Ctrl-Zs, some with
// lines around the buffer boundaries: the skips never pass over a line that begins
// with a text.
TEST_F(LineSkipTest, RandomFilesKeepEveryLineThatBeginsWithAText) {
  std::mt19937 rng(20261222);
  const auto pick = [&rng](std::uint32_t n) { return static_cast<size_t>(rng() % n); };
  static const char* const kPieces[] = {"KEN logged on at",
                                        "KENNY O logged on at",
                                        "KEN",
                                        "KENNY O logged on",
                                        "JANE logged on at",
                                        "   text",
                                        "KEN logged on at 12/22/26",
                                        ""};
  // Line ends and bytes between the pieces; "N" stands for a NUL, "Z" for a Ctrl-Z.
  static const char* const kBreaks[] = {"\r\n", "\r\n", "\r\n", "\r", "\n", "\n\r", "N", "Z", ""};
  size_t hits = 0;
  for (int round = 0; round < 300; ++round) {
    std::string bytes;
    const bool large = round % 5 == 0;
    if (large || pick(3) == 0) bytes = Xs(kBlock - 40 + pick(80)) + "\r\n";
    const size_t target = large ? 2 * kBlock + pick(kBlock) : 200 + pick(2000);
    while (bytes.size() < target) {
      if (large && pick(400) == 0) bytes += Xs(pick(kBlock));
      bytes += kPieces[pick(8)];
      const std::string_view between = kBreaks[pick(9)];
      if (between == "N") {
        bytes += '\0';
      } else if (between == "Z") {
        if (pick(20) == 0) bytes += '\x1a';
      } else {
        bytes += between;
      }
    }
    WriteFile(bytes);
    SCOPED_TRACE(::testing::Message() << "round " << round << ", " << bytes.size() << " bytes");
    const std::vector<std::string> all = AllLines();
    for (const byte_search_paths::Path path : byte_search_paths::Available()) {
      SCOPED_TRACE(byte_search_paths::Name(path));
      byte_search_paths::ScopedPath use(path);
      const std::vector<std::string> read = LinesAfterSkips(kName, kAlias);
      const size_t wanted = CheckSkips(all, read, kName, kAlias).size();
      if (path == byte_search_paths::Path::kBytes) hits += wanted;
      if (large) {
        EXPECT_EQ(LinesAfterSkipsWithThreads(kName, kAlias), read);
      }
    }
    if (::testing::Test::HasFailure()) return;
  }
  EXPECT_GT(hits, 300u);  // the files did hold lines to find
}

}  // namespace
}  // namespace quorvane::test
