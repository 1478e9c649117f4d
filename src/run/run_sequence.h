// The run from start to end: the phases in order, the dispatch of the new-user and
// dropped-carrier work, and the one place where failures are caught.
#pragma once

#include <string>

#include "run/run_state.h"

namespace quorvane {

// How a run ended.
struct RunOutcome {
  enum class End {
    kCompleted,    // the bulletins were made and the caller's events done
    kExcluded,     // the caller is on the exclude list
    kNoCallToday,  // the log holds no log-on of the caller today
    kFailed,       // a handler's message stands on row 20
  };
  End end = End::kCompleted;
  // kFailed: what failed and the system's reason, for the sysop's record
  // ("cannot write SCREENS\LASTTEN.bbs: permission denied"); row 20 shows only the
  // handler's fixed message.
  std::string failure_detail;
  // The caller's UserName as the drop file gives it; empty when the run ended before.
  std::string caller;
};

// One whole run on `platform`. Every end of the run comes back here, failures included:
// their handler's message is shown on row 20 and every file is closed.
RunOutcome RunQuorvane(const RunPlatform& platform);

}  // namespace quorvane
