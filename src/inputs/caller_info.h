// The caller of this run: the drop file's fields and what the callers-log scan adds.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace quorvane {

struct CallerInfo {
  // From Tribbs.sys.
  std::string UserNumber;  // line 1
  std::string UserName;    // line 2; the history record takes Alias instead when AliasFlag is on
  std::string Password;    // line 3; never written anywhere
  std::int32_t SecurityLevel = 0;  // line 4
  std::string PhoneNumber;         // line 8
  std::string CallingFrom;         // line 9
  std::string Birthdate;           // line 10
  std::string NodeNumber;          // line 11
  std::string BaudRate;            // line 13; "0" becomes "Local"
  std::string Alias;               // line 19

  // From the callers-log scan.
  bool NewUserFlag = false;
  std::optional<bool> DropCarrierFlag;  // empty when no carrier line was examined
  std::int64_t CallerCallsToday = 0;
  std::int64_t TotalCallsToday = 0;
};

}  // namespace quorvane
