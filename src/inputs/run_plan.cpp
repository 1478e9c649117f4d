/*
 * Turns the configuration, the caller and the log scan into an ordered list of steps without
 * carrying any of them out. PlanRun starts with the lock and history steps and lets AddScreens and
 * AddEvent append the rest to the same vector. The order of the push_back calls is therefore the
 * order of the run.
 */
#include "inputs/run_plan.h"

#include "common/texts.h"

namespace quorvane {
namespace {

// Adds a step for each rendering whose switch is on, which may be none at all.
void AddScreens(RunPlan& plan, const BulletinConfig& config, Phase phase, Bulletin bulletin,
                HandlerId handler) {
  const std::string& base = ValueOf(config, BaseNameLine(bulletin));
  for (Rendering rendering : kRenderings) {
    const ConfigLine& on = SwitchLine(bulletin, rendering);
    if (!IsOn(ValueOf(config, on))) continue;
    // The step keeps the address of the ConfigLine, so that object has to outlive the plan.
    plan.steps.push_back(PlanStep{phase, StepKind::kReplaceScreen,
                                  ScreenPath(config.ScreenDir, base, rendering), rendering, &on, "",
                                  handler, true});
  }
}

// Templates go to the caller's own screen, named by UserNumber, and a NONE entry is skipped. The
// notices depend on no setting here, so an event with no templates still adds two steps.
void AddEvent(RunPlan& plan, const BulletinConfig& config, const CallerInfo& caller,
              EventKind kind) {
  const Phase phase = kind == EventKind::kNewUser ? Phase::kNewUserEvent : Phase::kDropCarrierEvent;
  const HandlerId handler =
      kind == EventKind::kNewUser ? HandlerId::kNewUserScreens : HandlerId::kDropCarrierScreens;
  for (Rendering rendering : kRenderings) {
    const ConfigLine& entry = TemplateLine(kind, rendering);
    const std::string& template_path = ValueOf(config, entry);
    if (IsNone(template_path)) continue;
    plan.steps.push_back(PlanStep{phase, StepKind::kAppendTemplate,
                                  ScreenPath(config.ScreenDir, caller.UserNumber, rendering),
                                  rendering, &entry, template_path, handler, false});
  }
  const ConfigLine& notices = BaseNameLine(Bulletin::kNotices);
  for (Rendering rendering : {Rendering::kAnsi, Rendering::kPlain}) {
    plan.steps.push_back(PlanStep{phase, StepKind::kAppendNotice,
                                  ScreenPath(config.ScreenDir, ValueOf(config, notices), rendering),
                                  rendering, &notices, "", handler, false});
  }
}

}  // namespace

// With no default label, a compiler can warn when a Phase is added without a case.
std::optional<EventKind> EventOf(Phase phase) {
  switch (phase) {
    case Phase::kNewUserEvent:
      return EventKind::kNewUser;
    case Phase::kDropCarrierEvent:
      return EventKind::kDropCarrier;
    case Phase::kCallerHistory:
    case Phase::kNewUserBulletin:
      break;
  }
  return std::nullopt;
}

RunPlan PlanRun(const BulletinConfig& config, const CallerInfo& caller, const LogScanResult& scan) {
  RunPlan plan;
  // The history record stores the flags as "Y", "N" or nothing, and the dispatch reads a
  // stored "Y" as the fact: the same answer as the scan's flags themselves.
  plan.new_user = scan.NewUserFlag.value_or(false);
  // An unset flag, as when the log ended right after the count line, counts as no dropped carrier.
  plan.dropped_carrier = scan.DropCarrierFlag.value_or(false);

  plan.steps.push_back(PlanStep{Phase::kCallerHistory, StepKind::kLock, std::string(kLockFileName),
                                std::nullopt, nullptr, "", HandlerId::kHistory, false});
  plan.steps.push_back(PlanStep{Phase::kCallerHistory, StepKind::kReplaceHistory,
                                std::string(kCallerHistoryFileName), std::nullopt, nullptr, "",
                                HandlerId::kHistory, true});
  AddScreens(plan, config, Phase::kCallerHistory, Bulletin::kLastTenCallers, HandlerId::kHistory);

  // Both events can occur in one run; the new-user steps then come first.
  if (plan.new_user) AddEvent(plan, config, caller, EventKind::kNewUser);
  if (plan.dropped_carrier) AddEvent(plan, config, caller, EventKind::kDropCarrier);
  if (plan.new_user) {
    // The new-user bulletin installs no handler of its own: the last event's stays.
    const HandlerId handler =
        plan.dropped_carrier ? HandlerId::kDropCarrierScreens : HandlerId::kNewUserScreens;
    // Planned even when the base name is NONE: that setting leaves out the screens, not the
    // history.
    plan.steps.push_back(PlanStep{Phase::kNewUserBulletin, StepKind::kReplaceHistory,
                                  std::string(kNewUserHistoryFileName), std::nullopt, nullptr, "",
                                  handler, true});
    if (!IsNone(ValueOf(config, BaseNameLine(Bulletin::kLastTenNewUsers)))) {
      AddScreens(plan, config, Phase::kNewUserBulletin, Bulletin::kLastTenNewUsers, handler);
    }
  }
  return plan;
}

}  // namespace quorvane
