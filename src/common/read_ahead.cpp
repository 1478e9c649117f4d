#include "common/read_ahead.h"

#include <cstdint>

#include "common/byte_search.h"

namespace quorvane {
namespace {

// A block takes some tens of microseconds to read or search: a wait of that order is
// spun out, as waking a sleeping thread can take longer than that; a longer one (a cold
// disk) sleeps.
constexpr int kSpins = 1 << 14;

// Waits until done(value) holds; true as soon as it does.
template <typename Done>
void Await(const std::atomic<std::uint32_t>& value, Done done) {
  for (int i = 0; i < kSpins; ++i) {
    if (done(value.load(std::memory_order_acquire))) return;
  }
  for (;;) {
    const std::uint32_t now = value.load(std::memory_order_acquire);
    if (done(now)) return;
    value.wait(now, std::memory_order_acquire);
  }
}

// Counts wrap around after 2^32 blocks (a petabyte): compared by their distance.
bool Below(std::uint32_t a, std::uint32_t b) { return static_cast<std::int32_t>(a - b) < 0; }

}  // namespace

ReadAhead::ReadAhead(ReadAt read, std::uint64_t offset, std::string_view first,
                     std::string_view second)
    : read_(std::move(read)),
      offset_(offset),
      first_(first),
      second_(second),
      storage_(new char[kSlots * (kFrontSize + kBlockSize) + kAlignment]),
      slots_(new Slot[kSlots]) {
  const auto base = reinterpret_cast<std::uintptr_t>(storage_.get() + kFrontSize);
  char* front = storage_.get() + (kAlignment - base % kAlignment) % kAlignment;
  for (std::uint32_t i = 0; i < kSlots; ++i)
    slots_[i].front = front + i * (kFrontSize + kBlockSize);
  thread_ = std::thread([this] { Run(); });
}

ReadAhead::~ReadAhead() {
  stop_.store(true, std::memory_order_release);
  released_.fetch_add(1, std::memory_order_acq_rel);  // wakes a thread waiting for a slot
  released_.notify_one();
  thread_.join();
}

ReadAhead::Block ReadAhead::Take() {
  const std::uint32_t block = taken_;
  Await(ready_, [block](std::uint32_t ready) { return Below(block, ready); });
  Slot& slot = slots_[block % kSlots];
  ++taken_;
  if (slot.failure) std::rethrow_exception(slot.failure);
  return Block{slot.front, slot.size, first_.empty() || second_.empty() ? nullptr : &slot.hits};
}

void ReadAhead::Release() {
  if (released_.load(std::memory_order_relaxed) == taken_) return;
  released_.store(taken_, std::memory_order_release);
  released_.notify_one();
}

void ReadAhead::Run() {
  for (std::uint32_t block = 0;; ++block) {
    Await(released_, [this, block](std::uint32_t released) {
      return stop_.load(std::memory_order_acquire) || Below(block, released + kSlots);
    });
    if (stop_.load(std::memory_order_acquire)) return;
    Slot& slot = slots_[block % kSlots];
    bool last = false;
    try {
      slot.size = read_(offset_ + 2 * std::uint64_t{block} * kBlockSize, slot.front + kFrontSize,
                        kBlockSize);
      last = slot.size < kBlockSize;
      Search(slot);
    } catch (...) {
      slot.failure = std::current_exception();
      last = true;
    }
    ready_.store(block + 1, std::memory_order_release);
    ready_.notify_one();
    if (last) return;
  }
}

void ReadAhead::Search(Slot& slot) {
  Hits& hits = slot.hits;
  hits.count = 0;
  hits.complete_to = slot.size;
  if (first_.empty() || second_.empty() || slot.size < 2) return;
  const char* block = slot.front + kFrontSize;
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
