// The built program's arguments: a sole --check, --version or --help does its own work and
// touches no file; a first argument that begins with "--" and is no option is refused and
// touches no file; no arguments, or any others, are the run after a call.
#include "app/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/bbs_dir.h"
#include "tests/support/host.h"
#include "tests/support/program.h"

namespace quorvane {
namespace {

using test::BbsDir;
using test::ConfigLines;
using test::DropLines;

struct Output {
  int status = -1;  // the exit status; -1 when the program did not exit by itself
  std::string text;
  std::string errors;  // standard error, CR LF line ends (Windows's text mode) made LF
};

// Runs the program in `dir` with `args`, its standard output and error going to pipes. A
// program still running after 30 seconds is killed, and the status is then -1.
Output RunWith(const std::string& dir, const std::vector<std::string>& args) {
  const test::ProgramOutput run = test::RunProgram(QUORVANE_BINARY, dir, args);
  std::string errors;
  for (size_t i = 0; i < run.errors.size(); ++i) {
    if (!(run.errors[i] == '\r' && i + 1 < run.errors.size() && run.errors[i + 1] == '\n')) {
      errors += run.errors[i];
    }
  }
  return Output{run.end.exited ? run.end.code : -1, run.text, errors};
}

void SetupForToday(const BbsDir& dir) {
  dir.Setup(ConfigLines{}, DropLines{}, test::KnownCallerEntry("JOHN DOE", test::LogDate(), 1));
}

TEST(CommandLine, SoleOptionsDoTheirOwnWorkAndTouchNothing) {
  struct Case {
    std::vector<std::string> args;
    std::string starts;  // the start of what is printed
    int status;
  } cases[] = {
      {{"--version"}, "quorvane 3.00\n", 0},
      {{"-V"}, "quorvane 3.00\n", 0},
      {{"--help"}, "Usage: quorvane ", 0},
      {{"-h"}, "Usage: quorvane ", 0},
      {{"-?"}, "Usage: quorvane ", 0},
      {{"/?"}, "Usage: quorvane ", 0},
      {{"/h"}, "Usage: quorvane ", 0},
      {{"/H"}, "Usage: quorvane ", 0},
      {{"--check"}, "Quorvane 3.00 setup check", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0]);
    BbsDir dir;
    SetupForToday(dir);
    const auto before = dir.Snapshot();
    const Output out = RunWith(dir.root(), c.args);
    EXPECT_EQ(out.status, c.status) << out.text;
    EXPECT_EQ(out.text.substr(0, c.starts.size()), c.starts) << out.text;
    if (c.args[0] == "--version" || c.args[0] == "-V") {
      EXPECT_EQ(out.text, "quorvane 3.00\n");
    }
    // The help goes out whole, every byte of it and nothing more.
    if (c.starts == "Usage: quorvane ") {
      EXPECT_EQ(out.text, HelpText());
    }
    EXPECT_EQ(out.errors, "");
    EXPECT_EQ(dir.Snapshot(), before);
    EXPECT_FALSE(dir.Exists("Quorvane.lck"));
  }
}

// What a typo such as --chek must not do: run an update, which would record the call again.
TEST(CommandLine, AFirstArgumentLikeAnOptionButNoneIsRefusedAndChangesNothing) {
  const std::vector<std::string> cases[] = {
      {"--chek"},  {"--verbose"}, {"--CHECK"},           {"--check=yes"},
      {"--help2"}, {"--"},        {"--chek", "--check"},
  };
  for (const std::vector<std::string>& args : cases) {
    SCOPED_TRACE("\"" + args[0] + "\" and " + std::to_string(args.size() - 1) + " more");
    BbsDir dir;
    SetupForToday(dir);
    const auto before = dir.Snapshot();
    const Output out = RunWith(dir.root(), args);
    EXPECT_EQ(out.status, 2);
    EXPECT_EQ(out.text, "");
    EXPECT_EQ(out.errors, "quorvane: unknown option " + args[0] +
                              "; run quorvane with no arguments to update the bulletins,"
                              " quorvane --help for help\n");
    EXPECT_EQ(dir.Snapshot(), before);
    EXPECT_FALSE(dir.Exists("Quorvane.lck"));
  }
}

TEST(CommandLine, AnyOtherArgumentsAreTheRunAfterACall) {
  const std::vector<std::string> cases[] = {
      {},
      {"--check", "--check"},
      {"--help", "x"},
      {"--version", "--chek"},
      {"-v"},
      {"check"},
      {""},
      {"1", "--chek"},
      {"-"},
      {"/check"},
  };
  for (const std::vector<std::string>& args : cases) {
    SCOPED_TRACE(args.empty()
                     ? "(none)"
                     : "\"" + args[0] + "\" and " + std::to_string(args.size() - 1) + " more");
    BbsDir dir;
    SetupForToday(dir);
    const Output out = RunWith(dir.root(), args);
    EXPECT_EQ(out.status, 0);
    EXPECT_NE(out.text.find("Done Making The Last Ten Callers Screen for Test BBS"),
              std::string::npos)
        << out.text;
    EXPECT_TRUE(dir.Exists("Quorvane.dat"));
    EXPECT_TRUE(dir.Exists("SCREENS/LASTTEN.ans"));
  }
}

TEST(CommandLine, CheckExitsWithOneOnAProblemAndNeverWaitsOnAFifo) {
  BbsDir dir;
  SetupForToday(dir);
  dir.Remove("LOGS/callers.log");
  if (!test::MakeFifo(dir.Path("LOGS/callers.log"))) GTEST_SKIP() << "no FIFO in a folder here";
  const Output out = RunWith(dir.root(), {"--check"});
  EXPECT_EQ(out.status, 1) << out.text;
  // Host paths are shown in full, from the working folder.
  EXPECT_NE(out.text.find("problem: the BBS's log " + dir.root() + "/LOGS/callers.log is a FIFO"),
            std::string::npos)
      << out.text;
}

}  // namespace
}  // namespace quorvane
