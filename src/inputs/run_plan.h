// The plan of a run: once the configuration, the drop file and the log scan are read, the
// files a run changes follow from them alone. The run carries the plan out step by step,
// the setup check prints and judges the same plan, and the preview lists its screens
// from it, so the three cannot disagree on what a run writes.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "common/file_names.h"
#include "inputs/bulletin_config.h"
#include "inputs/caller_info.h"
#include "inputs/callers_log.h"

namespace quorvane {

// The error handlers of a run, each installed by its phase before the phase opens its
// first file and in force until the next is installed. Their row-20 texts live with the
// run sequence.
enum class HandlerId {
  kConfig,
  kDropFile,
  kExcludeList,
  kCallersLog,
  kHistory,
  kNewUserScreens,
  kDropCarrierScreens,
};

// The pieces of work after the log scan, in the order a run does them.
enum class Phase {
  kCallerHistory,     // the node lock, Quorvane.dat and the last-ten-callers screens
  kNewUserEvent,      // welcome screens and the new-user notices
  kDropCarrierEvent,  // dropped-carrier screens and notices
  kNewUserBulletin,   // Quorvann.dat and the last-ten-new-users screens
};

enum class StepKind {
  kLock,            // the node lock Quorvane.lck, taken and held to the run's end
  kReplaceHistory,  // a history file replaced whole
  kReplaceScreen,   // a bulletin screen replaced whole
  kAppendTemplate,  // a template copied onto the end of the caller's own screen
  kAppendNotice,    // a notice appended to one of the sysop's notification files
};

// Which runs a step belongs to, by the dispatch's facts.
enum class When {
  kAlways,          // every run that finds the caller today
  kNewUser,         // a run for a new user
  kDroppedCarrier,  // a run for a dropped carrier
};

// Why the configuration leaves a step out of every run.
enum class SkipReason {
  kSwitchOff,  // the screen's switch is not on
  kNone,       // the line is NONE (a template, or the base name of the new users' screens)
};

struct Skip {
  const ConfigLine* line = nullptr;  // the configuration line that leaves the step out
  SkipReason reason = SkipReason::kSwitchOff;
};

struct PlanStep {
  Phase phase = Phase::kCallerHistory;
  StepKind kind = StepKind::kLock;
  When when = When::kAlways;
  // Histories and screens: the bulletin whose history or screen the step replaces.
  std::optional<Bulletin> bulletin;
  // Templates and notices: the event whose screen or notice the step appends.
  std::optional<EventKind> event;
  // The DOS path of the file the step changes, as the run opens it.
  std::string path;
  // Screens, templates and notices: the rendering.
  std::optional<Rendering> rendering;
  // The configuration line that asks for the step: a screen's switch, a template's entry,
  // the notices' base name. None for the lock and the histories.
  const ConfigLine* config_line = nullptr;
  // kAppendTemplate: the template, as configured.
  std::string template_path;
  HandlerId handler = HandlerId::kHistory;
  // True when the step always makes a new file (a replacement renames a new file into
  // place); false when it creates the file only when it is missing (the lock, appends).
  bool always_creates = false;
  // Set when the configuration leaves the step out of every run.
  std::optional<Skip> skip;
};

struct RunPlan {
  // The dispatch's facts, from the log scan's flags.
  bool new_user = false;
  bool dropped_carrier = false;
  // Every step a run with this configuration and caller could take, in the order a run
  // takes them: those of every run, of a new user and of a dropped carrier, with the ones
  // the configuration leaves out (`skip`).
  std::vector<PlanStep> candidates;
  // The candidates this run carries out, in order: not left out, and of its facts.
  std::vector<PlanStep> steps;
};

// Whether a run with these facts takes a step that is not left out.
bool Applies(const PlanStep& step, bool new_user, bool dropped_carrier);

// The steps of a run whose log scan found the caller today (`scan.FoundAny`), in order:
// the lock, Quorvane.dat, each last-ten-callers screen whose switch is on; for a new user
// each welcome template that is not NONE and both notices; for a dropped carrier the same
// with its own templates; for a new user Quorvann.dat and, unless LtnuBaseName is NONE,
// each last-ten-new-users screen whose switch is on. `caller` is the drop file's caller.
// The candidates are all of these steps whatever the facts, each screen and template with
// its switch or entry.
RunPlan PlanRun(const BulletinConfig& config, const CallerInfo& caller, const LogScanResult& scan);

}  // namespace quorvane
