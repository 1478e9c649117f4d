// The one way from the DOS program's protected mode down to DOS and the BIOS: an
// interrupt called in real mode (dos/runtime/START.ASM), and the addresses that real mode
// and protected mode share. The program's memory is all conventional memory: a pointer is
// an offset from the image's linear address, so a buffer of the program is a buffer that
// DOS can fill, as long as it spans less than 64 KiB.
#pragma once

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// The registers of a call, and after it those it left: FLAGS's bit 0 is the carry.
struct QvRegisters {
  uint32_t eax, ebx, ecx, edx, esi, edi, ebp;
  uint16_t ds, es;
  uint16_t flags;
  uint16_t unused;
};

void qv_real_interrupt(int number, struct QvRegisters* regs);
// The end of the program with errorlevel `status`, through real mode, where the extended
// memory is given back and DOS's interrupts are put back as they were.
void qv_real_exit(int status) __attribute__((noreturn));
// Called with 2 (SIGINT) after a DOS or BIOS call during which Ctrl-C or Ctrl-Break was
// pressed; while it is null, such a key ends the program with errorlevel 130.
extern void (*volatile qv_on_break)(int signal);

// The linear address of offset 0 of the program's segments.
extern uint32_t qv_image_base;
extern uint16_t qv_psp_segment;

#ifdef __cplusplus
}
#endif

// A pointer of the program as the segment and offset of real mode.
static inline uint16_t QvSegmentOf(const void* p) {
  return (uint16_t)((qv_image_base + (uint32_t)(uintptr_t)p) >> 4);
}
static inline uint16_t QvOffsetOf(const void* p) {
  return (uint16_t)((qv_image_base + (uint32_t)(uintptr_t)p) & 15);
}
// Memory of real mode (a segment and offset) as a pointer of the program.
static inline void* QvRealPointer(uint16_t segment, uint16_t offset) {
  return (void*)(uintptr_t)(((uint32_t)segment * 16 + offset) - qv_image_base);
}

enum { kQvCarry = 1 };
