// A second reader of a large file: a thread of its own that reads every second (or third)
// block of the file while the line reader reads and searches the blocks between them (or
// another such thread does), and that searches each block it reads for the line starts
// the skip asks for, and for its first line end, while the block is still in its own
// cache. The line reader takes the blocks in the file's order; it never waits for more
// than the block it needs next.
//
// Why not a reader thread that only reads ahead: on a warm page cache the kernel's copy of
// a block is most of a scan's time, and bytes copied on one processor and searched on
// another cross between the two processors' caches, which costs about as much as the
// search saves. Each block here is read and searched on one processor.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

namespace quorvane {

class ReadAhead {
 public:
  static constexpr size_t kBlockSize = 256 * 1024;
  // Room in front of each block for the unread end of the block before it.
  static constexpr size_t kFrontSize = 4096;
  static constexpr size_t kAlignment = 64;
  static constexpr size_t kMaxHits = 1024;

  // Reads up to n bytes at an offset into a buffer; fewer only at the file's end. Runs on
  // the thread; may throw.
  using ReadAt = std::function<size_t(std::uint64_t offset, char* buffer, size_t n)>;

  // What FindTextAfterBreakOrStop(block, from, size, first, second) finds in a block, one
  // position after the other from `from` 1 on: at[0, count), ascending, are all such
  // positions below `complete_to`; a position at or after it is not looked for
  // (complete_to is the block's size when every one is listed).
  struct Hits {
    size_t count = 0;
    size_t complete_to = 0;
    std::uint32_t at[kMaxHits];
  };

  struct Block {
    char* front;  // kFrontSize bytes of room, then the block's bytes (64-byte aligned)
    size_t size;
    const Hits* hits;  // nullptr when the block was not searched
    // The block's first CR, NUL or Ctrl-Z (FindCrOrStop(block, 0, size)): where a line
    // that runs on from the block before ends in it.
    size_t first_stop;
  };

  // Starts the thread on the blocks at `offset`, offset + stride * kBlockSize, and so on,
  // each read whole with `read` and, when `first` and `second` are given (not empty),
  // searched for them. The blocks after the first one shorter than kBlockSize are not
  // read, nor those after a read that fails. The thread has the ending signals blocked
  // (ending_signals.h). Throws std::system_error when no thread can be started.
  ReadAhead(ReadAt read, std::uint64_t offset, std::uint64_t stride, std::string_view first,
            std::string_view second);
  // Stops the thread, waiting for a read that is under way.
  ~ReadAhead();
  ReadAhead(const ReadAhead&) = delete;
  ReadAhead& operator=(const ReadAhead&) = delete;

  // The next block: waits for it, then throws what its read threw. It stays the caller's
  // until Release.
  Block Take();
  // The blocks taken so far may be read over again.
  void Release();

 private:
  static constexpr std::uint32_t kSlots = 2;

  struct Slot {
    char* front = nullptr;
    size_t size = 0;
    std::exception_ptr failure;
    size_t first_stop = 0;
    Hits hits;
  };

  void Run();
  void Search(Slot& slot);
  // Waits until done() holds: spinning a while, then asleep until Wake.
  template <typename Done>
  void Await(Done done);
  // Wakes a thread asleep in Await, after a count that it waits for has changed.
  void Wake();

  ReadAt read_;
  std::uint64_t offset_;
  std::uint64_t stride_;
  std::string first_;
  std::string second_;
  std::unique_ptr<char[]> storage_;
  std::unique_ptr<Slot[]> slots_;
  // Blocks counted from 0: read and searched (by the thread), taken and released (by
  // the caller). The thread reads block i once i < released_ + kSlots.
  std::atomic<std::uint32_t> ready_{0};
  std::atomic<std::uint32_t> released_{0};
  std::atomic<bool> stop_{false};
  std::uint32_t taken_ = 0;
  std::atomic<int> sleepers_{0};
  std::mutex sleep_;
  std::condition_variable woken_;
  std::thread thread_;
};

}  // namespace quorvane
