// The clock's reading of a Windows system time, for the Windows side of the seam only
// (clock_windows.cpp for the time now, files_windows.cpp for a file's time of change).
#pragma once

#include <windows.h>

#include "platform/clock.h"

namespace quorvane::os {

// `local`, a local SYSTEMTIME, as a reading; a leap second reads as :59.
ClockReading ReadingOf(const SYSTEMTIME& local);

}  // namespace quorvane::os
