// The one text-line reader: every text file the system reads goes through it.
//
// A CR ends a line and a LF right after it is taken with it. Any other LF is a byte of
// the line, and so is a CR whose preceding byte in the file is such a LF. NUL bytes are
// dropped. A Ctrl-Z or the physical end ends the file; the file is at its end only when
// no byte is left or the next byte is a Ctrl-Z. Lines have no length limit: a line can
// be streamed in pieces so that the caller holds only what it needs of it, and lines that
// cannot begin with a given text can be passed over without being split at all.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "common/read_ahead.h"
#include "platform/ascii.h"
#include "platform/byte_search.h"
#include "platform/failure.h"
#include "platform/files.h"
#include "platform/read_blocks.h"

namespace quorvane {

// Reading a large file: once a reader has read kReadAheadAfter blocks by itself, two more
// threads (one on a machine of two processors; read_ahead.h) read the rest with it in
// turns, a block each, every thread searching the blocks it reads for the texts of the
// first skip and for the first line end, while this reader reads and searches its own
// blocks and takes theirs in the file's order; the lines and the skips' stops are the same
// either way. Each read is announced to the file's observer here, on the reader's thread,
// when the reader takes its block, in the file's order, and a read that fails (or that the
// observer fails) fails the reader there. Where no thread can be started, or the machine
// has one processor, the reader reads every block by itself.
//
// The reader owns the file it reads, so that nothing closes the file under its threads: a
// thread may still be reading a block that the reader will never take (past the end, or
// past the last line the caller wants). Close, and the destructor, stop and join the
// threads before the file is closed.
class LineReader {
 public:
  static constexpr size_t kBlockSize = ReadAhead::kBlockSize;
  static constexpr size_t kReadAheadAfter = 16;  // 4 MiB
  static constexpr size_t kMaxThreads = 2;

  // Reads `file` from where it stands; `what` names it in failure texts.
  LineReader(InputFile file, std::string what)
      : file_(std::move(file)),
        what_(std::move(what)),
        block_size_(std::min(kBlockSize, LargestReadBlock())),
        storage_(new char[kCarrySize + block_size_ + kBlockAlignment]),
        own_(AlignedBuffer(storage_.get())),
        buffer_(own_),
        ahead_after_(ReadAheadAfter()) {}
  // Stops the threads, then closes the file quietly.
  ~LineReader() { StopReadAhead(); }
  LineReader(const LineReader&) = delete;
  LineReader& operator=(const LineReader&) = delete;

  // Stops the threads, then closes the file, failing as the close fails; reading is then a
  // failure.
  void Close();

  // True when no byte is left or the next byte is a Ctrl-Z.
  bool AtEnd() {
    TakePendingLineFeed();
    if (!Fill()) return true;
    return buffer_[pos_] == kCtrlZ;
  }

  // The next line without its line end, NUL bytes dropped. Reading at the end of the
  // file is a failure (kOther).
  std::string ReadLine() {
    std::string line;
    ReadLine([&line](std::string_view piece) { line.append(piece); });
    return line;
  }

  // Streams the next line to sink(std::string_view) in one or more pieces.
  template <typename Sink>
  void ReadLine(Sink&& sink) {
    if (AtEnd()) Fail(FailureKind::kOther, "read past the end of " + what_);
    while (Fill()) {
      const char* p = buffer_ + pos_;
      const char* end = buffer_ + len_;
      const char* stop = buffer_ + FindLineStop();
      if (stop != p) {
        sink(std::string_view(p, static_cast<size_t>(stop - p)));
        after_content_lf_ = stop[-1] == '\n';
      }
      pos_ = static_cast<size_t>(stop - buffer_);
      if (stop == end) continue;
      char c = *stop;
      if (c == kCtrlZ) return;  // the file ends here; the line ends with it
      ++pos_;
      if (c == '\0') {
        after_content_lf_ = false;
        continue;
      }
      // A CR: part of the line right after a LF of the line, else the line end.
      if (after_content_lf_) {
        after_content_lf_ = false;
        sink(std::string_view("\r", 1));
        continue;
      }
      pending_lf_ = true;
      return;
    }
  }

  // Called between lines: passes over whole lines, each sure to begin with neither `first` nor
  // `second` (its NUL bytes dropped, as ReadLine gives it). Stops at the start of a line
  // that may begin with one of them, at a line it cannot decide from the buffer (one that
  // holds a NUL or a Ctrl-Z near its start, or that crosses the end of a block and is
  // longer than kCarrySize), or at the end of the file; the next ReadLine reads that
  // line, so a caller that checks each line it reads learns the same with or without the
  // skip. Passes over nothing when a text is empty or holds a CR, LF, NUL or Ctrl-Z.
  void SkipLinesNotStartingWith(std::string_view first, std::string_view second);

 private:
  // Every block is read to one place, 64-byte aligned as the file's blocks are: the
  // kernel's copy out of the page cache can run several times slower into a buffer a
  // few bytes off (AMD Zen 3, for one). The space in front of it takes the unread end of
  // the block before when the skip needs it beside the next block.
  static constexpr size_t kCarrySize = ReadAhead::kFrontSize;
  static constexpr size_t kBlockAlignment = ReadAhead::kAlignment;

  static char* AlignedBuffer(char* storage) {
    const auto block = reinterpret_cast<std::uintptr_t>(storage + kCarrySize);
    const size_t pad = (kBlockAlignment - block % kBlockAlignment) % kBlockAlignment;
    return storage + pad;
  }

  // Makes at least one unread byte available; false at the physical end.
  bool Fill() {
    if (pos_ < len_) return true;
    if (eof_) return false;
    NextBlock(false);
    return len_ > pos_;
  }

  // Moves the unread bytes (at most kCarrySize) in front of the block and reads the next
  // block, as much of it as the file has.
  void Carry() { NextBlock(true); }

  // Reads the next block with the unread bytes in front of it: with `whole` until the
  // block is full or the file ends, else as much as one read gives.
  void NextBlock(bool whole);
  void StartReadAhead();
  // Stops and joins the threads; the reader reads on by itself from its own buffer.
  void StopReadAhead();
  static size_t ReadAheadAfter();

  // FindCrOrStop(buffer_, pos_, len_), from the search of the thread that read the block
  // where it found it.
  size_t FindLineStop() const {
    if (pos_ >= kCarrySize && pos_ <= first_stop_) return first_stop_;
    return FindCrOrStop(buffer_, pos_, len_);
  }

  // FindTextAfterBreakOrStop over the buffer, from the search of the thread that read the
  // block where it searched it.
  size_t FindCandidate(const char* w, size_t from, size_t end, std::string_view first,
                       std::string_view second) const;

  // After a line-ending CR, a LF that follows belongs to that line end.
  void TakePendingLineFeed() {
    if (!pending_lf_) return;
    if (!Fill()) return;
    pending_lf_ = false;
    if (buffer_[pos_] == '\n') ++pos_;
  }

  // Declared first, so that it is closed after the threads that read it have ended.
  InputFile file_;
  std::string what_;
  // The block read at a time: kBlockSize, or the smaller one the platform allows
  // (platform/read_blocks.h), with which the reader reads every block alone, no threads.
  size_t block_size_;
  std::unique_ptr<char[]> storage_;
  char* own_;     // this reader's buffer: kCarrySize bytes, then the block
  char* buffer_;  // the buffer of the block read now: own_, or a thread's
  size_t pos_ = 0;
  size_t len_ = 0;
  bool eof_ = false;
  bool pending_lf_ = false;
  bool after_content_lf_ = false;

  // Reading with threads.
  size_t blocks_ = 0;          // blocks read so far
  bool positioned_ = false;    // reading at offset_ (once the threads have started)
  std::uint64_t offset_ = 0;   // where the next block begins
  size_t turn_ = 0;            // whose the next block is: 0 this reader's, k thread k's
  bool ahead_ending_ = false;  // a short block came: from it on this reader reads them all
  size_t threads_ = 0;
  std::unique_ptr<ReadAhead> ahead_[kMaxThreads];
  ReadAhead* owner_ = nullptr;             // the thread whose block is read now
  const ReadAhead::Hits* hits_ = nullptr;  // the search of the block read now
  size_t first_stop_ = 0;  // in the buffer: the block's first CR, NUL or Ctrl-Z, as found there
  bool skip_texts_known_ = false;  // the texts of the first skip, for the thread
  std::string skip_first_;
  std::string skip_second_;
  size_t ahead_after_;
  bool ahead_tried_ = false;
};

}  // namespace quorvane
