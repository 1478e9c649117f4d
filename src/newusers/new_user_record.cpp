#include "newusers/new_user_record.h"

#include "common/caller_record.h"
#include "common/texts.h"

namespace quorvane {

std::string EncodeNewUserRecord(const NewUserRecord& record) {
  std::string bytes;
  bytes.reserve(kNewUserRecordLength);
  bytes += FitField(record.Name, kNewUserNameWidth);
  bytes += FitField(record.From, kNewUserFromWidth);
  bytes += FitField(record.Date, kNewUserDateWidth);
  bytes += FitField(record.LogOff, kNewUserLogOffWidth);
  bytes += FitField(record.Baud, kNewUserBaudWidth);
  bytes += FitField(record.Node, kNewUserNodeWidth);
  return bytes;
}

// `bytes` is one whole record: the record file reads bytes past its end as NULs, so a
// record always arrives with all 52 bytes.
NewUserRecord DecodeNewUserRecord(std::string_view bytes) {
  NewUserRecord record;
  record.Name = std::string(bytes.substr(0, 18));
  record.From = std::string(bytes.substr(18, 18));
  record.Date = std::string(bytes.substr(36, 5));
  record.LogOff = std::string(bytes.substr(41, 5));
  record.Baud = std::string(bytes.substr(46, 5));
  record.Node = std::string(bytes.substr(51, 1));
  return record;
}

std::string BaudDisplay(std::string_view stored_baud) { return SpeedCell(stored_baud).Joined(); }

}  // namespace quorvane
