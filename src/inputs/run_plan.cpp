#include "inputs/run_plan.h"

#include "common/texts.h"

// The steps are built with designated initializers, every member left out taking its
// default; g++ 12 warns of each such member all the same.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#endif

namespace quorvane {
namespace {

void AddScreens(RunPlan& plan, const BulletinConfig& config, Phase phase, When when,
                Bulletin bulletin, HandlerId handler) {
  const ConfigLine& base_line = BaseNameLine(bulletin);
  const std::string& base = ValueOf(config, base_line);
  for (Rendering rendering : kRenderings) {
    const ConfigLine& on = SwitchLine(bulletin, rendering);
    std::optional<Skip> skip;
    // A base name that says none leaves the screens out, whatever their switches.
    if (SaysNone(base_line, base)) {
      skip = Skip{.line = &base_line, .reason = SkipReason::kNone};
    } else if (!IsOn(ValueOf(config, on))) {
      skip = Skip{.line = &on, .reason = SkipReason::kSwitchOff};
    }
    plan.candidates.push_back(PlanStep{.phase = phase,
                                       .kind = StepKind::kReplaceScreen,
                                       .when = when,
                                       .bulletin = bulletin,
                                       .path = ScreenPath(config.ScreenDir, base, rendering),
                                       .rendering = rendering,
                                       .config_line = &on,
                                       .handler = handler,
                                       .always_creates = true,
                                       .skip = skip});
  }
}

void AddHistory(RunPlan& plan, Phase phase, When when, Bulletin bulletin, std::string_view path,
                HandlerId handler) {
  plan.candidates.push_back(PlanStep{.phase = phase,
                                     .kind = StepKind::kReplaceHistory,
                                     .when = when,
                                     .bulletin = bulletin,
                                     .path = std::string(path),
                                     .handler = handler,
                                     .always_creates = true});
}

void AddEvent(RunPlan& plan, const BulletinConfig& config, const CallerInfo& caller,
              EventKind kind) {
  const bool new_user = kind == EventKind::kNewUser;
  const Phase phase = new_user ? Phase::kNewUserEvent : Phase::kDropCarrierEvent;
  const When when = new_user ? When::kNewUser : When::kDroppedCarrier;
  const HandlerId handler = new_user ? HandlerId::kNewUserScreens : HandlerId::kDropCarrierScreens;
  for (Rendering rendering : kRenderings) {
    const ConfigLine& entry = TemplateLine(kind, rendering);
    const std::string& template_path = ValueOf(config, entry);
    std::optional<Skip> skip;
    if (SaysNone(entry, template_path)) skip = Skip{.line = &entry, .reason = SkipReason::kNone};
    plan.candidates.push_back(
        PlanStep{.phase = phase,
                 .kind = StepKind::kAppendTemplate,
                 .when = when,
                 .event = kind,
                 .path = ScreenPath(config.ScreenDir, caller.UserNumber, rendering),
                 .rendering = rendering,
                 .config_line = &entry,
                 .template_path = template_path,
                 .handler = handler,
                 .skip = skip});
  }
  const ConfigLine& notices = BaseNameLine(Bulletin::kNotices);
  for (Rendering rendering : kNoticeRenderings) {
    plan.candidates.push_back(
        PlanStep{.phase = phase,
                 .kind = StepKind::kAppendNotice,
                 .when = when,
                 .event = kind,
                 .path = ScreenPath(config.ScreenDir, ValueOf(config, notices), rendering),
                 .rendering = rendering,
                 .config_line = &notices,
                 .handler = handler});
  }
}

}  // namespace

bool Applies(const PlanStep& step, bool new_user, bool dropped_carrier) {
  if (step.skip) return false;
  switch (step.when) {
    case When::kAlways:
      return true;
    case When::kNewUser:
      return new_user;
    case When::kDroppedCarrier:
      return dropped_carrier;
  }
  return false;
}

RunPlan PlanRun(const BulletinConfig& config, const CallerInfo& caller, const LogScanResult& scan) {
  RunPlan plan;
  // The history record stores the flags as "Y", "N" or nothing, and the dispatch reads a
  // stored "Y" as the fact: the same answer as the scan's flags themselves.
  plan.new_user = scan.NewUserFlag.value_or(false);
  plan.dropped_carrier = scan.DropCarrierFlag.value_or(false);

  plan.candidates.push_back(PlanStep{.phase = Phase::kCallerHistory,
                                     .kind = StepKind::kLock,
                                     .path = std::string(kLockFileName),
                                     .handler = HandlerId::kHistory});
  AddHistory(plan, Phase::kCallerHistory, When::kAlways, Bulletin::kLastTenCallers,
             kCallerHistoryFileName, HandlerId::kHistory);
  AddScreens(plan, config, Phase::kCallerHistory, When::kAlways, Bulletin::kLastTenCallers,
             HandlerId::kHistory);

  AddEvent(plan, config, caller, EventKind::kNewUser);
  AddEvent(plan, config, caller, EventKind::kDropCarrier);
  // The new-user bulletin installs no handler of its own: the last event's stays.
  const HandlerId handler =
      plan.dropped_carrier ? HandlerId::kDropCarrierScreens : HandlerId::kNewUserScreens;
  AddHistory(plan, Phase::kNewUserBulletin, When::kNewUser, Bulletin::kLastTenNewUsers,
             kNewUserHistoryFileName, handler);
  AddScreens(plan, config, Phase::kNewUserBulletin, When::kNewUser, Bulletin::kLastTenNewUsers,
             handler);

  for (const PlanStep& step : plan.candidates) {
    if (Applies(step, plan.new_user, plan.dropped_carrier)) plan.steps.push_back(step);
  }
  return plan;
}

}  // namespace quorvane
