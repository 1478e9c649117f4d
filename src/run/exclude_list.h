// The exclude list, Qvexclud.txt: callers who must not appear in the bulletins.
#pragma once

namespace quorvane {

struct RunState;

// Checks the caller against the list (only called when ExcludeFlag is on) and shows the
// result on rows 18 to 20. True when the caller is on the list and the run must end.
bool CheckExcludeList(RunState& run);

}  // namespace quorvane
