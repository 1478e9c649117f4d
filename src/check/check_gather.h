// What the setup check gathers from disk before it judges anything: where each path
// leads, what the run's own readers make of the configuration, the drop file, the exclude
// list and the log, and the first bytes of each file a run reads. Nothing is written,
// created or locked; a file that is not a regular file is never opened.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "check/check_paths.h"
#include "check/check_run_now.h"
#include "inputs/bulletin_config.h"
#include "inputs/caller_info.h"
#include "inputs/callers_log.h"
#include "platform/clock.h"
#include "platform/files.h"

namespace quorvane {

// What one of the run's own readers made of a file that opens: its value, or why it
// failed and the file's lines by the line rule.
template <typename Value>
struct ReadResult {
  std::optional<Value> value;
  std::string failure;
  std::optional<std::vector<std::string>> lines;  // when the read failed
};

struct Gathered {
  InputFacts config_file;
  ReadResult<BulletinConfig> config;
  InputFacts drop_file;
  ReadResult<CallerInfo> caller;
  // Known once the configuration is read.
  std::optional<InputFacts> exclude_file;  // when ExcludeFlag is on
  InputFacts log_file;
  std::map<int, InputFacts> templates;  // by line, those that are not NONE
  std::map<std::string, PathFacts> outputs;
  RunNowRead run_now;
};

// Whether a file a run reads is a regular file that opens.
bool Opens(const InputFacts& facts);

// Everything the check looks at, read once.
Gathered Gather(FileSystem& files, Clock& clock);

}  // namespace quorvane
