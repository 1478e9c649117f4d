// "A run now" of the setup check: what a run started now would do for the caller in the
// drop file, step by step as the run's own plan has them, up to the first step it could
// not get past.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "check/check_paths.h"
#include "common/text_sink.h"
#include "inputs/bulletin_config.h"
#include "inputs/caller_info.h"
#include "inputs/callers_log.h"
#include "platform/clock.h"

namespace quorvane {

// Where the callers log holds the caller when it holds no log-on of today.
struct LogSightings {
  std::vector<std::string> other_days;  // dates (MM/DD/YY) of the caller's log-ons, in order
  std::vector<std::string> other_case;  // the caller's names written in another letter case
};

// What the check read for a run now, once the configuration and the drop file are read.
struct RunNowRead {
  // The exclude list when ExcludeFlag is on: the matching line, or the reason the read
  // failed.
  std::optional<std::string> exclude_match;
  std::optional<std::string> exclude_failure;
  // What the scan of the callers log gave.
  std::optional<LogScanResult> scan;
  std::optional<std::string> scan_failure;
  std::string today;                      // MM/DD/YY
  std::optional<LogSightings> sightings;  // looked for when the log holds no call of today
  // The first record of Quorvane.dat as stored, and the clock's reading now: a run now
  // puts a record of this call in front of it.
  std::optional<std::string> newest_record;
  ClockReading now;
};

// What the check found out about a run now, beyond the listing of the files.
struct RunNowFacts {
  const BulletinConfig* config = nullptr;  // null when Quorvane.cfg cannot be read
  const CallerInfo* caller = nullptr;      // null when the drop file cannot be read
  const RunNowRead* read = nullptr;        // what the check read
  // Whether the exclude list (when ExcludeFlag is on) and the callers log can be read.
  bool exclude_readable = false;
  bool log_readable = false;
  std::string log_host_path;
  // The templates, by configuration line: whether each can be read.
  std::map<int, bool> templates_ok;
  // Whether the caller's number can name a file.
  bool personal_name_ok = true;
  // The files a run writes, judged, by DOS path.
  const std::map<std::string, FileCheck>* outputs = nullptr;
};

// What the section found: problems no other section tells, warnings and notes.
struct RunNowFindings {
  std::vector<Finding> problems;
  std::vector<std::string> warnings;
  std::vector<std::string> notes;
};

// Prints the section.
RunNowFindings PrintRunNow(const RunNowFacts& facts, TextSink& out);

}  // namespace quorvane
