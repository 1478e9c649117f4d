#include "newusers/new_user_history.h"

#include "common/file_names.h"
#include "common/history_file.h"
#include "common/texts.h"

namespace quorvane {

NewUserTable UpdateNewUserHistory(FileSystem& fs, const std::string& dos_path,
                                  const CallerRecord& newest) {
  NewUserRecord row;
  row.Name = newest.Name;
  row.From = newest.From;
  row.Date = newest.Date;
  row.LogOff = newest.LogOff;
  // The plain speed text without the spaces around it: the speed cell trimmed is the
  // stored field trimmed.
  row.Baud = std::string(TrimSpaces(newest.Baud));
  row.Node = newest.Node;
  const auto records = ShiftHistory(fs, dos_path, kNewUserRecordLength, EncodeNewUserRecord(row));
  NewUserTable table;
  for (size_t n = 0; n < records.size(); ++n) table[n] = DecodeNewUserRecord(records[n]);
  return table;
}

}  // namespace quorvane
