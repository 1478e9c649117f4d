// The run as the BBS starts it after every call, on the process's own console, clock and
// files (the working directory), for every system's main.
#pragma once

#include <string>

namespace quorvane {

// Runs once and ends the console's session. When the run failed and standard error is not
// the terminal the screen is drawn on, returns the line for the sysop's record (standard
// error): "quorvane: " + what failed and why + "\n"; else the empty text.
std::string RunAfterCall();

}  // namespace quorvane
