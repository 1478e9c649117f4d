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
  // The caller of a run cut off earlier (a kill, a crash, a power cut) that this run
  // finished first, as the caller history names it; empty when there was none.
  std::string finished_earlier;
};

// One whole run on `platform`. Every end of the run comes back here, failures included:
// their handler's message is shown on row 20 and every file is closed.
RunOutcome RunQuorvane(const RunPlatform& platform);

// What FinishCutOffRun did.
struct FinishOutcome {
  enum class End {
    kNothing,   // no run was waiting to be finished
    kFinished,  // the cut-off run's remaining steps are done and its record removed
    kSetAside,  // its record could not be read and was set aside (Quorvane.jnx)
    kBusy,      // another node held the lock for the whole wait
    kFailed,    // finishing failed: the history handler's message stands on row 20
  };
  End end = End::kNothing;
  // kFinished: the cut-off run's caller, as the caller history names it.
  std::string caller;
  // kSetAside: why the record could not be read; kFailed: what failed and why.
  std::string detail;
};

// Takes the node lock (waiting as a run waits) and only finishes a run that was cut off
// (a kill, a crash, a power cut) in the working directory of `platform.files`, with that
// run's own data, each of its remaining steps once; no call of its own. Its console gets
// the line that a run shows below the frame for a finished or set-aside record, or the
// history handler's message on row 20 for a failure (or the busy message). For a server
// whose earlier self died while it ran a call: the call is done once this returns
// kFinished.
FinishOutcome FinishCutOffRun(const RunPlatform& platform);

}  // namespace quorvane
