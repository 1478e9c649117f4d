#include "platform/ending_signals.h"

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/os.h"

namespace quorvane {
namespace {

// Everything here is read in a signal handler, so it is lock-free atomics and plain
// pointers set before the handler is installed. Where ending signals come on a thread of
// their own (the console events of Windows) the run goes on meanwhile: the handler marks
// the signal pending before it looks at the holds, and a hold marks itself before it
// looks for a pending signal, so that one of the two always sees the other.
std::atomic<int> holds{0};
std::atomic<int> pending_signal{0};
std::atomic<bool> ending{false};
std::atomic<std::thread::id> ending_thread{};
static_assert(std::atomic<std::thread::id>::is_always_lock_free);
void (*say_last_words)() = nullptr;
// A server's first ending signal only asks for the end.
std::atomic<bool> end_by_request{false};
std::atomic<bool> end_asked{false};

// More temporary files than a run ever writes at once.
constexpr int kTemporarySlots = 8;
std::atomic<const char*> temporaries[kTemporarySlots];

// Ends the run because of `signal`. Safe in a signal handler.
void EndRun(int signal) {
  if (ending.exchange(true)) {
    // Already ending. From its own last words: that call finishes the work. On another
    // thread: nothing more may be begun, and the ending thread ends the process.
    if (ending_thread.load() == std::this_thread::get_id()) return;
    for (;;) std::this_thread::sleep_for(std::chrono::hours(1));
  }
  ending_thread.store(std::this_thread::get_id());
  for (std::atomic<const char*>& slot : temporaries) {
    if (const char* path = slot.load()) (void)os::RemoveQuietly(path);
  }
  if (say_last_words != nullptr) say_last_words();
  os::EndBySignal(signal);
}

void OnEndingSignal(int signal) {
  if (end_by_request.load() && !end_asked.exchange(true)) return;
  pending_signal.store(signal);
  if (holds.load() > 0) return;  // the last hold to end ends the run
  EndRun(signal);
}

}  // namespace

void CatchEndingSignals(void (*last_words)()) {
  say_last_words = last_words;
  os::CatchEndingSignals(OnEndingSignal);
}

void CatchEndingSignalsAsEndRequest() {
  end_by_request.store(true);
  os::CatchEndingSignals(OnEndingSignal);
}

bool EndAsked() { return end_asked.load(); }

EndingSignalHold::EndingSignalHold() {
  // A signal that came (on another thread) just before the first hold ends the run here,
  // before what the hold covers is begun.
  if (holds.fetch_add(1) == 0) {
    if (int signal = pending_signal.load()) EndRun(signal);
  }
}

EndingSignalHold::~EndingSignalHold() {
  // A signal that comes after the count drops to 0 ends the run in its handler; one that
  // came before is pending here.
  if (holds.fetch_sub(1) == 1) {
    if (int signal = pending_signal.load()) EndRun(signal);
  }
}

EndingSignalsBlocked::EndingSignalsBlocked() : blocked_before_(os::BlockEndingSignals()) {}

EndingSignalsBlocked::~EndingSignalsBlocked() { os::RestoreEndingSignals(blocked_before_); }

bool EndingSignalsBlockedHere() { return os::EndingSignalsBlocked(); }

void RemoveOnEndingSignal(const char* path) {
  for (std::atomic<const char*>& slot : temporaries) {
    const char* empty = nullptr;
    if (slot.compare_exchange_strong(empty, path)) return;
  }
  // No slot left: the file stays behind like one from a killed run, and is never read.
}

void ForgetOnEndingSignal(const char* path) {
  for (std::atomic<const char*>& slot : temporaries) {
    const char* expected = path;
    if (slot.compare_exchange_strong(expected, nullptr)) return;
  }
}

}  // namespace quorvane
