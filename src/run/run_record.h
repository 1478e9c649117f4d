// The record of a run under way (Quorvane.jnl): the call's own data and, for each step of
// its plan, what a later run needs to tell whether the step was done, and to do it as this
// run would have done it. It is made durable before the run's first change, each step is
// noted done as it goes (unsynced: a note survives a kill, and after a power cut the files
// themselves tell), and it is removed when the run ends, normally or through a handler.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "inputs/bulletin_config.h"
#include "inputs/caller_info.h"
#include "inputs/callers_log.h"
#include "platform/clock.h"

namespace quorvane {

// The version this program writes; a record of a higher one is not read.
inline constexpr std::uint16_t kRunRecordVersion = 1;

// What a step's file was when the run began.
struct StepFacts {
  // Replacements: the target was there.
  bool existed = false;
  // Histories: a checksum of the whole content before the run (empty: could not be read).
  std::optional<std::uint64_t> checksum;
  // Appends that are the first of the run to their file: where the text begins.
  std::optional<std::uint64_t> append_at;
};

struct RunRecord {
  long process_id = 0;  // names the temporary files of the run's replacements
  BulletinConfig config;
  CallerInfo caller;  // the password left out: it is never written anywhere
  LogScanResult scan;
  std::string today_text;
  ClockReading clock;            // the reading the caller's record took its time from
  std::vector<StepFacts> steps;  // one for each step the run carries out (RunPlan::steps)
  std::vector<bool> done;        // the steps noted done
};

// A checksum of a file's content, as StepFacts keeps it.
std::uint64_t ContentChecksum(std::string_view bytes);

// The record's bytes, without notes.
std::string EncodeRunRecord(const RunRecord& record);
// The note that step `step` is done, appended to the record.
std::string EncodeStepDone(size_t step);

// Reads a record and its notes. Empty, with `why` set, when it is cut short, damaged, of a
// newer version or no record at all; a note cut short at the end (a kill while it was
// written) is left out.
std::optional<RunRecord> DecodeRunRecord(std::string_view bytes, std::string* why);

}  // namespace quorvane
