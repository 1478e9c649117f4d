// The caller history phase: Quorvane.dat shifted with this caller in front, then the
// last-ten-callers screens.
#pragma once

namespace quorvane {

struct RunState;

// Takes the multi-node lock, puts the caller in front of the history, replaces
// Quorvane.dat, reloads the table and writes each last-ten-callers screen whose flag is
// on (ANSI, ASCII, RIP in that order), all under the history-file handler.
void UpdateCallerHistory(RunState& run);

}  // namespace quorvane
