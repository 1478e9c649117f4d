// Driving the built program from tests: starting it in a BBS directory, waiting for it,
// and the dates and leftovers such runs deal with.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace quorvane::test {

// Today's date in the log's form (MM/DD/YY) on the real clock, `days` later.
std::string LogDate(int days = 0);

// Starts `binary` in `dir` with no arguments, its standard output going to the file
// `output`.
pid_t StartProgram(const char* binary, const std::string& dir, const std::string& output);

// Waits for the process and gives its wait status.
int WaitFor(pid_t pid);

}  // namespace quorvane::test
