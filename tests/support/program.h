// Driving the built program from tests: starting it in a BBS directory, waiting for it,
// ending it outright, and the dates and leftovers such runs deal with. The process calls
// have one implementation per operating system (program_posix.cpp, program_windows.cpp).
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace quorvane::testing {

// Today's date in the log's form (MM/DD/YY) on the real clock, `days` later.
std::string LogDate(int days = 0);

// Every temporary file ("*.tmp") below `root`.
std::vector<std::string> TemporaryFiles(const std::string& root);

// A run of the program that a test started.
struct Process {
  long id = 0;                // the process id
  std::intptr_t handle = -1;  // Windows: the process handle, closed by WaitFor
};

// How a run ended: it exited with `code`, or it was ended outright by Kill.
struct ProgramEnd {
  bool exited = false;
  int code = -1;
  bool killed = false;
  bool ExitedWith(int expected) const { return exited && code == expected; }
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

// Ends the run at once, as a power cut or SIGKILL would: it gets no chance to clean up.
// Nothing happens when it has ended already.
void Kill(const Process& process);

// Whether the run has ended, without waiting.
bool HasEnded(const Process& process);

// Whether the run holds the file `path` open.
bool HasOpen(const Process& process, const std::string& path);

// A whole run whose standard output is a pipe: what it printed and how it ended.
struct ProgramOutput {
  ProgramEnd end;
  std::string text;
};
ProgramOutput RunProgram(const std::string& binary, const std::string& dir);

// A whole run whose output has nowhere to go: it starts with no standard input, output
// and error at all, or with standard output a pipe that nobody reads any more.
enum class BrokenOutput { kNoStandardStreams, kClosedPipe };
ProgramEnd RunWithBrokenOutput(const std::string& binary, const std::string& dir, BrokenOutput how);

}  // namespace quorvane::testing
