// A temporary BBS working directory for tests, and an in-process run inside it.
#pragma once

#include <array>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "platform/clock.h"
#include "platform/console.h"
#include "platform/file_observer.h"

namespace quorvane::test {

// The 21 configuration lines in file order (what each is: inputs/bulletin_config.h's
// table), set to a working example that tests change line by line.
struct ConfigLines {
  std::array<std::string, 21> lines = {
      "Test BBS",
      "anything",
      "SCREENS\\",
      "LOGS\\",
      "LASTTEN",
      "YES",
      "YES",
      "YES",
      "SYSOP",
      "TEMPLATE\\WELCOME.ANS",
      "TEMPLATE\\WELCOME.ASC",
      "TEMPLATE\\WELCOME.RIP",
      "TEMPLATE\\DROP.ANS",
      "TEMPLATE\\DROP.ASC",
      "TEMPLATE\\DROP.RIP",
      "NO",
      "NO",
      "LASTNEW",
      "YES",
      "YES",
      "YES",
  };
  std::string& operator[](int line) { return lines[line - 1]; }
  std::string Text() const;  // CR LF after every line
};

// The 19 drop-file lines.
struct DropLines {
  std::array<std::string, 19> lines = {
      "12",        // 1 UserNumber
      "JOHN DOE",  // 2 UserName
      "SECRET",    // 3 Password
      "10",        // 4 SecurityLevel
      "Y",
      "Y",
      "N",             // 5-7
      "555-123-4567",  // 8 PhoneNumber
      "Springfield",   // 9 CallingFrom
      "01/02/70",      // 10 Birthdate
      "1",             // 11 NodeNumber
      "0",             // 12
      "2400",          // 13 BaudRate
      "0",             // 14
      "",
      "",
      "",
      "",    // 15-18
      "JD",  // 19 Alias
  };
  std::string& operator[](int line) { return lines[line - 1]; }
  std::string Text() const;
};

// The working examples with some lines changed: ConfigWith({{3, "NOSUCH\\"}}) is the
// configuration whose ScreenDir names no directory.
using ChangedLines = std::initializer_list<std::pair<int, std::string>>;
ConfigLines ConfigWith(ChangedLines changed);
DropLines DropWith(ChangedLines changed);

// Log entries in the BBS's wording, dated `date` (MM/DD/YY).
std::string KnownCallerEntry(const std::string& name, const std::string& date, int call);
std::string DropCarrierEntry(const std::string& name, const std::string& date, int call);
std::string NewUserEntry(const std::string& name, const std::string& date, int call);
// A new user whose call ended with a lost carrier: the new-user line, the count line two
// lines further down, and the carrier line right before the separator.
std::string NewUserDroppedEntry(const std::string& name, const std::string& date, int call);

// `count` history records of `length` bytes, each one letter repeated: `first` for the
// first record, the next letter for the next, and so on, so that a test sees where each
// record went.
std::string FilledRecords(size_t length, int count, char first = 'a');

// The run's clock for tests: 22 December 2026, 10:47:12.30.
ClockReading TestNow();

// The day of TestNow() as the log writes it (MM/DD/YY, "12/22/26"): the date of the
// entries a test's caller made today.
std::string TestLogDate();

struct RunResult {
  Console console;
  std::string RowText(int row) const;  // 80 bytes
  std::string TextAt(int row, int column, size_t length) const;
  int ColourAt(int row, int column) const { return console.At(row, column).colour; }
};

// A new, empty directory below the system's temporary directory, named `prefix` and a
// random number.
std::string MakeTemporaryDirectory(const std::string& prefix);
// Removes `dir` and everything in it, read-only files and directories included.
void RemoveDirectoryTree(const std::string& dir);

class BbsDir {
 public:
  BbsDir();
  ~BbsDir();
  BbsDir(const BbsDir&) = delete;
  BbsDir& operator=(const BbsDir&) = delete;

  const std::string& root() const { return root_; }
  std::string Path(const std::string& relative) const { return root_ + "/" + relative; }
  void Write(const std::string& relative, const std::string& bytes) const;
  void Append(const std::string& relative, const std::string& bytes) const;
  std::string Read(const std::string& relative) const;
  bool Exists(const std::string& relative) const;
  void MakeDir(const std::string& relative) const;
  void Remove(const std::string& relative) const;
  // Every file below the root with its content, for before/after comparisons.
  std::vector<std::pair<std::string, std::string>> Snapshot() const;

  // A complete BBS: Quorvane.cfg, Tribbs.sys, SCREENS/, LOGS/callers.log with
  // `log`, TEMPLATE/ with six one-line templates.
  void Setup(const ConfigLines& config, const DropLines& drop, const std::string& log) const;

  // One run in this directory, in-process, at `now`; `observer`, when given, is told of
  // every file operation of the run.
  RunResult Run(ClockReading now = TestNow(), long lock_wait_ms = 60000,
                FileOperationObserver* observer = nullptr) const;

 private:
  std::string root_;
};

}  // namespace quorvane::test
