// The run from start to end: the phases in order, the dispatch of the new-user and
// dropped-carrier work, and the one place where failures are caught.
#pragma once

#include "run/run_state.h"

namespace quorvane {

// One whole run on `platform`. Every end of the run comes back here, failures included:
// their handler's message is shown on row 20 and every file is closed.
void RunQuorvane(const RunPlatform& platform);

}  // namespace quorvane
