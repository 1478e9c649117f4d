// Every file operation of a whole run, made to fail in turn: nothing that was there
// before may be lost, and nothing half-written may take the place of a finished file.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "platform/files.h"
#include "run/error_handlers.h"
#include "run/run_sequence.h"
#include "tests/support/bbs_dir.h"
#include "tests/support/call_kinds.h"
#include "tests/support/checks.h"
#include "tests/support/file_faults.h"

namespace quorvane::test {
namespace {

// The files a run replaces whole.
const char* const kReplacedFiles[] = {
    "Quorvane.dat",        "Quorvann.dat",        "SCREENS/LASTTEN.ans", "SCREENS/LASTTEN.bbs",
    "SCREENS/LASTTEN.rip", "SCREENS/LASTNEW.ans", "SCREENS/LASTNEW.bbs", "SCREENS/LASTNEW.rip",
};

// A file a run appends to, with its content before the run and the part of it that no
// run may touch (everything before the write position).
struct AppendedFile {
  const char* path;
  std::string previous;
  std::string kept;
};

// Two of the appended files end in a Ctrl-Z, so their write position lies before it.
const AppendedFile kAppendedFiles[] = {
    {"SCREENS/12.ans", "old welcome ansi\r\n\x1A", "old welcome ansi\r\n"},
    {"SCREENS/12.bbs", "old welcome ascii\r\n", "old welcome ascii\r\n"},
    {"SCREENS/12.rip", "old welcome rip\r\n", "old welcome rip\r\n"},
    {"SCREENS/SYSOP.ans", "old notice ansi\r\n@MORE@\r\n\x1Aleft over",
     "old notice ansi\r\n@MORE@\r\n"},
    {"SCREENS/SYSOP.bbs", "old notice ascii\r\n@MORE@\r\n", "old notice ascii\r\n@MORE@\r\n"},
};

// The starting state: every output exists with content of its own, histories of twelve
// records, the exclude list consulted.
void Prepare(const BbsDir& dir, const CallKind& kind) {
  ConfigLines config;
  config[16] = "YES";
  DropLines drop;
  dir.Setup(config, drop,
            KnownCallerEntry("MARY POPPINS", TestLogDate(), 11) +
                kind.entry("JOHN DOE", TestLogDate(), 12));
  dir.Write("Qvexclud.txt", "GUEST\r\nTest Account\r\n");
  dir.Write("Quorvane.dat", HistoryPattern(56, 12, 0));
  dir.Write("Quorvann.dat", HistoryPattern(52, 12, 3));
  for (const char* path : kReplacedFiles) {
    if (std::string(path).starts_with("SCREENS/")) {
      dir.Write(path, std::string("old ") + path + "\r\n");
    }
  }
  for (const AppendedFile& file : kAppendedFiles) dir.Write(file.path, file.previous);
}

std::map<std::string, std::string> Contents(const BbsDir& dir) {
  std::map<std::string, std::string> contents;
  for (const char* path : kReplacedFiles) contents[path] = dir.Read(path);
  for (const AppendedFile& file : kAppendedFiles) contents[file.path] = dir.Read(file.path);
  return contents;
}

// The message that stands from row 20, column 2 on, if it is one of the handlers'
// messages for `kind` shown whole in blinking red; empty otherwise.
std::string_view ShownMessage(const RunResult& r, FailureKind kind) {
  static const ErrorHandler* const kHandlers[] = {
      &kConfigHandler,  &kDropFileHandler,       &kExcludeListHandler,        &kCallersLogHandler,
      &kHistoryHandler, &kNewUserScreensHandler, &kDropCarrierScreensHandler,
  };
  for (const ErrorHandler* handler : kHandlers) {
    std::string_view message = handler->Message(kind);
    bool shown = true;
    for (size_t i = 0; i < message.size() && shown; ++i) {
      const int cell = 1 + static_cast<int>(i);  // column 2 of row 20, counted from 0
      const ConsoleCell& c = r.console.At(20 + cell / 80, cell % 80 + 1);
      shown = c.byte == static_cast<unsigned char>(message[i]) && c.colour == 20;
    }
    if (shown) return message;
  }
  return {};
}

TEST(FaultInjection, EveryFailedOperationLosesNothing) {
  static const FailureKind kKinds[] = {FailureKind::kMissingFile, FailureKind::kOther};
  for (const CallKind& kind : kCallKinds) {
    SCOPED_TRACE(kind.name);
    std::map<std::string, std::string> previous;
    std::map<std::string, std::string> fault_free;
    long operations = 0;
    {
      BbsDir dir;
      Prepare(dir, kind);
      previous = Contents(dir);
      FaultAt counter;
      RunResult r = dir.Run(TestNow(), 60000, &counter);
      operations = counter.count();
      fault_free = Contents(dir);
      ASSERT_EQ(ShownMessage(r, FailureKind::kOther), "");
      ASSERT_EQ(ShownMessage(r, FailureKind::kMissingFile), "");
      ASSERT_TRUE(TemporaryFiles(dir.root()).empty());
    }
    // The fault-free run did change what it should, so the checks below can tell.
    ASSERT_NE(fault_free["Quorvane.dat"], previous["Quorvane.dat"]);
    ASSERT_EQ(fault_free["Quorvane.dat"].size(), 12u * 56);
    ASSERT_EQ(fault_free["Quorvane.dat"].substr(560), previous["Quorvane.dat"].substr(560));
    ASSERT_EQ(fault_free["Quorvane.dat"].substr(56, 504), previous["Quorvane.dat"].substr(0, 504));
    const bool new_user = std::string(kind.name).starts_with("new user");
    ASSERT_EQ(fault_free["Quorvann.dat"] != previous["Quorvann.dat"], new_user);
    ASSERT_EQ(fault_free["Quorvann.dat"].substr(520), previous["Quorvann.dat"].substr(520));
    ASSERT_EQ(fault_free["SCREENS/SYSOP.bbs"] != previous["SCREENS/SYSOP.bbs"],
              std::string(kind.name) != "known caller");
    ASSERT_GT(operations, 0);

    for (FailureKind failure : kKinds) {
      const char* failure_name = failure == FailureKind::kMissingFile ? "missing file" : "other";
      for (long n = 1; n <= operations; ++n) {
        SCOPED_TRACE(::testing::Message() << "operation " << n << " failing as " << failure_name);
        BbsDir dir;
        Prepare(dir, kind);
        FaultAt fault(n, failure);
        RunResult r = dir.Run(TestNow(), 60000, &fault);
        ASSERT_EQ(fault.count(), n) << "the run went on after its failure";

        ASSERT_NE(ShownMessage(r, failure), "") << "row 20: " << r.RowText(20);
        ASSERT_EQ(TemporaryFiles(dir.root()), std::vector<std::string>{});
        const std::map<std::string, std::string> after = Contents(dir);
        for (const char* path : kReplacedFiles) {
          const std::string& now = after.at(path);
          ASSERT_TRUE(now == previous[path] || now == fault_free[path]) << path;
        }
        // A history is in place before any screen of its bulletin is begun.
        const bool callers_new = after.at("Quorvane.dat") != previous["Quorvane.dat"];
        const bool new_users_new = after.at("Quorvann.dat") != previous["Quorvann.dat"];
        for (const char* path : kReplacedFiles) {
          const std::string p = path;
          if (after.at(p) == previous[p]) continue;
          if (p.starts_with("SCREENS/LASTTEN")) {
            ASSERT_TRUE(callers_new) << p;
          }
          if (p.starts_with("SCREENS/LASTNEW")) {
            ASSERT_TRUE(new_users_new) << p;
          }
        }
        for (const AppendedFile& file : kAppendedFiles) {
          const std::string& now = after.at(file.path);
          ASSERT_TRUE(now.starts_with(file.kept)) << file.path;
          ASSERT_TRUE(now == file.previous || fault_free[file.path].starts_with(now))
              << file.path << " holds " << now.size() << " bytes";
        }
      }
    }
    std::cout << "[ fault    ] " << kind.name << ": " << operations
              << " failure points tried for each failure kind\n";
    std::string key = std::string("failure_points_") + kind.name;
    std::replace(key.begin(), key.end(), ' ', '_');
    ::testing::Test::RecordProperty(key, static_cast<int>(operations));
  }
}

}  // namespace
}  // namespace quorvane::test
