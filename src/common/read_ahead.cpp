#include "common/read_ahead.h"

#include <cstdint>

#include "platform/byte_search.h"
#include "platform/ending_signals.h"

namespace quorvane {
namespace {

// A block takes some tens of microseconds to read or search: a wait of that order is
// spun out, as waking a sleeping thread can take longer than that; a longer one (a cold
// disk) sleeps.
constexpr int kSpins = 1 << 14;

// Counts wrap around after 2^32 blocks (a petabyte): compared by their distance.
bool Below(std::uint32_t a, std::uint32_t b) { return static_cast<std::int32_t>(a - b) < 0; }

}  // namespace

// A thread about to sleep counts itself among the sleepers before it looks at the counts
// a last time, and a change to a count is made before the sleepers are looked at: either
// the sleeper sees the change, or the change sees the sleeper and wakes it, under the
// lock that the sleeper holds from its last look until it sleeps.
template <typename Done>
void ReadAhead::Await(Done done) {
  for (int i = 0; i < kSpins; ++i) {
    if (done()) return;
  }
  sleepers_.fetch_add(1);
  {
    std::unique_lock<std::mutex> lock(sleep_);
    woken_.wait(lock, done);
  }
  sleepers_.fetch_sub(1);
}

void ReadAhead::Wake() {
  if (sleepers_.load() == 0) return;
  { std::lock_guard<std::mutex> lock(sleep_); }
  woken_.notify_all();
}

ReadAhead::ReadAhead(ReadAt read, std::uint64_t offset, std::uint64_t stride,
                     std::string_view first, std::string_view second)
    : read_(std::move(read)),
      offset_(offset),
      stride_(stride),
      first_(first),
      second_(second),
      storage_(new char[kSlots * (kFrontSize + kBlockSize) + kAlignment]),
      slots_(new Slot[kSlots]) {
  const auto base = reinterpret_cast<std::uintptr_t>(storage_.get() + kFrontSize);
  char* front = storage_.get() + (kAlignment - base % kAlignment) % kAlignment;
  for (std::uint32_t i = 0; i < kSlots; ++i)
    slots_[i].front = front + i * (kFrontSize + kBlockSize);
  // The thread never takes an ending signal: the run's own thread does.
  EndingSignalsBlocked blocked;
  thread_ = std::thread([this] { Run(); });
}

ReadAhead::~ReadAhead() {
  stop_.store(true);
  Wake();
  thread_.join();
}

ReadAhead::Block ReadAhead::Take() {
  const std::uint32_t block = taken_;
  Await([this, block] { return Below(block, ready_.load()); });
  Slot& slot = slots_[block % kSlots];
  ++taken_;
  if (slot.failure) std::rethrow_exception(slot.failure);
  return Block{slot.front, slot.size, first_.empty() || second_.empty() ? nullptr : &slot.hits,
               slot.first_stop};
}

void ReadAhead::Release() {
  if (released_.load(std::memory_order_relaxed) == taken_) return;
  released_.store(taken_);
  Wake();
}

void ReadAhead::Run() {
  for (std::uint32_t block = 0;; ++block) {
    Await([this, block] { return stop_.load() || Below(block, released_.load() + kSlots); });
    if (stop_.load()) return;
    Slot& slot = slots_[block % kSlots];
    bool last = false;
    try {
      slot.size = read_(offset_ + stride_ * std::uint64_t{block} * kBlockSize,
                        slot.front + kFrontSize, kBlockSize);
      last = slot.size < kBlockSize;
      Search(slot);
    } catch (...) {
      slot.failure = std::current_exception();
      last = true;
    }
    ready_.store(block + 1);
    Wake();
    if (last) return;
  }
}

void ReadAhead::Search(Slot& slot) {
  const char* block = slot.front + kFrontSize;
  slot.first_stop = FindCrOrStop(block, 0, slot.size);
  Hits& hits = slot.hits;
  hits.count = 0;
  hits.complete_to = slot.size;
  if (first_.empty() || second_.empty() || slot.size < 2) return;
  for (size_t from = 1; from < slot.size;) {
    const size_t at = FindTextAfterBreakOrStop(block, from, slot.size, first_, second_);
    if (at == slot.size) return;
    if (hits.count == kMaxHits) {
      hits.complete_to = at;
      return;
    }
    hits.at[hits.count++] = static_cast<std::uint32_t>(at);
    from = at + 1;
  }
}

}  // namespace quorvane
