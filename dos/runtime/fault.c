/* Processor exceptions in QUORVANE.EXE (START.ASM's gates). Debian's 32-bit C++ runtime
   libraries are built for a 686 and hold a few CMOVcc instructions, which a 486 (and
   DOSBox) does not know. make-exe.sh rewrites each as INT 30h+cc (the condition in the
   vector, the operand bytes left in place), which is emulated here; one it could not
   rewrite faults as an invalid opcode and is emulated all the same.
   Any other fault ends the program with one line naming it, and errorlevel 255. */
#include <stdint.h>

#include "interrupts_dos.h"

/* The frame START.ASM's exception_common builds: PUSHAD's registers, then the vector,
   the error code (0 where the processor pushes none), and what the processor pushed. */
typedef struct {
  uint32_t edi, esi, ebp, esp, ebx, edx, ecx, eax;
  uint32_t vector, error;
  uint32_t eip, cs, eflags;
} QvFault;

void qv_say(const char* text);
void _exit(int status) __attribute__((noreturn));

static uint32_t* Register(QvFault* f, unsigned n) {
  switch (n & 7) {
    case 0: return &f->eax;
    case 1: return &f->ecx;
    case 2: return &f->edx;
    case 3: return &f->ebx;
    case 4: return &f->esp; /* as a base: replaced by the stack before the fault */
    case 5: return &f->ebp;
    case 6: return &f->esi;
    default: return &f->edi;
  }
}

static uint32_t RegisterValue(QvFault* f, unsigned n) {
  if ((n & 7) == 4) return (uint32_t)(uintptr_t)(&f->eflags + 1);
  return *Register(f, n);
}

static int Condition(uint32_t flags, unsigned cc) {
  const int cf = flags & 1, pf = (flags >> 2) & 1, zf = (flags >> 6) & 1, sf = (flags >> 7) & 1,
            of = (flags >> 11) & 1;
  int r;
  switch (cc >> 1) {
    case 0: r = of; break;
    case 1: r = cf; break;
    case 2: r = zf; break;
    case 3: r = cf | zf; break;
    case 4: r = sf; break;
    case 5: r = pf; break;
    case 6: r = sf != of; break;
    default: r = zf | (sf != of); break;
  }
  return (cc & 1) ? !r : r;
}

/* CMOVcc r32, r/m32 (0F 40+cc /r) whose ModR/M byte is at `p`: done, and EIP past it. */
static void Cmov(QvFault* f, unsigned cc, const uint8_t* p) {
  const unsigned modrm = p[0];
  const unsigned mod = modrm >> 6, reg = (modrm >> 3) & 7, rm = modrm & 7;
  const uint8_t* q = p + 1;
  uint32_t source;
  if (mod == 3) {
    source = RegisterValue(f, rm);
  } else {
    uint32_t address = 0;
    if (rm == 4) {
      const unsigned sib = *q++;
      const unsigned scale = sib >> 6, index = (sib >> 3) & 7, base = sib & 7;
      if (index != 4) address += RegisterValue(f, index) << scale;
      if (base == 5 && mod == 0) {
        address += *(const uint32_t*)q;
        q += 4;
      } else {
        address += RegisterValue(f, base);
      }
    } else if (rm == 5 && mod == 0) {
      address = *(const uint32_t*)q;
      q += 4;
    } else {
      address = RegisterValue(f, rm);
    }
    if (mod == 1) {
      address += (uint32_t)(int32_t)(int8_t)*q;
      q += 1;
    } else if (mod == 2) {
      address += *(const uint32_t*)q;
      q += 4;
    }
    source = *(const uint32_t*)(uintptr_t)address;
  }
  if (Condition(f->eflags, cc)) *Register(f, reg) = source;
  f->eip = (uint32_t)(uintptr_t)q;
}

/* The invalid-opcode fault at a CMOVcc: 0 when it is not one. */
static int EmulateCmov(QvFault* f) {
  const uint8_t* p = (const uint8_t*)(uintptr_t)f->eip;
  if (p[0] != 0x0F || (p[1] & 0xF0) != 0x40) return 0;
  Cmov(f, p[1] & 15, p + 2);
  return 1;
}

static void Hex(char* out, uint32_t v) {
  for (int i = 7; i >= 0; --i, v >>= 4) out[i] = "0123456789ABCDEF"[v & 15];
}

void qv_fault(QvFault* f) {
  if (f->vector == 6 && EmulateCmov(f)) return;
  /* INT 30h+cc in place of 0F 40+cc: EIP is at the ModR/M byte. */
  if (f->vector >= 0x30 && f->vector <= 0x3F) {
    Cmov(f, f->vector - 0x30, (const uint8_t*)(uintptr_t)f->eip);
    return;
  }
  char line[] = "QUORVANE: processor fault 00 at 00000000 (error 00000000)\r\n";
  line[26] = "0123456789ABCDEF"[(f->vector >> 4) & 15];
  line[27] = "0123456789ABCDEF"[f->vector & 15];
  Hex(line + 32, f->eip);
  Hex(line + 48, f->error);
  qv_say(line);
  _exit(255);
}
