/*
 * Reads the host's local time afresh on each call.
 */
#include "platform/clock.h"

#include "platform/os.h"

namespace quorvane {

ClockReading SystemClock::Now() { return os::LocalTime(); }

}  // namespace quorvane
