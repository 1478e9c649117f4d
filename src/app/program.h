// What every system's main shares: the command line's choice among --version, --help,
// --check, --serve and the run after a call, and how each one ends.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "common/text_sink.h"

namespace quorvane {

// What differs from one system's program to another's.
struct ProgramSide {
  const char* release;  // the release number, as --version and --check show it
  // What this system's check adds to the listing (DOS: the node lock); may be empty.
  std::function<void(TextSink&)> more_check;
  // quorvane --serve FOLDER...: the server, or the line that says it is not in this program;
  // returns the exit status.
  std::function<int(const std::vector<std::string>& folders)> serve;
};

// The whole program for the command line `argc`/`argv`; returns its exit status.
int RunProgram(int argc, char** argv, const ProgramSide& side);

}  // namespace quorvane
