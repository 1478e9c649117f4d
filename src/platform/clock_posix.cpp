// The clock half of the operating-system seam on POSIX systems.
#include <sys/time.h>

#include <ctime>

#include "platform/os.h"

namespace quorvane::os {

ClockReading LocalTime() {
  timeval tv{};
  ::gettimeofday(&tv, nullptr);
  std::tm local{};
  time_t seconds = tv.tv_sec;
  ::localtime_r(&seconds, &local);
  ClockReading r;
  r.year = local.tm_year + 1900;
  r.month = local.tm_mon + 1;
  r.day = local.tm_mday;
  r.hour = local.tm_hour;
  r.minute = local.tm_min;
  r.second = local.tm_sec > 59 ? 59 : local.tm_sec;
  r.hundredths = static_cast<int>(tv.tv_usec / 10000);
  return r;
}

}  // namespace quorvane::os
