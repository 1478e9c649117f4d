// The clock half of the operating-system seam on Windows.
#include <windows.h>

#include "platform/os.h"
#include "platform/time_windows.h"

namespace quorvane::os {

ClockReading ReadingOf(const SYSTEMTIME& local) {
  ClockReading r;
  r.year = local.wYear;
  r.month = local.wMonth;
  r.day = local.wDay;
  r.hour = local.wHour;
  r.minute = local.wMinute;
  r.second = local.wSecond > 59 ? 59 : local.wSecond;
  r.hundredths = local.wMilliseconds / 10;
  return r;
}

ClockReading LocalTime() {
  SYSTEMTIME now{};
  GetLocalTime(&now);
  return ReadingOf(now);
}

}  // namespace quorvane::os
