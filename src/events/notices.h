// The sysop's notices: the new-user notice and the dropped-carrier notice, each in an
// ANSI and a plain rendering, appended to the NotifyFiles.
#pragma once

#include <cstdint>
#include <string>

#include "inputs/bulletin_config.h"
#include "platform/clock.h"

namespace quorvane {

// What a notice shows besides its date and time.
struct NoticeValues {
  std::string BbsName;
  std::string UserNumber;
  std::string Name;  // the caller history's slot 1 Name (18 characters)
  std::string Alias;
  std::string Birthdate;
  std::int32_t SecurityLevel = 0;
  std::string PhoneNumber;
  std::string From;  // the caller history's slot 1 From (18 characters)
  std::string BaudRate;
};

// Each returns the whole notice of the event, every line ending in CR LF. The date and the
// time are read from `clock` as their lines are written. The password is always "********".
std::string AnsiNotice(EventKind kind, const NoticeValues& values, Clock& clock);
std::string PlainNotice(EventKind kind, const NoticeValues& values, Clock& clock);

}  // namespace quorvane
