// The new-user history's record (Quorvann.dat, 52 bytes).
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace quorvane {

// All six fields are text, held at their full widths as stored.
struct NewUserRecord {
  std::string Name;    // offset 0, 18 bytes
  std::string From;    // offset 18, 18 bytes
  std::string Date;    // offset 36, 5 bytes
  std::string LogOff;  // offset 41, 5 bytes
  std::string Baud;    // offset 46, 5 bytes
  std::string Node;    // offset 51, 1 byte
};

inline constexpr size_t kNewUserRecordLength = 52;

std::string EncodeNewUserRecord(const NewUserRecord& record);
NewUserRecord DecodeNewUserRecord(std::string_view bytes);

// Rows 1-10 (index 0-9), row 1 the newest new user.
using NewUserTable = std::array<NewUserRecord, 10>;

// The speed as the screens show it: the speed cell of the stored field (the same rule as
// the last-ten-callers screens), its two parts joined.
std::string BaudDisplay(std::string_view stored_baud);

}  // namespace quorvane
