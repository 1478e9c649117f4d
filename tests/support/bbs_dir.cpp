/*
 * Builds a throwaway BBS directory, fills it with a configuration, a drop file, a caller log and
 * templates, and runs the program over it inside the test process. A test can take ConfigWith and
 * DropWith, join log entries into one string, hand all three to BbsDir::Setup and then call Run.
 * TestNow is Run's default clock, so entries dated with TestLogDate fall on the day of the run.
 * BbsDir owns its directory from construction to destruction, and its methods resolve the names
 * they are given below that root.
 */
#include "tests/support/bbs_dir.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

#include "platform/files.h"
#include "run/run_sequence.h"

namespace quorvane::test {

namespace fs = std::filesystem;

std::string ConfigLines::Text() const {
  std::string out;
  for (const auto& line : lines) out += line + "\r\n";
  return out;
}

std::string DropLines::Text() const {
  std::string out;
  for (const auto& line : lines) out += line + "\r\n";
  return out;
}

// Line numbers count from 1 and are not range-checked, so they must lie between 1 and 21. {3, x}
// sets lines[2]; when a line is listed twice, the later text wins.
ConfigLines ConfigWith(ChangedLines changed) {
  ConfigLines config;
  for (const auto& [line, text] : changed) config[line] = text;
  return config;
}

DropLines DropWith(ChangedLines changed) {
  DropLines drop;
  for (const auto& [line, text] : changed) drop[line] = text;
  return drop;
}

namespace {
// Pads on the left to four characters: 7 becomes "   7". Longer numbers stay whole, and the size
// test keeps the unsigned subtraction from wrapping.
std::string Count(int call) {
  std::string n = std::to_string(call);
  return std::string(n.size() < 4 ? 4 - n.size() : 0, ' ') + n;
}
const std::string kSeparator(40, '*');
}  // namespace

std::string KnownCallerEntry(const std::string& name, const std::string& date, int call) {
  return name + " logged on at " + date + " 10:32 (node 1)\r\n" + "   Connected at 2400 bps\r\n" +
         "Caller #" + Count(call) + " today\r\n" + "   Read mail, 2 messages\r\n" +
         "   Logged off at 10:47\r\n" + kSeparator + "\r\n";
}

// There is no log-off line here: the carrier line takes its place right before the separator.
std::string DropCarrierEntry(const std::string& name, const std::string& date, int call) {
  return name + " logged on at " + date + " 11:05 (node 2)\r\n" + "   Connected at 14400 bps\r\n" +
         "Caller #" + Count(call) + " today\r\n" + "   LOSS OF CARRIER DETECTED!\r\n" + kSeparator +
         "\r\n";
}

std::string NewUserEntry(const std::string& name, const std::string& date, int call) {
  return name + " logged on at " + date + " 11:20 (node 1)\r\n" + "   Connected at 2400 bps\r\n" +
         "    NEW USER application completed\r\n" + "   Security level 10 assigned\r\n" +
         "Caller #" + Count(call) + " today\r\n" + "   Logged off at 11:31\r\n" + kSeparator +
         "\r\n";
}

// FilledRecords(3, 2) gives "aaabbb", with nothing between the records. Starting from 'a', up to
// 26 records stay letters; after that the character codes simply run on.
std::string FilledRecords(size_t length, int count, char first) {
  std::string records;
  for (int n = 0; n < count; ++n) records += std::string(length, static_cast<char>(first + n));
  return records;
}

std::string NewUserDroppedEntry(const std::string& name, const std::string& date, int call) {
  return name + " logged on at " + date + " 11:20 (node 1)\r\n" + "   Connected at 2400 bps\r\n" +
         "    NEW USER application completed\r\n" + "   Security level 10 assigned\r\n" +
         "Caller #" + Count(call) + " today\r\n" + "   LOSS OF CARRIER DETECTED!\r\n" + kSeparator +
         "\r\n";
}

ClockReading TestNow() { return ClockReading{2026, 12, 22, 10, 47, 12, 30}; }

// Derived from TestNow, so a change to the clock moves the date with it. 2026 % 100 gives 26.
std::string TestLogDate() {
  const ClockReading now = TestNow();
  char text[16];
  std::snprintf(text, sizeof text, "%02d/%02d/%02d", now.month, now.day, now.year % 100);
  return text;
}

std::string RunResult::RowText(int row) const { return console.RowText(row); }

// Columns count from 1, so column 1 is offset 0 of the row. A length reaching past the row's end
// is cut short.
std::string RunResult::TextAt(int row, int column, size_t length) const {
  return console.RowText(row).substr(static_cast<size_t>(column - 1), length);
}

std::string MakeTemporaryDirectory(const std::string& prefix) {
  static std::mt19937_64 random{std::random_device{}()};
  for (int attempt = 0; attempt < 100; ++attempt) {
    const fs::path dir =
        fs::temp_directory_path() / (prefix + std::to_string(random() % 1000000000));
    std::error_code ec;
    // create_directory returns false without an error when the directory already exists, so only
    // one made by this very call is handed out. A taken name just costs an attempt.
    if (fs::create_directory(dir, ec)) return dir.string();
  }
  throw std::runtime_error("cannot make a temporary directory");
}

void RemoveDirectoryTree(const std::string& dir) {
  // Errors go to an error_code because BbsDir's destructor calls this, and an exception escaping
  // from there would end the test program.
  std::error_code ec;
  fs::remove_all(dir, ec);
  if (!ec) return;
  // What cannot be removed as it is (a read-only file on Windows, a directory without
  // write permission on POSIX) is made writable first.
  fs::permissions(dir, fs::perms::owner_all, fs::perm_options::add, ec);
  for (auto it = fs::recursive_directory_iterator(dir, ec); !ec && it != fs::end(it);
       it.increment(ec)) {
    std::error_code ignored;
    // An entry is opened up before the iterator steps into it, so that the next increment can list
    // a closed directory. A failure here stays out of ec, which would stop the loop.
    fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
  }
  fs::remove_all(dir, ec);
}

BbsDir::BbsDir() : root_(MakeTemporaryDirectory("quorvane-test-")) {}

BbsDir::~BbsDir() { RemoveDirectoryTree(root_); }

void BbsDir::Write(const std::string& relative, const std::string& bytes) const {
  // The parent directory must exist already. Binary mode keeps CR LF as given; text mode on
  // Windows would write an extra CR.
  std::ofstream out(Path(relative), std::ios::binary | std::ios::trunc);
  out << bytes;
  if (!out) throw std::runtime_error("cannot write " + relative);
}

void BbsDir::Append(const std::string& relative, const std::string& bytes) const {
  std::ofstream out(Path(relative), std::ios::binary | std::ios::app);
  out << bytes;
}

std::string BbsDir::Read(const std::string& relative) const {
  std::ifstream in(Path(relative), std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + relative);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

bool BbsDir::Exists(const std::string& relative) const { return fs::exists(Path(relative)); }

void BbsDir::MakeDir(const std::string& relative) const { fs::create_directories(Path(relative)); }

void BbsDir::Remove(const std::string& relative) const { fs::remove_all(Path(relative)); }

std::vector<std::pair<std::string, std::string>> BbsDir::Snapshot() const {
  std::vector<std::pair<std::string, std::string>> files;
  for (const auto& entry : fs::recursive_directory_iterator(root_)) {
    // Directories are skipped, so an empty one leaves no trace in a snapshot.
    if (!entry.is_regular_file()) continue;
    std::string rel = fs::relative(entry.path(), root_).generic_string();  // "/" between names
    files.emplace_back(rel, Read(rel));
  }
  // Directory iteration has no set order; sorting by name lets two snapshots be compared directly.
  std::sort(files.begin(), files.end());
  return files;
}

void BbsDir::Setup(const ConfigLines& config, const DropLines& drop, const std::string& log) const {
  Write("Quorvane.cfg", config.Text());
  Write("Tribbs.sys", drop.Text());
  // The directories come before the files inside them, since Write creates none.
  MakeDir("SCREENS");
  MakeDir("LOGS");
  MakeDir("TEMPLATE");
  Write("LOGS/callers.log", log);
  Write("TEMPLATE/WELCOME.ANS", "welcome ansi\r\n");
  Write("TEMPLATE/WELCOME.ASC", "welcome ascii\r\n");
  Write("TEMPLATE/WELCOME.RIP", "welcome rip\r\n");
  Write("TEMPLATE/DROP.ANS", "drop ansi\r\n");
  Write("TEMPLATE/DROP.ASC", "drop ascii\r\n");
  Write("TEMPLATE/DROP.RIP", "drop rip\r\n");
}

RunResult BbsDir::Run(ClockReading now, long lock_wait_ms, FileOperationObserver* observer) const {
  RunResult result;
  FixedClock clock(now);
  // An observer such as FaultAt reaches the run through the file layer built here.
  FileSystem files(
      root_, [](char) { return std::string(); }, observer);
  RunQuorvane(RunPlatform{files, result.console, clock, std::chrono::milliseconds(lock_wait_ms)});
  return result;
}

}  // namespace quorvane::test
