#include "platform/ending_signals.h"

#include <atomic>

#include "platform/os.h"

namespace quorvane {
namespace {

// Everything here is read in a signal handler, so it is lock-free atomics and plain
// pointers set before the handler is installed.
std::atomic<int> holds{0};
std::atomic<int> pending_signal{0};
std::atomic<bool> ending{false};
void (*say_last_words)() = nullptr;

// More temporary files than a run ever writes at once.
constexpr int kTemporarySlots = 8;
std::atomic<const char*> temporaries[kTemporarySlots];

// Ends the run because of `signal`. Safe in a signal handler.
void EndRun(int signal) {
  if (ending.exchange(true)) return;  // already ending: that one finishes the work
  for (std::atomic<const char*>& slot : temporaries) {
    if (const char* path = slot.load()) (void)os::RemoveQuietly(path);
  }
  if (say_last_words != nullptr) say_last_words();
  os::EndBySignal(signal);
}

void OnEndingSignal(int signal) {
  if (holds.load() > 0) {
    pending_signal.store(signal);
    return;
  }
  EndRun(signal);
}

}  // namespace

void CatchEndingSignals(void (*last_words)()) {
  say_last_words = last_words;
  os::CatchEndingSignals(OnEndingSignal);
}

EndingSignalHold::EndingSignalHold() { holds.fetch_add(1); }

EndingSignalHold::~EndingSignalHold() {
  // A signal that comes after the count drops to 0 ends the run in its handler; one that
  // came before is pending here.
  if (holds.fetch_sub(1) == 1) {
    if (int signal = pending_signal.exchange(0)) EndRun(signal);
  }
}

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
