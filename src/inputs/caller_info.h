// The caller of this run: the drop file's fields and what the callers-log scan adds.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace quorvane {

struct CallerInfo {
  // From Tribbs.sys, each from its line in the drop file's table (inputs/drop_file.h).
  std::string UserNumber;
  std::string UserName;  // the history record takes Alias instead when AliasFlag is on
  std::string Password;  // never written anywhere
  std::int32_t SecurityLevel = 0;
  std::string PhoneNumber;
  std::string CallingFrom;
  std::string Birthdate;
  std::string NodeNumber;
  std::string BaudRate;  // "Local" where the drop file gives "0"
  std::string Alias;

  // From the callers-log scan.
  bool NewUserFlag = false;
  std::optional<bool> DropCarrierFlag;  // empty when no carrier line was examined
  std::int64_t CallerCallsToday = 0;
  std::int64_t TotalCallsToday = 0;
};

}  // namespace quorvane
