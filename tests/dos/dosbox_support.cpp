/*
 * Builds both sides of a comparison: a DOS machine run as a child process, and the same program
 * called directly in this process. For the DOS side, the configuration and batch texts are written
 * to disk, Start launches a command with the entries from DosBoxEnvironment, and WaitWithin has to
 * return before the output or the errorlevel file is complete enough to read. For the direct side,
 * CopyExampleBbs lays out a folder, PutCallInPlace adds one call to it, and DirectRun works there
 * at the moment At gives. File trees then meet as maps of name to bytes, screens as the strings
 * VideoMemory makes. The functions share no variables, only the files on disk and the Child whose
 * pid tells whether it still has to be waited for.
 */
#include "tests/dos/dosbox_support.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/files.h"
#include "run/run_sequence.h"

extern char** environ;

namespace quorvane::test {

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

void WriteFile(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
  // ASSERT_TRUE returns from this function only, so a caller carries on after a failed write
  // unless it checks for a fatal failure itself.
  ASSERT_TRUE(out.good()) << path;
}

std::string Lower(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

namespace {

// Every file below `root`, each relative name as `name_of` gives it.
template <typename NameOf>
std::map<std::string, std::string> FilesBelowNamed(const fs::path& root, NameOf name_of) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (entry.is_regular_file()) {
      files[name_of(fs::relative(entry.path(), root).generic_string())] = ReadFile(entry.path());
    }
  }
  return files;
}

}  // namespace

std::map<std::string, std::string> FilesBelow(const fs::path& root) {
  return FilesBelowNamed(root, [](std::string name) { return name; });
}

std::map<std::string, std::string> FilesBelowAnyCase(const fs::path& root) {
  return FilesBelowNamed(root, [](std::string name) { return Lower(std::move(name)); });
}

Child Start(const std::vector<std::string>& argv, const fs::path& dir,
            const std::vector<std::string>& extra, const fs::path& output) {
  std::vector<std::string> env_text;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string entry = *e;
    // The key keeps its "=", so an extra "HOME=/w" replaces HOME but leaves HOMEDIR alone.
    const std::string key = entry.substr(0, entry.find('=') + 1);
    bool replaced = false;
    for (const std::string& x : extra) replaced = replaced || x.rfind(key, 0) == 0;
    if (!replaced) env_text.push_back(entry);
  }
  env_text.insert(env_text.end(), extra.begin(), extra.end());
  // The pointers reach into `argv` and `env_text`, so both must stay unchanged until the spawn;
  // that is why `env_text` is completed first.
  std::vector<char*> args, env;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  for (const std::string& e : env_text) env.push_back(const_cast<char*>(e.c_str()));
  env.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Input from /dev/null gives a child that reads it an end of file instead of a wait.
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  // The actions run in the order they are added. This open comes before the change of folder, so a
  // relative `output` is resolved from this process's folder, not from `dir`.
  posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  // posix_spawn_file_actions_addchdir_np is glibc's; the child starts in `dir` through it.
  posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
  Child child;
  const int failed = posix_spawn(&child.pid, args[0], &actions, nullptr, args.data(), env.data());
  posix_spawn_file_actions_destroy(&actions);
  // posix_spawn returns an error number and may leave the pid unspecified, so it is set to -1
  // here, which KillAtEnd ignores.
  if (failed != 0) child.pid = -1;
  return child;
}

int WaitWithin(Child& child, std::chrono::milliseconds limit, bool* killed) {
  *killed = false;
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    int status = 0;
    const pid_t done = waitpid(child.pid, &status, WNOHANG);
    if (done == child.pid) {
      // Once waited for, the pid may be given to another process; -1 keeps KillAtEnd from
      // signalling it.
      child.pid = -1;
      return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    // Checked after the poll, so a child that ended during the last sleep still gives its own exit
    // status.
    if (std::chrono::steady_clock::now() >= deadline) {
      kill(child.pid, SIGKILL);
      // Blocks until the killed child is gone, leaving no zombie.
      waitpid(child.pid, &status, 0);
      child.pid = -1;
      *killed = true;
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

KillAtEnd::~KillAtEnd() {
  if (child.pid > 0) {
    kill(child.pid, SIGKILL);
    waitpid(child.pid, nullptr, 0);
  }
}

std::string DosBoxConfiguration(const DosBoxMachine& machine, const std::string& autoexec) {
  // `dos_settings` runs straight into the next section header, so when not empty it must end with
  // a newline. [autoexec] stays last because its lines are taken as commands.
  return "[sdl]\nfullscreen=false\noutput=surface\n"
         "[dosbox]\nmachine=svga_s3\nmemsize=" + std::to_string(machine.memsize_mb) + "\n"
         "[cpu]\ncore=normal\ncputype=" + machine.cputype + "\ncycles=" + machine.cycles + "\n"
         "[mixer]\nnosound=true\n[speaker]\npcspeaker=false\ntandy=off\n"
         "[sblaster]\nsbtype=none\n[gus]\ngus=false\n[midi]\nmpu401=none\n"
         "[joystick]\njoysticktype=none\n"
         "[serial]\nserial1=disabled\nserial2=disabled\nserial3=disabled\nserial4=disabled\n"
         "[dos]\nkeyboardlayout=none\n" + machine.dos_settings +
         "[autoexec]\n" + autoexec;
}

void WriteBatch(const fs::path& path, const std::vector<std::string>& batch) {
  std::string text;
  for (const std::string& line : batch) text += line + "\r\n";
  WriteFile(path, text);
}

std::vector<std::string> DosBoxEnvironment(const fs::path& work) {
  const fs::path home = work / "home";
  fs::create_directories(home);
  return {"HOME=" + home.string(), "SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy"};
}

void NeedDosBox() {
  ASSERT_TRUE(fs::exists(QUORVANE_DOSBOX)) << "dosbox is not installed (Debian: dosbox)";
}

std::vector<std::string> RecordErrorlevel(const std::string& tag, const std::string& file) {
  std::vector<std::string> lines;
  // IF ERRORLEVEL N holds for N and everything above, so the tests must go downwards. With
  // errorlevel 3, the tests for 10 to 4 fail and the one for 3 jumps to its label; 12 already
  // jumps at the first test and is recorded as "10+". The labels are made from `tag`, so each use
  // within one batch needs its own tag.
  lines.push_back("IF ERRORLEVEL 10 GOTO " + tag + "_10");
  for (int level = 9; level >= 0; --level) {
    lines.push_back("IF ERRORLEVEL " + std::to_string(level) + " GOTO " + tag + "_" +
                    std::to_string(level));
  }
  for (int level = 10; level >= 0; --level) {
    lines.push_back(":" + tag + "_" + std::to_string(level));
    lines.push_back("ECHO " + tag + " " + (level == 10 ? "10+" : std::to_string(level)) + " >>" +
                    file);
    // Without this jump the batch would fall through and record the lower levels too.
    lines.push_back("GOTO " + tag + "_DONE");
  }
  lines.push_back(":" + tag + "_DONE");
  return lines;
}

std::map<std::string, std::string> Errorlevels(const fs::path& file) {
  // A tag recorded more than once keeps its last level, and a file that cannot be read gives an
  // empty map.
  std::map<std::string, std::string> levels;
  std::istringstream in(ReadFile(file));
  std::string tag, level;
  while (in >> tag >> level) levels[tag] = level;
  return levels;
}

std::string CallTime(const std::string& entry) {
  std::string time, line;
  std::istringstream in(entry);
  while (std::getline(in, line)) {
    const size_t off = line.find("Logged off at ");
    if (off != std::string::npos) time = line.substr(off + 14, 5);
  }
  if (!time.empty()) return time;
  // The first pass ended at end of file, and str() does not reset that state; without clear() the
  // second pass would read nothing.
  in.clear();
  in.str(entry);
  while (std::getline(in, line)) {
    const size_t on = line.find(" logged on at ");
    // Skips the 14 characters of the phrase, then 9 more, the width of a date such as 12/22/26 and
    // a blank.
    if (on != std::string::npos) return line.substr(on + 14 + 9, 5);
  }
  return "";
}

std::vector<Call> ExampleCalls() {
  std::vector<Call> calls;
  for (const auto& entry : fs::directory_iterator(fs::path(QUORVANE_EXAMPLE_BBS) / "calls")) {
    calls.push_back(Call{entry.path().filename().string(), entry.path(),
                         CallTime(ReadFile(entry.path() / "entry.log"))});
  }
  // Directory order is unspecified. Two-digit hours and minutes sort correctly as text ("09:05"
  // before "14:30"), and calls in the same minute go by name.
  std::sort(calls.begin(), calls.end(), [](const Call& a, const Call& b) {
    return a.time != b.time ? a.time < b.time : a.name < b.name;
  });
  return calls;
}

ClockReading At(const ClockReading& day, const std::string& time) {
  ClockReading at = day;
  at.hour = std::stoi(time.substr(0, 2));
  at.minute = std::stoi(time.substr(3, 2));
  return at;
}

void CopyExampleBbs(const fs::path& to) {
  fs::create_directories(to);
  for (const auto& entry : fs::directory_iterator(QUORVANE_EXAMPLE_BBS)) {
    if (entry.path().filename() == "calls") continue;
    fs::copy(entry.path(), to / entry.path().filename(),
             fs::copy_options::recursive | fs::copy_options::copy_symlinks);
  }
}

void PutCallInPlace(const fs::path& bbs, const Call& call) {
  WriteFile(bbs / "TRIBBS.SYS", ReadFile(call.folder / "Tribbs.sys"));
  // Both reads finish before WriteFile truncates the log, so the earlier entries are kept.
  WriteFile(bbs / "LOGS/callers.log",
            ReadFile(bbs / "LOGS/callers.log") + ReadFile(call.folder / "entry.log"));
}

Console DirectRun(const fs::path& folder, const ClockReading& now) {
  Console console;
  FixedClock clock(now);
  FileSystem files(folder.string(), [](char) { return std::string(); });
  RunQuorvane(RunPlatform{files, console, clock});
  return console;
}

std::string VideoMemory(const Console& console) {
  std::string cells;
  for (int row = 1; row <= 25; ++row) {
    for (int column = 1; column <= 80; ++column) {
      const ConsoleCell& cell = console.At(row, column);
      cells += static_cast<char>(cell.byte);
      // Colours from 16 up are the blinking ones: 20 becomes 0x84, colour 4 with bit 7 set, while
      // 7 stays 0x07.
      cells += static_cast<char>(cell.colour >= 16 ? 0x80 | (cell.colour - 16) : cell.colour);
    }
  }
  return cells;
}

std::string ScreenDifference(const std::string& shown, const std::string& expected) {
  std::ostringstream out;
  if (shown.size() != expected.size()) {
    out << "sizes " << shown.size() << " and " << expected.size() << "\n";
    return out.str();
  }
  // Each cell is two bytes, so offset 162 is cell 81, shown as row 2 column 2. Equal screens give
  // an empty string.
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

}  // namespace quorvane::test
