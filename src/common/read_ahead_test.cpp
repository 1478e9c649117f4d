// The line reader's threads: a thread's blocks and searches on their own, and the reader
// with them against the reader alone where the file's observer fails a read, and where
// the file grows or is cut while it is read.
#include "common/read_ahead.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <iterator>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "common/line_reader.h"
#include "common/line_reader_modes.h"
#include "platform/byte_search.h"
#include "platform/ending_signals.h"
#include "platform/failure.h"
#include "platform/file_observer.h"
#include "platform/files.h"
#include "tests/support/bbs_dir.h"
#include "tests/support/reading_ways.h"

namespace quorvane::test {
namespace {

constexpr size_t kBlock = ReadAhead::kBlockSize;

// Bytes of `size` with CR LF lines, one in `every` beginning with `text`.
std::string Lines(size_t size, const std::string& text, int every = 7) {
  std::string bytes;
  for (int i = 0; bytes.size() < size; ++i) {
    char number[16];
    std::snprintf(number, sizeof number, "%06d", i);
    bytes += (i % every == 3 ? text : std::string("line ")) + number + " of the file\r\n";
  }
  bytes.resize(size);
  return bytes;
}

// The blocks a thread reads from `bytes` from `offset` on, taken one after the other
// until a short one, or until `failing_read` (from 0) throws.
struct Taken {
  std::vector<std::string> blocks;
  std::vector<std::vector<size_t>> hits;
  std::vector<size_t> complete_to;
  std::vector<size_t> first_stop;
  int failed_at = -1;  // the Take that threw
};

Taken TakeAll(const std::string& bytes, std::uint64_t offset, int failing_read = -1) {
  int reads = 0;
  ReadAhead ahead(
      [&bytes, &reads, failing_read](std::uint64_t at, char* buffer, size_t n) -> size_t {
        if (reads++ == failing_read) throw std::runtime_error("the disk failed");
        if (at >= bytes.size()) return 0;
        const size_t got = std::min<size_t>(n, bytes.size() - static_cast<size_t>(at));
        bytes.copy(buffer, got, static_cast<size_t>(at));
        return got;
      },
      offset, 2, "KEN logged on at", "KENNY O logged on at");
  Taken taken;
  for (int i = 0;; ++i) {
    ReadAhead::Block block;
    try {
      block = ahead.Take();
    } catch (const std::runtime_error&) {
      taken.failed_at = i;
      return taken;
    }
    taken.blocks.emplace_back(block.front + ReadAhead::kFrontSize, block.size);
    taken.hits.emplace_back(block.hits->at, block.hits->at + block.hits->count);
    taken.complete_to.push_back(block.hits->complete_to);
    taken.first_stop.push_back(block.first_stop);
    ahead.Release();
    if (block.size < kBlock) return taken;
  }
}

TEST(ReadAheadTest, ReadsEveryOtherBlockAndSearchesEachAsTheSearchDoes) {
  const std::string bytes = Lines(9 * kBlock + 1000, "KEN logged on at 12/22/26 ", 97);
  const Taken taken = TakeAll(bytes, kBlock);
  // Blocks 1, 3, 5 and 7 whole, then the 1000 bytes of block 9.
  ASSERT_EQ(taken.blocks.size(), 5u);
  for (size_t i = 0; i < taken.blocks.size(); ++i) {
    SCOPED_TRACE(i);
    const std::string want = bytes.substr((2 * i + 1) * kBlock, kBlock);
    EXPECT_TRUE(taken.blocks[i] == want);
    std::vector<size_t> hits;
    for (size_t from = 1;; ++from) {
      from = FindTextAfterBreakOrStop(want.data(), from, want.size(), "KEN logged on at",
                                      "KENNY O logged on at");
      if (from == want.size()) break;
      hits.push_back(from);
    }
    if (want.size() == kBlock) {
      EXPECT_FALSE(hits.empty());
    }
    EXPECT_EQ(taken.hits[i], hits);
    EXPECT_EQ(taken.complete_to[i], want.size());
    EXPECT_EQ(taken.first_stop[i], want.find('\r'));
  }
}

TEST(ReadAheadTest, ListsAtMostItsShareOfPlacesAndSaysWhereTheListEnds) {
  std::string bytes;
  while (bytes.size() < kBlock) bytes += "KEN logged on at\r\n";
  bytes.resize(kBlock - 1);  // one short block
  const Taken taken = TakeAll(bytes, 0);
  ASSERT_EQ(taken.blocks.size(), 1u);
  ASSERT_EQ(taken.hits[0].size(), ReadAhead::kMaxHits);
  // Every line after the first begins with the text: the list stops before the next.
  EXPECT_EQ(taken.hits[0].back(), ReadAhead::kMaxHits * 18);
  EXPECT_EQ(taken.complete_to[0], (ReadAhead::kMaxHits + 1) * 18);
}

TEST(ReadAheadTest, AReadThatFailsFailsTheTakeOfItsBlock) {
  const std::string bytes = Lines(12 * kBlock, "JANE ");
  for (const int failing : {0, 1, 3}) {
    SCOPED_TRACE(failing);
    const Taken taken = TakeAll(bytes, 0, failing);
    EXPECT_EQ(taken.failed_at, failing);
    for (size_t i = 0; i < taken.blocks.size(); ++i) {
      EXPECT_TRUE(taken.blocks[i] == bytes.substr(2 * i * kBlock, kBlock));
    }
  }
}

TEST(ReadAheadTest, StopsWhenItsBlocksAreNotTaken) {
  const std::string bytes = Lines(12 * kBlock, "JANE ");
  ReadAhead ahead(
      [&bytes](std::uint64_t at, char* buffer, size_t n) -> size_t {
        return at >= bytes.size() ? 0 : bytes.copy(buffer, n, static_cast<size_t>(at));
      },
      0, 3, "", "");
  const ReadAhead::Block block = ahead.Take();
  EXPECT_EQ(block.hits, nullptr);  // no texts: no search
  EXPECT_EQ(block.first_stop, 23u);
}  // destroyed while the thread waits for a slot

// An ending signal is handled on the run's own thread, never on a reading thread; the
// thread that starts one keeps the signals it had.
TEST(ReadAheadTest, ItsThreadTakesNoEndingSignal) {
  const bool blocked_here = EndingSignalsBlockedHere();
  bool blocked_there = false;
  {
    ReadAhead ahead(
        [&blocked_there](std::uint64_t, char*, size_t) -> size_t {
          blocked_there = EndingSignalsBlockedHere();
          return 0;
        },
        0, 2, "", "");
    EXPECT_EQ(ahead.Take().size, 0u);
  }
  EXPECT_TRUE(blocked_there);
  EXPECT_EQ(EndingSignalsBlockedHere(), blocked_here);
}

// ---- The line reader with its threads.

// Tells of the reads of the file: how many lines the reader had given when each was
// announced, on which thread, and lets a test fail one or change the file there.
class ReadWatch : public FileOperationObserver {
 public:
  void Before(const FileOperationEvent& operation) override {
    if (operation.kind != FileOperation::kRead) return;
    ++reads_;
    if (std::this_thread::get_id() != thread_) ++elsewhere_;
    lines_at_reads_.push_back(*lines_);
    if (on_read_) on_read_(reads_);
  }

  const size_t* lines_ = nullptr;
  std::function<void(int read)> on_read_;  // the read's number from 1; may throw
  int reads_ = 0;
  int elsewhere_ = 0;
  std::vector<size_t> lines_at_reads_;
  std::thread::id thread_ = std::this_thread::get_id();
};

struct Reading {
  std::vector<std::string> lines;
  bool failed = false;
  std::vector<size_t> lines_at_reads;
  int elsewhere = 0;
};

// The ways of reading: alone, as the program reads, and with the threads from the first
// blocks on.
using Way = ReadingWay;
constexpr size_t kAlone = line_reader_modes::kNever;
std::vector<Way> Ways() {
  std::vector<Way> ways = {{kAlone, 0}, {LineReader::kReadAheadAfter, 0}};
  ways.insert(ways.end(), std::begin(kThreadWays), std::end(kThreadWays));
  return ways;
}

std::string Describe(const Way& way) {
  if (way.after == kAlone) return "alone";
  if (way.threads == 0) return "as the program reads";
  return Name(way);
}

class LineReaderAheadTest : public ::testing::Test {
 protected:
  // Reads log.txt whole with the reader's skip, as the log search reads, `way`.
  // `on_read` as ReadWatch has it.
  Reading Read(const Way& way, std::function<void(int read)> on_read = nullptr) {
    line_reader_modes::ScopedReadAheadAfter reading(way.after, way.threads);
    Reading r;
    size_t lines = 0;
    ReadWatch watch;
    watch.lines_ = &lines;
    watch.on_read_ = std::move(on_read);
    FileSystem fs(
        dir_.root(), [](char) { return std::string(); }, &watch);
    try {
      LineReader reader(InputFile(fs, "log.txt"), "log.txt");
      for (;;) {
        reader.SkipLinesNotStartingWith("KEN logged on at", "KENNY O logged on at");
        if (reader.AtEnd()) break;
        r.lines.push_back(reader.ReadLine());
        ++lines;
      }
    } catch (const RunFailure& failure) {
      EXPECT_EQ(failure.kind(), FailureKind::kOther);
      r.failed = true;
    }
    r.lines_at_reads = watch.lines_at_reads_;
    r.elsewhere = watch.elsewhere_;
    return r;
  }

  // The lines of `bytes` that the skips stop at, read alone.
  std::vector<std::string> LinesOf(const std::string& bytes) {
    dir_.Write("other.txt", bytes);
    line_reader_modes::ScopedReadAheadAfter reading(kAlone);
    FileSystem fs(dir_.root(), [](char) { return std::string(); });
    LineReader reader(InputFile(fs, "other.txt"), "other.txt");
    std::vector<std::string> lines;
    for (;;) {
      reader.SkipLinesNotStartingWith("KEN logged on at", "KENNY O logged on at");
      if (reader.AtEnd()) break;
      lines.push_back(reader.ReadLine());
    }
    return lines;
  }

  void Resize(size_t size) { std::filesystem::resize_file(dir_.Path("log.txt"), size); }

  BbsDir dir_;
};

TEST_F(LineReaderAheadTest, AnnouncesEachReadOnItsOwnThreadWhereReadingAloneDoes) {
  for (const size_t size : {20 * kBlock, 20 * kBlock + 1, 20 * kBlock - 1, 3 * kBlock / 2}) {
    SCOPED_TRACE(size);
    dir_.Write("log.txt", Lines(size, "KEN logged on at 12/22/26 "));
    const Reading alone = Read(Way{kAlone, 0});
    ASSERT_FALSE(alone.failed);
    EXPECT_GT(alone.lines.size(), size / 400);
    for (const Way& way : Ways()) {
      SCOPED_TRACE(Describe(way));
      const Reading r = Read(way);
      EXPECT_FALSE(r.failed);
      EXPECT_EQ(r.lines, alone.lines);
      EXPECT_EQ(r.lines_at_reads, alone.lines_at_reads);
      EXPECT_EQ(r.elsewhere, 0);
    }
  }
}

TEST_F(LineReaderAheadTest, AReadThatFailsFailsTheReaderWhereReadingAloneFails) {
  dir_.Write("log.txt", Lines(6 * kBlock + 77, "KEN logged on at 12/22/26 "));
  const size_t reads = Read(Way{kAlone, 0}).lines_at_reads.size();
  ASSERT_EQ(reads, 8u);
  for (int failing = 1; failing <= static_cast<int>(reads); ++failing) {
    SCOPED_TRACE(::testing::Message() << "read " << failing << " fails");
    const auto fail = [failing](int read) {
      if (read == failing) Fail(FailureKind::kOther, "injected failure: read");
    };
    const Reading alone = Read(Way{kAlone, 0}, fail);
    EXPECT_TRUE(alone.failed);
    for (const Way& way : Ways()) {
      SCOPED_TRACE(Describe(way));
      const Reading r = Read(way, fail);
      EXPECT_TRUE(r.failed);
      EXPECT_EQ(r.lines, alone.lines);
      EXPECT_EQ(r.lines_at_reads, alone.lines_at_reads);
    }
  }
}

// At the third read the threads have read at most the blocks up to the eighth (two
// threads from the third block on: two blocks each ahead): what changes beyond it is read
// by every way alike.
TEST_F(LineReaderAheadTest, AFileThatGrowsOrIsCutWhileItIsReadIsReadAsItIsThen) {
  const std::string bytes = Lines(12 * kBlock, "KEN logged on at 12/22/26 ");
  const std::string more = Lines(kBlock + 5, "KENNY O logged on at 12/22/26 ");
  const size_t cut = 8 * kBlock + kBlock / 2 + 3;
  struct Change {
    const char* name;
    std::function<void()> change;
    std::vector<std::string> lines;
  };
  const Change changes[] = {
      {"grows", [&] { dir_.Append("log.txt", more); }, LinesOf(bytes + more)},
      {"is cut", [&] { Resize(cut); }, LinesOf(bytes.substr(0, cut))},
  };
  for (const Change& c : changes) {
    SCOPED_TRACE(c.name);
    for (const Way& way : Ways()) {
      SCOPED_TRACE(Describe(way));
      dir_.Write("log.txt", bytes);
      const Reading r = Read(way, [&c](int read) {
        if (read == 3) c.change();
      });
      EXPECT_FALSE(r.failed);
      EXPECT_EQ(r.lines, c.lines);
    }
  }
}

// Cut below where the reader is, the file ends for the reader at the next read at or past
// the cut: alone, at the third block; with threads, at a later block boundary where a
// thread read the blocks before it ahead of the cut.
TEST_F(LineReaderAheadTest, AFileCutBelowTheReaderEndsAtABlockItRead) {
  const std::string bytes = Lines(12 * kBlock, "KEN logged on at 12/22/26 ");
  std::vector<std::vector<std::string>> prefixes;  // the lines of the first k blocks
  for (size_t k = 0; k <= 12; ++k) prefixes.push_back(LinesOf(bytes.substr(0, k * kBlock)));
  for (const Way& way : Ways()) {
    SCOPED_TRACE(Describe(way));
    dir_.Write("log.txt", bytes);
    const Reading r = Read(way, [this](int read) {
      if (read == 3) Resize(kBlock + kBlock / 2);
    });
    EXPECT_FALSE(r.failed);
    if (way.threads == 0) {
      EXPECT_EQ(r.lines, prefixes[2]);  // no thread: the file is 12 blocks
    } else {
      // The threads read at most two blocks each ahead of the reader.
      size_t k = 2;
      while (k < 8 && r.lines != prefixes[k]) ++k;
      EXPECT_LT(k, 8u) << "the lines are no block prefix of the file before the cut";
    }
  }
}

// Read to its end, or part of the way, then closed, as the readers of the configuration,
// the drop file, the exclude list and the templates close their files: a file of whole
// blocks leaves a thread reading past the end, which the reader never takes. The close
// waits for the threads; reading is a failure after it.
TEST_F(LineReaderAheadTest, ClosesItsFileOnlyAfterItsThreadsHaveEnded) {
  for (const size_t size : {18 * kBlock, 18 * kBlock + 1, 18 * kBlock - 1, 4 * kBlock}) {
    SCOPED_TRACE(size);
    const std::string bytes = Lines(size, "KEN logged on at 12/22/26 ");
    dir_.Write("log.txt", bytes);
    // CR LF lines; the last one may be cut short.
    const size_t line_ends = static_cast<size_t>(std::count(bytes.begin(), bytes.end(), '\r'));
    const size_t all = line_ends + (bytes.back() == '\r' || bytes.back() == '\n' ? 0 : 1);
    for (const Way& way : Ways()) {
      SCOPED_TRACE(Describe(way));
      for (const size_t wanted : {all, size_t{3}}) {
        SCOPED_TRACE(::testing::Message() << "reads " << wanted << " lines at most");
        line_reader_modes::ScopedReadAheadAfter reading(way.after, way.threads);
        FileSystem fs(dir_.root(), [](char) { return std::string(); });
        LineReader reader(InputFile(fs, "log.txt"), "log.txt");
        size_t lines = 0;
        while (lines < wanted && !reader.AtEnd()) {
          reader.ReadLine();
          ++lines;
        }
        const bool at_end = reader.AtEnd();
        reader.Close();
        EXPECT_EQ(lines, wanted);
        EXPECT_EQ(at_end, wanted == all);
        EXPECT_THROW(reader.AtEnd(), RunFailure);
      }
    }
  }
}

}  // namespace
}  // namespace quorvane::test
