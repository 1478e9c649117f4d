// The scan against a plain line-by-line reading of the same rules, over many random logs
// built from entry pieces, NULs, Ctrl-Zs, lone LFs and CRs, and lines placed around the
// reading buffer's boundaries, with each way the searches can run and each way the line
// reader reads with its threads.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "common/caller_record.h"
#include "common/line_reader.h"
#include "common/texts.h"
#include "inputs/callers_log.h"
#include "platform/byte_search_paths.h"
#include "platform/failure.h"
#include "platform/files.h"
#include "tests/support/file_test.h"
#include "tests/support/reading_ways.h"

namespace quorvane::test {
namespace {

constexpr size_t kBlock = LineReader::kBlockSize;

struct Result {
  bool fails = false;
  LogScanResult scan;
};

bool operator==(const Result& a, const Result& b) {
  if (a.fails || b.fails) return a.fails == b.fails;
  return a.scan.FoundAny == b.scan.FoundAny && a.scan.NewUserFlag == b.scan.NewUserFlag &&
         a.scan.DropCarrierFlag == b.scan.DropCarrierFlag &&
         a.scan.CallerCallsToday == b.scan.CallerCallsToday &&
         a.scan.TotalCallsToday == b.scan.TotalCallsToday;
}

std::ostream& operator<<(std::ostream& out, const Result& r) {
  if (r.fails) return out << "read past the end";
  return out << "found " << r.scan.FoundAny << ", new '" << FlagText(r.scan.NewUserFlag)
             << "', carrier '" << FlagText(r.scan.DropCarrierFlag) << "', calls "
             << r.scan.CallerCallsToday << ", total " << r.scan.TotalCallsToday;
}

std::string_view Columns(const std::string& line, size_t first, size_t last) {
  if (line.size() < first) return {};
  return std::string_view(line).substr(first - 1, last - first + 1);
}

// The scan's steps, one whole line at a time, from the lines as the line reader gives
// them.
Result PlainScan(const std::vector<std::string>& lines, const std::string& user,
                 const std::string& alias) {
  Result r;
  size_t next = 0;
  const auto read = [&]() -> const std::string& {
    if (next == lines.size()) throw RunFailure(FailureKind::kOther, "read past the end");
    return lines[next++];
  };
  const auto logs_on = [](const std::string& line, const std::string& name) {
    return line.compare(0, name.size() + 13, name + " logged on at") == 0;
  };
  try {
    for (;;) {
      bool found = false;
      while (!found && next < lines.size()) {
        const std::string& line = lines[next++];
        const std::string* name = logs_on(line, user)    ? &user
                                  : logs_on(line, alias) ? &alias
                                                         : nullptr;
        if (name == nullptr) continue;
        const size_t at = name->size() + 14;
        found = line.size() >= at + 8 && line.compare(at, 8, TestLogDate()) == 0;
      }
      if (!found) break;
      std::string line = read();
      int failed = 0;
      while (UpperCase(TrimSpaces(Columns(line, 1, 32))) == "INCORRECT PASSWORD ATTEMPT:" &&
             failed < 3) {
        ++failed;
        line = read();
      }
      if (failed < 3) line = read();
      if (UpperCase(Columns(line, 5, 12)) == "NEW USER") {
        r.scan.NewUserFlag = true;
        read();
        line = read();
      } else {
        r.scan.NewUserFlag = false;
      }
      const std::int64_t count = NumberValue(Columns(line, 9, 12));
      std::string current = " ";
      while (current != std::string(40, '*') && next < lines.size()) {
        current = read();
        if (UpperCase(TrimSpaces(current)) == "LOSS OF CARRIER DETECTED!") {
          r.scan.DropCarrierFlag = true;
          current = read();
        } else {
          r.scan.DropCarrierFlag = false;
        }
      }
      ++r.scan.CallerCallsToday;
      r.scan.FoundAny = true;
      if (count == 0 && r.scan.TotalCallsToday > 0 && failed != 3) ++r.scan.TotalCallsToday;
      r.scan.TotalCallsToday = std::max(r.scan.TotalCallsToday, count);
    }
  } catch (const RunFailure&) {
    r.fails = true;
  }
  return r;
}

// Random logs of entry pieces; `pick(n)` is 0 to n-1.
class LogMaker {
 public:
  explicit LogMaker(std::uint32_t seed) : rng_(seed) {}

  size_t Pick(size_t n) { return static_cast<size_t>(rng_() % n); }

  std::string Log(bool large, const std::vector<std::string>& names) {
    std::string log;
    // A first line that ends just before or after the buffer boundary moves the next
    // entry across it.
    if (large || Pick(3) == 0) log = Filler(kBlock - 48 + Pick(96)) + "\r\n";
    const size_t target = large ? kBlock + Pick(2 * kBlock) : 100 + Pick(3000);
    while (log.size() < target) {
      if (large && Pick(300) == 0) log += Filler(Pick(kBlock)) + End();
      Entry(log, names[Pick(names.size())]);
    }
    return log;
  }

 private:
  std::string Filler(size_t n) {
    std::string text(n, 'x');
    for (size_t i = 0; i < n; i += 1 + Pick(200)) text[i] = Pick(4) == 0 ? '\n' : ' ';
    return text;
  }

  // Mostly CR LF; now and then another line end, a NUL, a Ctrl-Z or none at all.
  std::string End() {
    switch (Pick(40)) {
      case 0:
        return "\r";
      case 1:
        return "\n";
      case 2:
        return "\n\r";
      case 3:
        return std::string("\0\r\n", 3);
      case 4:
        return std::string("\r\0\n", 3);
      case 5:
        return std::string("\n\0\r", 3);
      case 6:
        return "\r\r\n";
      case 7:
        return Pick(10) == 0 ? "\x1a" : "\r\n";
      case 8:
        return "";
      default:
        return "\r\n";
    }
  }

  // A NUL put into a line now and then, anywhere in it.
  std::string Line(std::string text) {
    if (Pick(12) == 0) text.insert(Pick(text.size() + 1), 1, '\0');
    return text + End();
  }

  void Entry(std::string& log, const std::string& name) {
    static const char* const kDates[] = {"12/22/26", "12/22/26", "12/21/26", "12/22/25"};
    log += Line(name + " logged on at" + (Pick(8) == 0 ? "-" : " ") + kDates[Pick(4)] +
                " 10:32 (node 1)");
    const size_t failed = Pick(6) == 0 ? Pick(5) : 0;
    for (size_t i = 0; i < failed; ++i) log += Line("   Incorrect password attempt:");
    if (Pick(10) != 0) log += Line("   Connected at 2400 bps");
    if (Pick(6) == 0) {
      log += Line("    NEW USER application completed");
      log += Line("   Security level 10 assigned");
    }
    static const char* const kCounts[] = {"  12", "   9", "    ", "  14", "   0", " 3.5"};
    log += Line(std::string("Caller #") + kCounts[Pick(6)] + " today");
    for (size_t i = Pick(4); i > 0; --i) {
      switch (Pick(5)) {
        case 0:
          log += Line("   LOSS OF CARRIER DETECTED!" + std::string(Pick(3) * 300, ' '));
          break;
        case 1:
          log += Line("  loss of carrier detected!");
          break;
        case 2:
          log += Line(std::string(39 + Pick(3), '*'));
          break;
        default:
          log += Line("   Read mail, 2 messages");
          break;
      }
    }
    if (Pick(8) != 0) log += Line(std::string(40, '*'));
  }

  std::mt19937 rng_;
};

class CallersLogFastTest : public FileTest {
 protected:
  void Write(const std::string& log) { WriteFile("callers.log", log); }
  std::vector<std::string> Lines() { return AllLines("callers.log"); }

  Result Scan(const std::string& user, const std::string& alias) {
    LineReader reader(InputFile(fs_, "callers.log"), "callers.log");
    Result r;
    try {
      r.scan = ScanCallersLog(reader, user, alias, TestLogDate());
    } catch (const RunFailure& e) {
      EXPECT_EQ(e.kind(), FailureKind::kOther);
      r.fails = true;
    }
    return r;
  }
};

TEST_F(CallersLogFastTest, MatchesThePlainLineByLineScan) {
  // The caller's name and alias, and the names the log's entries are written under.
  static const struct {
    const char* user;
    const char* alias;
  } kCallers[] = {
      {"JOHN DOE", "JD"},       {"JD", "JOHN DOE"}, {"JOHN DOE", ""},
      {"JOHN DOE", "JOHN DOE"}, {"A", "AB"},        {"JOHN\nDOE", "JD"},
  };
  // Every log is scanned once with each way the searches can run on this processor.
  const std::vector<byte_search_paths::Path> paths = byte_search_paths::Available();
  LogMaker maker(19940105);
  int found = 0;
  int failed = 0;
  for (int round = 0; round < 360; ++round) {
    const auto& caller = kCallers[round % 6];
    const std::string user = caller.user;
    const std::string alias = caller.alias;
    const std::vector<std::string> names = {user,
                                            user,
                                            alias,
                                            user + "X",
                                            "JANE ROE",
                                            "",
                                            std::string("JO\0HN DOE", 9),
                                            "john doe",
                                            user.substr(0, user.size() / 2)};
    const std::string log = maker.Log(round % 4 == 0, names);
    Write(log);
    SCOPED_TRACE(::testing::Message() << "round " << round << ", " << log.size() << " bytes");
    const Result want = [&] {
      byte_search_paths::ScopedPath bytes(byte_search_paths::Path::kBytes);
      return PlainScan(Lines(), user, alias);
    }();
    for (const byte_search_paths::Path path : paths) {
      byte_search_paths::ScopedPath use(path);
      EXPECT_EQ(Scan(user, alias), want) << "searching with " << byte_search_paths::Name(path);
    }
    // And read with the line reader's threads, searching the fastest way.
    for (const ReadingWay& way : kThreadWays) {
      ScopedReadingWay reading(way);
      EXPECT_EQ(Scan(user, alias), want) << Name(way);
    }
    if (::testing::Test::HasFailure()) break;
    found += want.scan.FoundAny;
    failed += want.fails;
  }
  // The logs held what the comparison needs: entries found, and entries cut short.
  EXPECT_GT(found, 100);
  EXPECT_GT(failed, 5);
}

}  // namespace
}  // namespace quorvane::test
