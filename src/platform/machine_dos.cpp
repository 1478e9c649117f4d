/*
 * Asks for SHARE's install state through a real-mode interrupt.
 */
#include "platform/machine_dos.h"

#include "platform/interrupts_dos.h"

namespace quorvane {

bool ShareLoaded() {
  QvRegisters r{};
  r.eax = 0x1000;
  qv_real_interrupt(0x2F, &r);
  // AL alone answers: FFh means installed.
  return (r.eax & 0xFF) == 0xFF;
}

}  // namespace quorvane
