// Driving the built program from tests: starting it in a BBS directory, waiting for it,
// ending it outright, and the dates and leftovers such runs deal with. The process calls
// have one implementation per operating system (program_posix.cpp, program_windows.cpp).
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

namespace quorvane::test {

// Today's date in the log's form (MM/DD/YY) on the real clock, `days` later.
std::string LogDate(int days = 0);

// A run of the program that a test started.
struct Process {
  long id = 0;                // the process id
  std::intptr_t handle = -1;  // Windows: the process handle, closed by WaitFor
  std::string program;        // the program file it runs
};

// How a test ends a run from outside. kKill cannot be caught: SIGKILL, TerminateProcess on
// Windows. The others are the ending signals that a run catches: SIGTERM, SIGINT and SIGHUP
// on POSIX; on Windows the console's Ctrl-C, Ctrl-Break and close events stand for them.
enum class Ending { kKill, kTerminate, kInterrupt, kHangUp };
const char* EndingName(Ending ending);

// Whether a test can end a run it started in this way here. On Windows only kKill: the
// console events reach only processes that share the test's console, and wine delivers
// none (GenerateConsoleCtrlEvent fails there).
bool CanEnd(Ending ending);

// How a run ended: it exited with `code`, or it was ended from outside by `ended_by`.
struct ProgramEnd {
  bool exited = false;
  int code = -1;
  std::optional<Ending> ended_by;
  bool ExitedWith(int expected) const { return exited && code == expected; }
  bool killed() const { return ended_by == Ending::kKill; }
};
std::ostream& operator<<(std::ostream& out, const ProgramEnd& end);

// Starts `binary` with no arguments in `dir`, its standard output going to the file
// `output` (created afresh), or to the null device when `output` is empty. A relative
// `binary` is taken from the directory of the test program. Standard input is the null
// device and there is no terminal or console.
Process StartProgram(const std::string& binary, const std::string& dir,
                     const std::string& output = "");

// Waits for the run to end.
ProgramEnd WaitFor(Process& process);

// Sends `ending` to the run (for kKill it ends at once, as a power cut would: it gets no
// chance to clean up). Nothing happens when it has ended already or when !CanEnd(ending).
void End(const Process& process, Ending ending);

// A watchdog: waits for the run for up to `limit`; one that has not ended by then is
// killed, and false is returned. `*end` is how it ended either way.
bool WaitWithin(Process& process, std::chrono::seconds limit, ProgramEnd* end);

// Whether the run has ended, without waiting.
bool HasEnded(const Process& process);

// Whether the run holds the file `path` open.
bool HasOpen(const Process& process, const std::string& path);

// Kills the run when it is still going `limit` after the watchdog was set; until then a
// test reads what the run prints.
class Watchdog {
 public:
  Watchdog(const Process& process, std::chrono::seconds limit);
  ~Watchdog();  // the run has ended: the watchdog goes

 private:
  std::mutex mutex_;
  std::condition_variable done_;
  bool finished_ = false;
  std::thread thread_;
};

// A whole run with the arguments `args`, its standard output and standard error pipes of
// their own: what it printed on each and how it ended. A run still going after 30 seconds
// is killed (a watchdog).
struct ProgramOutput {
  ProgramEnd end;
  std::string text;    // standard output
  std::string errors;  // standard error
};
ProgramOutput RunProgram(const std::string& binary, const std::string& dir,
                         const std::vector<std::string>& args = {});

// A whole run whose output has nowhere to go: it starts with no standard input, output
// and error at all, or with standard output a pipe that nobody reads any more.
enum class BrokenOutput { kNoStandardStreams, kClosedPipe };
ProgramEnd RunWithBrokenOutput(const std::string& binary, const std::string& dir, BrokenOutput how);

}  // namespace quorvane::test
