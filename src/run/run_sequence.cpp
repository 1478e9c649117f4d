#include "run/run_sequence.h"

#include "callers/caller_history.h"
#include "common/line_reader.h"
#include "common/texts.h"
#include "events/events.h"
#include "newusers/new_user_history.h"
#include "run/callers_log.h"
#include "run/drop_file.h"
#include "run/exclude_list.h"

namespace quorvane {
namespace {

constexpr std::string_view kBannerLine1 = "Last Callers, New Users and Event Screens";     // 41
constexpr std::string_view kBannerLine2 = "Bulletins made fresh after every call.";        // 38
constexpr std::string_view kClosingLine = "Made to run once by your BBS after each call";  // 44

// Fills LogScanResult into CallerInfo; false when the caller has no log-on today.
bool ScanLog(RunState& run) {
  run.Install(kCallersLogHandler);
  InputFile file(run.files(), run.config.LogDir + "callers.log");
  LineReader reader(file, "callers.log");
  LogScanResult scan = ScanCallersLog(reader, run.caller.UserName, run.caller.Alias,
                                      TodayLogDate(run.clock().Now()));
  run.files().CloseAll();
  if (!scan.found) {
    run.console().SetColour(kLightCyan);
    run.ShowLine(IsOn(run.config.ExcludeFlag) ? 20 : 18, "There have been no calls today");
    return false;
  }
  run.caller.NewUserFlag = scan.NewUserFlag;
  run.caller.DropCarrierFlag = scan.DropCarrierFlag;
  run.caller.CallerCallsToday = scan.CallerCallsToday;
  run.caller.TotalCallsToday = scan.TotalCallsToday;
  return true;
}

// Runs the new-user and dropped-carrier work that the newest caller calls for, each
// piece at most once, in the order of the checks.
void Dispatch(RunState& run) {
  bool new_user_done = false;
  bool drop_carrier_done = false;
  bool new_user_bulletin_done = false;
  for (;;) {
    const CallerCells newest = PlainCells(run.callers[0]);
    const std::string is_new = UpperCase(newest.New);
    const std::string dropped = UpperCase(newest.DropCarrier);
    if (is_new == "Y" && !new_user_done) {
      NewUserEvent(run);
      new_user_done = true;
    } else if (dropped == "Y" && !drop_carrier_done) {
      DropCarrierEvent(run);
      drop_carrier_done = true;
    } else if (is_new == "Y" && !new_user_bulletin_done) {
      NewUserBulletin(run);
      new_user_bulletin_done = true;
    } else {
      return;
    }
  }
}

void ShowFailure(RunState& run, const RunFailure& failure) {
  run.console().SetColour(kBlinkingRed);
  run.console().MoveTo(20, 2);
  const ErrorHandler& handler = run.handler ? *run.handler : kConfigHandler;
  if (failure.shown().empty()) {
    run.console().Write(handler.Message(failure.kind()));
  } else {
    run.console().Write(failure.shown());
  }
  run.console().LineEnd();
}

void RunPhases(RunState& run) {
  DrawStartupScreen(run);

  run.Install(kConfigHandler);
  run.config = ReadBulletinConfig(run.files());

  run.Install(kDropFileHandler);
  run.caller = ReadDropFile(run.files());

  if (IsOn(run.config.ExcludeFlag) && CheckExcludeList(run)) return;

  if (!ScanLog(run)) return;

  UpdateCallerHistory(run);

  run.files().CloseAll();
  run.console().SetColour(kLightCyan);
  run.ShowLine(18, "Done Making The Last Ten Callers Screen for " + run.config.BbsName);
  run.ShowLine(
      19, "Total Calls today: " + NumberText(run.caller.TotalCallsToday) + std::string(22, ' '));

  Dispatch(run);
}

}  // namespace

void DrawStartupScreen(RunState& run) {
  Console& console = run.console();
  console.Clear();
  console.SetColour(kBrightWhite);
  run.today_text = TodayText(run.clock().Now());

  console.SetColour(kBlue);
  console.MoveTo(1, 1);
  const std::string plain_row = "\xBA" + std::string(78, ' ') + "\xBA";
  const std::string split_row =
      "\xBA" + std::string(30, ' ') + "\xBA" + std::string(47, ' ') + "\xBA";
  auto frame_line = [&console](const std::string& line) {
    console.Write(line);
    console.LineEnd();
  };
  frame_line("\xC9" + std::string(78, '\xCD') + "\xBB");
  frame_line(plain_row);
  frame_line("\xCC" + std::string(30, '\xCD') + "\xCB" + std::string(47, '\xCD') + "\xB9");
  for (int row = 4; row <= 13; ++row) frame_line(split_row);
  frame_line("\xCC" + std::string(30, '\xCD') + "\xCA" + std::string(47, '\xCD') + "\xB9");
  frame_line(plain_row);
  frame_line("\xCC" + std::string(78, '\xCD') + "\xB9");
  for (int row = 17; row <= 22; ++row) frame_line(plain_row);
  frame_line("\xC8" + std::string(78, '\xCD') + "\xBC");

  console.SetColour(kYellow);
  run.ShowLine(2, kCreditText, 3);
  run.ShowLine(2, "Quorvane ver " + std::string(kVersionText), 60);
  console.SetColour(kBrightWhite);
  run.ShowLine(15, "Today is " + run.today_text, 30);
  static constexpr std::string_view kBanner[] = {
      kBannerLine1,
      kBannerLine2,
      "This software will make a bulletin of the",
      "last ten callers on your system. This is a",
      "Drop Carrier Notification, a New User Welcome",
      "Screen Maker, Last Ten New User Screen Maker",
      "and New User Notification System. It is not",
      "dependent on the Callers.log to keep the last",
      "ten caller/new users info as well!",
      kClosingLine,
  };
  int row = 4;
  for (std::string_view line : kBanner) run.ShowLine(row++, line, 33);

  console.SetColour(kLightCyan);
  run.ShowLine(17, "Please wait..Quorvane is now working");
}

void RunQuorvane(const RunPlatform& platform) {
  RunState run(platform);
  try {
    RunPhases(run);
  } catch (const RunFailure& failure) {
    ShowFailure(run, failure);
  } catch (const std::exception& e) {
    // Anything else that goes wrong (memory, say) is a failure like any other.
    ShowFailure(run, RunFailure(FailureKind::kOther, e.what()));
  }
  run.files().CloseAll();
  run.history_lock.reset();
}

}  // namespace quorvane
