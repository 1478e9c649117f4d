/* The small C library that QUORVANE.EXE's C++ code and Debian's 32-bit C++ runtime
   libraries (libstdc++, libsupc++, libgcc_eh, libgcc) are linked with in DOS: the start
   (thread pointer, exception frames, constructors, the command line), memory, strings, the
   environment, the clocks, and the few POSIX thread calls the libraries make, for one
   thread on one processor. */
#include <errno.h>
#include <stddef.h>
#include <stdint.h>
#include <time.h>

#include "interrupts_dos.h"

extern uint32_t qv_heap_start, qv_heap_end, qv_xms_start, qv_xms_size;
void qv_real_exit(int status) __attribute__((noreturn));
void qv_set_thread_pointer(void* tp);
extern char __tdata_start[], __tdata_end[];
extern char __tls_size[], __tls_align[];
typedef void (*QvInit)(int, char**, char**);
extern QvInit __init_array_start[], __init_array_end[];
int main(int argc, char** argv);

void* memcpy(void* d, const void* s, size_t n);
void* memset(void* d, int c, size_t n);
size_t strlen(const char* s);
void exit(int status) __attribute__((noreturn));
void abort(void) __attribute__((noreturn));

/* ---- strings and memory blocks ---- */

/* Four bytes a step where it can: an emulator such as DOSBox counts each step of a string
   instruction as a cycle of its own. */
void* memcpy(void* d, const void* s, size_t n) {
  void* r = d;
  size_t words = n >> 2, rest = n & 3;
  __asm__ volatile("cld; rep movsl" : "+D"(d), "+S"(s), "+c"(words) : : "memory");
  __asm__ volatile("rep movsb" : "+D"(d), "+S"(s), "+c"(rest) : : "memory");
  return r;
}

void* memmove(void* d, const void* s, size_t n) {
  if ((uintptr_t)d - (uintptr_t)s >= n) return memcpy(d, s, n);
  void* r = d;
  d = (char*)d + n - 1;
  s = (const char*)s + n - 1;
  __asm__ volatile("std; rep movsb; cld" : "+D"(d), "+S"(s), "+c"(n) : : "memory");
  return r;
}

void* memset(void* d, int c, size_t n) {
  void* r = d;
  const uint32_t byte = (uint8_t)c;
  size_t words = n >> 2, rest = n & 3;
  __asm__ volatile("cld; rep stosl" : "+D"(d), "+c"(words) : "a"(byte * 0x01010101u) : "memory");
  __asm__ volatile("rep stosb" : "+D"(d), "+c"(rest) : "a"(byte) : "memory");
  return r;
}

int memcmp(const void* a, const void* b, size_t n) {
  const unsigned char *x = a, *y = b;
  for (; n > 0; --n, ++x, ++y) {
    if (*x != *y) return *x - *y;
  }
  return 0;
}

void* memchr(const void* s, int c, size_t n) {
  const unsigned char* p = s;
  for (; n > 0; --n, ++p) {
    if (*p == (unsigned char)c) return (void*)p;
  }
  return NULL;
}

size_t strlen(const char* s) {
  const char* p = s;
  while (*p) ++p;
  return (size_t)(p - s);
}

int strcmp(const char* a, const char* b) {
  while (*a && *a == *b) ++a, ++b;
  return (unsigned char)*a - (unsigned char)*b;
}

int strncmp(const char* a, const char* b, size_t n) {
  for (; n > 0; --n, ++a, ++b) {
    if (*a != *b || !*a) return (unsigned char)*a - (unsigned char)*b;
  }
  return 0;
}

char* strchr(const char* s, int c) {
  for (;; ++s) {
    if (*s == (char)c) return (char*)s;
    if (!*s) return NULL;
  }
}

char* strerror(int error) {
  switch (error) {
    case ENOENT: return "file not found";
    case EACCES: return "access denied";
    case ENOMEM: return "not enough memory";
    case EEXIST: return "file exists";
    case EAGAIN: return "no threads in DOS";
    default: return "DOS error";
  }
}

static int errno_value;
int* __errno_location(void) { return &errno_value; }

/* ---- memory: a heap from the end of the image to the end of DOS's block, and one in
   extended memory where an XMS driver gave some ----
   Blocks lie end to end, each with a header of its size and its predecessor's (bit 0 of
   the size: in use); the free ones are on lists by size, one for each power of two, so
   that finding room takes a few steps however many small blocks are free. Payloads are
   aligned to 16 bytes. */

typedef struct Block {
  size_t size; /* header included; bit 0: in use */
  size_t prev_size;
  struct Block* next_free;
  struct Block* prev_free;
} Block;

enum { kHeader = sizeof(Block), kMinBlock = 32, kBins = 32 };

static Block* bins[kBins];

static size_t SizeOf(const Block* b) { return b->size & ~(size_t)1; }
static int Used(const Block* b) { return (int)(b->size & 1); }
static Block* Next(Block* b) { return (Block*)((char*)b + SizeOf(b)); }

/* The list of blocks of `size` bytes: the place of its highest bit. */
static int BinOf(size_t size) { return 31 - __builtin_clz((unsigned)size); }

static void Unlink(Block* b) {
  if (b->prev_free) b->prev_free->next_free = b->next_free; else bins[BinOf(SizeOf(b))] = b->next_free;
  if (b->next_free) b->next_free->prev_free = b->prev_free;
}

static void Push(Block* b) {
  Block** bin = &bins[BinOf(SizeOf(b))];
  b->prev_free = NULL;
  b->next_free = *bin;
  if (*bin) (*bin)->prev_free = b;
  *bin = b;
}

/* A region of memory becomes one free block and an end marker (in use, of size 0). Its
   first block has no predecessor: a prev_size of 0. */
static void AddRegion(uint32_t start, uint32_t end) {
  start = (start + 15) & ~(uint32_t)15;
  end &= ~(uint32_t)15;
  if (end <= start || end - start < 4 * kMinBlock) return;
  Block* first = (Block*)(uintptr_t)start;
  Block* marker = (Block*)(uintptr_t)(end - kHeader);
  first->size = (size_t)((char*)marker - (char*)first);
  first->prev_size = 0;
  marker->size = 1;
  marker->prev_size = first->size;
  Push(first);
}

static void HeapInit(void) {
  AddRegion(qv_heap_start, qv_heap_end);
  if (qv_xms_size > 0) AddRegion(qv_xms_start, qv_xms_start + qv_xms_size);
}

void* malloc(size_t n) {
  if (n > 0x7FFFFFF0u) return NULL;
  size_t need = (n + kHeader + 15) & ~(size_t)15;
  if (need < kMinBlock) need = kMinBlock;
  /* The first that fits on the list of its size, else any of the next list with one. */
  Block* b = NULL;
  for (Block* c = bins[BinOf(need)]; c; c = c->next_free) {
    if (SizeOf(c) >= need) {
      b = c;
      break;
    }
  }
  for (int i = BinOf(need) + 1; !b && i < kBins; ++i) b = bins[i];
  if (b) {
    size_t size = SizeOf(b);
    Unlink(b);
    if (size - need >= kMinBlock) {
      Block* rest = (Block*)((char*)b + need);
      rest->size = size - need;
      rest->prev_size = need;
      Next(rest)->prev_size = rest->size;
      Push(rest);
      size = need;
    }
    b->size = size | 1;
    return (char*)b + kHeader;
  }
  errno_value = ENOMEM;
  return NULL;
}

void free(void* p) {
  if (!p) return;
  Block* b = (Block*)((char*)p - kHeader);
  size_t size = SizeOf(b);
  Block* next = Next(b);
  if (!Used(next)) {
    Unlink(next);
    size += SizeOf(next);
  }
  if (b->prev_size != 0) {
    Block* prev = (Block*)((char*)b - b->prev_size);
    if (!Used(prev)) {
      Unlink(prev);
      size += SizeOf(prev);
      b = prev;
    }
  }
  b->size = size;
  Next(b)->prev_size = size;
  Push(b);
}

void* calloc(size_t count, size_t n) {
  if (n != 0 && count > 0x7FFFFFF0u / n) return NULL;
  void* p = malloc(count * n);
  if (p) memset(p, 0, count * n);
  return p;
}

void* realloc(void* p, size_t n) {
  if (!p) return malloc(n);
  Block* b = (Block*)((char*)p - kHeader);
  size_t have = SizeOf(b) - kHeader;
  if (n <= have) return p;
  void* q = malloc(n);
  if (q) {
    memcpy(q, p, have);
    free(p);
  }
  return q;
}

int posix_memalign(void** out, size_t alignment, size_t n) {
  if (alignment <= 16) {
    *out = malloc(n);
    return *out ? 0 : ENOMEM;
  }
  return EINVAL;
}

void* aligned_alloc(size_t alignment, size_t n) {
  void* p = NULL;
  return posix_memalign(&p, alignment, n) == 0 ? p : NULL;
}

/* ---- DOS ---- */

static void DosWrite(int handle, const char* text, size_t n) {
  struct QvRegisters r = {0};
  r.eax = 0x4000;
  r.ebx = (uint32_t)handle;
  r.ecx = n;
  r.ds = QvSegmentOf(text);
  r.edx = QvOffsetOf(text);
  qv_real_interrupt(0x21, &r);
}

void qv_say(const char* text) { DosWrite(2, text, strlen(text)); }

static void Terminate(int status) __attribute__((noreturn));
static void Terminate(int status) { qv_real_exit(status & 0xFF); }

typedef struct {
  void (*fn)(void*);
  void* arg;
} AtExit;
static AtExit at_exit[64];
static int at_exit_count;
void* __dso_handle = &__dso_handle;

int __cxa_atexit(void (*fn)(void*), void* arg, void* dso) {
  (void)dso;
  if (at_exit_count == 64) return -1;
  at_exit[at_exit_count].fn = fn;
  at_exit[at_exit_count].arg = arg;
  ++at_exit_count;
  return 0;
}

void exit(int status) {
  while (at_exit_count > 0) {
    --at_exit_count;
    at_exit[at_exit_count].fn(at_exit[at_exit_count].arg);
  }
  Terminate(status);
}

void _exit(int status) { Terminate(status); }

void abort(void) {
  qv_say("QUORVANE: abnormal end\r\n");
  Terminate(3);
}

void __stack_chk_fail(void) { abort(); }

/* ---- the environment and the command line, copied from DOS at start ---- */

static char* environment_copy;
static size_t environment_size;
static char* argv_store[64];
static char argument_text[130];
static char program_path[80];

char* getenv(const char* name) {
  size_t n = strlen(name);
  for (char* e = environment_copy; e && e < environment_copy + environment_size && *e;
       e += strlen(e) + 1) {
    if (strncmp(e, name, n) == 0 && e[n] == '=') return e + n + 1;
  }
  return NULL;
}

static int TakeCommandLine(void) {
  const unsigned char* psp = QvRealPointer(qv_psp_segment, 0);
  const uint16_t env_segment = *(const uint16_t*)(psp + 0x2C);
  if (env_segment != 0) {
    const char* env = QvRealPointer(env_segment, 0);
    size_t n = 0;
    while (n < 32768 && !(env[n] == 0 && env[n + 1] == 0)) ++n;
    if (env[0] == 0) n = 0; else n += 1;
    environment_copy = malloc(n + 1);
    if (environment_copy) {
      memcpy(environment_copy, env, n);
      environment_copy[n] = 0;
      environment_size = n;
    }
    /* After the double NUL: a count, then the program's path. */
    const char* path = env + n + 1 + 2;
    size_t k = 0;
    while (k + 1 < sizeof program_path && path[k]) program_path[k] = path[k], ++k;
    program_path[k] = 0;
  }
  argv_store[0] = program_path;
  int argc = 1;
  size_t length = psp[0x80];
  if (length > 126) length = 126;
  memcpy(argument_text, psp + 0x81, length);
  argument_text[length] = 0;
  char* p = argument_text;
  while (*p && argc < 63) {
    while (*p == ' ' || *p == '\t' || *p == '\r') *p++ = 0;
    if (!*p) break;
    argv_store[argc++] = p;
    while (*p && *p != ' ' && *p != '\t' && *p != '\r') ++p;
  }
  argv_store[argc] = NULL;
  return argc;
}

/* ---- the start ---- */

static char tls_area[512] __attribute__((aligned(64)));

void qv_start(void) {
  HeapInit();
  /* The thread-local data below the thread pointer, the thread control block at it: its
     first word points to itself; the word at 14h is the stack protector's guard. */
  const size_t tls_size = (size_t)__tls_size;
  char* tp = tls_area + sizeof tls_area - 64;
  if (tls_size > sizeof tls_area - 64) {
    qv_say("QUORVANE: thread-local data too large\r\n");
    Terminate(3);
  }
  memcpy(tp - tls_size, __tdata_start, (size_t)(__tdata_end - __tdata_start));
  *(char**)tp = tp;
  ((uint32_t*)tp)[5] = 0x51756F72u;
  qv_set_thread_pointer(tp);
  const int argc = TakeCommandLine();
  for (QvInit* f = __init_array_start; f < __init_array_end; ++f) (*f)(argc, argv_store, NULL);
  exit(main(argc, argv_store));
}

/* ---- clocks: the BIOS's tick count (18.2 a second) for the monotonic clock, DOS's date
   and time for the real one ---- */

static uint64_t ticks_base;
static uint32_t last_ticks;

static uint64_t Ticks(void) {
  volatile uint32_t* ticks = QvRealPointer(0x40, 0x6C);
  uint32_t now = *ticks;
  if (now < last_ticks) ticks_base += 0x1800B0; /* past midnight */
  last_ticks = now;
  return ticks_base + now;
}

int clock_gettime(clockid_t clock, struct timespec* ts) {
  if (clock == CLOCK_REALTIME) {
    /* Seconds since 1970 from DOS's local date and time, taken as they stand. */
    struct QvRegisters d = {0}, t = {0};
    d.eax = 0x2A00;
    qv_real_interrupt(0x21, &d);
    t.eax = 0x2C00;
    qv_real_interrupt(0x21, &t);
    const int year = (int)(d.ecx & 0xFFFF), month = (int)((d.edx >> 8) & 0xFF),
              day = (int)(d.edx & 0xFF);
    const int y = month <= 2 ? year - 1 : year;
    const int era = y / 400, yoe = y - era * 400;
    const int doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    const int64_t days = (int64_t)era * 146097 + doe - 719468;
    ts->tv_sec = (time_t)(days * 86400 + ((t.ecx >> 8) & 0xFF) * 3600 + (t.ecx & 0xFF) * 60 +
                          ((t.edx >> 8) & 0xFF));
    ts->tv_nsec = (long)((t.edx & 0xFF) * 10000000);
    return 0;
  }
  const uint64_t ms = Ticks() * 54925 / 1000; /* 54.925 ms a tick */
  ts->tv_sec = (time_t)(ms / 1000);
  ts->tv_nsec = (long)(ms % 1000) * 1000000;
  return 0;
}

int nanosleep(const struct timespec* wanted, struct timespec* left) {
  struct timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  const uint64_t until = (uint64_t)now.tv_sec * 1000 + (uint64_t)now.tv_nsec / 1000000 +
                         (uint64_t)wanted->tv_sec * 1000 + (uint64_t)wanted->tv_nsec / 1000000;
  for (;;) {
    /* A call down to real mode lets the timer tick. */
    struct QvRegisters r = {0};
    r.eax = 0x0B00; /* DOS: input status */
    qv_real_interrupt(0x21, &r);
    clock_gettime(CLOCK_MONOTONIC, &now);
    if ((uint64_t)now.tv_sec * 1000 + (uint64_t)now.tv_nsec / 1000000 >= until) break;
  }
  if (left) left->tv_sec = 0, left->tv_nsec = 0;
  return 0;
}

/* ---- one thread on one processor ---- */

char __libc_single_threaded = 1;
int get_nprocs(void) { return 1; }
long sysconf(int name) { (void)name; return 1; }
int pthread_mutex_lock(void* m) { (void)m; return 0; }
int pthread_mutex_unlock(void* m) { (void)m; return 0; }
int pthread_once(int* once, void (*fn)(void)) {
  if (*once == 0) {
    *once = 1;
    fn();
  }
  return 0;
}
int pthread_create(void* t, const void* attr, void* (*fn)(void*), void* arg) {
  (void)t, (void)attr, (void)fn, (void)arg;
  return EAGAIN;
}
int pthread_join(unsigned long t, void** result) { (void)t, (void)result; return EINVAL; }
unsigned long pthread_self(void) { return 1; }
int pthread_cond_wait(void* c, void* m) { (void)c, (void)m; return 0; }
int pthread_cond_signal(void* c) { (void)c; return 0; }
int pthread_cond_broadcast(void* c) { (void)c; return 0; }
int pthread_cond_destroy(void* c) { (void)c; return 0; }
long syscall(long number, ...) { (void)number; errno_value = ENOSYS; return -1; }
int sched_yield(void) { return 0; }

/* The unwinder's way to the frames of an address: the image's .eh_frame_hdr, whose table of
   every function's frame, sorted by the linker, it searches in halves. (Frames registered at
   start would be sorted at the first exception, decoding every one: tens of milliseconds
   in an emulator.) The layout is glibc's for i386. */
struct QvFoundObject {
  unsigned long long flags;
  void* map_start;
  void* map_end;
  void* link_map;
  void* eh_frame;
  void* eh_dbase;
  unsigned eh_dbase_pad;
  unsigned long long reserved[7];
};
extern char __eh_frame_hdr_start[], __image_end[];

int _dl_find_object(void* pc, struct QvFoundObject* result) {
  if ((char*)pc >= __image_end) return -1;
  memset(result, 0, sizeof *result);
  result->map_start = 0;
  result->map_end = __image_end;
  result->eh_frame = __eh_frame_hdr_start;
  return 0;
}

char* gettext(const char* text) { return (char*)text; }
char* dgettext(const char* domain, const char* text) { (void)domain; return (char*)text; }

/* std::terminate's handler: the runtime's own, which would print the exception's
   demangled type through stdio, is left out. */
static void Terminated(void) {
  qv_say("QUORVANE: terminated\r\n");
  Terminate(3);
}
void (*qv_terminate_handler)(void) __asm__("_ZN10__cxxabiv119__terminate_handlerE") = Terminated;
