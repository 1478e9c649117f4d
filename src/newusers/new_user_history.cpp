#include "newusers/new_user_history.h"

#include "common/history_file.h"
#include "common/texts.h"
#include "newusers/ltnu_screens.h"
#include "run/run_state.h"

namespace quorvane {
namespace {

constexpr const char* kHistoryFile = "Quorvann.dat";

void WriteScreen(RunState& run, const NewUserTable& table, const std::string& flag,
                 const std::string& extension,
                 std::string (*render)(const NewUserTable&, std::string_view)) {
  if (!IsOn(flag)) return;
  ReplaceWholeFile(run.files(), run.config.ScreenDir + run.config.LtnuBaseName + extension,
                   render(table, run.config.BbsName));
}

}  // namespace

void NewUserBulletin(RunState& run) {
  const CallerRecord& newest = run.callers[0];
  NewUserRecord row;
  row.Name = newest.Name;
  row.From = newest.From;
  row.Date = newest.Date;
  row.LogOff = newest.LogOff;
  row.Baud = std::string(TrimSpaces(PlainCells(newest).Baud));
  row.Node = newest.Node;
  const auto records =
      ShiftHistory(run.files(), kHistoryFile, kNewUserRecordLength, EncodeNewUserRecord(row));
  NewUserTable table;
  for (size_t n = 0; n < records.size(); ++n) table[n] = DecodeNewUserRecord(records[n]);

  if (IsNone(run.config.LtnuBaseName)) return;
  WriteScreen(run, table, run.config.LtnuAnsiFlag, ".ans", LtnuAnsiScreen);
  WriteScreen(run, table, run.config.LtnuAsciiFlag, ".bbs", LtnuAsciiScreen);
  WriteScreen(run, table, run.config.LtnuRipFlag, ".rip", LtnuRipScreen);
  run.ShowLine(22, "Done making Last Ten New Users Screen for " + run.config.BbsName);
}

}  // namespace quorvane
