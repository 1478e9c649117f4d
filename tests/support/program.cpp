/*
 * Holds the system-independent part of driving the program: log dates, readable endings and two
 * time limits for a run. WaitWithin polls in the calling thread and collects the ending itself.
 * Watchdog kills from a thread of its own, leaving the caller free to read output and to call
 * WaitFor.
 */
#include "tests/support/program.h"

#include <ctime>
#include <filesystem>
#include <thread>

namespace quorvane::test {

std::string LogDate(int days) {
  std::time_t now = std::time(nullptr);
  std::tm local = *std::localtime(&now);
  local.tm_mday += days;
  local.tm_hour = 12;  // away from any daylight-saving gap
  // mktime normalises the day: 31 January plus 1 is day 32, which becomes 1 February.
  std::mktime(&local);
  char text[16];
  std::strftime(text, sizeof text, "%m/%d/%y", &local);
  return text;
}

const char* EndingName(Ending ending) {
  switch (ending) {
    case Ending::kKill:
      return "kill";
    case Ending::kTerminate:
      return "terminate";
    case Ending::kInterrupt:
      return "interrupt";
    case Ending::kHangUp:
      return "hang-up";
  }
  return "?";
}

std::ostream& operator<<(std::ostream& out, const ProgramEnd& end) {
  if (end.ended_by) return out << "ended by " << EndingName(*end.ended_by);
  if (end.exited) return out << "exit status " << end.code;
  return out << "ended abnormally";
}

Watchdog::Watchdog(const Process& process, std::chrono::seconds limit)
    : thread_([this, &process, limit] {
        std::unique_lock<std::mutex> lock(mutex_);
        // The predicate also covers a finish announced before the wait began. The process is held
        // by reference and must outlive the watchdog.
        if (!done_.wait_for(lock, limit, [this] { return finished_; })) End(process, Ending::kKill);
      }) {}

Watchdog::~Watchdog() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Set under the mutex so that the notification cannot slip in between the thread's check and
    // its wait.
    finished_ = true;
  }
  done_.notify_one();
  thread_.join();
}

bool WaitWithin(Process& process, std::chrono::seconds limit, ProgramEnd* end) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!HasEnded(process)) {
    if (std::chrono::steady_clock::now() >= deadline) {
      End(process, Ending::kKill);
      *end = WaitFor(process);
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  *end = WaitFor(process);
  return true;
}

}  // namespace quorvane::test
