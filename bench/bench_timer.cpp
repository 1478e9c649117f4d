// Runs one command and reports its wall time, CPU time and peak resident memory.
//
//   bench_timer OUT_FILE COMMAND [ARGS...]
//
// The command's standard output goes to OUT_FILE (its standard error stays). Prints one
// line: wall seconds, user seconds, system seconds, peak RSS in KiB, exit status. The
// wall time runs from just before the fork to the end of the wait, so it holds the
// whole process: start, run and exit.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>

namespace {

double Seconds(const timeval& tv) {
  return static_cast<double>(tv.tv_sec) + static_cast<double>(tv.tv_usec) / 1e6;
}

double Seconds(const timespec& ts) {
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: bench_timer OUT_FILE COMMAND [ARGS...]\n");
    return 2;
  }
  const int out = ::open(argv[1], O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (out < 0) {
    std::perror(argv[1]);
    return 2;
  }
  timespec start;
  timespec end;
  ::clock_gettime(CLOCK_MONOTONIC, &start);
  const pid_t child = ::fork();
  if (child < 0) {
    std::perror("fork");
    return 2;
  }
  if (child == 0) {
    ::dup2(out, STDOUT_FILENO);
    ::execvp(argv[2], argv + 2);
    std::perror(argv[2]);
    ::_exit(127);
  }
  int status = 0;
  rusage usage{};
  if (::wait4(child, &status, 0, &usage) < 0) {
    std::perror("wait4");
    return 2;
  }
  ::clock_gettime(CLOCK_MONOTONIC, &end);
  std::printf("%.6f %.6f %.6f %ld %d\n", Seconds(end) - Seconds(start), Seconds(usage.ru_utime),
              Seconds(usage.ru_stime), usage.ru_maxrss,
              WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
  return 0;
}
