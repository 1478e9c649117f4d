/*
 * Checks how a line reader splits bytes into lines against one table of byte strings and the lines
 * they must yield. A shared driver writes each case to a file and opens a fresh reader on it, for
 * each byte-search path the processor offers and for reading alone or with helper threads. Two
 * tests hand the driver their checks: one asks AtEnd around whole-line reads, the other streams
 * lines in pieces without asking between them. Both end by reading past the end, which must fail.
 * The expected lines come from the table, so a way of reading that differs fails by itself.
 */
#include "common/line_reader.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

#include "common/line_reader_modes.h"
#include "platform/byte_search_paths.h"
#include "platform/failure.h"
#include "platform/files.h"
#include "tests/support/byte_notation.h"
#include "tests/support/checks.h"
#include "tests/support/file_test.h"
#include "tests/support/reading_ways.h"

namespace quorvane::test {
namespace {

// The cases are sized from the reader's own constant, so their line ends keep falling on block
// edges if that size changes.
constexpr size_t kBlock = LineReader::kBlockSize;

// Each test reads files from a directory of its own.
class LineReaderTest : public FileTest {
 protected:
};

// One input and its full result. An empty `lines` means AtEnd is true before the first read, as
// for an empty file or one that begins with a Ctrl-Z.
struct LineCase {
  const char* name;
  std::string bytes;
  std::vector<std::string> lines;  // every line the file yields, in order; AtEnd after the last
};

// Filler that holds no CR, LF, NUL or Ctrl-Z, so it only moves what follows to a chosen offset.
// With full blocks, Xs(kBlock - 1) fills offsets 0 to kBlock - 2: a CR after it is the last byte
// of the first block and its LF opens the second.
std::string Xs(size_t n) { return std::string(n, 'x'); }

// Built on the first call and kept, since some cases span several blocks and the driver walks the
// table once per path and way. The line counts follow AtEnd, which looks at one byte only: a NUL
// after the last line end is neither the end nor a Ctrl-Z, so "ab", CR, LF, NUL yields "ab" and
// then an empty line.
const std::vector<LineCase>& LineCases() {
  static const std::vector<LineCase> cases = {
      {"CR LF line ends", Bytes("ab{0D}{0A}cd{0D}{0A}"), {"ab", "cd"}},
      {"lone CR line ends", Bytes("ab{0D}cd{0D}ef"), {"ab", "cd", "ef"}},
      {"lone LF inside a line", Bytes("ab{0A}cd{0D}{0A}"), {Bytes("ab{0A}cd")}},
      {"LF-only breaks make one line", Bytes("ab{0A}cd{0A}ef{0A}"), {Bytes("ab{0A}cd{0A}ef{0A}")}},
      {"LF CR: the CR stays in the line", Bytes("ab{0A}{0D}cd{0D}{0A}"), {Bytes("ab{0A}{0D}cd")}},
      {"LF CR at the start of the file", Bytes("{0A}{0D}ab{0D}{0A}"), {Bytes("{0A}{0D}ab")}},
      {"LF CR LF: the LF after a CR of the line is a byte of the line",
       Bytes("ab{0A}{0D}{0A}cd{0D}{0A}"),
       {Bytes("ab{0A}{0D}{0A}cd")}},
      {"LF NUL CR: the CR ends the line",
       Bytes("ab{0A}{00}{0D}cd{0D}{0A}"),
       {Bytes("ab{0A}"), "cd"}},
      {"CR CR: an empty line", Bytes("ab{0D}{0D}cd{0D}{0A}"), {"ab", "", "cd"}},
      {"CR LF CR LF: an empty line", Bytes("ab{0D}{0A}{0D}{0A}cd"), {"ab", "", "cd"}},
      {"CR LF LF: the second LF begins the next line",
       Bytes("ab{0D}{0A}{0A}cd{0D}{0A}"),
       {"ab", Bytes("{0A}cd")}},
      {"CR NUL LF: the LF is not right after the CR",
       Bytes("ab{0D}{00}{0A}cd{0D}{0A}"),
       {"ab", Bytes("{0A}cd")}},
      {"NUL dropped anywhere", Bytes("{00}a{00}b{00}{0D}{0A}{00}c{00}{00}{0D}{0A}"), {"ab", "c"}},
      {"a line of NULs only is empty", Bytes("{00}{00}{0D}{0A}x{0D}{0A}"), {"", "x"}},
      {"NUL after the last line end: one more, empty, line", Bytes("ab{0D}{0A}{00}"), {"ab", ""}},
      {"NUL then Ctrl-Z after the last line end", Bytes("ab{0D}{0A}{00}{1A}"), {"ab", ""}},
      {"Ctrl-Z in the middle: the file ends there",
       Bytes("ab{0D}{0A}c{1A}d{0D}{0A}ef{0D}{0A}"),
       {"ab", "c"}},
      {"Ctrl-Z right after a line end", Bytes("ab{0D}{0A}{1A}cd{0D}{0A}"), {"ab"}},
      {"Ctrl-Z between CR and LF", Bytes("ab{0D}{1A}{0A}cd"), {"ab"}},
      {"Ctrl-Z after a lone LF", Bytes("ab{0A}{1A}cd"), {Bytes("ab{0A}")}},
      {"Ctrl-Z first", Bytes("{1A}ab{0D}{0A}"), {}},
      {"empty file", "", {}},
      {"last line without a line end", Bytes("ab{0D}{0A}cd"), {"ab", "cd"}},
      {"file ending in CR LF: no extra line", Bytes("ab{0D}{0A}"), {"ab"}},
      {"CR at the very end", Bytes("ab{0D}"), {"ab"}},
      {"only CR LF: one empty line", Bytes("{0D}{0A}"), {""}},
      {"spaces and other bytes are kept",
       Bytes("{SP*2}a{09}b{SP*3}{ESC}[0m{FF}{0D}{0A}"),
       {Bytes("{SP*2}a{09}b{SP*3}{ESC}[0m{FF}")}},
      {"line longer than a block",
       Xs(3 * kBlock + 5) + Bytes("{0D}{0A}y"),
       {Xs(3 * kBlock + 5), "y"}},
      {"line of exactly one block", Xs(kBlock) + Bytes("{0D}{0A}y{0D}{0A}"), {Xs(kBlock), "y"}},
      {"CR LF split across a block boundary",
       Xs(kBlock - 1) + Bytes("{0D}{0A}y{0D}{0A}"),
       {Xs(kBlock - 1), "y"}},
      {"CR LF split across a block boundary at the end",
       Xs(kBlock - 1) + Bytes("{0D}{0A}"),
       {Xs(kBlock - 1)}},
      {"CR CR split across a block boundary",
       Xs(kBlock - 1) + Bytes("{0D}{0D}y"),
       {Xs(kBlock - 1), "", "y"}},
      {"LF CR split across a block boundary",
       Xs(kBlock - 1) + Bytes("{0A}{0D}y{0D}{0A}"),
       {Xs(kBlock - 1) + Bytes("{0A}{0D}y")}},
      {"LF NUL CR with the NUL opening a block",
       Xs(kBlock - 1) + Bytes("{0A}{00}{0D}y"),
       {Xs(kBlock - 1) + Bytes("{0A}"), "y"}},
      {"NUL opening a block", Xs(kBlock - 1) + Bytes("{00}y{0D}{0A}"), {Xs(kBlock - 1) + "y"}},
      {"Ctrl-Z opening a block", Xs(kBlock) + Bytes("{1A}zz{0D}{0A}"), {Xs(kBlock)}},
      {"NUL as the last byte of a block after a line end",
       Xs(kBlock - 3) + Bytes("{0D}{0A}{00}"),
       {Xs(kBlock - 3), ""}},
      // The second boundary: the block after it is read by the other reader of the two.
      {"CR LF split across the second block boundary",
       Xs(2 * kBlock - 1) + Bytes("{0D}{0A}y{0D}{0A}"),
       {Xs(2 * kBlock - 1), "y"}},
      {"CR CR split across the second block boundary",
       Xs(kBlock) + Bytes("{0D}{0A}") + Xs(kBlock - 3) + Bytes("{0D}{0D}y"),
       {Xs(kBlock), Xs(kBlock - 3), "", "y"}},
      {"Ctrl-Z opening the third block",
       Xs(2 * kBlock) + Bytes("{1A}zz{0D}{0A}"),
       {Xs(2 * kBlock)}},
      {"Ctrl-Z closing the second block",
       Xs(2 * kBlock - 1) + Bytes("{1A}zz{0D}{0A}"),
       {Xs(2 * kBlock - 1)}},
      {"NUL opening the fourth block",
       Xs(3 * kBlock - 1) + Bytes("{00}y{0D}{0A}"),
       {Xs(3 * kBlock - 1) + "y"}},
      {"a file of exactly two blocks",
       Xs(kBlock - 2) + Bytes("{0D}{0A}") + Xs(kBlock),
       {Xs(kBlock - 2), Xs(kBlock)}},
  };
  return cases;
}

// Line `i` (from 0) as read, against the case's.
void ExpectLine(const std::string& line, const LineCase& c, size_t i) {
  // The index is not checked here, so callers keep `i` below c.lines.size(). A mismatch is
  // recorded without stopping, and the later lines are still compared.
  EXPECT_EQ(line, c.lines[i]) << "line " << i + 1 << ": got " << Visible(line) << ", want "
                              << Visible(c.lines[i]);
}

// Reads each case's bytes as a file, once with each search path the processor has, and
// each way of reading: alone and with the reader's threads.
template <typename Check>
void ForEachCaseOnEveryPath(FileTest& test, Check check) {
  // Reading alone goes first, with threads that never start; its thread count of 0 is also what
  // gives it the label "alone" in the trace.
  std::vector<ReadingWay> ways = {{line_reader_modes::kNever, 0}};
  ways.insert(ways.end(), std::begin(kThreadWays), std::end(kThreadWays));
  for (const byte_search_paths::Path path : byte_search_paths::Available()) {
    for (const ReadingWay& way : ways) {
      // Both settings must be in force before the reader is made: its constructor fixes when its
      // threads start, so a later change would not reach it.
      byte_search_paths::ScopedPath use(path);
      ScopedReadingWay reading(way);
      SCOPED_TRACE(::testing::Message() << byte_search_paths::Name(path) << ", "
                                        << (way.threads == 0 ? std::string("alone") : Name(way)));
      for (const LineCase& c : LineCases()) {
        SCOPED_TRACE(c.name);
        test.WriteFile("case.txt", c.bytes);
        // Made inside the loop, so that its destructor joins the threads and closes the file
        // before the next case writes to the same name.
        LineReader reader(InputFile(test.fs(), "case.txt"), "case.txt");
        check(c, reader);
      }
    }
  }
}

TEST_F(LineReaderTest, YieldsTheLinesOfTheLineRule) {
  ForEachCaseOnEveryPath(*this, [](const LineCase& c, LineReader& reader) {
    for (size_t i = 0; i < c.lines.size(); ++i) {
      // At the end ReadLine would throw, so a file that ends too early stops this case here. The
      // assertion leaves only the lambda, and the remaining cases still run.
      ASSERT_FALSE(reader.AtEnd()) << "before line " << i + 1;
      // The first call may take the LF that belongs to the CR before it; the second must take
      // nothing more. After "ab" in "ab", CR, LF, LF, "cd", the first call takes one LF and the
      // second leaves the other, which begins the next line.
      ASSERT_FALSE(reader.AtEnd()) << "asked twice before line " << i + 1;
      std::string line = reader.ReadLine();
      ExpectLine(line, c, i);
    }
    EXPECT_TRUE(reader.AtEnd()) << "after " << c.lines.size() << " lines";
    EXPECT_TRUE(reader.AtEnd()) << "asked twice after " << c.lines.size() << " lines";
    try {
      reader.ReadLine();
      ADD_FAILURE() << "reading past the end did not fail";
    } catch (const RunFailure& e) {
      // The kind is compared too, so a failure of another kind does not pass for the refusal to
      // read past the end.
      EXPECT_EQ(e.kind(), FailureKind::kOther);
    }
  });
}

TEST_F(LineReaderTest, StreamedLinesCarryTheSameBytes) {
  ForEachCaseOnEveryPath(*this, [](const LineCase& c, LineReader& reader) {
    // No AtEnd between the reads: ReadLine alone must take the LF of a CR LF.
    for (size_t i = 0; i < c.lines.size(); ++i) {
      std::string line;
      // Pieces are joined because a line can arrive in several: they break at dropped NULs and
      // block ends, and a CR kept in the line comes by itself. For an empty line the sink is not
      // called, and `line` stays empty.
      reader.ReadLine([&line](std::string_view piece) { line.append(piece); });
      ExpectLine(line, c, i);
    }
    // The first AtEnd call made by this test itself. When the file ends in CR LF, that last LF is
    // still unread here and must be taken as part of the line end, not reported as one more line.
    EXPECT_TRUE(reader.AtEnd());
    try {
      reader.ReadLine([](std::string_view) {});
      ADD_FAILURE() << "reading past the end did not fail";
    } catch (const RunFailure& e) {
      EXPECT_EQ(e.kind(), FailureKind::kOther);
    }
  });
}

}  // namespace
}  // namespace quorvane::test
