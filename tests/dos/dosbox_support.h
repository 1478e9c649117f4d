// What the DOS tests share: files read and written whole, child processes with a time
// limit, DOSBox's generated configuration, errorlevels told apart in a batch, the example
// day's calls, and screens as DOS's video memory holds them.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/clock.h"
#include "platform/console.h"

namespace quorvane::test {

namespace fs = std::filesystem;

// The example's calls are dated 12/22/26.
constexpr ClockReading kExampleDay{2026, 12, 22, 0, 0, 0, 0};

// ---- files -------------------------------------------------------------------------------

// The whole file's bytes ("" where it cannot be read).
std::string ReadFile(const fs::path& path);

// Writes `bytes` as the whole file; fails the test when it cannot.
void WriteFile(const fs::path& path, const std::string& bytes);

// `text` with its ASCII capitals in lower case.
std::string Lower(std::string text);

// Every file below `root` (relative name, bytes), names in byte order as the host has them.
std::map<std::string, std::string> FilesBelow(const fs::path& root);

// Every file below `root` by its relative name in lower case, for comparing a tree DOS
// wrote (no letter case; DOSBox makes new names upper case) with one the host wrote.
std::map<std::string, std::string> FilesBelowAnyCase(const fs::path& root);

// ---- processes ---------------------------------------------------------------------------

// A started child process (pid -1: none, or it has been waited for).
struct Child {
  pid_t pid = -1;
};

// Starts `argv` in `dir` with the environment of this process and `extra` on top, its
// standard output and error going to `output`.
Child Start(const std::vector<std::string>& argv, const fs::path& dir,
            const std::vector<std::string>& extra, const fs::path& output);

// Waits up to `limit` for the child; one still running then is killed. The exit status,
// or -1 for a child that was killed or ended by a signal.
int WaitWithin(Child& child, std::chrono::milliseconds limit, bool* killed);

// Kills the child at the end of the scope when it is still running (a test that failed
// half-way).
struct KillAtEnd {
  Child& child;
  ~KillAtEnd();
};

// ---- DOSBox ------------------------------------------------------------------------------

// The machine a generated DOSBox configuration describes.
struct DosBoxMachine {
  int memsize_mb = 16;
  std::string cputype = "auto";
  std::string cycles = "max";
  std::string dos_settings;  // more lines of its [dos] section ("xms=false\n")
};

// A DOSBox configuration with no sound, serial ports or keyboard layout for `machine`,
// whose [autoexec] section is `autoexec` (lines ending in "\n", the last one "exit").
std::string DosBoxConfiguration(const DosBoxMachine& machine, const std::string& autoexec);

// Writes the batch file `path` from DOS lines, joined with CR LF.
void WriteBatch(const fs::path& path, const std::vector<std::string>& batch);

// The environment dosbox runs in with no display or sound, its HOME made in `work`.
std::vector<std::string> DosBoxEnvironment(const fs::path& work);

// Fails the test when dosbox is not installed.
void NeedDosBox();

// Batch lines that append "tag N" to `file`, N the errorlevel (0 to 9, "10+" above).
std::vector<std::string> RecordErrorlevel(const std::string& tag, const std::string& file);

// The lines "tag N" of a file RecordErrorlevel wrote, as tag -> N.
std::map<std::string, std::string> Errorlevels(const fs::path& file);

// ---- the example day ---------------------------------------------------------------------

// One of the example's calls.
struct Call {
  std::string name;  // the example's folder name
  fs::path folder;
  std::string time;  // HH:MM the call ended
};

// The time a call ended: its last "Logged off at HH:MM" line, else its log-on line's time.
std::string CallTime(const std::string& entry);

// The example's calls in the order they ended, as the demo plays them.
std::vector<Call> ExampleCalls();

// A call's moment: `day` at `time` (HH:MM).
ClockReading At(const ClockReading& day, const std::string& time);

// A copy of the example BBS without its calls/ folder.
void CopyExampleBbs(const fs::path& to);

// Puts `call` in place in `bbs` as the BBS does before the bulletins are made: its drop
// file as TRIBBS.SYS, its entry added to LOGS/callers.log.
void PutCallInPlace(const fs::path& bbs, const Call& call);

// A run of the host's own program in `folder` at `now`; its console.
Console DirectRun(const fs::path& folder, const ClockReading& now);

// ---- screens -----------------------------------------------------------------------------

// The 4000 bytes of `console` as text-mode video memory holds them, written from the
// console's own cells: the byte, then the colour on black with bit 7 for blinking.
std::string VideoMemory(const Console& console);

// Tells where two screens in video memory's form differ, cell by cell.
std::string ScreenDifference(const std::string& shown, const std::string& expected);

}  // namespace quorvane::test
