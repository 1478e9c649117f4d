#include "common/line_reader.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <system_error>
#include <thread>

#include "common/line_reader_modes.h"

namespace quorvane {
namespace {

constexpr char kCr = '\r';
constexpr char kLf = '\n';

// Where the line rule stands after a run of bytes, counted from a line start. Between a
// line start and the first NUL or Ctrl-Z the rule needs nothing else: a CR ends a line
// unless it follows a LF of the line; a LF right after a line-ending CR belongs to that
// line end, any other LF is a byte of the line.
enum class RuleState {
  kLineStart,    // nothing of the line read yet
  kInLine,       // after a byte of the line that is not a LF
  kAfterLineLf,  // after a LF that is a byte of the line
  kAfterLineCr,  // after a line-ending CR: a LF here is part of that line end
};

RuleState Step(RuleState s, char c) {
  if (c == kCr) return s == RuleState::kAfterLineLf ? RuleState::kInLine : RuleState::kAfterLineCr;
  if (c == kLf) {
    return s == RuleState::kAfterLineCr ? RuleState::kLineStart : RuleState::kAfterLineLf;
  }
  return RuleState::kInLine;
}

// The state after w[0, at), where w[0] begins a line and w holds no NUL or Ctrl-Z before
// `at`. Only the run of CR and LF bytes right before `at` can change what the byte before
// the run (a byte of a line) left: the state after it is kInLine.
RuleState StateAt(const char* w, size_t at) {
  size_t run = at;
  while (run > 0 && (w[run - 1] == kCr || w[run - 1] == kLf)) --run;
  RuleState s = run == 0 ? RuleState::kLineStart : RuleState::kInLine;
  for (size_t i = run; i < at; ++i) s = Step(s, w[i]);
  return s;
}

// Whether a line begins at w[at], for a byte w[at] that is not a LF.
bool LineBeginsAt(const char* w, size_t at) {
  const RuleState s = StateAt(w, at);
  return s == RuleState::kLineStart || s == RuleState::kAfterLineCr;
}

bool TextAt(const char* w, size_t end, size_t at, std::string_view text) {
  return at + text.size() <= end && std::memcmp(w + at, text.data(), text.size()) == 0;
}

bool IsStop(char c) { return c == '\0' || c == kCtrlZ; }

// The position right after the last line-ending CR below `limit`; 0 when there is none.
// w[0] begins a line and w[0, limit) holds no NUL or Ctrl-Z.
size_t AfterLastLineEnd(const char* w, size_t limit) {
  for (size_t end = limit; end > 0;) {
    const size_t at = FindLastCr(w, 0, end);
    if (at == end) return 0;
    if (StateAt(w, at) != RuleState::kAfterLineLf) return at + 1;
    end = at;
  }
  return 0;
}

bool Skippable(std::string_view text) {
  return !text.empty() && text.find_first_of(std::string_view("\r\n\0\x1a", 4)) == text.npos;
}

std::atomic<size_t> read_ahead_after{LineReader::kReadAheadAfter};
std::atomic<size_t> read_ahead_threads{0};

// Whether FindTextAfterBreakOrStop(w, from, end, first, second) can stop at p.
bool CandidateAt(const char* w, size_t p, size_t end, std::string_view first,
                 std::string_view second) {
  if (IsStop(w[p])) return true;
  return (w[p - 1] == kCr || w[p - 1] == kLf) &&
         (TextAt(w, end, p, first) || TextAt(w, end, p, second));
}

}  // namespace

size_t LineReader::ReadAheadAfter() { return read_ahead_after.load(std::memory_order_relaxed); }

void LineReader::StartReadAhead() {
  ahead_tried_ = true;
  size_t threads = read_ahead_threads.load(std::memory_order_relaxed);
  if (threads == 0) {
    // One thread beside this one on two processors, two on more; none on one.
    const unsigned processors = std::thread::hardware_concurrency();
    threads = processors == 1 ? 0 : processors == 2 || processors == 0 ? 1 : kMaxThreads;
  }
  if (threads > kMaxThreads) threads = kMaxThreads;
  const std::uint64_t offset = file_.read_so_far();
  for (size_t k = 0; k < threads; ++k) {
    try {
      ahead_[k] = std::make_unique<ReadAhead>(
          [&file = file_](std::uint64_t at, char* buffer, size_t n) {
            return file.ReadAtUnannounced(at, buffer, n);
          },
          offset + (k + 1) * kBlockSize, threads + 1, skip_first_, skip_second_);
    } catch (const std::system_error&) {
      // No thread to be had: every block is read here, as before.
      for (size_t started = 0; started < k; ++started) ahead_[started].reset();
      return;
    }
  }
  threads_ = threads;
  positioned_ = threads > 0;
  offset_ = offset;
  turn_ = 0;
}

void LineReader::StopReadAhead() {
  for (std::unique_ptr<ReadAhead>& ahead : ahead_) ahead.reset();
  threads_ = 0;
  turn_ = 0;
  owner_ = nullptr;
  hits_ = nullptr;
  first_stop_ = 0;
}

void LineReader::Close() {
  StopReadAhead();
  // The bytes of a thread's block went with it: what is left to read is read from the
  // file, which fails once it is closed.
  buffer_ = own_;
  pos_ = 0;
  len_ = 0;
  eof_ = false;
  pending_lf_ = false;
  positioned_ = false;
  file_.Close();
}

void LineReader::NextBlock(bool whole) {
  const size_t unread = len_ - pos_;
  if (!ahead_tried_ && blocks_ >= ahead_after_ && block_size_ == kBlockSize) StartReadAhead();
  ++blocks_;
  if (!positioned_) {
    std::memmove(buffer_ + kCarrySize - unread, buffer_ + pos_, unread);
    pos_ = kCarrySize - unread;
    len_ = kCarrySize;
    do {
      const size_t got = file_.Read(buffer_ + len_, kCarrySize + block_size_ - len_);
      if (got == 0) {
        eof_ = true;
        break;
      }
      len_ += got;
    } while (whole && len_ < kCarrySize + block_size_);
    return;
  }

  // Reading at offset_, a block at a time, in turns: this reader, then each thread.
  const char* unread_bytes = buffer_ + pos_;
  ReadAhead* const before = owner_;  // of the block read until now
  hits_ = nullptr;
  first_stop_ = 0;
  file_.AnnounceRead();
  if (turn_ > 0 && !ahead_ending_) {
    ReadAhead& ahead = *ahead_[turn_ - 1];
    const ReadAhead::Block block = ahead.Take();
    std::memcpy(block.front + kCarrySize - unread, unread_bytes, unread);
    buffer_ = block.front;
    owner_ = &ahead;
    hits_ = block.hits;
    first_stop_ = kCarrySize + block.first_stop;
    len_ = kCarrySize + block.size;
  } else {
    std::memmove(own_ + kCarrySize - unread, unread_bytes, unread);
    buffer_ = own_;
    owner_ = nullptr;
    if (ahead_ending_ && threads_ > 0) {
      for (size_t k = 0; k < threads_; ++k) ahead_[k].reset();
      threads_ = 0;
    }
    len_ = kCarrySize + file_.ReadAtUnannounced(offset_, own_ + kCarrySize, kBlockSize);
  }
  if (before != nullptr && threads_ > 0) before->Release();  // its block is done with
  if (threads_ > 0) turn_ = (turn_ + 1) % (threads_ + 1);
  pos_ = kCarrySize - unread;
  offset_ += len_ - kCarrySize;
  // The threads read the blocks after a short one before this reader knew of it: from a
  // short block on, this reader reads every block, as it did before the threads.
  if (threads_ > 0 && len_ < kCarrySize + kBlockSize) ahead_ending_ = true;
  if (len_ == kCarrySize) {
    eof_ = true;
    return;
  }
  while (whole && len_ < kCarrySize + kBlockSize) {
    file_.AnnounceRead();
    const size_t got =
        file_.ReadAtUnannounced(offset_, buffer_ + len_, kCarrySize + kBlockSize - len_);
    if (got == 0) {
      eof_ = true;
      break;
    }
    hits_ = nullptr;  // the thread searched fewer bytes
    first_stop_ = 0;
    len_ += got;
    offset_ += got;
  }
}

size_t LineReader::FindCandidate(const char* w, size_t from, size_t end, std::string_view first,
                                 std::string_view second) const {
  const size_t base = static_cast<size_t>(w - buffer_);
  if (hits_ == nullptr || base + end != len_ || first != skip_first_ || second != skip_second_) {
    return FindTextAfterBreakOrStop(w, from, end, first, second);
  }
  // The thread searched the block from its second byte: what comes before (the bytes
  // carried in front of it, and its first byte) is looked at here.
  size_t p = from;
  for (; p < end && base + p <= kCarrySize; ++p) {
    if (CandidateAt(w, p, end, first, second)) return p;
  }
  if (p >= end) return end;
  const size_t at = base + p - kCarrySize;  // in the block, from 1 on
  const size_t size = len_ - kCarrySize;
  if (at < hits_->complete_to) {
    const std::uint32_t* listed = hits_->at + hits_->count;
    const std::uint32_t* hit = std::lower_bound(hits_->at, listed, at);
    if (hit != listed) return kCarrySize + *hit - base;
    if (hits_->complete_to == size) return end;
    p = kCarrySize + hits_->complete_to - base;
  }
  return FindTextAfterBreakOrStop(w, p, end, first, second);
}

void LineReader::SkipLinesNotStartingWith(std::string_view first, std::string_view second) {
  // The texts of the first skip were skippable; a scan passes the same texts each time.
  const bool known = skip_texts_known_ && first == skip_first_ && second == skip_second_;
  if (!known && (!Skippable(first) || !Skippable(second))) return;
  if (!skip_texts_known_) {
    skip_texts_known_ = true;
    skip_first_ = first;
    skip_second_ = second;
  }
  const size_t longest = std::max(first.size(), second.size());
  bool carried = false;  // since the last move: more bytes cannot help any more
  for (;;) {
    TakePendingLineFeed();
    if (!Fill()) return;  // the physical end
    // w[0] begins a line. Up to the first NUL or Ctrl-Z (`stop`), the raw bytes are the
    // lines' characters and the rule needs nothing from before.
    const char* w = buffer_ + pos_;
    const size_t unread = len_ - pos_;
    size_t stop = 0;
    if (!IsStop(w[0])) {
      if (TextAt(w, unread, 0, first) || TextAt(w, unread, 0, second)) return;
      for (size_t from = 1;; from = stop + 1) {
        stop = FindCandidate(w, from, unread, first, second);
        if (stop == unread || IsStop(w[stop])) break;
        if (LineBeginsAt(w, stop)) {
          pos_ += stop;
          return;  // a line start: no LF pending, no LF of a line before it
        }
      }
    }
    if (eof_ && stop == unread) {
      pos_ = len_;  // every line up to the physical end is decided
      return;
    }
    // A line that begins before `limit` is decided: the longer text fits before `stop`.
    const size_t limit = stop >= longest ? stop - longest + 1 : 0;
    const size_t after = AfterLastLineEnd(w, limit);
    if (after > 0) {
      pos_ += after;
      pending_lf_ = true;
      carried = false;
      continue;
    }
    // No whole line is decided in what the buffer holds. More bytes help only when the
    // buffer ends before a NUL or Ctrl-Z and its unread bytes fit in front of the block.
    if (carried || eof_ || stop < unread || unread > kCarrySize) return;
    Carry();
    carried = true;
  }
}

namespace line_reader_modes {

void SetReadAheadAfter(size_t blocks, size_t threads) {
  read_ahead_after.store(blocks);
  read_ahead_threads.store(threads);
}

ScopedReadAheadAfter::ScopedReadAheadAfter(size_t blocks, size_t threads)
    : before_(read_ahead_after.load()), threads_before_(read_ahead_threads.load()) {
  SetReadAheadAfter(blocks, threads);
}

ScopedReadAheadAfter::~ScopedReadAheadAfter() { SetReadAheadAfter(before_, threads_before_); }

}  // namespace line_reader_modes
}  // namespace quorvane
