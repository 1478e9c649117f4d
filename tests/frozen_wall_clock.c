/* A preload library for tests: it stands the wall clock still and leaves every other clock
 * alone. Built for 32-bit Linux (i686-linux-gnu-gcc), it is loaded into wine's 32-bit
 * processes, so that quorvane.exe under wine reads the same frozen time as the native
 * program does under libfaketime (examples/windows-compare.sh).
 *
 *   QUORVANE_FROZEN_WALL_CLOCK=SECONDS LD_PRELOAD=frozen_wall_clock.so wine quorvane.exe
 *
 * SECONDS (since 1970-01-01 00:00:00 UTC) is what the real-time clocks read, always: the
 * clock_gettime clocks CLOCK_REALTIME, CLOCK_REALTIME_COARSE and CLOCK_REALTIME_ALARM,
 * gettimeofday and time, in both the 32-bit time_t calls and glibc's 64-bit ones
 * (__clock_gettime64, __gettimeofday64, __time64), which wine's ntdll calls. The monotonic
 * and CPU-time clocks, and every sleep, wait and timeout, stay real: wine's own waits are
 * timed on them and end as they would. Without the variable (or with one that is not a
 * number) every call is passed on unchanged.
 *
 * Debian's libfaketime fakes far more (sleeps, waits, timers, the monotonic clock unless
 * told not to), and wine then waits forever; this library does only the one thing. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <stdint.h>
#include <stdlib.h>
#include <sys/time.h>
#include <time.h>

/* glibc's 64-bit time structures on a 32-bit system (struct __timespec64, struct
 * __timeval64), which no public header declares without _TIME_BITS=64. */
struct frozen_timespec64 {
  int64_t tv_sec;
  int32_t tv_nsec;
  int32_t padding;
};
struct frozen_timeval64 {
  int64_t tv_sec;
  int64_t tv_usec;
};

static int64_t frozen_seconds;
static int frozen = -1; /* -1: the variable not read yet; 0: pass everything on; 1: frozen */

static int is_frozen(void) {
  if (frozen < 0) {
    const char* text = getenv("QUORVANE_FROZEN_WALL_CLOCK");
    char* end = NULL;
    long long seconds = 0;
    if (text != NULL && *text != '\0') {
      errno = 0;
      seconds = strtoll(text, &end, 10);
    }
    frozen_seconds = seconds;
    frozen = text != NULL && *text != '\0' && errno == 0 && end != NULL && *end == '\0';
  }
  return frozen;
}

static int is_wall_clock(clockid_t clock) {
  return clock == CLOCK_REALTIME || clock == CLOCK_REALTIME_COARSE || clock == CLOCK_REALTIME_ALARM;
}

/* The C library's own function of that name, found once. */
static void* next(const char* name, void** cache) {
  if (*cache == NULL) *cache = dlsym(RTLD_NEXT, name);
  return *cache;
}

int clock_gettime(clockid_t clock, struct timespec* now) {
  static void* real;
  if (is_frozen() && is_wall_clock(clock)) {
    now->tv_sec = (time_t)frozen_seconds;
    now->tv_nsec = 0;
    return 0;
  }
  int (*call)(clockid_t, struct timespec*) =
      (int (*)(clockid_t, struct timespec*))next("clock_gettime", &real);
  if (call == NULL) {
    errno = ENOSYS;
    return -1;
  }
  return call(clock, now);
}

int __clock_gettime64(clockid_t clock, struct frozen_timespec64* now) {
  static void* real;
  if (is_frozen() && is_wall_clock(clock)) {
    if (now == NULL) {
      errno = EFAULT;
      return -1;
    }
    now->tv_sec = frozen_seconds;
    now->tv_nsec = 0;
    now->padding = 0;
    return 0;
  }
  int (*call)(clockid_t, struct frozen_timespec64*) =
      (int (*)(clockid_t, struct frozen_timespec64*))next("__clock_gettime64", &real);
  if (call == NULL) {
    errno = ENOSYS;
    return -1;
  }
  return call(clock, now);
}

/* The time zone argument is obsolete; it is filled in by the C library as before. */
int gettimeofday(struct timeval* now, void* zone) {
  static void* real;
  int (*call)(struct timeval*, void*) =
      (int (*)(struct timeval*, void*))next("gettimeofday", &real);
  if (call == NULL) {
    errno = ENOSYS;
    return -1;
  }
  int status = call(now, zone);
  if (status == 0 && is_frozen()) {
    now->tv_sec = (time_t)frozen_seconds;
    now->tv_usec = 0;
  }
  return status;
}

int __gettimeofday64(struct frozen_timeval64* now, void* zone) {
  static void* real;
  int (*call)(struct frozen_timeval64*, void*) =
      (int (*)(struct frozen_timeval64*, void*))next("__gettimeofday64", &real);
  if (call == NULL) {
    errno = ENOSYS;
    return -1;
  }
  int status = call(now, zone);
  if (status == 0 && now != NULL && is_frozen()) {
    now->tv_sec = frozen_seconds;
    now->tv_usec = 0;
  }
  return status;
}

time_t time(time_t* now) {
  static void* real;
  if (is_frozen()) {
    if (now != NULL) *now = (time_t)frozen_seconds;
    return (time_t)frozen_seconds;
  }
  time_t (*call)(time_t*) = (time_t(*)(time_t*))next("time", &real);
  return call == NULL ? (time_t)-1 : call(now);
}

int64_t __time64(int64_t* now) {
  static void* real;
  if (is_frozen()) {
    if (now != NULL) *now = frozen_seconds;
    return frozen_seconds;
  }
  int64_t (*call)(int64_t*) = (int64_t(*)(int64_t*))next("__time64", &real);
  return call == NULL ? -1 : call(now);
}
