#include "newusers/new_user_record.h"

#include "common/texts.h"

namespace quorvane {

std::string EncodeNewUserRecord(const NewUserRecord& record) {
  std::string bytes;
  bytes.reserve(kNewUserRecordLength);
  bytes += FitField(record.Name, 18);
  bytes += FitField(record.From, 18);
  bytes += FitField(record.Date, 5);
  bytes += FitField(record.LogOff, 5);
  bytes += FitField(record.Baud, 5);
  bytes += FitField(record.Node, 1);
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

std::string BaudDisplay(std::string_view stored_baud) {
  std::string_view speed = TrimSpaces(stored_baud);
  // A blank field shows nothing at all, so the rest of its row moves five columns left.
  if (speed.empty()) return "";
  // The short speed is not right-aligned: one space goes in front of the field as it
  // was stored, only its trailing spaces dropped (so " 300 " shows as "  300").
  if (speed.size() < 5) return " " + std::string(TrimTrailingSpaces(stored_baud));
  return std::string(stored_baud);
}

}  // namespace quorvane
