// QVCALL.COM and quorvane --serve together, as a BBS inside DOSBox has them: Debian's
// dosbox with no display (SDL's dummy drivers) runs a batch file from a generated
// configuration whose [autoexec] mounts the folders, runs the batch and exits. A DOS loop
// keeps dosbox from ending on SIGTERM, so a watchdog ends a dosbox that hangs with SIGKILL.
//
// The example day (examples/bbs) is played as the BBS plays it: for each call the batch
// puts the call's drop file and log entry in place and runs QVCALL, which the host's
// server answers. The same day played by direct runs, on the same frozen clock, is what
// it must equal: every file byte for byte, and each screen QVCALL showed (read back from
// DOS's video memory by /S) cell by cell with its colours.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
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

extern char** environ;

namespace quorvane::test {
namespace {

namespace fs = std::filesystem;
using std::chrono::seconds;

// The moment both days are played at: the example's calls are dated 12/22/26.
constexpr ClockReading kFrozen{2026, 12, 22, 18, 0, 0, 0};
constexpr const char* kFrozenText = "2026-12-22 18:00:00";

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

// Runs `batch` (DOS lines, joined with CR LF) in dosbox with the drives `mounts` (letter
// and host folder), C: current. Fails the test when dosbox had to be killed.
void RunDosBox(const fs::path& work, const std::vector<std::pair<char, fs::path>>& mounts,
               const std::vector<std::string>& batch, std::chrono::seconds limit) {
  ASSERT_FALSE(mounts.empty());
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

  Child dosbox = Start({QUORVANE_DOSBOX, "-conf", (work / "dosbox.conf").string()}, work,
                       {"HOME=" + home.string(), "SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy"},
                       work / "dosbox.log");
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

// A direct run in `folder` on the frozen clock; its console.
Console DirectRun(const fs::path& folder) {
  Console console;
  FixedClock clock(kFrozen);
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

TEST_F(DosTest, ExampleDayThroughQvcallIsTheDirectDayFileForFileAndCellForCell) {
  NeedTools();
  ASSERT_TRUE(fs::exists(QUORVANE_LIBFAKETIME))
      << "libfaketime is not installed (Debian: faketime): " << QUORVANE_LIBFAKETIME;
  const std::vector<Call> calls = ExampleCalls();
  ASSERT_GE(calls.size(), 10u);

  // The direct day: each call's drop file and log entry put in place, then a run.
  const fs::path direct = work_ / "direct";
  CopyExampleBbs(direct);
  std::vector<std::string> direct_screens;
  for (const Call& call : calls) {
    WriteFile(direct / "TRIBBS.SYS", ReadFile(call.folder / "Tribbs.sys"));
    WriteFile(direct / "LOGS/callers.log",
              ReadFile(direct / "LOGS/callers.log") + ReadFile(call.folder / "entry.log"));
    direct_screens.push_back(VideoMemory(DirectRun(direct)));
  }
  // And a call on a second folder, a BBS with no drop file: a handler's message.
  const fs::path direct_failing = work_ / "direct-failing";
  CopyExampleBbs(direct_failing);
  const std::string failing_screen = VideoMemory(DirectRun(direct_failing));

  // The day in DOS: the BBS's folder on C:, the calls on D:, the failing BBS on E:.
  const fs::path served = work_ / "served", failing = work_ / "failing", d = work_ / "d";
  CopyExampleBbs(served);
  CopyExampleBbs(failing);
  fs::create_directories(d);
  fs::copy_file(QUORVANE_QVCALL, d / "QVCALL.COM");
  std::vector<std::string> batch = {"@ECHO OFF"};
  for (size_t i = 0; i < calls.size(); ++i) {
    const std::string tag = "C" + std::string(i < 9 ? "0" : "") + std::to_string(i + 1);
    fs::create_directories(d / tag);
    fs::copy_file(calls[i].folder / "Tribbs.sys", d / tag / "TRIBBS.SYS");
    fs::copy_file(calls[i].folder / "entry.log", d / tag / "ENTRY.LOG");
    // What the BBS does when a call ends, then its after-call batch.
    batch.push_back("COPY D:\\" + tag + "\\TRIBBS.SYS C:\\TRIBBS.SYS >NUL");
    batch.push_back("TYPE D:\\" + tag + "\\ENTRY.LOG >>C:\\LOGS\\CALLERS.LOG");
    batch.push_back("D:\\QVCALL /S:D:\\" + tag + ".SCR >>D:\\OUTPUT.TXT");
    for (const std::string& line : RecordErrorlevel(tag, "D:\\LEVELS.TXT")) batch.push_back(line);
  }
  batch.push_back("E:");
  batch.push_back("D:\\QVCALL /S:D:\\FAILING.SCR >>D:\\OUTPUT.TXT");
  for (const std::string& line : RecordErrorlevel("FAILING", "D:\\LEVELS.TXT")) {
    batch.push_back(line);
  }
  batch.push_back("C:");

  Child server = Start({QUORVANE_BINARY, "--serve", served.string(), failing.string()}, work_,
                       {std::string("LD_PRELOAD=") + QUORVANE_LIBFAKETIME,
                        std::string("FAKETIME=") + kFrozenText, "FAKETIME_DONT_FAKE_MONOTONIC=1"},
                       work_ / "serve.log");
  ASSERT_GT(server.pid, 0);
  KillAtEnd server_guard{server};
  const auto started = std::chrono::steady_clock::now() + seconds(20);
  while (ReadFile(work_ / "serve.log").find(failing.string() + ": served for QVCALL") ==
             std::string::npos &&
         std::chrono::steady_clock::now() < started) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ASSERT_NE(ReadFile(work_ / "serve.log").find(failing.string() + ": served for QVCALL"),
            std::string::npos)
      << "the server did not start:\n"
      << ReadFile(work_ / "serve.log");
  RunDosBox(work_, {{'C', served}, {'D', d}, {'E', failing}}, batch, seconds(300));
  kill(server.pid, SIGTERM);
  bool killed = false;
  const int server_status = WaitWithin(server, std::chrono::seconds(20), &killed);
  const std::string log = ReadFile(work_ / "serve.log");
  EXPECT_FALSE(killed) << log;
  EXPECT_EQ(server_status, 0) << log;

  // Every call ended with the run's exit status, 0, and QVCALL wrote nothing.
  const auto levels = Errorlevels(d / "LEVELS.TXT");
  EXPECT_EQ(levels.size(), calls.size() + 1) << ReadFile(d / "LEVELS.TXT");
  for (const auto& [tag, level] : levels) EXPECT_EQ(level, "0") << tag;
  EXPECT_EQ(ReadFile(d / "OUTPUT.TXT"), "");

  // Each screen shown in DOS is the direct run's console of the same call.
  for (size_t i = 0; i < calls.size(); ++i) {
    const std::string tag = "C" + std::string(i < 9 ? "0" : "") + std::to_string(i + 1);
    const std::string shown = ReadFile(d / (tag + ".SCR"));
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
  EXPECT_EQ(BridgeFilesBelow(served), std::vector<std::string>{});
  EXPECT_EQ(BridgeFilesBelow(failing), std::vector<std::string>{});
  EXPECT_EQ(BridgeFilesBelow(d), std::vector<std::string>{});

  // One log line for each call.
  size_t served_lines = 0;
  for (size_t at = log.find(": call "); at != std::string::npos; at = log.find(": call ", at + 1)) {
    ++served_lines;
  }
  EXPECT_EQ(served_lines, calls.size() + 1) << log;
  EXPECT_NE(log.find(failing.string() + ": call "), std::string::npos) << log;
}

// ---- QVCALL alone ------------------------------------------------------------------------

// With no server, QVCALL ends at its limit with errorlevel 3 and one line, and the folder
// is as it was: its request removed, nothing else changed.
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
  // It waited its limit, and no longer than dosbox's start and end take besides.
  EXPECT_GE(took, seconds(2));
  EXPECT_LT(took, seconds(2 + 60));
}

// A bad argument: what QVCALL takes, errorlevel 2, and no request.
TEST_F(DosTest, ABadArgumentGivesTheUsageAndErrorlevel2) {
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
      {"UNKNOWN", "/X", "2"},      {"NOSWITCH", "FOO", "2"},  {"ZERO", "/T:0", "2"},
      {"TOOLONG", "/T:3601", "2"}, {"NOTNUM", "/T:12A", "2"}, {"NOCOLON", "/T5", "2"},
      {"NOVALUE", "/T:", "2"},     {"NONAME", "/S:", "2"},    {"TWICE", "/T:5 /T:6", "2"},
      {"SAVE2", "/S:A /S:B", "2"}, {"HELP", "/?", "0"},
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
    EXPECT_NE(shown.find("Usage: QVCALL [/T:n] [/S:file]\r\n"), std::string::npos) << shown;
    EXPECT_EQ(shown.rfind("QVCALL: bad argument\r\n", 0) == 0, std::string(c.level) == "2")
        << shown;
  }
  EXPECT_TRUE(FilesBelow(bbs).empty());
}

}  // namespace
}  // namespace quorvane::test
