// The process calls of the test helper on POSIX: fork and exec, waitpid, SIGKILL, /proc.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>
#include <vector>

#include "tests/support/program.h"

namespace quorvane::test {
namespace {

namespace fs = std::filesystem;

std::string ProgramPath(const std::string& binary) {
  if (fs::path(binary).is_absolute()) return binary;
  return (fs::read_symlink("/proc/self/exe").parent_path() / binary).string();
}

// The child's side: into `dir`, standard output on `stdout_fd` (and standard error on
// `stderr_fd`, when given), then the program with `args`.
[[noreturn]] void Exec(const std::string& program, const std::string& dir, int stdout_fd,
                       const std::vector<std::string>& args = {}, int stderr_fd = -1) {
  if (chdir(dir.c_str()) != 0) _exit(126);
  int null_fd = open("/dev/null", O_RDWR);
  if (null_fd < 0) _exit(126);
  dup2(null_fd, STDIN_FILENO);
  dup2(stdout_fd < 0 ? null_fd : stdout_fd, STDOUT_FILENO);
  if (stderr_fd >= 0) dup2(stderr_fd, STDERR_FILENO);
  std::vector<char*> argv{const_cast<char*>(program.c_str())};
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  execv(program.c_str(), argv.data());
  _exit(127);
}

constexpr struct {
  Ending ending;
  int signal;
} kSignals[] = {{Ending::kKill, SIGKILL},
                {Ending::kTerminate, SIGTERM},
                {Ending::kInterrupt, SIGINT},
                {Ending::kHangUp, SIGHUP}};

ProgramEnd EndOf(int status) {
  ProgramEnd end;
  end.exited = WIFEXITED(status);
  end.code = end.exited ? WEXITSTATUS(status) : -1;
  if (WIFSIGNALED(status)) {
    for (const auto& known : kSignals) {
      if (known.signal == WTERMSIG(status)) end.ended_by = known.ending;
    }
  }
  return end;
}

}  // namespace

// Returns once the child has left this test program by its exec, so that the files it
// holds from then on are the program's own (this test's are close-on-exec): a pipe whose
// writing end closes at the exec tells the moment, under an emulator too.
Process StartProgram(const std::string& binary, const std::string& dir, const std::string& output) {
  const std::string program = ProgramPath(binary);
  int exec_sync[2];
  if (pipe2(exec_sync, O_CLOEXEC) != 0) return Process{-1, -1, program};
  pid_t pid = fork();
  if (pid == 0) {
    close(exec_sync[0]);
    int fd = -1;
    if (!output.empty()) {
      fd = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (fd < 0) _exit(126);
    }
    Exec(program, dir, fd);
  }
  close(exec_sync[1]);
  char byte;
  while (read(exec_sync[0], &byte, 1) < 0 && errno == EINTR) {
  }
  close(exec_sync[0]);
  return Process{pid, -1, program};
}

ProgramEnd WaitFor(Process& process) {
  int status = 0;
  while (waitpid(static_cast<pid_t>(process.id), &status, 0) < 0 && errno == EINTR) {
  }
  return EndOf(status);
}

bool CanEnd(Ending) { return true; }

void End(const Process& process, Ending ending) {
  for (const auto& known : kSignals) {
    if (known.ending == ending) kill(static_cast<pid_t>(process.id), known.signal);
  }
}

bool HasEnded(const Process& process) {
  std::ifstream in("/proc/" + std::to_string(process.id) + "/stat");
  std::string stat{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  size_t name_end = stat.rfind(')');
  return name_end == std::string::npos || stat.compare(name_end, 3, ") Z") == 0;
}

// A process of StartProgram has left this test program already, so the files it has open
// are those of the program (or of the emulator running it).
bool HasOpen(const Process& process, const std::string& path) {
  std::error_code ec;
  const fs::path wanted = fs::canonical(path, ec);
  if (ec) return false;
  const std::string proc = "/proc/" + std::to_string(process.id);
  for (const auto& fd : fs::directory_iterator(proc + "/fd", ec)) {
    if (fs::read_symlink(fd.path(), ec) == wanted) return true;
  }
  return false;
}

namespace {

// Reads `fd` to its end into `text`.
void ReadAll(int fd, std::string& text) {
  char buffer[4096];
  ssize_t n;
  while ((n = read(fd, buffer, sizeof buffer)) > 0 || (n < 0 && errno == EINTR)) {
    if (n > 0) text.append(buffer, static_cast<size_t>(n));
  }
}

}  // namespace

ProgramOutput RunProgram(const std::string& binary, const std::string& dir,
                         const std::vector<std::string>& args) {
  const std::string program = ProgramPath(binary);
  ProgramOutput out;
  int pipe_fds[2];
  int error_fds[2];
  if (pipe(pipe_fds) != 0) return out;
  if (pipe(error_fds) != 0) {
    close(pipe_fds[0]);
    close(pipe_fds[1]);
    return out;
  }
  pid_t pid = fork();
  if (pid == 0) {
    close(pipe_fds[0]);
    close(error_fds[0]);
    Exec(program, dir, pipe_fds[1], args, error_fds[1]);
  }
  close(pipe_fds[1]);
  close(error_fds[1]);
  Process process{pid, -1, program};
  {
    Watchdog watchdog(process, std::chrono::seconds(30));
    std::thread errors([&] { ReadAll(error_fds[0], out.errors); });
    ReadAll(pipe_fds[0], out.text);
    errors.join();
    close(pipe_fds[0]);
    close(error_fds[0]);
  }
  out.end = WaitFor(process);
  return out;
}

ProgramEnd RunWithBrokenOutput(const std::string& binary, const std::string& dir,
                               BrokenOutput how) {
  const std::string program = ProgramPath(binary);
  int pipe_fds[2] = {-1, -1};
  if (how == BrokenOutput::kClosedPipe) {
    if (pipe(pipe_fds) != 0) return ProgramEnd{};
    close(pipe_fds[0]);  // nobody reads: a write gets EPIPE (and SIGPIPE)
  }
  pid_t pid = fork();
  if (pid == 0) {
    if (chdir(dir.c_str()) != 0) _exit(126);
    if (how == BrokenOutput::kClosedPipe) {
      dup2(pipe_fds[1], STDOUT_FILENO);
      close(pipe_fds[1]);
    } else {
      close(STDIN_FILENO);
      close(STDOUT_FILENO);
      close(STDERR_FILENO);
    }
    execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  if (pipe_fds[1] >= 0) close(pipe_fds[1]);
  Process process{pid, -1, program};
  return WaitFor(process);
}

}  // namespace quorvane::test
