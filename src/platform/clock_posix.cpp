// The clock half of the operating-system seam on POSIX systems.
#include <sys/time.h>

#include <ctime>

#include "platform/os.h"
#include "platform/time_posix.h"

namespace quorvane::os {

// Converts seconds since the epoch to local time; when that fails, r is left untouched.
bool ReadingOf(time_t seconds, int hundredths, ClockReading& r) {
  std::tm local{};
  if (::localtime_r(&seconds, &local) == nullptr) return false;
  r.year = local.tm_year + 1900;
  r.month = local.tm_mon + 1;
  r.day = local.tm_mday;
  r.hour = local.tm_hour;
  r.minute = local.tm_min;
  // tm_sec can be 60 at a leap second, which is held at 59 to keep the reading in its range.
  r.second = local.tm_sec > 59 ? 59 : local.tm_sec;
  r.hundredths = hundredths;
  return true;
}

ClockReading LocalTime() {
  timeval tv{};
  ::gettimeofday(&tv, nullptr);
  ClockReading r;
  // There are 10000 microseconds in a hundredth, so 987654 gives 98, cut and not rounded.
  ReadingOf(tv.tv_sec, static_cast<int>(tv.tv_usec / 10000), r);
  return r;
}

}  // namespace quorvane::os
