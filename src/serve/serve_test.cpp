#include "serve/serve.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <sstream>
#include <thread>

#include "platform/folder_watch.h"
#include "platform/server_process.h"
#include "serve/dos_bridge.h"
#include "tests/support/bbs_dir.h"
#include "tests/support/file_faults.h"
#include "tests/support/host.h"
#include "tests/support/text_log.h"

namespace quorvane::test {
namespace {

using std::chrono::milliseconds;

// The answer as QVCALL reads it: "QVCALL " and the number, the result, the cursor, then
// per cell the CP437 byte and the attribute.
struct Answer {
  std::string number;
  int result = -1;
  int row = 0;
  int column = 0;
  std::string cells;  // 4000 bytes
};

Answer Decode(const std::string& bytes) {
  Answer a;
  EXPECT_EQ(bytes.size(), 4017u);
  if (bytes.size() != 4017u) return a;
  EXPECT_EQ(bytes.substr(0, 7), "QVCALL ");
  a.number = bytes.substr(7, 7);
  a.result = static_cast<unsigned char>(bytes[14]);
  a.row = static_cast<unsigned char>(bytes[15]);
  a.column = static_cast<unsigned char>(bytes[16]);
  a.cells = bytes.substr(17);
  return a;
}

// The attribute text-mode video memory gives a console colour: the colour on black, with
// the blink bit for colours 16 to 31.
int Attribute(int colour) { return colour >= 16 ? 0x80 | (colour - 16) : colour; }

// A request as QVCALL writes it: the drop file's bytes (none when `drop` is empty) and the
// DOS time.
Request RequestOf(const std::string& number, const std::optional<std::string>& drop,
                  ClockReading dos_time = TestNow(), std::uint16_t heartbeat = 0) {
  Request r;
  r.number = number;
  r.heartbeat = heartbeat;
  r.dos_time = dos_time;
  r.drop_state = drop ? kDropBytes : kDropNone;
  r.drop_file = drop.value_or("");
  return r;
}

// QVCALL's first steps: the number's folder, then the request, written whole under its
// other name and renamed, so that a server looking meanwhile never finds it half written.
void Ask(const BbsDir& dir, const Request& request) {
  if (!dir.Exists("Q" + request.number + ".NUM")) dir.MakeDir("Q" + request.number + ".NUM");
  const std::string name = "Q" + request.number;
  dir.Write(name + ".RQT", RequestBytes(request));
  std::filesystem::rename(dir.Path(name + ".RQT"), dir.Path(name + ".REQ"));
}

// QVCALL's last steps once it has read the answer.
void Collect(const BbsDir& dir, const std::string& number) {
  dir.Remove("Q" + number + ".REQ");
  dir.Remove("Q" + number + ".ANS");
  RemoveDirectoryTree(dir.Path("Q" + number + ".NUM"));
}

ServeSettings SettingsFor(std::vector<std::string> folders) {
  ServeSettings settings;
  settings.folders = std::move(folders);
  settings.poll = milliseconds(10);
  settings.lock_wait = milliseconds(5000);
  settings.gone_after = milliseconds(300);
  settings.lone_after = milliseconds(300);
  settings.drives = [](char) { return std::string(); };
  return settings;
}

// Why the server's start failed; empty when it started.
std::string StartFailure(Server& server) {
  try {
    server.Start();
  } catch (const RunFailure& e) {
    return e.what();
  }
  return std::string();
}

// A server started on `folders`, looked into once so that what is there before a test's
// request is known.
struct Served {
  explicit Served(std::vector<std::string> folders, ServeSettings settings = {})
      : server(Settings(std::move(folders), settings), clock, log.Sink()) {
    const std::string error = StartFailure(server);
    started = error.empty();
    EXPECT_TRUE(started) << error;
    server.PollOnce();
  }
  static ServeSettings Settings(std::vector<std::string> folders, ServeSettings given) {
    ServeSettings s = SettingsFor(std::move(folders));
    if (!given.folders.empty()) s = given;
    return s;
  }
  FixedClock clock{TestNow()};
  TextLog log;
  Server server;
  bool started = false;
};

// Every file of a snapshot but the server's own lock and the files of the bridge.
std::vector<std::pair<std::string, std::string>> RunFiles(
    const std::vector<std::pair<std::string, std::string>>& snapshot) {
  std::vector<std::pair<std::string, std::string>> files;
  for (auto& [name, bytes] : snapshot) {
    if (name == "QVSERVE.LCK" || ParseBridgeName(name)) continue;
    files.emplace_back(name, bytes);
  }
  return files;
}

std::vector<std::pair<std::string, std::string>> RunFiles(const BbsDir& dir) {
  return RunFiles(dir.Snapshot());
}

// Names of the bridge's files left in `dir` (the number's folder is no file).
std::vector<std::string> BridgeFiles(const BbsDir& dir) {
  std::vector<std::string> left;
  for (auto& [name, bytes] : dir.Snapshot()) {
    if (ParseBridgeName(name)) left.push_back(name);
  }
  return left;
}

size_t Count(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

struct CallCase {
  const char* name;
  bool drop_file;
  std::string (*entry)(const std::string& name, const std::string& date, int call);
  const char* ended;  // how the log line says the run ended
  int result;
};

// A request is served by the one normal run on the drop file and the DOS time it carries:
// the answer's cells and cursor are the console of the same call run directly, and the run
// leaves the same files. The folder's own Tribbs.sys (another node's caller by now) is
// never read.
TEST(Serve, AnswerIsTheConsoleOfADirectRunOnTheRequestsDropFileAndTime) {
  const CallCase cases[] = {
      {"known caller", true, KnownCallerEntry, ": completed", 0},
      {"new user who dropped carrier", true, NewUserDroppedEntry, ": completed", 0},
      {"no drop file (blinking red on row 20)", false, KnownCallerEntry, ": failed: ", 1},
  };
  for (const CallCase& c : cases) {
    SCOPED_TRACE(c.name);
    BbsDir direct, served;
    for (const BbsDir* dir : {&direct, &served}) {
      dir->Setup(ConfigLines(), DropLines(), c.entry("JOHN DOE", TestLogDate(), 12));
    }
    if (!c.drop_file) direct.Remove("Tribbs.sys");
    const RunResult expected = direct.Run(TestNow(), 5000);
    // The folder's drop file is another caller's now.
    served.Write("Tribbs.sys", DropWith({{2, "OTHER NODE"}}).Text());
    const std::string folder_drop = served.Read("Tribbs.sys");

    Served s({served.root()});
    Ask(served,
        RequestOf("01A2B3C", c.drop_file ? std::optional(DropLines().Text()) : std::nullopt));
    s.server.PollOnce();

    ASSERT_TRUE(served.Exists("Q01A2B3C.ANS")) << s.log.str();
    const Answer answer = Decode(served.Read("Q01A2B3C.ANS"));
    EXPECT_EQ(answer.number, "01A2B3C");
    EXPECT_EQ(answer.result, c.result);
    EXPECT_EQ(answer.row, expected.console.CursorRow());
    EXPECT_EQ(answer.column, expected.console.CursorColumn());
    for (int row = 1; row <= 25; ++row) {
      for (int column = 1; column <= 80; ++column) {
        const size_t at = static_cast<size_t>(((row - 1) * 80 + column - 1) * 2);
        const ConsoleCell& cell = expected.console.At(row, column);
        ASSERT_EQ(static_cast<unsigned char>(answer.cells[at]), cell.byte)
            << "row " << row << " column " << column;
        ASSERT_EQ(static_cast<unsigned char>(answer.cells[at + 1]), Attribute(cell.colour))
            << "row " << row << " column " << column;
      }
    }
    const size_t row20 = (19 * 80 + 1) * 2;
    if (!c.drop_file) {
      EXPECT_EQ(answer.cells.substr(row20, 2), std::string("E\x84"));
    }

    served.Write("Tribbs.sys", direct.Exists("Tribbs.sys") ? direct.Read("Tribbs.sys") : "");
    if (!direct.Exists("Tribbs.sys")) served.Remove("Tribbs.sys");
    EXPECT_EQ(RunFiles(served), RunFiles(direct));
    EXPECT_NE(folder_drop, "");
    EXPECT_NE(
        s.log.str().find(served.root() + ": call 01A2B3C of " +
                         (c.drop_file ? std::string("\"JOHN DOE\"") : "no caller read") + c.ended),
        std::string::npos)
        << s.log.str();
    // One answer; the server's copy of the request is gone.
    EXPECT_EQ(BridgeFiles(served), (std::vector<std::string>{"Q01A2B3C.ANS", "Q01A2B3C.REQ"}));
  }
}

// The run takes its date and time from DOS, however far the host's own clock is: a call
// whose DOS date is behind the host's, logged on at hour 24 as DOSBox gives it past
// midnight, is recorded on its DOS date.
TEST(Serve, TheRunTakesTheDosDateAndTimeHour24Included) {
  BbsDir dir;
  const std::string entry =
      "JOHN DOE logged on at 12/21/26 24:00 (node 1)\r\n   Connected at 2400 bps\r\n"
      "Caller #  3 today\r\n   Logged off at 24:01\r\n"
      "----------------------------------------------------------------------\r\n";
  dir.Setup(ConfigLines(), DropLines(), entry);
  Served s({dir.root()});  // the server's own clock says 12/22 10:47
  Ask(dir, RequestOf("0000201", DropLines().Text(), ClockReading{2026, 12, 21, 24, 1, 5, 0}));
  s.server.PollOnce();
  EXPECT_NE(s.log.str().find("call 0000201 of \"JOHN DOE\": completed"), std::string::npos)
      << s.log.str();
  EXPECT_NE(dir.Read("SCREENS/LASTTEN.bbs").find("JOHN DOE"), std::string::npos);
}

// The clock of a served run ticks on from the DOS time; the date stays and the hour goes
// past 23 as DOS's does.
TEST(Serve, DosClockTicksOnWithoutWrappingTheHour) {
  const DosClock clock(ClockReading{2026, 12, 22, 23, 59, 59, 90});
  const struct {
    long long ms;
    ClockReading expected;
  } cases[] = {
      {0, {2026, 12, 22, 23, 59, 59, 90}},
      {99, {2026, 12, 22, 23, 59, 59, 99}},
      {100, {2026, 12, 22, 24, 0, 0, 0}},
      {3725 * 1000 + 100, {2026, 12, 22, 25, 2, 5, 0}},
  };
  for (const auto& c : cases) {
    const ClockReading r = clock.After(milliseconds(c.ms));
    SCOPED_TRACE(c.ms);
    EXPECT_EQ(r.year, c.expected.year);
    EXPECT_EQ(r.month, c.expected.month);
    EXPECT_EQ(r.day, c.expected.day);
    EXPECT_EQ(r.hour, c.expected.hour);
    EXPECT_EQ(r.minute, c.expected.minute);
    EXPECT_EQ(r.second, c.expected.second);
    EXPECT_EQ(r.hundredths, c.expected.hundredths);
  }
}

struct BadRequest {
  const char* name;
  std::string file;
  std::string bytes;
  const char* logged;
};

// Requests that are no request of this call get no answer and start no run; they are
// logged and removed.
TEST(Serve, MalformedAndOversizedRequestsGetNoAnswerAndStartNoRun) {
  const std::string good = RequestBytes(RequestOf("0000007", DropLines().Text()));
  std::string bad_month = good;
  bad_month[kDateOffset + 2] = 13;
  std::string bad_state = good;
  bad_state[kDropStateOffset] = 3;
  const BadRequest cases[] = {
      {"another call's number", "Q0000002.REQ", RequestBytes(RequestOf("0000001", "x")),
       "is not a request"},
      {"empty", "Q0000003.REQ", "", "is not a request"},
      {"the old one line", "Q0000004.REQ", "QVCALL 0000004\r\n", "is not a request"},
      {"a path in place of the number", "Q0000006.REQ", "QVCALL ..\\..\\X\r\n" + good.substr(16),
       "is not a request"},
      {"a month 13", "Q0000007.REQ", bad_month, "is not a request"},
      {"a drop file's length that is not its bytes'", "Q0000007.REQ", good + "x",
       "is not a request"},
      {"no such drop-file state", "Q0000007.REQ", bad_state, "is not a request"},
      {"2 MB", "Q0000005.REQ",
       RequestBytes(RequestOf("0000005", std::string(2 * 1024 * 1024, 'x'))), "holds more than"},
  };
  for (const BadRequest& c : cases) {
    SCOPED_TRACE(c.name);
    BbsDir dir;
    dir.Setup(ConfigLines(), DropLines(), KnownCallerEntry("JOHN DOE", TestLogDate(), 12));
    const auto before = dir.Snapshot();
    Served s({dir.root()});
    dir.Write(c.file, c.bytes);
    s.server.PollOnce();
    EXPECT_TRUE(BridgeFiles(dir).empty());
    EXPECT_EQ(RunFiles(dir), RunFiles(before));
    EXPECT_FALSE(dir.Exists("Quorvane.lck"));  // no run
    EXPECT_NE(s.log.str().find(c.file + " " + c.logged), std::string::npos) << s.log.str();
  }
}

// Each call is run once, and every call is run: a request stays until QVCALL has read its
// answer, and is not run again meanwhile; a later call that picked the same number is a
// call of its own.
TEST(Serve, EachCallIsRunOnceAndANumberUsedBeforeIsNoReasonToRefuse) {
  BbsDir dir;
  dir.Setup(ConfigLines(), DropLines(), KnownCallerEntry("JOHN DOE", TestLogDate(), 12));
  Served s({dir.root()});
  Ask(dir, RequestOf("00ABCDE", DropLines().Text()));
  s.server.PollOnce();
  ASSERT_TRUE(dir.Exists("Q00ABCDE.ANS")) << s.log.str();
  for (int beat = 1; beat <= 3; ++beat) {  // QVCALL's heartbeat while it reads the answer
    Ask(dir, RequestOf("00ABCDE", DropLines().Text(), TestNow(), static_cast<std::uint16_t>(beat)));
    s.server.PollOnce();
  }
  EXPECT_EQ(Count(s.log.str(), "call 00ABCDE of"), 1u) << s.log.str();
  Collect(dir, "00ABCDE");
  s.server.PollOnce();

  ClockReading later = TestNow();
  later.second += 20;
  Ask(dir, RequestOf("00ABCDE", DropWith({{2, "JD"}}).Text(), later));
  s.server.PollOnce();
  EXPECT_TRUE(dir.Exists("Q00ABCDE.ANS")) << s.log.str();
  EXPECT_EQ(Count(s.log.str(), "call 00ABCDE of"), 2u) << s.log.str();
}

// A request whose QVCALL is gone (its DOSBox killed while it waited, the server down) makes
// no run whenever the server sees it, and is removed; one whose heartbeat moves is served,
// also when it was there before the server started.
TEST(Serve, ARequestWhoseQvcallIsGoneMakesNoRunAndIsRemoved) {
  BbsDir dir;
  dir.Setup(ConfigLines(), DropLines(), KnownCallerEntry("JOHN DOE", TestLogDate(), 12));
  Ask(dir, RequestOf("0000041", DropLines().Text()));            // gone
  Ask(dir, RequestOf("0000042", DropWith({{2, "JD"}}).Text()));  // still waits
  Served s({dir.root()});
  EXPECT_FALSE(dir.Exists("Q0000041.ANS"));
  EXPECT_FALSE(dir.Exists("Q0000042.ANS"));
  Ask(dir, RequestOf("0000042", DropWith({{2, "JD"}}).Text(), TestNow(), 1));
  s.server.PollOnce();
  EXPECT_TRUE(dir.Exists("Q0000042.ANS")) << s.log.str();
  std::this_thread::sleep_for(milliseconds(350));
  s.server.PollOnce();
  EXPECT_FALSE(dir.Exists("Q0000041.REQ"));
  EXPECT_FALSE(dir.Exists("Q0000041.NUM"));
  EXPECT_FALSE(dir.Exists("Q0000041.ANS"));
  EXPECT_NE(s.log.str().find("Q0000041.REQ is one whose QVCALL is gone"), std::string::npos)
      << s.log.str();
  EXPECT_EQ(s.log.str().find("call 0000041"), std::string::npos) << s.log.str();
  // The history holds the one call that was run.
  EXPECT_EQ(Count(s.log.str(), ": call "), 1u);
  // An answer whose QVCALL went while it was written is removed too.
  std::this_thread::sleep_for(milliseconds(350));
  s.server.PollOnce();
  EXPECT_TRUE(BridgeFiles(dir).empty()) << s.log.str();
  EXPECT_NE(s.log.str().find("Q0000042.ANS was not collected"), std::string::npos) << s.log.str();
}

// A request taken by a server that ended in the middle of its run (its copy left), whose run
// left no record to finish, is answered as failed while its QVCALL waits, and never run a
// second time; one whose QVCALL is gone is removed. (A run that left its record is finished:
// serve_cut_off_posix_test.cpp.)
TEST(Serve, ACallCutOffByAServerThatEndedIsAnsweredAsFailedNotRunAgain) {
  BbsDir dir;
  dir.Setup(ConfigLines(), DropLines(), KnownCallerEntry("JOHN DOE", TestLogDate(), 12));
  const Request waiting = RequestOf("0000051", DropLines().Text());
  Ask(dir, waiting);
  dir.Write("Q0000051.RUN", RequestBytes(waiting));
  Ask(dir, RequestOf("0000052", DropLines().Text()));
  dir.Write("Q0000052.RUN", RequestBytes(RequestOf("0000052", DropLines().Text())));
  dir.Write("Q0000053.RUN", "");  // its QVCALL gave up and removed its request
  dir.Write("Q0000054.ANT", "QVCALL 0000054");
  dir.MakeDir("Q6666666.RUN");
  dir.Write("Quorvane.lck", "");  // the node lock, which the look for a record to finish takes
  const auto before = RunFiles(dir);
  Served s({dir.root()});
  ASSERT_FALSE(dir.Exists("Q0000051.ANS"));  // not before its QVCALL shows it is there
  Ask(dir, RequestOf("0000051", DropLines().Text(), TestNow(), 1));
  s.server.PollOnce();
  ASSERT_TRUE(dir.Exists("Q0000051.ANS")) << s.log.str();
  const Answer answer = Decode(dir.Read("Q0000051.ANS"));
  EXPECT_EQ(answer.result, 1);
  EXPECT_EQ(answer.cells.substr((19 * 80 + 1) * 2, 2), std::string("T\x84"));
  EXPECT_FALSE(dir.Exists("Q0000051.RUN"));
  EXPECT_EQ(RunFiles(dir), before);  // no second run
  EXPECT_NE(s.log.str().find("call 0000051 of \"JOHN DOE\": cut off"), std::string::npos)
      << s.log.str();
  EXPECT_FALSE(dir.Exists("Q0000053.RUN"));
  EXPECT_FALSE(dir.Exists("Q0000054.ANT"));
  EXPECT_FALSE(dir.Exists("Q6666666.RUN"));
  std::this_thread::sleep_for(milliseconds(350));
  s.server.PollOnce();
  EXPECT_FALSE(dir.Exists("Q0000052.RUN"));
  EXPECT_FALSE(dir.Exists("Q0000052.REQ"));
  EXPECT_FALSE(dir.Exists("Q0000052.ANS"));
}

// A server that ended after its answer was whole but before it removed its copy of the
// request: the copy goes at once, the answer waits for its QVCALL, nothing is run, and the
// log says the call was answered. A copy found alone says no more than it knows.
TEST(Serve, TheCopyOfAServerThatEndedRightAfterAnsweringGoesAndTheAnswerStays) {
  BbsDir dir;
  dir.Setup(ConfigLines(), DropLines(), KnownCallerEntry("JOHN DOE", TestLogDate(), 12));
  const Request answered = RequestOf("0000071", DropLines().Text());
  Ask(dir, answered);
  dir.Write("Q0000071.RUN", RequestBytes(answered));
  const std::string answer = "QVCALL 0000071" + std::string(4003, 'x');
  dir.Write("Q0000071.ANS", answer);
  dir.Write("Q0000072.RUN", RequestBytes(RequestOf("0000072", DropLines().Text())));
  const auto before = RunFiles(dir);
  Served s({dir.root()});
  EXPECT_FALSE(dir.Exists("Q0000071.RUN"));
  EXPECT_EQ(dir.Read("Q0000071.ANS"), answer);
  EXPECT_TRUE(dir.Exists("Q0000071.REQ"));
  EXPECT_NE(s.log.str().find("Q0000071.RUN was left by a server that ended right after "
                             "answering its call; removed"),
            std::string::npos)
      << s.log.str();
  EXPECT_FALSE(dir.Exists("Q0000072.RUN"));
  EXPECT_NE(s.log.str().find("Q0000072.RUN was left by a server that ended during or right "
                             "after a call whose request is gone; removed"),
            std::string::npos)
      << s.log.str();
  Collect(dir, "0000071");
  s.server.PollOnce();
  EXPECT_TRUE(BridgeFiles(dir).empty()) << s.log.str();
  EXPECT_EQ(Count(s.log.str(), "Q0000071"), 1u) << s.log.str();
  EXPECT_EQ(RunFiles(dir), before);  // no run
}

// What a QVCALL that is gone left without asking (its number's folder, a request half
// written) and an answer it no longer waits for are removed after a while.
TEST(Serve, WhatAQvcallLeftWithoutItsRequestIsRemovedAfterAWhile) {
  BbsDir dir;
  dir.Setup(ConfigLines(), DropLines(), KnownCallerEntry("JOHN DOE", TestLogDate(), 12));
  dir.MakeDir("Q0000061.NUM");
  dir.Write("Q0000062.RQT", "QVCALL 00");
  dir.Write("Q0000063.ANS", std::string(4017, 'x'));
  Served s({dir.root()});
  EXPECT_EQ(BridgeFiles(dir).size(), 2u);  // may be QVCALL's at work
  EXPECT_TRUE(dir.Exists("Q0000061.NUM"));
  std::this_thread::sleep_for(milliseconds(350));
  s.server.PollOnce();
  EXPECT_TRUE(BridgeFiles(dir).empty()) << s.log.str();
  EXPECT_FALSE(dir.Exists("Q0000061.NUM"));
}

// Start-up: a folder named twice is served once; a folder without Quorvane.cfg is warned
// of; one server a folder, the runs' own Quorvane.lck not being the server's.
TEST(Serve, StartServesAFolderOnceWarnsOfAMissingConfigAndRefusesASecondServer) {
  BbsDir dir, other, bare;
  dir.Setup(ConfigLines(), DropLines(), KnownCallerEntry("JOHN DOE", TestLogDate(), 12));
  FixedClock clock(TestNow());
  TextLog log;
  {
    Server first(SettingsFor({dir.root(), dir.root() + "/.", bare.root()}), clock, log.Sink());
    ASSERT_EQ(StartFailure(first), "");
    EXPECT_NE(log.str().find(dir.root() + "/.: named more than once; served once"),
              std::string::npos)
        << log.str();
    EXPECT_NE(log.str().find(bare.root() + ": warning: there is no Quorvane.cfg"),
              std::string::npos)
        << log.str();
    EXPECT_EQ(log.str().find(dir.root() + ": warning"), std::string::npos) << log.str();
    Server second(SettingsFor({other.root(), dir.root()}), clock, log.Sink());
    const std::string error = StartFailure(second);
    EXPECT_NE(error.find("QVSERVE.LCK is locked"), std::string::npos) << error;
    Server third(SettingsFor({other.root()}), clock, log.Sink());
    EXPECT_EQ(StartFailure(third), "");
  }
  EXPECT_EQ(dir.Read("QVSERVE.LCK"), "");
  EXPECT_FALSE(dir.Exists("Quorvane.lck"));
}

// A served folder made anew under a running server (removed and restored): the server
// takes the new lock file, so no second server can serve the folder beside it.
TEST(Serve, AFolderMadeAnewKeepsItsOneServer) {
  BbsDir dir;
  dir.Setup(ConfigLines(), DropLines(), KnownCallerEntry("JOHN DOE", TestLogDate(), 12));
  Served s({dir.root()});
  dir.Remove("QVSERVE.LCK");
  if (dir.Exists("QVSERVE.LCK")) GTEST_SKIP() << "a lock file held open cannot be removed";
  s.server.PollOnce();
  EXPECT_NE(s.log.str().find("QVSERVE.LCK is not the file this server locked"), std::string::npos)
      << s.log.str();
  FixedClock clock(TestNow());
  TextLog log;
  Server second(SettingsFor({dir.root()}), clock, log.Sink());
  EXPECT_NE(StartFailure(second), "");
}

// A served folder that vanishes (a mount gone, a folder renamed) is logged once and
// looked at again; the other folders are served meanwhile, and it is served again when it
// is back.
TEST(Serve, AFolderThatVanishedIsLoggedAndTheOthersAreServed) {
  BbsDir gone, kept;
  for (const BbsDir* dir : {&gone, &kept}) {
    dir->Setup(ConfigLines(), DropLines(), KnownCallerEntry("JOHN DOE", TestLogDate(), 12));
  }
  Served s({gone.root(), kept.root()});
  RemoveDirectoryTree(gone.root());
  if (gone.Exists("")) {
    GTEST_SKIP() << "the folder cannot be removed while the server holds its lock file open "
                    "(Windows)";
  }
  Ask(kept, RequestOf("0000012", DropLines().Text()));
  s.server.PollOnce();
  s.server.PollOnce();
  EXPECT_TRUE(kept.Exists("Q0000012.ANS"));
  const std::string logged = s.log.str();
  const std::string cannot = gone.root() + ": cannot read the folder";
  const size_t first = logged.find(cannot);
  EXPECT_NE(first, std::string::npos) << logged;
  EXPECT_EQ(logged.find(cannot, first + 1), std::string::npos) << "logged once: " << logged;

  gone.MakeDir("");
  gone.Setup(ConfigLines(), DropLines(), KnownCallerEntry("JOHN DOE", TestLogDate(), 12));
  s.server.PollOnce();
  Ask(gone, RequestOf("0000013", DropLines().Text()));
  s.server.PollOnce();
  EXPECT_TRUE(gone.Exists("Q0000013.ANS")) << s.log.str();
  EXPECT_NE(s.log.str().find(gone.root() + ": the folder can be read again"), std::string::npos);
}

// Folders are served on their own: while a run in one waits for another node's lock, a
// call in another folder is answered at once.
TEST(Serve, ALockWaitInOneFolderDelaysNoOther) {
  BbsDir node1, node2;
  for (const BbsDir* dir : {&node1, &node2}) {
    dir->Setup(ConfigLines(), DropLines(), KnownCallerEntry("JOHN DOE", TestLogDate(), 12));
  }
  ServerProcess process;
  Served s({node1.root(), node2.root()});
  auto held = std::make_unique<LockedFile>(node1.Path("Quorvane.lck"));
  ASSERT_TRUE(held->ok());
  std::atomic<bool> stop{false};
  std::thread serving([&] { s.server.ServeUntil([&] { return stop.load(); }); });
  std::this_thread::sleep_for(milliseconds(50));
  Ask(node1, RequestOf("0000071", DropLines().Text()));
  std::this_thread::sleep_for(milliseconds(100));
  Ask(node2, RequestOf("0000072", DropLines().Text()));
  // Its QVCALL's heartbeat stands still here: each answer is removed a while after it came.
  const auto start = std::chrono::steady_clock::now();
  bool answered2 = false;
  while (!answered2 && std::chrono::steady_clock::now() - start < std::chrono::seconds(3)) {
    answered2 = node2.Exists("Q0000072.ANS");
    std::this_thread::sleep_for(milliseconds(2));
  }
  EXPECT_TRUE(answered2);
  EXPECT_FALSE(node1.Exists("Q0000071.ANS"));  // still waiting for the other node
  EXPECT_TRUE(node1.Exists("Q0000071.RUN"));
  held->Close();
  bool answered1 = false;
  while (!answered1 && std::chrono::steady_clock::now() - start < std::chrono::seconds(8)) {
    answered1 = node1.Exists("Q0000071.ANS");
    std::this_thread::sleep_for(milliseconds(2));
  }
  stop = true;
  serving.join();
  EXPECT_TRUE(answered1) << s.log.str();
}

// Every file operation of a served call, the server's and its run's, made to fail in turn:
// no request goes without a log line that names it, no answer is ever there half-written,
// and no file being written is left.
TEST(Serve, EveryFileOperationOfAServedCallFailedInTurn) {
  long covered = 0;
  for (long fail_at = 1; fail_at < 2000; ++fail_at) {
    SCOPED_TRACE("operation " + std::to_string(fail_at));
    BbsDir dir;
    dir.Setup(ConfigLines(), DropLines(), NewUserDroppedEntry("JOHN DOE", TestLogDate(), 12));
    FaultAt fault(fail_at);
    ServeSettings settings = SettingsFor({dir.root()});
    settings.observer = &fault;
    FixedClock clock(TestNow());
    TextLog log;
    Server server(settings, clock, log.Sink());
    if (!StartFailure(server).empty()) {
      continue;
    }
    server.PollOnce();
    Ask(dir, RequestOf("01A2B3C", DropLines().Text()));
    server.PollOnce();
    server.PollOnce();
    const long operations = fault.count();
    if (dir.Exists("Q01A2B3C.ANS")) {
      const std::string answer = dir.Read("Q01A2B3C.ANS");
      ASSERT_EQ(answer.size(), 4017u);
      EXPECT_EQ(answer.substr(0, 14), "QVCALL 01A2B3C");
    } else {
      EXPECT_NE(log.str().find("01A2B3C"), std::string::npos) << "nothing said:\n" << log.str();
    }
    for (const auto& [name, bytes] : dir.Snapshot()) {
      const auto bridge = ParseBridgeName(name);
      EXPECT_FALSE(bridge && (bridge->kind == BridgeFile::kAnswerBeingWritten ||
                              bridge->kind == BridgeFile::kTakenBeingWritten))
          << name << " is left";
      EXPECT_FALSE(name.ends_with(".tmp")) << name << " is left";
    }
    if (operations < fail_at) {  // no operation failed: every one has been failed once
      covered = fail_at - 1;
      EXPECT_TRUE(dir.Exists("Q01A2B3C.ANS")) << log.str();
      break;
    }
  }
  EXPECT_GT(covered, 30);
  RecordProperty("operations", static_cast<int>(covered));
}

// A request is noticed when it is made, not at the next look: with a look every 30 s, the
// call is answered long before.
TEST(Serve, ANewRequestIsNoticedWithoutWaitingForTheNextLook) {
  BbsDir dir;
  dir.Setup(ConfigLines(), DropLines(), KnownCallerEntry("JOHN DOE", TestLogDate(), 12));
  ServeSettings settings = SettingsFor({dir.root()});
  settings.poll = std::chrono::seconds(30);
  Served s({dir.root()}, settings);
  if (!FolderWatch(dir.root()).watching()) GTEST_SKIP() << "this file system tells no changes";
  std::atomic<bool> stop{false};
  std::thread serving([&] { s.server.ServeUntil([&] { return stop.load(); }); });
  std::this_thread::sleep_for(milliseconds(100));  // its first look, then the wait
  Ask(dir, RequestOf("0000081", DropLines().Text()));
  const auto start = std::chrono::steady_clock::now();
  while (!dir.Exists("Q0000081.ANS") &&
         std::chrono::steady_clock::now() - start < std::chrono::seconds(10)) {
    std::this_thread::sleep_for(milliseconds(2));
  }
  EXPECT_TRUE(dir.Exists("Q0000081.ANS")) << s.log.str();
  // The ending ends the wait of a look every 30 s at once.
  stop = true;
  serving.join();
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
}

// An ending signal while a run is in flight (here waiting for another node's lock) lets
// the run finish and its answer be written; then the server ends.
TEST(Serve, AnEndingSignalDuringARunLetsItFinishAndBeAnswered) {
  BbsDir dir;
  dir.Setup(ConfigLines(), DropLines(), KnownCallerEntry("JOHN DOE", TestLogDate(), 12));
  ServerProcess process;
  Served s({dir.root()});

  auto node = std::make_unique<LockedFile>(dir.Path("Quorvane.lck"));
  ASSERT_TRUE(node->ok());
  std::atomic<bool> ended{false};
  std::thread serving([&] {
    s.server.ServeUntil([&] { return process.EndAsked(); });
    ended = true;
  });
  std::this_thread::sleep_for(milliseconds(50));
  Ask(dir, RequestOf("0000031", DropLines().Text()));
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!dir.Exists("Q0000031.RUN") && std::chrono::steady_clock::now() < give_up) {
    std::this_thread::sleep_for(milliseconds(5));
  }
  ASSERT_TRUE(dir.Exists("Q0000031.RUN")) << "the request was not taken";

  SendEndingSignalToThisProcess();
  const auto asked = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!process.EndAsked() && std::chrono::steady_clock::now() < asked) {
    std::this_thread::sleep_for(milliseconds(5));
  }
  EXPECT_TRUE(process.EndAsked());
  std::this_thread::sleep_for(milliseconds(200));
  EXPECT_FALSE(ended);  // still waiting for the node
  EXPECT_FALSE(dir.Exists("Q0000031.ANS"));

  node->Close();
  serving.join();
  EXPECT_TRUE(ended);
  ASSERT_TRUE(dir.Exists("Q0000031.ANS"));
  const Answer answer = Decode(dir.Read("Q0000031.ANS"));
  EXPECT_EQ(answer.cells.substr((17 * 80 + 1) * 2, 2), std::string("D\x0B"));  // row 18: done
  EXPECT_TRUE(dir.Exists("SCREENS/LASTTEN.ans"));
  EXPECT_NE(s.log.str().find("call 0000031 of \"JOHN DOE\": completed"), std::string::npos)
      << s.log.str();
}

}  // namespace
}  // namespace quorvane::test
