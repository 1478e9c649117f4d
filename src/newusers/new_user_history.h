// The new-user bulletin phase: Quorvann.dat shifted with the new user in front, then the
// last-ten-new-users screens.
#pragma once

namespace quorvane {

struct RunState;

// Puts the caller history's newest caller in front of the new-user history and replaces
// Quorvann.dat; unless LtnuBaseName is NONE, writes each screen whose flag is on and the
// done line on row 22. Runs under the handler of the event before it.
void NewUserBulletin(RunState& run);

}  // namespace quorvane
