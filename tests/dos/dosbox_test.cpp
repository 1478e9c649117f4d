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
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

#include "platform/clock.h"
#include "platform/console.h"
#include "platform/files.h"
#include "run/run_sequence.h"
#include "tests/support/bbs_dir.h"
#include "tests/support/host.h"

extern char** environ;

namespace quorvane::test {
namespace {

namespace fs = std::filesystem;
using std::chrono::seconds;

// The example's calls are dated 12/22/26.
constexpr ClockReading kExampleDay{2026, 12, 22, 0, 0, 0, 0};

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

void WriteFile(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
  ASSERT_TRUE(out.good()) << path;
}

// Every file below `root` (relative name, bytes), names in byte order.
std::map<std::string, std::string> FilesBelow(const fs::path& root) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (entry.is_regular_file()) {
      files[fs::relative(entry.path(), root).generic_string()] = ReadFile(entry.path());
    }
  }
  return files;
}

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

// ---- processes ---------------------------------------------------------------------------

struct Child {
  pid_t pid = -1;
};

// Starts `argv` in `dir` with the environment of this process and `extra` on top, its
// standard output and error going to `output`.
Child Start(const std::vector<std::string>& argv, const fs::path& dir,
            const std::vector<std::string>& extra, const fs::path& output) {
  std::vector<std::string> env_text;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string entry = *e;
    const std::string key = entry.substr(0, entry.find('=') + 1);
    bool replaced = false;
    for (const std::string& x : extra) replaced = replaced || x.rfind(key, 0) == 0;
    if (!replaced) env_text.push_back(entry);
  }
  env_text.insert(env_text.end(), extra.begin(), extra.end());
  std::vector<char*> args, env;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  for (const std::string& e : env_text) env.push_back(const_cast<char*>(e.c_str()));
  env.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  // posix_spawn_file_actions_addchdir_np is glibc's; the child starts in `dir` through it.
  posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
  Child child;
  const int failed = posix_spawn(&child.pid, args[0], &actions, nullptr, args.data(), env.data());
  posix_spawn_file_actions_destroy(&actions);
  if (failed != 0) child.pid = -1;
  return child;
}

// Waits up to `limit` for the child; one still running then is killed. The exit status,
// or -1 for a child that was killed or ended by a signal.
int WaitWithin(Child& child, std::chrono::milliseconds limit, bool* killed) {
  *killed = false;
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    int status = 0;
    const pid_t done = waitpid(child.pid, &status, WNOHANG);
    if (done == child.pid) {
      child.pid = -1;
      return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    if (std::chrono::steady_clock::now() >= deadline) {
      kill(child.pid, SIGKILL);
      waitpid(child.pid, &status, 0);
      child.pid = -1;
      *killed = true;
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

// Kills the child at the end of the scope when it is still running (a test that failed
// half-way).
struct KillAtEnd {
  Child& child;
  ~KillAtEnd() {
    if (child.pid > 0) {
      kill(child.pid, SIGKILL);
      waitpid(child.pid, nullptr, 0);
    }
  }
};

// ---- DOSBox ------------------------------------------------------------------------------

// Starts dosbox on `batch` (DOS lines, joined with CR LF) with the drives `mounts` (letter
// and host folder), the first one current; its configuration, batch and log in `work`.
Child StartDosBox(const fs::path& work, const std::vector<std::pair<char, fs::path>>& mounts,
                  const std::vector<std::string>& batch) {
  std::string batch_text;
  for (const std::string& line : batch) batch_text += line + "\r\n";
  const fs::path batch_dir = work / "batch";
  fs::create_directories(batch_dir);
  WriteFile(batch_dir / "RUN.BAT", batch_text);

  std::string conf =
      "[sdl]\nfullscreen=false\noutput=surface\n"
      "[dosbox]\nmachine=svga_s3\nmemsize=4\n"
      "[cpu]\ncore=normal\ncputype=auto\ncycles=fixed 20000\n"
      "[mixer]\nnosound=true\n[speaker]\npcspeaker=false\ntandy=off\n"
      "[sblaster]\nsbtype=none\n[gus]\ngus=false\n[midi]\nmpu401=none\n"
      "[joystick]\njoysticktype=none\n"
      "[serial]\nserial1=disabled\nserial2=disabled\nserial3=disabled\nserial4=disabled\n"
      "[dos]\nkeyboardlayout=none\n"
      "[autoexec]\n";
  for (const auto& [letter, folder] : mounts) {
    conf += std::string("mount ") + letter + " \"" + folder.string() + "\"\n";
  }
  conf += "mount f \"" + batch_dir.string() + "\"\n";
  conf += std::string(1, mounts[0].first) + ":\ncall F:\\RUN.BAT\nexit\n";
  WriteFile(work / "dosbox.conf", conf);
  const fs::path home = work / "home";
  fs::create_directories(home);

  return Start({QUORVANE_DOSBOX, "-conf", (work / "dosbox.conf").string()}, work,
               {"HOME=" + home.string(), "SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy"},
               work / "dosbox.log");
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

// Batch lines that append "tag N" to `file`, N the errorlevel (0 to 9, "10+" above).
std::vector<std::string> RecordErrorlevel(const std::string& tag, const std::string& file) {
  std::vector<std::string> lines;
  lines.push_back("IF ERRORLEVEL 10 GOTO " + tag + "_10");
  for (int level = 9; level >= 0; --level) {
    lines.push_back("IF ERRORLEVEL " + std::to_string(level) + " GOTO " + tag + "_" +
                    std::to_string(level));
  }
  for (int level = 10; level >= 0; --level) {
    lines.push_back(":" + tag + "_" + std::to_string(level));
    lines.push_back("ECHO " + tag + " " + (level == 10 ? "10+" : std::to_string(level)) + " >>" +
                    file);
    lines.push_back("GOTO " + tag + "_DONE");
  }
  lines.push_back(":" + tag + "_DONE");
  return lines;
}

// The lines "tag N" of a file RecordErrorlevel wrote, as tag -> N.
std::map<std::string, std::string> Errorlevels(const fs::path& file) {
  std::map<std::string, std::string> levels;
  std::istringstream in(ReadFile(file));
  std::string tag, level;
  while (in >> tag >> level) levels[tag] = level;
  return levels;
}

void NeedTools() {
  ASSERT_TRUE(fs::exists(QUORVANE_DOSBOX)) << "dosbox is not installed (Debian: dosbox)";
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

struct Call {
  std::string name;  // the example's folder name
  fs::path folder;
  std::string time;  // HH:MM the call ended
};

// The time a call ended: its last "Logged off at HH:MM" line, else its log-on line's time.
std::string CallTime(const std::string& entry) {
  std::string time, line;
  std::istringstream in(entry);
  while (std::getline(in, line)) {
    const size_t off = line.find("Logged off at ");
    if (off != std::string::npos) time = line.substr(off + 14, 5);
  }
  if (!time.empty()) return time;
  in.clear();
  in.str(entry);
  while (std::getline(in, line)) {
    const size_t on = line.find(" logged on at ");
    if (on != std::string::npos) return line.substr(on + 14 + 9, 5);
  }
  return "";
}

// The example's calls in the order they ended, as the demo plays them.
std::vector<Call> ExampleCalls() {
  std::vector<Call> calls;
  for (const auto& entry : fs::directory_iterator(fs::path(QUORVANE_EXAMPLE_BBS) / "calls")) {
    Call call{entry.path().filename().string(), entry.path(),
              CallTime(ReadFile(entry.path() / "entry.log"))};
    calls.push_back(call);
  }
  std::sort(calls.begin(), calls.end(), [](const Call& a, const Call& b) {
    return a.time != b.time ? a.time < b.time : a.name < b.name;
  });
  return calls;
}

// A call's moment: the example's day at `time` (HH:MM), or a time given in full.
ClockReading At(const ClockReading& day, const std::string& time) {
  ClockReading at = day;
  at.hour = std::stoi(time.substr(0, 2));
  at.minute = std::stoi(time.substr(3, 2));
  return at;
}

// A copy of the example BBS without its calls/ folder.
void CopyExampleBbs(const fs::path& to) {
  fs::create_directories(to);
  for (const auto& entry : fs::directory_iterator(QUORVANE_EXAMPLE_BBS)) {
    if (entry.path().filename() == "calls") continue;
    fs::copy(entry.path(), to / entry.path().filename(),
             fs::copy_options::recursive | fs::copy_options::copy_symlinks);
  }
}

// The 4000 bytes of `console` as text-mode video memory holds them, written from the
// console's own cells: the byte, then the colour on black with bit 7 for blinking.
std::string VideoMemory(const Console& console) {
  std::string cells;
  for (int row = 1; row <= 25; ++row) {
    for (int column = 1; column <= 80; ++column) {
      const ConsoleCell& cell = console.At(row, column);
      cells += static_cast<char>(cell.byte);
      cells += static_cast<char>(cell.colour >= 16 ? 0x80 | (cell.colour - 16) : cell.colour);
    }
  }
  return cells;
}

// A direct run in `folder` at `now`; its console.
Console DirectRun(const fs::path& folder, const ClockReading& now) {
  Console console;
  FixedClock clock(now);
  FileSystem files(folder.string(), [](char) { return std::string(); });
  RunQuorvane(RunPlatform{files, console, clock});
  return console;
}

// Tells where two screens differ, row by row.
std::string ScreenDifference(const std::string& shown, const std::string& expected) {
  std::ostringstream out;
  if (shown.size() != expected.size()) {
    out << "sizes " << shown.size() << " and " << expected.size() << "\n";
    return out.str();
  }
  for (size_t i = 0; i < shown.size(); i += 2) {
    if (shown.compare(i, 2, expected, i, 2) != 0) {
      const size_t cell = i / 2;
      out << "row " << cell / 80 + 1 << " column " << cell % 80 + 1 << ": shown byte "
          << int(static_cast<unsigned char>(shown[i])) << " attribute "
          << int(static_cast<unsigned char>(shown[i + 1])) << ", expected "
          << int(static_cast<unsigned char>(expected[i])) << " attribute "
          << int(static_cast<unsigned char>(expected[i + 1])) << "\n";
    }
  }
  return out.str();
}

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
    WriteFile(direct / "TRIBBS.SYS", ReadFile(call.folder / "Tribbs.sys"));
    WriteFile(direct / "LOGS/callers.log",
              ReadFile(direct / "LOGS/callers.log") + ReadFile(call.folder / "entry.log"));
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
  WriteFile(bbs / "TRIBBS.SYS", ReadFile(first.folder / "Tribbs.sys"));
  WriteFile(bbs / "LOGS/callers.log",
            ReadFile(bbs / "LOGS/callers.log") + ReadFile(first.folder / "entry.log"));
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
  WriteFile(bbs / "TRIBBS.SYS", ReadFile(calls[0].folder / "Tribbs.sys"));
  WriteFile(bbs / "LOGS/callers.log",
            ReadFile(bbs / "LOGS/callers.log") + ReadFile(calls[0].folder / "entry.log"));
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
  WriteFile(bbs / "TRIBBS.SYS", ReadFile(calls[1].folder / "Tribbs.sys"));
  WriteFile(bbs / "LOGS/callers.log",
            ReadFile(bbs / "LOGS/callers.log") + ReadFile(calls[1].folder / "entry.log"));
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
    WriteFile(node / "TRIBBS.SYS", ReadFile(first.folder / "Tribbs.sys"));
    WriteFile(node / "LOGS/callers.log",
              ReadFile(node / "LOGS/callers.log") + ReadFile(first.folder / "entry.log"));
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
