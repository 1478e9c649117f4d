// QVCALL.COM and quorvane --serve together, as a BBS inside DOSBox has them: Debian's
// dosbox with no display (SDL's dummy drivers) runs a batch file from a generated
// configuration whose [autoexec] mounts the folders, runs the batch and exits. A DOS loop
// keeps dosbox from ending on SIGTERM, so a watchdog ends a dosbox that hangs with SIGKILL.
//
// The example day (examples/bbs) is played as a host that starts a DOSBox for each call
// plays it, against one long-lived server: each DOSBox's DOS clock is set to its call's
// time (a small program the test writes sets DOS's date and the BIOS tick count), the
// batch puts the call's drop file and log entry in place and runs QVCALL. The same day
// played by direct runs, each on its call's time, is what it must equal: every file byte
// for byte, and each screen QVCALL showed (read back from DOS's video memory by /S) cell
// by cell with its colours. The host's own clock plays no part.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <chrono>
#include <filesystem>
#include <map>
#include <sstream>
#include <thread>

#include "platform/clock.h"
#include "platform/console.h"
#include "tests/dos/dosbox_support.h"
#include "tests/support/bbs_dir.h"
#include "tests/support/host.h"

namespace quorvane::test {
namespace {

namespace fs = std::filesystem;
using std::chrono::seconds;

// The names below `root` that are files of the bridge ("Q" + 7 digits + one of its
// extensions).
std::vector<std::string> BridgeFilesBelow(const fs::path& root) {
  std::vector<std::string> found;
  for (const auto& [name, bytes] : FilesBelow(root)) {
    const std::string base = fs::path(name).filename().string();
    if (base.size() == 12 && (base[0] == 'Q' || base[0] == 'q') && base[8] == '.' &&
        base != "QVSERVE.LCK") {
      const std::string ext = base.substr(9);
      for (const char* kind : {"RQT", "REQ", "RUN", "ANT", "ANS"}) {
        if (ext == kind) found.push_back(name);
      }
    }
  }
  return found;
}

// ---- DOSBox ------------------------------------------------------------------------------

// Starts dosbox on `batch` (DOS lines, joined with CR LF) with the drives `mounts` (letter
// and host folder), the first one current; its configuration, batch and log in `work`.
Child StartDosBox(const fs::path& work, const std::vector<std::pair<char, fs::path>>& mounts,
                  const std::vector<std::string>& batch) {
  const fs::path batch_dir = work / "batch";
  fs::create_directories(batch_dir);
  WriteBatch(batch_dir / "RUN.BAT", batch);
  std::string autoexec;
  for (const auto& [letter, folder] : mounts) {
    autoexec += std::string("mount ") + letter + " \"" + folder.string() + "\"\n";
  }
  autoexec += "mount f \"" + batch_dir.string() + "\"\n";
  autoexec += std::string(1, mounts[0].first) + ":\ncall F:\\RUN.BAT\nexit\n";
  DosBoxMachine machine;
  machine.memsize_mb = 4;
  machine.cycles = "fixed 20000";
  WriteFile(work / "dosbox.conf", DosBoxConfiguration(machine, autoexec));
  return Start({QUORVANE_DOSBOX, "-conf", (work / "dosbox.conf").string()}, work,
               DosBoxEnvironment(work), work / "dosbox.log");
}

// Runs `batch` in dosbox as StartDosBox does, and waits for it. Fails the test when dosbox
// had to be killed.
void RunDosBox(const fs::path& work, const std::vector<std::pair<char, fs::path>>& mounts,
               const std::vector<std::string>& batch, std::chrono::seconds limit) {
  Child dosbox = StartDosBox(work, mounts, batch);
  ASSERT_GT(dosbox.pid, 0) << "dosbox cannot be started";
  bool killed = false;
  WaitWithin(dosbox, limit, &killed);
  ASSERT_FALSE(killed) << "dosbox was still running after " << limit.count()
                       << " s and was killed; its log:\n"
                       << ReadFile(work / "dosbox.log");
}

// Fails the test when dosbox or QVCALL.COM is missing.
void NeedTools() {
  NeedDosBox();
  ASSERT_TRUE(fs::exists(QUORVANE_QVCALL)) << QUORVANE_QVCALL << " is not built";
}

// A fresh work folder for one test, removed at its end.
class DosTest : public ::testing::Test {
 protected:
  void SetUp() override { work_ = MakeTemporaryDirectory("qv-dos"); }
  void TearDown() override { RemoveDirectoryTree(work_.string()); }
  fs::path work_;
};

// ---- the example day ---------------------------------------------------------------------

// A DOS program of a few bytes that sets DOS's date (INT 21h 2Bh) and the BIOS tick count
// (INT 1Ah AH=01h), from which DOS tells the time, to `at`; the ticks are rounded up, so
// the time DOS tells is `at` or a few hundredths past it. The hour may be 24, as DOSBox
// counts past midnight.
std::string SetClockProgram(const ClockReading& at) {
  const double of_day = ((at.hour * 60.0 + at.minute) * 60.0 + at.second) + at.hundredths / 100.0;
  const auto ticks = static_cast<std::uint32_t>(std::ceil(of_day * 1193182.0 / 65536.0));
  auto word = [](unsigned value) {
    return std::string{static_cast<char>(value & 0xFF), static_cast<char>((value >> 8) & 0xFF)};
  };
  std::string code;
  code += "\xB9" + word(static_cast<unsigned>(at.year));                  // mov cx, year
  code += "\xBA" + word(static_cast<unsigned>(at.month << 8 | at.day));   // mov dx, month:day
  code += "\xB4\x2B\xCD\x21";                                             // mov ah,2Bh; int 21h
  code += "\xB9" + word(ticks >> 16);                                     // mov cx, high
  code += "\xBA" + word(ticks & 0xFFFF);                                  // mov dx, low
  code += "\xB4\x01\xCD\x1A";                                             // mov ah,1; int 1Ah
  code += std::string("\xB8\x00\x4C\xCD\x21", 5);                         // exit 0
  return code;
}

// A quorvane --serve started on `folders`, its log in `log`; SIGTERM ends it.
struct RunningServer {
  RunningServer(const fs::path& work, const std::vector<fs::path>& folders,
                const std::string& name = "serve.log")
      : log(work / name) {
    std::vector<std::string> argv = {QUORVANE_BINARY, "--serve"};
    for (const fs::path& f : folders) argv.push_back(f.string());
    child = Start(argv, work, {}, log);
    const auto until = std::chrono::steady_clock::now() + seconds(20);
    while (ReadFile(log).find(folders.back().string() + ": served for QVCALL") ==
               std::string::npos &&
           std::chrono::steady_clock::now() < until) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    started = ReadFile(log).find(folders.back().string() + ": served for QVCALL") !=
              std::string::npos;
  }
  ~RunningServer() {
    if (child.pid > 0) {
      kill(child.pid, SIGKILL);
      waitpid(child.pid, nullptr, 0);
    }
  }
  // Ends it with SIGTERM; its exit status (-1 when it had to be killed).
  int Stop() {
    kill(child.pid, SIGTERM);
    bool killed = false;
    const int status = WaitWithin(child, std::chrono::seconds(20), &killed);
    return killed ? -1 : status;
  }
  std::string Log() const { return ReadFile(log); }

  fs::path log;
  Child child;
  bool started = false;
};

size_t Count(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// The lines of the /L file.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) lines.push_back(line);
  return lines;
}

std::string Tag(size_t i) { return "C" + std::string(i < 9 ? "0" : "") + std::to_string(i + 1); }

TEST_F(DosTest, ExampleDayEachCallInADosBoxOfItsOwnIsTheDirectDayFileForFileAndCellForCell) {
  NeedTools();
  const std::vector<Call> calls = ExampleCalls();
  ASSERT_GE(calls.size(), 10u);

  // The direct day: each call's drop file and log entry put in place, then a run at the
  // time the call ended.
  const fs::path direct = work_ / "direct";
  CopyExampleBbs(direct);
  std::vector<std::string> direct_screens;
  for (const Call& call : calls) {
    PutCallInPlace(direct, call);
    direct_screens.push_back(VideoMemory(DirectRun(direct, At(kExampleDay, call.time))));
  }
  // And a call on a second folder, a BBS with no drop file: a handler's message.
  const fs::path direct_failing = work_ / "direct-failing";
  CopyExampleBbs(direct_failing);
  const std::string failing_screen = VideoMemory(DirectRun(direct_failing, At(kExampleDay, "23:00")));

  // The day in DOS: the BBS's folder on C:, the calls on D:, the failing BBS on E:. One
  // server for the whole day; a DOSBox for each call, started when the last one ended.
  const fs::path served = work_ / "served", failing = work_ / "failing", d = work_ / "d";
  CopyExampleBbs(served);
  CopyExampleBbs(failing);
  fs::create_directories(d);
  fs::copy_file(QUORVANE_QVCALL, d / "QVCALL.COM");
  RunningServer server(work_, {served, failing});
  ASSERT_TRUE(server.started) << server.Log();
  for (size_t i = 0; i <= calls.size(); ++i) {
    const bool last = i == calls.size();  // the failing BBS's call
    const std::string tag = last ? "FAILING" : Tag(i);
    fs::create_directories(d / tag);
    WriteFile(d / tag / "SETCLOCK.COM",
              SetClockProgram(At(kExampleDay, last ? "23:00" : calls[i].time)));
    std::vector<std::string> batch = {"@ECHO OFF", "D:\\" + tag + "\\SETCLOCK"};
    if (!last) {
      fs::copy_file(calls[i].folder / "Tribbs.sys", d / tag / "TRIBBS.SYS");
      fs::copy_file(calls[i].folder / "entry.log", d / tag / "ENTRY.LOG");
      // What the BBS does when a call ends, then its after-call batch, which passes its
      // node number as BBSes do.
      batch.push_back("COPY D:\\" + tag + "\\TRIBBS.SYS C:\\TRIBBS.SYS >NUL");
      batch.push_back("TYPE D:\\" + tag + "\\ENTRY.LOG >>C:\\LOGS\\CALLERS.LOG");
      batch.push_back("D:\\QVCALL 1 /S:D:\\" + tag + ".SCR /L:D:\\QVCALL.LOG >>D:\\OUTPUT.TXT");
    } else {
      batch.push_back("E:");
      batch.push_back("D:\\QVCALL /S:D:\\FAILING.SCR /L:D:\\QVCALL.LOG >>D:\\OUTPUT.TXT");
    }
    for (const std::string& line : RecordErrorlevel(tag, "D:\\LEVELS.TXT")) batch.push_back(line);
    RunDosBox(work_ / ("dosbox-" + tag), {{'C', served}, {'D', d}, {'E', failing}}, batch,
              seconds(120));
  }
  const std::string log = server.Log();
  EXPECT_EQ(server.Stop(), 0) << log;

  // Every call ended with errorlevel 0, the failing one with 1; QVCALL wrote nothing.
  const auto levels = Errorlevels(d / "LEVELS.TXT");
  EXPECT_EQ(levels.size(), calls.size() + 1) << ReadFile(d / "LEVELS.TXT");
  for (const auto& [tag, level] : levels) EXPECT_EQ(level, tag == "FAILING" ? "1" : "0") << tag;
  EXPECT_EQ(ReadFile(d / "OUTPUT.TXT"), "");
  // One /L line a call: the DOS date and time, the errorlevel and its meaning.
  const std::vector<std::string> logged = Lines(ReadFile(d / "QVCALL.LOG"));
  ASSERT_EQ(logged.size(), calls.size() + 1) << ReadFile(d / "QVCALL.LOG");
  for (size_t i = 0; i < calls.size(); ++i) {
    EXPECT_EQ(logged[i].substr(0, 16), "2026-12-22 " + calls[i].time) << logged[i];
    EXPECT_EQ(logged[i].substr(19),
              " errorlevel 0: the update was made, or had nothing to do\r");
  }
  EXPECT_EQ(logged.back().substr(0, 16), "2026-12-22 23:00") << logged.back();
  EXPECT_NE(logged.back().find(" errorlevel 1: the update failed"), std::string::npos)
      << logged.back();

  // Each screen shown in DOS is the direct run's console of the same call.
  for (size_t i = 0; i < calls.size(); ++i) {
    const std::string shown = ReadFile(d / (Tag(i) + ".SCR"));
    EXPECT_EQ(shown, direct_screens[i]) << calls[i].name << ":\n"
                                        << ScreenDifference(shown, direct_screens[i]);
  }
  const std::string failing_shown = ReadFile(d / "FAILING.SCR");
  EXPECT_EQ(failing_shown, failing_screen) << ScreenDifference(failing_shown, failing_screen);
  // The drop-file handler's message in blinking red on black (84h) from row 20, column 2.
  const std::string message =
      "ERROR.....Tribbs.sys not found please make sure it is in this directory";
  ASSERT_EQ(failing_shown.size(), 4000u);
  for (size_t k = 0; k < message.size(); ++k) {
    const size_t at = (19 * 80 + 1 + k) * 2;
    EXPECT_EQ(failing_shown[at], message[k]) << k;
    EXPECT_EQ(static_cast<unsigned char>(failing_shown[at + 1]), 0x84) << k;
  }

  // Every file of the day byte for byte the direct day's; the server's own lock beside
  // them, and no file of the bridge.
  auto served_files = FilesBelow(served);
  EXPECT_EQ(served_files.count("QVSERVE.LCK"), 1u);
  EXPECT_EQ(served_files["QVSERVE.LCK"], "");
  served_files.erase("QVSERVE.LCK");
  const auto direct_files = FilesBelow(direct);
  EXPECT_EQ(served_files.size(), direct_files.size());
  for (const auto& [name, bytes] : direct_files) {
    auto found = served_files.find(name);
    if (found == served_files.end()) {
      ADD_FAILURE() << name << " is missing from the day played through QVCALL";
      continue;
    }
    EXPECT_TRUE(found->second == bytes) << name << " differs";
  }
  for (const auto& [name, bytes] : served_files) {
    EXPECT_EQ(direct_files.count(name), 1u) << name << " is not in the direct day";
  }
  for (const fs::path& folder : {served, failing, d}) {
    EXPECT_EQ(BridgeFilesBelow(folder), std::vector<std::string>{}) << folder;
    for (const auto& entry : fs::directory_iterator(folder)) {
      EXPECT_NE(entry.path().extension(), ".NUM") << entry.path();
    }
  }

  // One log line for each call.
  EXPECT_EQ(Count(log, ": call "), calls.size() + 1) << log;
  EXPECT_NE(log.find(failing.string() + ": call "), std::string::npos) << log;
}

// Two DOSBoxes started at the same moment in one folder, on one DOS time: each QVCALL takes
// a number of its own, and both calls are run.
TEST_F(DosTest, TwoDosBoxesStartedTogetherInOneFolderAreBothAnsweredWithTwoRuns) {
  NeedTools();
  const fs::path bbs = work_ / "bbs", d = work_ / "d";
  CopyExampleBbs(bbs);
  fs::create_directories(d);
  fs::copy_file(QUORVANE_QVCALL, d / "QVCALL.COM");
  const Call first = ExampleCalls().front();
  PutCallInPlace(bbs, first);
  WriteFile(d / "SETCLOCK.COM", SetClockProgram(At(kExampleDay, first.time)));
  RunningServer server(work_, {bbs});
  ASSERT_TRUE(server.started) << server.Log();

  std::vector<Child> boxes;
  for (const char* node : {"A", "B"}) {
    std::vector<std::string> batch = {"@ECHO OFF", "D:\\SETCLOCK",
                                      std::string("D:\\QVCALL >>D:\\OUT") + node + ".TXT"};
    for (const std::string& line : RecordErrorlevel(node, std::string("D:\\LEVEL") + node + ".TXT")) {
      batch.push_back(line);
    }
    boxes.push_back(StartDosBox(work_ / (std::string("dosbox-") + node), {{'C', bbs}, {'D', d}},
                                batch));
  }
  for (Child& box : boxes) {
    ASSERT_GT(box.pid, 0);
    bool killed = false;
    WaitWithin(box, std::chrono::seconds(120), &killed);
    EXPECT_FALSE(killed);
  }
  const std::string log = server.Log();
  EXPECT_EQ(Errorlevels(d / "LEVELA.TXT")["A"], "0") << log;
  EXPECT_EQ(Errorlevels(d / "LEVELB.TXT")["B"], "0") << log;
  EXPECT_EQ(ReadFile(d / "OUTA.TXT") + ReadFile(d / "OUTB.TXT"), "");
  EXPECT_EQ(Count(log, ": call "), 2u) << log;
  // Two numbers.
  const size_t a = log.find(": call "), b = log.find(": call ", a + 1);
  ASSERT_NE(b, std::string::npos);
  EXPECT_NE(log.substr(a + 7, 7), log.substr(b + 7, 7)) << log;
  // The caller is in the history twice: two runs.
  const std::string history = ReadFile(bbs / "Quorvane.dat");
  EXPECT_EQ(history.size() >= 112 ? history.substr(0, 20) : "", history.substr(56, 20));
  EXPECT_EQ(BridgeFilesBelow(bbs), std::vector<std::string>{});
}

// The run keeps to DOS's date and time, however the host's clock stands: a call whose DOS
// date is a day behind the host's, past midnight as DOSBox 0.74 counts it (hour 24), is
// made on its DOS date.
TEST_F(DosTest, ACallWhoseDosDateIsADayBehindTheHostsIsMadeOnItsDosDate) {
  NeedTools();
  const fs::path bbs = work_ / "bbs", d = work_ / "d";
  CopyExampleBbs(bbs);
  fs::create_directories(d);
  fs::copy_file(QUORVANE_QVCALL, d / "QVCALL.COM");
  const std::time_t now = std::time(nullptr) - 24 * 3600;
  std::tm yesterday{};
  localtime_r(&now, &yesterday);
  const ClockReading dos{yesterday.tm_year + 1900, yesterday.tm_mon + 1, yesterday.tm_mday, 24, 0, 5, 0};
  char date[40];
  std::snprintf(date, sizeof date, "%02d/%02d/%02d", dos.month, dos.day, dos.year % 100);
  const Call first = ExampleCalls().front();
  std::string entry = ReadFile(first.folder / "entry.log");
  entry.replace(entry.find("12/22/26"), 8, date);
  WriteFile(bbs / "TRIBBS.SYS", ReadFile(first.folder / "Tribbs.sys"));
  WriteFile(bbs / "LOGS/callers.log", ReadFile(bbs / "LOGS/callers.log") + entry);
  WriteFile(d / "SETCLOCK.COM", SetClockProgram(dos));
  RunningServer server(work_, {bbs});
  ASSERT_TRUE(server.started) << server.Log();
  std::vector<std::string> batch = {"@ECHO OFF", "D:\\SETCLOCK", "D:\\QVCALL /L:D:\\QV.LOG"};
  for (const std::string& line : RecordErrorlevel("LATE", "D:\\LEVELS.TXT")) batch.push_back(line);
  RunDosBox(work_ / "dosbox", {{'C', bbs}, {'D', d}}, batch, seconds(120));
  const std::string log = server.Log();
  EXPECT_EQ(Errorlevels(d / "LEVELS.TXT")["LATE"], "0") << log;
  EXPECT_NE(log.find(": call "), std::string::npos) << log;
  EXPECT_NE(log.find(": completed"), std::string::npos) << log;
  // The history's newest record holds the caller; the /L line is on the DOS date, hour 24.
  EXPECT_EQ(ReadFile(bbs / "Quorvane.dat").substr(0, 8), "JOHN DOE");
  char dos_date[40];
  std::snprintf(dos_date, sizeof dos_date, "%04d-%02d-%02d", dos.year, dos.month, dos.day);
  EXPECT_EQ(ReadFile(d / "QV.LOG").substr(0, 13), std::string(dos_date) + " 24")
      << ReadFile(d / "QV.LOG");
}

// A DOSBox killed while its QVCALL waited (no server then) leaves its request: the server,
// started later, makes no run for it and removes it, and the next call is run once.
TEST_F(DosTest, ARequestLeftByAKilledDosBoxMakesNoRunAndTheNextCallExactlyOne) {
  NeedTools();
  const fs::path bbs = work_ / "bbs", d = work_ / "d";
  CopyExampleBbs(bbs);
  fs::create_directories(d);
  fs::copy_file(QUORVANE_QVCALL, d / "QVCALL.COM");
  const std::vector<Call> calls = ExampleCalls();
  WriteFile(d / "SETCLOCK.COM", SetClockProgram(At(kExampleDay, calls[1].time)));
  // The dropped call: its caller's drop file and log entry.
  PutCallInPlace(bbs, calls[0]);
  Child killed_box = StartDosBox(work_ / "dosbox-killed", {{'C', bbs}, {'D', d}},
                                 {"@ECHO OFF", "D:\\SETCLOCK", "D:\\QVCALL /T:600"});
  ASSERT_GT(killed_box.pid, 0);
  KillAtEnd guard{killed_box};
  const auto until = std::chrono::steady_clock::now() + seconds(60);
  while (BridgeFilesBelow(bbs).empty() && std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  ASSERT_EQ(BridgeFilesBelow(bbs).size(), 1u) << "no request was written";
  kill(killed_box.pid, SIGKILL);
  waitpid(killed_box.pid, nullptr, 0);
  killed_box.pid = -1;

  // The next call, with the server up.
  RunningServer server(work_, {bbs});
  ASSERT_TRUE(server.started) << server.Log();
  PutCallInPlace(bbs, calls[1]);
  std::vector<std::string> batch = {"@ECHO OFF", "D:\\SETCLOCK", "D:\\QVCALL >D:\\OUT.TXT"};
  for (const std::string& line : RecordErrorlevel("NEXT", "D:\\LEVELS.TXT")) batch.push_back(line);
  RunDosBox(work_ / "dosbox-next", {{'C', bbs}, {'D', d}}, batch, seconds(120));
  std::this_thread::sleep_for(seconds(6));  // the abandoned request is gone by then
  const std::string log = server.Log();
  EXPECT_EQ(Errorlevels(d / "LEVELS.TXT")["NEXT"], "0") << log;
  EXPECT_EQ(Count(log, ": call "), 1u) << log;
  EXPECT_NE(log.find("is one whose QVCALL is gone"), std::string::npos) << log;
  EXPECT_EQ(BridgeFilesBelow(bbs), std::vector<std::string>{}) << log;
  // The history holds the one call that was run, once.
  const std::string history = ReadFile(bbs / "Quorvane.dat");
  const std::string caller = ReadFile(calls[1].folder / "Tribbs.sys");
  const std::string name = caller.substr(caller.find("\r\n") + 2,
                                         caller.find("\r\n", caller.find("\r\n") + 2) -
                                             caller.find("\r\n") - 2);
  EXPECT_EQ(history.substr(0, name.size()), name);
  EXPECT_EQ(Count(history, name), 1u);
}

// Served folders are independent: with NODE1's lock held by another node, a call on NODE2
// is answered at once; NODE1's QVCALL waits longer than the run's wait for the lock and
// shows that run's own message, with errorlevel 1.
TEST_F(DosTest, WithNode1sLockHeldNode2IsServedAtOnce) {
  NeedTools();
  const fs::path node1 = work_ / "NODE1", node2 = work_ / "NODE2", d = work_ / "d";
  const Call first = ExampleCalls().front();
  for (const fs::path& node : {node1, node2}) {
    CopyExampleBbs(node);
    PutCallInPlace(node, first);
  }
  fs::create_directories(d);
  fs::copy_file(QUORVANE_QVCALL, d / "QVCALL.COM");
  WriteFile(d / "SETCLOCK.COM", SetClockProgram(At(kExampleDay, first.time)));
  LockedFile other_node((node1 / "Quorvane.lck").string());
  ASSERT_TRUE(other_node.ok());
  RunningServer server(work_, {node1, node2});
  ASSERT_TRUE(server.started) << server.Log();

  auto batch = [](const std::string& tag) {
    std::vector<std::string> lines = {"@ECHO OFF", "D:\\SETCLOCK",
                                      "D:\\QVCALL /S:D:\\" + tag + ".SCR >D:\\" + tag + ".TXT"};
    for (const std::string& line : RecordErrorlevel(tag, "D:\\" + tag + "L.TXT")) {
      lines.push_back(line);
    }
    return lines;
  };
  const auto start = std::chrono::steady_clock::now();
  Child waiting = StartDosBox(work_ / "dosbox-1", {{'C', node1}, {'D', d}}, batch("N1"));
  KillAtEnd guard{waiting};
  std::this_thread::sleep_for(seconds(2));
  RunDosBox(work_ / "dosbox-2", {{'C', node2}, {'D', d}}, batch("N2"), seconds(60));
  const auto node2_took = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(Errorlevels(d / "N2L.TXT")["N2"], "0") << server.Log();
  EXPECT_LT(node2_took, seconds(30)) << "NODE2 waited for NODE1";
  EXPECT_FALSE(fs::exists(d / "N1L.TXT"));  // NODE1's call still waits

  bool killed = false;
  WaitWithin(waiting, std::chrono::seconds(120), &killed);
  EXPECT_FALSE(killed);
  EXPECT_EQ(Errorlevels(d / "N1L.TXT")["N1"], "1") << server.Log();
  const std::string shown = ReadFile(d / "N1.SCR");
  ASSERT_EQ(shown.size(), 4000u);
  std::string row20;
  for (size_t k = 1; k < 80; ++k) row20 += shown[(19 * 80 + k) * 2];
  EXPECT_EQ(row20.rfind("ERROR....Another node is still updating", 0), 0u) << row20;
  EXPECT_NE(server.Log().find(node1.string() + ": call "), std::string::npos);
}

// ---- QVCALL alone ------------------------------------------------------------------------

// With no server, QVCALL ends at its limit with errorlevel 3 and one line, and the folder
// is as it was: its request and its number's folder removed, nothing else changed.
TEST_F(DosTest, WithoutAServerQvcallEndsWithinItsLimitWithErrorlevel3) {
  NeedTools();
  const fs::path bbs = work_ / "bbs", d = work_ / "d";
  CopyExampleBbs(bbs);
  fs::create_directories(d);
  fs::copy_file(QUORVANE_QVCALL, d / "QVCALL.COM");
  const auto before = FilesBelow(bbs);
  std::vector<std::string> batch = {"@ECHO OFF", "D:\\QVCALL /T:2 >D:\\OUTPUT.TXT"};
  for (const std::string& line : RecordErrorlevel("NOSERVER", "D:\\LEVELS.TXT")) {
    batch.push_back(line);
  }
  const auto start = std::chrono::steady_clock::now();
  RunDosBox(work_, {{'C', bbs}, {'D', d}}, batch, seconds(120));
  const auto took = std::chrono::steady_clock::now() - start;

  EXPECT_EQ(Errorlevels(d / "LEVELS.TXT")["NOSERVER"], "3");
  EXPECT_EQ(ReadFile(d / "OUTPUT.TXT"),
            "QVCALL: no answer from quorvane --serve in 2 s; is it running on the host for this "
            "folder?\r\n");
  EXPECT_EQ(FilesBelow(bbs), before);
  for (const auto& entry : fs::directory_iterator(bbs)) {
    EXPECT_NE(entry.path().extension(), ".NUM") << entry.path();
  }
  // It waited its limit, and no longer than dosbox's start and end take besides.
  EXPECT_GE(took, seconds(2));
  EXPECT_LT(took, seconds(2 + 60));
}

// Bad values of /T, /S and /L: what QVCALL takes, errorlevel 2, and no request. Arguments
// it does not know are passed over (here they ask, and no server answers in 1 s).
TEST_F(DosTest, BadOptionValuesGiveTheUsageAndErrorlevel2OtherArgumentsArePassedOver) {
  NeedTools();
  const fs::path bbs = work_ / "bbs", d = work_ / "d";
  fs::create_directories(bbs);
  fs::create_directories(d);
  fs::copy_file(QUORVANE_QVCALL, d / "QVCALL.COM");
  const struct {
    const char* tag;  // its output file's name: eight characters at most
    const char* arguments;
    const char* level;
  } cases[] = {
      {"ZERO", "/T:0", "2"},       {"TOOLONG", "/T:3601", "2"}, {"NOTNUM", "/T:12A", "2"},
      {"NOCOLON", "/T5", "2"},     {"NOVALUE", "/T:", "2"},     {"NONAME", "/S:", "2"},
      {"TWICE", "/T:5 /T:6", "2"}, {"SAVE2", "/S:A /S:B", "2"}, {"LOG2", "/L:A /L:B", "2"},
      {"NOLOG", "/L:", "2"},       {"HELP", "/?", "0"},         {"NODE", "1 /T:1", "3"},
      {"UNKNOWN", "/X /T:1", "3"}, {"WORD", "FOO /T:1", "3"},
  };
  std::vector<std::string> batch = {"@ECHO OFF"};
  for (const auto& c : cases) {
    batch.push_back(std::string("D:\\QVCALL ") + c.arguments + " >D:\\" + c.tag + ".TXT");
    for (const std::string& line : RecordErrorlevel(c.tag, "D:\\LEVELS.TXT")) {
      batch.push_back(line);
    }
  }
  RunDosBox(work_, {{'C', bbs}, {'D', d}}, batch, seconds(120));

  auto levels = Errorlevels(d / "LEVELS.TXT");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments);
    EXPECT_EQ(levels[c.tag], c.level);
    const std::string shown = ReadFile(d / (std::string(c.tag) + ".TXT"));
    const bool usage = std::string(c.level) != "3";
    EXPECT_EQ(shown.find("Usage: QVCALL [/T:n] [/S:file] [/L:file]\r\n") != std::string::npos,
              usage)
        << shown;
    EXPECT_EQ(shown.rfind("QVCALL: bad argument\r\n", 0) == 0, std::string(c.level) == "2")
        << shown;
  }
  // No file of the bridge is left; the one /L given before a bad one got its line.
  auto left = FilesBelow(bbs);
  EXPECT_NE(left["A"].find(" errorlevel 2: a bad argument\r\n"), std::string::npos) << left["A"];
  left.erase("A");
  for (const auto& [name, bytes] : left) ADD_FAILURE() << name << " is left: " << bytes;
  for (const auto& entry : fs::directory_iterator(bbs)) {
    if (entry.path().filename() != "A") ADD_FAILURE() << entry.path() << " is left";
  }
}

}  // namespace
}  // namespace quorvane::test
