#include "inputs/run_plan.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/bbs_dir.h"

namespace quorvane {
namespace {

// The tests' example configuration: every rendering and template on.
BulletinConfig Example() {
  const test::ConfigLines lines;
  BulletinConfig config;
  for (const ConfigLine& line : ConfigTable()) config.*line.field = lines.lines[line.line - 1];
  return config;
}

// An empty optional is passed through as it is, so a case can tell a flag the scan left unset from
// one it set to false.
LogScanResult Scan(std::optional<bool> new_user, std::optional<bool> dropped) {
  LogScanResult scan;
  scan.FoundAny = true;
  scan.NewUserFlag = new_user;
  scan.DropCarrierFlag = dropped;
  scan.CallerCallsToday = 1;
  scan.TotalCallsToday = 5;
  return scan;
}

const char* HandlerName(HandlerId id) {
  switch (id) {
    case HandlerId::kHistory:
      return "history";
    case HandlerId::kNewUserScreens:
      return "welcome";
    case HandlerId::kDropCarrierScreens:
      return "drop";
    // An id outside the three reads "?", which matches no expected line, so a step under an
    // unexpected handler fails the comparison.
    default:
      return "?";
  }
}

// One step as a line: what, the file, the line that asks for it, the handler.
std::string Describe(const PlanStep& step) {
  std::string kind;
  switch (step.kind) {
    case StepKind::kLock:
      kind = "lock";
      break;
    case StepKind::kReplaceHistory:
    case StepKind::kReplaceScreen:
      kind = "replace";
      break;
    case StepKind::kAppendTemplate:
      kind = "append " + step.template_path + " to";
      break;
    case StepKind::kAppendNotice:
      kind = "notice";
      break;
  }
  std::string text = kind + " " + step.path;
  // The lock and the two history files come without a config line, so they carry no number in the
  // expected text.
  if (step.config_line != nullptr) text += " (" + std::to_string(step.config_line->line) + ")";
  return text + " " + HandlerName(step.handler);
}

std::vector<std::string> Steps(const BulletinConfig& config, const LogScanResult& scan) {
  CallerInfo caller;
  caller.UserNumber = "12";
  std::vector<std::string> out;
  for (const PlanStep& step : PlanRun(config, caller, scan).steps) out.push_back(Describe(step));
  return out;
}

const std::vector<std::string> kCallerHistory = {
    "lock Quorvane.lck history",
    "replace Quorvane.dat history",
    "replace SCREENS\\LASTTEN.ans (6) history",
    "replace SCREENS\\LASTTEN.bbs (7) history",
    "replace SCREENS\\LASTTEN.rip (8) history",
};

// The first list arrives by value, so appending leaves the shared kCallerHistory as it was for the
// next case.
std::vector<std::string> Then(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST(RunPlan, StepsOfEachKindOfCall) {
  const std::vector<std::string> welcome = {
      "append TEMPLATE\\WELCOME.ANS to SCREENS\\12.ans (10) welcome",
      "append TEMPLATE\\WELCOME.ASC to SCREENS\\12.bbs (11) welcome",
      "append TEMPLATE\\WELCOME.RIP to SCREENS\\12.rip (12) welcome",
      "notice SCREENS\\SYSOP.ans (9) welcome",
      "notice SCREENS\\SYSOP.bbs (9) welcome",
  };
  const std::vector<std::string> drop = {
      "append TEMPLATE\\DROP.ANS to SCREENS\\12.ans (13) drop",
      "append TEMPLATE\\DROP.ASC to SCREENS\\12.bbs (14) drop",
      "append TEMPLATE\\DROP.RIP to SCREENS\\12.rip (15) drop",
      "notice SCREENS\\SYSOP.ans (9) drop",
      "notice SCREENS\\SYSOP.bbs (9) drop",
  };
  // The new-user bulletin runs under the handler of the event before it.
  auto new_users = [](const char* handler) {
    const std::string h = handler;
    return std::vector<std::string>{
        "replace Quorvann.dat " + h,
        "replace SCREENS\\LASTNEW.ans (19) " + h,
        "replace SCREENS\\LASTNEW.bbs (20) " + h,
        "replace SCREENS\\LASTNEW.rip (21) " + h,
    };
  };
  static const struct {
    const char* name;
    std::optional<bool> new_user;
    std::optional<bool> dropped;
    std::vector<std::string> steps;
  } cases[] = {
      {"known caller", false, false, kCallerHistory},
      {"known caller, no carrier line seen", false, std::nullopt, kCallerHistory},
      {"new user", true, false, Then(Then(kCallerHistory, welcome), new_users("welcome"))},
      {"dropped carrier", false, true, Then(kCallerHistory, drop)},
      {"new user who dropped carrier", true, true,
       Then(Then(Then(kCallerHistory, welcome), drop), new_users("drop"))},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Steps(Example(), Scan(c.new_user, c.dropped)), c.steps);
    const RunPlan plan = PlanRun(Example(), CallerInfo{}, Scan(c.new_user, c.dropped));
    EXPECT_EQ(plan.new_user, c.new_user.value_or(false));
    // An unset flag has to come out as plain false: the case without a carrier line expects the
    // same five steps as the known caller.
    EXPECT_EQ(plan.dropped_carrier, c.dropped.value_or(false));
  }
}

TEST(RunPlan, SwitchesTemplatesAndBaseNamesLeaveTheirStepsOut) {
  static const struct {
    const char* name;
    std::string BulletinConfig::*field;
    std::string value;
    std::vector<std::string> absent;  // steps of a new user who dropped carrier left out
  } cases[] = {
      {"ANSI callers off",
       &BulletinConfig::LtcAnsiFlag,
       "NO",
       {"replace SCREENS\\LASTTEN.ans (6) history"}},
      {"a switch reads YES only",
       &BulletinConfig::LtcRipFlag,
       "YES ",
       {"replace SCREENS\\LASTTEN.rip (8) history"}},
      {"plain new users off",
       &BulletinConfig::LtnuAsciiFlag,
       "",
       {"replace SCREENS\\LASTNEW.bbs (20) drop"}},
      {"welcome RIP none",
       &BulletinConfig::WelcomeRipTemplate,
       "none",
       {"append TEMPLATE\\WELCOME.RIP to SCREENS\\12.rip (12) welcome"}},
      {"LtnuBaseName NONE: the history still, no screens",
       &BulletinConfig::LtnuBaseName,
       "None",
       {}},
  };
  BulletinConfig config = Example();
  // A new user who dropped carrier gives the longest list, 5 + 5 + 5 + 4 = 19 steps, so each
  // setting in the table has a step to take away.
  const std::vector<std::string> all = Steps(config, Scan(true, true));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    config = Example();
    config.*c.field = c.value;
    std::vector<std::string> expected = Steps(Example(), Scan(true, true));
    if (c.field == &BulletinConfig::LtnuBaseName) {
      // Quorvann.dat does not contain LASTNEW, so the history step stays and the three screens go,
      // leaving 16 steps.
      std::erase_if(expected, [](const std::string& s) { return s.find("LASTNEW") != s.npos; });
    }
    for (const std::string& gone : c.absent) std::erase(expected, gone);
    EXPECT_EQ(Steps(config, Scan(true, true)), expected);
    // Guards the table itself: a misspelt absent step would erase nothing, and the comparison
    // above would then pass for a switch that had no effect.
    EXPECT_LT(Steps(config, Scan(true, true)).size(), all.size());
  }
}

// The candidates are the same whatever the call: every step of every kind of run, each
// with the runs it belongs to and, when the configuration leaves it out, the line and why.
TEST(RunPlan, CandidatesHoldEveryStepWithWhenAndWhyNot) {
  BulletinConfig config = Example();
  config.LtcRipFlag = "NO";
  config.WelcomeAsciiTemplate = "NONE";
  config.LtnuBaseName = "NONE";
  config.LtnuAnsiFlag = "NO";  // NONE above tells first
  auto line_of = [](const PlanStep& step) {
    std::string text = step.path;
    switch (step.when) {
      case When::kAlways:
        text += " always";
        break;
      case When::kNewUser:
        text += " new user";
        break;
      case When::kDroppedCarrier:
        text += " dropped";
        break;
    }
    if (step.skip) {
      text += " not: " + std::to_string(step.skip->line->line) +
              (step.skip->reason == SkipReason::kNone ? " none" : " off");
    }
    return text;
  };
  const std::vector<std::string> expected = {
      "Quorvane.lck always",
      "Quorvane.dat always",
      "SCREENS\\LASTTEN.ans always",
      "SCREENS\\LASTTEN.bbs always",
      "SCREENS\\LASTTEN.rip always not: 8 off",
      "SCREENS\\12.ans new user",
      "SCREENS\\12.bbs new user not: 11 none",
      "SCREENS\\12.rip new user",
      "SCREENS\\SYSOP.ans new user",
      "SCREENS\\SYSOP.bbs new user",
      "SCREENS\\12.ans dropped",
      "SCREENS\\12.bbs dropped",
      "SCREENS\\12.rip dropped",
      "SCREENS\\SYSOP.ans dropped",
      "SCREENS\\SYSOP.bbs dropped",
      "Quorvann.dat new user",
      "SCREENS\\NONE.ans new user not: 18 none",
      "SCREENS\\NONE.bbs new user not: 18 none",
      "SCREENS\\NONE.rip new user not: 18 none",
  };
  CallerInfo caller;
  caller.UserNumber = "12";
  for (const auto& [new_user, dropped] : {std::pair{false, false}, {true, false}, {true, true}}) {
    SCOPED_TRACE(std::to_string(new_user) + std::to_string(dropped));
    const RunPlan plan = PlanRun(config, caller, Scan(new_user, dropped));
    std::vector<std::string> got;
    std::vector<std::string> applying;
    for (const PlanStep& step : plan.candidates) {
      got.push_back(line_of(step));
      if (Applies(step, new_user, dropped)) applying.push_back(line_of(step));
    }
    EXPECT_EQ(got, expected);
    // The steps a run carries out are the candidates that apply to it, in their order.
    std::vector<std::string> steps;
    for (const PlanStep& step : plan.steps) steps.push_back(line_of(step));
    EXPECT_EQ(steps, applying);
  }
}

TEST(RunPlan, ScreenPathsJoinTheConfiguredPiecesAsTheyStand) {
  BulletinConfig config = Example();
  config.ScreenDir = "C:\\BBS";
  const RunPlan plan = PlanRun(config, CallerInfo{}, Scan(false, false));
  ASSERT_EQ(plan.steps.size(), 5u);
  // No separator is put between the directory and the base name, so a ScreenDir without a final
  // backslash runs into the name.
  EXPECT_EQ(plan.steps[2].path, "C:\\BBSLASTTEN.ans");
  EXPECT_TRUE(plan.steps[1].always_creates);
  EXPECT_FALSE(plan.steps[0].always_creates);
}

}  // namespace
}  // namespace quorvane
