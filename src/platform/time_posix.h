// The clock's reading of a POSIX time, for the POSIX side of the seam only (clock_posix.cpp
// for the time now, files_posix.cpp for a file's time of change).
#pragma once

#include <ctime>

#include "platform/clock.h"

namespace quorvane::os {

// `seconds` since the epoch in local time, with `hundredths`, as a reading (a leap second
// reads as :59); false when the system cannot convert it.
bool ReadingOf(time_t seconds, int hundredths, ClockReading& reading);

}  // namespace quorvane::os
