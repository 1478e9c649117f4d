#include "run/serve.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <sstream>
#include <thread>

#include "platform/server_process.h"
#include "run/dos_bridge.h"
#include "tests/support/bbs_dir.h"
#include "tests/support/host.h"

namespace quorvane::test {
namespace {

using std::chrono::milliseconds;

// The answer as QVCALL reads it: "QVCALL " and the number, the exit status, the cursor,
// then per cell the CP437 byte and the attribute.
struct Answer {
  std::string number;
  int status = -1;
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
  a.status = static_cast<unsigned char>(bytes[14]);
  a.row = static_cast<unsigned char>(bytes[15]);
  a.column = static_cast<unsigned char>(bytes[16]);
  a.cells = bytes.substr(17);
  return a;
}

// The attribute text-mode video memory gives a console colour: the colour on black, with
// the blink bit for colours 16 to 31.
int Attribute(int colour) { return colour >= 16 ? 0x80 | (colour - 16) : colour; }

void WriteRequest(const BbsDir& dir, const std::string& number) {
  dir.Write("Q" + number + ".REQ", "QVCALL " + number + "\r\n");
}

ServeSettings SettingsFor(std::vector<std::string> folders) {
  ServeSettings settings;
  settings.folders = std::move(folders);
  settings.poll = milliseconds(10);
  settings.lock_wait = milliseconds(5000);
  settings.drives = [](char) { return std::string(); };
  return settings;
}

// Every file of `dir` but the server's own lock and the files of the bridge.
std::vector<std::pair<std::string, std::string>> RunFiles(const BbsDir& dir) {
  std::vector<std::pair<std::string, std::string>> files;
  for (auto& [name, bytes] : dir.Snapshot()) {
    if (name == "QVSERVE.LCK" || ParseBridgeName(name)) continue;
    files.emplace_back(name, bytes);
  }
  return files;
}

// Names of the bridge's files left in `dir`.
std::vector<std::string> BridgeFiles(const BbsDir& dir) {
  std::vector<std::string> left;
  for (auto& [name, bytes] : dir.Snapshot()) {
    if (ParseBridgeName(name)) left.push_back(name);
  }
  return left;
}

struct CallCase {
  const char* name;
  bool drop_file;
  std::string (*entry)(const std::string& name, const std::string& date, int call);
  const char* ended;  // how the log line says the run ended
};

// A request is served by the one normal run: the answer's cells and cursor are the console
// of the same call run directly, and the run leaves the same files.
TEST(Serve, AnswerIsTheConsoleOfADirectRunAndTheRunWritesTheSameFiles) {
  const CallCase cases[] = {
      {"known caller", true, KnownCallerEntry, ": completed"},
      {"new user who dropped carrier", true, NewUserDroppedEntry, ": completed"},
      {"no drop file (blinking red on row 20)", false, KnownCallerEntry, ": failed: "},
  };
  for (const CallCase& c : cases) {
    SCOPED_TRACE(c.name);
    BbsDir direct, served;
    for (const BbsDir* dir : {&direct, &served}) {
      dir->Setup(ConfigLines(), DropLines(), c.entry("JOHN DOE", TestLogDate(), 12));
      if (!c.drop_file) dir->Remove("Tribbs.sys");
    }
    const RunResult expected = direct.Run(TestNow(), 5000);

    FixedClock clock(TestNow());
    std::ostringstream log;
    Server server(SettingsFor({served.root()}), clock, log);
    std::string error;
    ASSERT_TRUE(server.Start(&error)) << error;
    WriteRequest(served, "01A2B3C");
    server.PollOnce();

    ASSERT_TRUE(served.Exists("Q01A2B3C.ANS")) << log.str();
    const Answer answer = Decode(served.Read("Q01A2B3C.ANS"));
    EXPECT_EQ(answer.number, "01A2B3C");
    EXPECT_EQ(answer.status, 0);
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
    // The frame's corner in blue (1); a handler's message in blinking red, 84h.
    EXPECT_EQ(static_cast<unsigned char>(answer.cells[0]), 0xC9);
    EXPECT_EQ(answer.cells[1], 0x01);
    const size_t row20 = (19 * 80 + 1) * 2;
    if (!c.drop_file) {
      EXPECT_EQ(answer.cells.substr(row20, 2), std::string("E\x84"));
    }

    EXPECT_EQ(RunFiles(served), RunFiles(direct));
    // Only the answer is left of the bridge; QVCALL removes it once it has read it.
    EXPECT_EQ(BridgeFiles(served), std::vector<std::string>{"Q01A2B3C.ANS"});
    EXPECT_NE(
        log.str().find(served.root() + ": call 01A2B3C of " +
                       (c.drop_file ? std::string("\"JOHN DOE\"") : "no caller read") + c.ended),
        std::string::npos)
        << log.str();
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
  std::string oversized;
  while (oversized.size() < 100000) oversized += "QVCALL 0000005\r\n";
  const BadRequest cases[] = {
      {"another call's number", "Q0000002.REQ", "QVCALL 0000001\r\n", "is not a request"},
      {"empty", "Q0000003.REQ", "", "is not a request"},
      {"no line end", "Q0000004.REQ", "QVCALL 0000004", "is not a request"},
      {"a path in place of the number", "Q0000006.REQ", "QVCALL ..\\..\\X\r\n", "is not a request"},
      {"100 kB", "Q0000005.REQ", oversized, "holds more than 64 bytes"},
  };
  for (const BadRequest& c : cases) {
    SCOPED_TRACE(c.name);
    BbsDir dir;
    dir.Setup(ConfigLines(), DropLines(), KnownCallerEntry("JOHN DOE", TestLogDate(), 12));
    const auto before = dir.Snapshot();
    FixedClock clock(TestNow());
    std::ostringstream log;
    Server server(SettingsFor({dir.root()}), clock, log);
    std::string error;
    ASSERT_TRUE(server.Start(&error)) << error;
    dir.Write(c.file, c.bytes);
    server.PollOnce();
    EXPECT_TRUE(BridgeFiles(dir).empty());
    EXPECT_EQ(RunFiles(dir), before);  // no run: not even Quorvane.lck
    EXPECT_NE(log.str().find(c.file + " " + c.logged), std::string::npos) << log.str();
  }
}

// A request whose number has been answered already is stale: no second run.
TEST(Serve, AStaleRequestGetsNoAnswerAndNoSecondRun) {
  BbsDir dir;
  dir.Setup(ConfigLines(), DropLines(), KnownCallerEntry("JOHN DOE", TestLogDate(), 12));
  FixedClock clock(TestNow());
  std::ostringstream log;
  Server server(SettingsFor({dir.root()}), clock, log);
  std::string error;
  ASSERT_TRUE(server.Start(&error)) << error;
  WriteRequest(dir, "00ABCDE");
  server.PollOnce();
  ASSERT_TRUE(dir.Exists("Q00ABCDE.ANS"));
  dir.Remove("Q00ABCDE.ANS");  // as QVCALL does
  const auto after_first = RunFiles(dir);

  WriteRequest(dir, "00ABCDE");
  server.PollOnce();
  EXPECT_TRUE(BridgeFiles(dir).empty());
  EXPECT_EQ(RunFiles(dir), after_first);  // the history holds the caller once
  EXPECT_NE(log.str().find("Q00ABCDE.REQ is stale"), std::string::npos) << log.str();

  // Another number is another call.
  WriteRequest(dir, "00ABCDF");
  server.PollOnce();
  EXPECT_TRUE(dir.Exists("Q00ABCDF.ANS"));
}

// A served folder that vanishes (a mount gone, a folder renamed) is logged once and
// looked at again; the other folders are served meanwhile, and it is served again when it
// is back.
TEST(Serve, AFolderThatVanishedIsLoggedAndTheOthersAreServed) {
  BbsDir gone, kept;
  for (const BbsDir* dir : {&gone, &kept}) {
    dir->Setup(ConfigLines(), DropLines(), KnownCallerEntry("JOHN DOE", TestLogDate(), 12));
  }
  FixedClock clock(TestNow());
  std::ostringstream log;
  Server server(SettingsFor({gone.root(), kept.root()}), clock, log);
  std::string error;
  ASSERT_TRUE(server.Start(&error)) << error;

  WriteRequest(gone, "0000011");
  WriteRequest(kept, "0000012");
  RemoveDirectoryTree(gone.root());
  if (gone.Exists("")) {
    GTEST_SKIP() << "the folder cannot be removed while the server holds its lock file open "
                    "(Windows)";
  }
  server.PollOnce();
  server.PollOnce();
  EXPECT_TRUE(kept.Exists("Q0000012.ANS"));
  const std::string logged = log.str();
  const std::string cannot = gone.root() + ": cannot read the folder";
  const size_t first = logged.find(cannot);
  EXPECT_NE(first, std::string::npos) << logged;
  EXPECT_EQ(logged.find(cannot, first + 1), std::string::npos) << "logged once: " << logged;

  gone.MakeDir("");
  gone.Setup(ConfigLines(), DropLines(), KnownCallerEntry("JOHN DOE", TestLogDate(), 12));
  WriteRequest(gone, "0000013");
  server.PollOnce();
  EXPECT_TRUE(gone.Exists("Q0000013.ANS")) << log.str();
  EXPECT_NE(log.str().find(gone.root() + ": the folder can be read again"), std::string::npos);
}

// One server a folder: a second one is refused while the first one lives. The server's
// lock file is created empty and stays; the runs' own Quorvane.lck is not the server's.
TEST(Serve, ASecondServerOnAFolderIsRefused) {
  BbsDir dir, other;
  FixedClock clock(TestNow());
  std::ostringstream log;
  std::string error;
  {
    Server first(SettingsFor({dir.root()}), clock, log);
    ASSERT_TRUE(first.Start(&error)) << error;
    Server second(SettingsFor({other.root(), dir.root()}), clock, log);
    EXPECT_FALSE(second.Start(&error));
    EXPECT_NE(error.find(dir.root()), std::string::npos) << error;
    EXPECT_NE(error.find("QVSERVE.LCK is locked"), std::string::npos) << error;
    // Refused as a whole: the other folder is free for a server.
    Server third(SettingsFor({other.root()}), clock, log);
    EXPECT_TRUE(third.Start(&error)) << error;
  }
  EXPECT_EQ(dir.Read("QVSERVE.LCK"), "");
  EXPECT_FALSE(dir.Exists("Quorvane.lck"));
  Server again(SettingsFor({dir.root()}), clock, log);
  EXPECT_TRUE(again.Start(&error)) << error;
}

// No file of the bridge stays behind: what a server that ended in the middle of a call
// left is removed when the next one starts, and an answer that QVCALL gave up waiting for
// is removed after a while.
TEST(Serve, LeavesNoFileOfTheBridgeBehind) {
  BbsDir dir;
  dir.Setup(ConfigLines(), DropLines(), KnownCallerEntry("JOHN DOE", TestLogDate(), 12));
  dir.Write("Q0000021.RUN", "QVCALL 0000021\r\n");
  dir.Write("Q0000022.ANT", "QVCALL 0000022");
  dir.Write("Q0000023.RQT", "QVCALL 00");  // QVCALL's own, still being written
  FixedClock clock(TestNow());
  std::ostringstream log;
  ServeSettings settings = SettingsFor({dir.root()});
  settings.uncollected = milliseconds(100);
  Server server(settings, clock, log);
  std::string error;
  ASSERT_TRUE(server.Start(&error)) << error;
  EXPECT_EQ(BridgeFiles(dir), std::vector<std::string>{"Q0000023.RQT"});
  EXPECT_NE(log.str().find("Q0000021.RUN was left by a server"), std::string::npos);

  WriteRequest(dir, "0000024");
  server.PollOnce();
  ASSERT_TRUE(dir.Exists("Q0000024.ANS"));
  std::this_thread::sleep_for(milliseconds(150));
  server.PollOnce();
  EXPECT_FALSE(dir.Exists("Q0000024.ANS"));
  EXPECT_NE(log.str().find("Q0000024.ANS was not taken by QVCALL"), std::string::npos);
}

// An ending signal while a run is in flight (here waiting for another node's lock) lets
// the run finish and its answer be written; then the server ends.
TEST(Serve, AnEndingSignalDuringARunLetsItFinishAndBeAnswered) {
  BbsDir dir;
  dir.Setup(ConfigLines(), DropLines(), KnownCallerEntry("JOHN DOE", TestLogDate(), 12));
  ServerProcess process;
  FixedClock clock(TestNow());
  std::ostringstream log;
  Server server(SettingsFor({dir.root()}), clock, log);
  std::string error;
  ASSERT_TRUE(server.Start(&error)) << error;

  auto node = std::make_unique<LockedFile>(dir.Path("Quorvane.lck"));
  ASSERT_TRUE(node->ok());
  WriteRequest(dir, "0000031");
  std::atomic<bool> ended{false};
  std::thread serving([&] {
    server.ServeUntil([&] { return process.EndAsked(); });
    ended = true;
  });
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
  EXPECT_NE(log.str().find("call 0000031 of \"JOHN DOE\": completed"), std::string::npos)
      << log.str();
}

}  // namespace
}  // namespace quorvane::test
