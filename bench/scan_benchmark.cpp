// Micro-benchmarks of the line reader and the callers-log scan, in bytes per second, over
// a log of many callers' entries written to a temporary directory (warm in the page
// cache after the first pass), and over the example BBS's log.
//
//   scan_benchmark [--benchmark_filter=...]      (QUORVANE_BENCH_LOG_MB sets the size, 64)
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "common/line_reader.h"
#include "inputs/callers_log.h"
#include "platform/files.h"

namespace quorvane {
namespace {

// The chunk entries below carry 12/21/26, the day before, so the closing entry is the only one in
// the generated log with this date. ScanCallersLogOfManyDays passes the same constant to the scan,
// which ties the expected result to that one entry.
const std::string kToday = "12/22/26";

// A temporary BBS log directory with a log of about `megabytes` MB: other callers'
// entries of earlier days, the caller's entries now and then, and the caller's last call
// of today at the end.
class LogFile {
 public:
  explicit LogFile(size_t megabytes) {
    std::string pattern = (std::filesystem::temp_directory_path() / "scan_bench.XXXXXX").string();
    // mkdtemp writes the chosen name over the six X's in place, so it needs the string's own
    // writable buffer, and dir_ is copied only afterwards.
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    dir_ = pattern;
    std::ofstream out(std::filesystem::path(dir_) / "callers.log", std::ios::binary);
    static const char* const kNames[] = {"JANE ROE",    "MARGARET HOLLIS", "DAVE KRAMER",
                                         "LUIS ORTEGA", "GORDON PIKE",     "ED MARSHALL",
                                         "TOM BECKETT", "ROSA DELGADO",    "KEN OYELARAN JR"};
    std::string chunk;
    // One chunk holds 1000 entries. Those at i = 0, 250, 500 and 750 are the caller's; the rest
    // cycle through the nine names, whose last begins with the caller's full name but is another
    // person, so a match on the name alone would be wrong.
    for (int i = 0; i < 1000; ++i) {
      const std::string name = i % 250 == 0 ? "KEN OYELARAN" : kNames[i % 9];
      chunk += name + " logged on at 12/21/26 10:32 (node 1)\r\n   Connected at 2400 bps\r\n";
      chunk += "Caller #  12 today\r\n   Read mail, 2 messages\r\n   Logged off at 10:47\r\n";
      chunk += std::string(40, '*') + "\r\n";
    }
    // Whole chunks are written until the size is reached, so the log runs over by less than one
    // chunk: 64 asks for at least 67,108,864 bytes. A size of 0 leaves just the closing entry.
    while (bytes_ < megabytes << 20) {
      out.write(chunk.data(), static_cast<std::streamsize>(chunk.size()));
      bytes_ += chunk.size();
    }
    // The 300 and the carrier line right before the separator are what ScanCallersLogOfManyDays
    // checks for; change them together.
    const std::string last = "KEN OYELARAN logged on at " + kToday +
                             " 16:36 (node 1)\r\n   Connected at 14400 bps\r\nCaller # 300 "
                             "today\r\n   LOSS OF CARRIER DETECTED!\r\n" +
                             std::string(40, '*') + "\r\n";
    out.write(last.data(), static_cast<std::streamsize>(last.size()));
    bytes_ += last.size();
  }
  ~LogFile() { std::filesystem::remove_all(dir_); }

  const std::string& dir() const { return dir_; }
  size_t bytes() const { return bytes_; }

 private:
  std::string dir_;
  size_t bytes_ = 0;
};

// Built on the first call and shared by the benchmarks that follow; the directory goes away when
// the static is destroyed at normal exit. Each benchmark first calls this before its timed loop,
// so writing the log is not measured.
const LogFile& BigLog() {
  static const LogFile log([] {
    const char* mb = std::getenv("QUORVANE_BENCH_LOG_MB");
    return mb != nullptr ? static_cast<size_t>(std::atol(mb)) : size_t{64};
  }());
  return log;
}

void ReadEveryLine(benchmark::State& state) {
  FileSystem fs(BigLog().dir(), [](char) { return std::string(); });
  for (auto _ : state) {
    // A new reader for each pass starts again at the top of the file, so opening it is part of the
    // measured time.
    LineReader reader(InputFile(fs, "callers.log"), "callers.log");
    size_t lines = 0;
    while (!reader.AtEnd()) {
      reader.ReadLine([](std::string_view piece) { benchmark::DoNotOptimize(piece.data()); });
      ++lines;
    }
    benchmark::DoNotOptimize(lines);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * BigLog().bytes()));
}
BENCHMARK(ReadEveryLine)->Unit(benchmark::kMillisecond);

void SkipToTheCallersLines(benchmark::State& state) {
  FileSystem fs(BigLog().dir(), [](char) { return std::string(); });
  for (auto _ : state) {
    LineReader reader(InputFile(fs, "callers.log"), "callers.log");
    size_t lines = 0;
    for (;;) {
      // The skip may run to the end without a match, hence the AtEnd test before reading. The
      // second text occurs nowhere in this log, so the search carries it without a hit; "logged on
      // at" keeps the JR entries out.
      reader.SkipLinesNotStartingWith("KEN OYELARAN logged on at", "KENNY O logged on at");
      if (reader.AtEnd()) break;
      reader.ReadLine([](std::string_view) {});
      ++lines;
    }
    benchmark::DoNotOptimize(lines);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * BigLog().bytes()));
}
BENCHMARK(SkipToTheCallersLines)->Unit(benchmark::kMillisecond);

void ScanCallersLogOfManyDays(benchmark::State& state) {
  FileSystem fs(BigLog().dir(), [](char) { return std::string(); });
  for (auto _ : state) {
    LineReader reader(InputFile(fs, "callers.log"), "callers.log");
    LogScanResult r = ScanCallersLog(reader, "KEN OYELARAN", "KENNY O", kToday);
    // A scan that stopped early or missed the entry would report a meaningless speed.
    // SkipWithError does not leave the loop by itself, so the break is needed.
    if (!r.FoundAny || r.DropCarrierFlag != true || r.TotalCallsToday != 300) {
      state.SkipWithError("the scan did not find the caller's last call");
      break;
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * BigLog().bytes()));
}
BENCHMARK(ScanCallersLogOfManyDays)->Unit(benchmark::kMillisecond);

// The example BBS's log as it stands after its day of calls.
void ScanExampleLog(benchmark::State& state) {
  const std::string source = std::string(QUORVANE_SOURCE_DIR) + "/examples/bbs";
  std::string pattern = (std::filesystem::temp_directory_path() / "scan_example.XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) std::abort();
  std::string log;
  {
    std::ifstream in(source + "/LOGS/callers.log", std::ios::binary);
    // The empty braces make the end-of-stream iterator, so the file is taken whole, byte for byte.
    log.assign(std::istreambuf_iterator<char>(in), {});
    for (const auto& call : std::filesystem::directory_iterator(source + "/calls")) {
      std::ifstream entry(call.path() / "entry.log", std::ios::binary);
      log.append(std::istreambuf_iterator<char>(entry), {});
    }
    // The enclosing block closes this stream, and so flushes it, before the scan opens the file.
    std::ofstream out(std::filesystem::path(pattern) / "callers.log", std::ios::binary);
    out.write(log.data(), static_cast<std::streamsize>(log.size()));
  }
  {
    // This block ends the FileSystem's life before its directory is removed.
    FileSystem fs(pattern, [](char) { return std::string(); });
    for (auto _ : state) {
      LineReader reader(InputFile(fs, "callers.log"), "callers.log");
      benchmark::DoNotOptimize(ScanCallersLog(reader, "ROSA DELGADO", "ROSE", "12/22/26"));
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * log.size()));
  std::filesystem::remove_all(pattern);
}
BENCHMARK(ScanExampleLog)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace quorvane

// Stays outside the namespaces because it defines the program's main. The BENCHMARK lines have
// registered their functions during static initialisation by then.
BENCHMARK_MAIN();
