// The clock half of the operating-system seam on Windows.
#include <windows.h>

#include "platform/os.h"

namespace quorvane::os {

ClockReading LocalTime() {
  SYSTEMTIME now{};
  GetLocalTime(&now);
  ClockReading r;
  r.year = now.wYear;
  r.month = now.wMonth;
  r.day = now.wDay;
  r.hour = now.wHour;
  r.minute = now.wMinute;
  r.second = now.wSecond > 59 ? 59 : now.wSecond;
  r.hundredths = now.wMilliseconds / 10;
  return r;
}

}  // namespace quorvane::os
