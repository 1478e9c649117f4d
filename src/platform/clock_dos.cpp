// The clock half of the operating-system seam in DOS: DOS's date and time (INT 21h 2Ah and
// 2Ch), which DOS keeps as local time. The date is read again after the time, so that a
// reading taken as midnight passes is of one day.
#include "platform/interrupts_dos.h"
#include "platform/os.h"

namespace quorvane::os {

ClockReading LocalTime() {
  QvRegisters date{};
  QvRegisters time{};
  QvRegisters again{};
  do {
    date = QvRegisters{};
    date.eax = 0x2A00;
    qv_real_interrupt(0x21, &date);
    time = QvRegisters{};
    time.eax = 0x2C00;
    qv_real_interrupt(0x21, &time);
    again = QvRegisters{};
    again.eax = 0x2A00;
    qv_real_interrupt(0x21, &again);
  } while ((again.edx & 0xFFFF) != (date.edx & 0xFFFF));
  ClockReading r;
  r.year = static_cast<int>(date.ecx & 0xFFFF);
  r.month = static_cast<int>((date.edx >> 8) & 0xFF);
  r.day = static_cast<int>(date.edx & 0xFF);
  r.hour = static_cast<int>((time.ecx >> 8) & 0xFF);
  r.minute = static_cast<int>(time.ecx & 0xFF);
  r.second = static_cast<int>((time.edx >> 8) & 0xFF);
  r.hundredths = static_cast<int>(time.edx & 0xFF);
  if (r.second > 59) r.second = 59;
  if (r.hundredths > 99) r.hundredths = 99;
  return r;
}

}  // namespace quorvane::os
