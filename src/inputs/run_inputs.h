// What a run reads before it changes anything, in the order it reads it, and the gate it
// decides: the configuration, the drop file, the exclude list (only when ExcludeFlag is
// on) and the scan of the callers log. The run reads them through ReadRunInputs; the setup
// check, which looks at each file before it opens it, decides by the same GateOf.
#pragma once

#include <optional>
#include <string>

#include "inputs/bulletin_config.h"
#include "inputs/caller_info.h"
#include "inputs/callers_log.h"
#include "inputs/run_plan.h"
#include "platform/clock.h"

namespace quorvane {

class FileSystem;

// How a run goes on once its inputs are read.
enum class Gate {
  kExcluded,     // ExcludeFlag is on and the list names the caller: the run ends
  kNoCallToday,  // the log holds no log-on of the caller dated today: the run ends
  kPlanned,      // the run carries out its plan (inputs/run_plan.h)
};

struct RunInputs {
  BulletinConfig config;
  // The drop file's caller, with the log scan's flags and counts added once it is read.
  CallerInfo caller;
  // The exclude list's line that names the caller (read only when ExcludeFlag is on).
  std::optional<std::string> exclude_line;
  LogScanResult scan;
};

// Told of each read before it is made, with what has been read so far: the run installs
// the read's error handler and shows its console lines.
class RunInputsObserver {
 public:
  virtual ~RunInputsObserver() = default;
  virtual void Reading(HandlerId handler, const RunInputs& so_far) = 0;
  // The exclude check's answer is in `read.exclude_line`.
  virtual void ExcludeChecked(const RunInputs& read) = 0;
};

// The caller with the log scan's flags and counts of the caller's entries of today, as the
// caller's history record stores them.
CallerInfo WithScan(CallerInfo caller, const LogScanResult& scan);

// The gate of inputs read: an excluded caller first (only when ExcludeFlag is on), then a
// scan that found no call of today.
Gate GateOf(const BulletinConfig& config, const std::optional<std::string>& exclude_line,
            const LogScanResult& scan);

// Reads the inputs in the working directory of `fs` as a run does, up to the read that
// decides the run ends; the log scan looks for today's date of `clock`, read just before
// it. A file that cannot be read, or is missing, is the read's failure (RunFailure).
Gate ReadRunInputs(FileSystem& fs, Clock& clock, RunInputs& read, RunInputsObserver& observer);

}  // namespace quorvane
