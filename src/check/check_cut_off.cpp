/*
 * Describes what an interrupted run left behind, as lines of text for the setup check. The run
 * record is looked at first: it may be unreadable, undecodable, at odds with its plan, or good,
 * and a good one yields a line for each step still open. A record set aside earlier is a separate
 * file with its own line.
 */
#include "check/check_cut_off.h"

#include <cstdint>

#include "common/file_names.h"
#include "common/texts.h"
#include "inputs/run_plan.h"
#include "platform/files.h"
#include "run/run_record.h"

namespace quorvane {
namespace {

// The lock step has no text because CutOffRunLines passes over it before asking for one.
std::string StepText(const PlanStep& step) {
  switch (step.kind) {
    case StepKind::kLock:
      return "";
    case StepKind::kReplaceHistory:
    case StepKind::kReplaceScreen:
      return step.path + " replaced";
    case StepKind::kAppendTemplate:
      return step.path + " appended to (" + step.template_path + ")";
    case StepKind::kAppendNotice:
      return step.path + " appended to (the notice)";
  }
  return "";
}

}  // namespace

std::vector<std::string> CutOffRunLines(FileSystem& files) {
  std::vector<std::string> lines;
  const std::string name(kRunRecordFileName);
  // SIZE_MAX sets no practical limit, since decoding needs the whole record; the set-aside file
  // below is looked at with 0 because only its existence matters.
  const auto look = LookAtContent(files, name, SIZE_MAX);
  if (!look) {
    lines.push_back(name + " is there but cannot be read: the next run fails on it");
  } else if (look->exists) {
    std::string why;
    const auto record = DecodeRunRecord(look->bytes, &why);
    if (!record) {
      lines.push_back(name + " is the record of a run cut off, but " + why +
                      ": the next run that takes the lock sets it aside as " +
                      std::string(kSetAsideRecordFileName) + " and finishes nothing");
    } else {
      const ClockReading& c = record->clock;
      lines.push_back(name + ": the run for the call of " + record->caller.UserName + " (" +
                      SystemDateText(c) + " " + SystemTimeText(c) +
                      ") was cut off before its end; the next run that takes the lock (" +
                      std::string(kLockFileName) + ") finishes it first, with that call's data");
      // The plan is worked out again from the configuration, caller and scan kept in the record,
      // which gives the step texts. Its steps pair with record->done by index, so a different
      // number of steps would attach the marks to the wrong ones.
      const RunPlan plan = PlanRun(record->config, record->caller, record->scan);
      if (plan.steps.size() != record->steps.size()) {
        lines.push_back(
            "  its steps do not match its call's plan: the next run that takes the "
            "lock sets it aside as " +
            std::string(kSetAsideRecordFileName) + " and finishes nothing");
        return lines;
      }
      size_t left = 0;
      for (size_t n = 0; n < plan.steps.size(); ++n) {
        // Lock steps never count as left: with a lock and three other steps, one of them noted
        // done, two lines follow and left is 2.
        if (plan.steps[n].kind == StepKind::kLock || record->done[n]) continue;
        ++left;
        lines.push_back("  left to do (not noted done): " + StepText(plan.steps[n]));
      }
      if (left == 0) lines.push_back("  every step is noted done: only the record is left");
    }
  }
  const std::string aside(kSetAsideRecordFileName);
  if (const auto set_aside = LookAtContent(files, aside, 0); set_aside && set_aside->exists) {
    lines.push_back(aside + ": the record of a cut-off run that could not be read, set aside; " +
                    "no run reads it: see what its call left, then remove it");
  }
  return lines;
}

}  // namespace quorvane
