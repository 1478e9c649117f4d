// What the parts of the file layer (files_*.cpp) share: the observed file that every
// file class works through, the one buffered writer, and the steps on files and on
// directories' entries that more than one of them takes.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>

#include "platform/ascii.h"
#include "platform/files.h"
#include "platform/os.h"

namespace quorvane {
namespace file_parts {

inline FileOperationEvent Event(FileOperation kind, std::string_view path) {
  FileOperationEvent event;
  event.kind = kind;
  event.path = path;
  return event;
}

}  // namespace file_parts

// One open file of the operating system with its host path. Every operation but the copy
// of permission bits is announced to the file system's observer before it is done; the
// clean-up ones (...Quietly) are announced as operations that may not fail.
class ObservedFile {
 public:
  ObservedFile(FileSystem& fs, std::string path) : fs_(fs), path_(std::move(path)) {}
  ~ObservedFile() { CloseQuietly(); }
  ObservedFile(const ObservedFile&) = delete;
  ObservedFile& operator=(const ObservedFile&) = delete;

  const std::string& path() const { return path_; }
  bool is_open() const { return handle_.is_open() || memory_open_; }

  void OpenForReading() {
    Announce(FileOperation::kOpen);
    memory_ = fs_.StandInBytes(path_);
    if (memory_ != nullptr) {
      memory_open_ = true;
      return;
    }
    handle_ = os::OwnedHandle(os::OpenForReading(path_));
  }
  void CreateNew() {
    Announce(FileOperation::kCreate);
    handle_ = os::OwnedHandle(os::CreateNew(path_));
  }
  // Opens the file to append to, creating it when missing; whether it was there decides
  // what is announced. Returns whether the file was created.
  bool OpenForAppending(bool exists) {
    Announce(exists ? FileOperation::kOpen : FileOperation::kCreate);
    bool created = false;
    handle_ = os::OwnedHandle(os::OpenForAppending(path_, &created));
    return created;
  }

  size_t Read(char* buffer, size_t n) {
    Announce(FileOperation::kRead);
    if (memory_open_) {
      const size_t got = MemoryRead(memory_position_, buffer, n);
      memory_position_ += got;
      return got;
    }
    return n == 0 ? 0 : os::Read(handle_.get(), buffer, n, path_);
  }
  size_t ReadAt(std::uint64_t offset, char* buffer, size_t n) {
    Announce(FileOperation::kRead);
    if (memory_open_) return MemoryRead(offset, buffer, n);
    return os::ReadAt(handle_.get(), offset, buffer, n, path_);
  }
  void AnnounceRead() { Announce(FileOperation::kRead); }
  size_t ReadAtUnannounced(std::uint64_t offset, char* buffer, size_t n) {
    if (memory_open_) return MemoryRead(offset, buffer, n);
    return n == 0 ? 0 : os::ReadAt(handle_.get(), offset, buffer, n, path_);
  }
  std::uint64_t Size() {
    Announce(FileOperation::kSize);
    if (memory_open_) return memory_->size();
    return os::Size(handle_.get(), path_);
  }

  // `offset` is where the bytes land: the file's end for an appended file.
  void Write(std::uint64_t offset, std::string_view bytes) {
    FileOperationEvent event = file_parts::Event(FileOperation::kWrite, path_);
    event.offset = offset;
    event.bytes = bytes;
    fs_.Announce(event);
    os::WriteAll(handle_.get(), bytes, path_);
  }
  void WriteQuietly(std::uint64_t offset, std::string_view bytes) {
    if (bytes.empty()) return;
    FileOperationEvent event = file_parts::Event(FileOperation::kWrite, path_);
    event.offset = offset;
    event.bytes = bytes;
    event.may_fail = false;
    fs_.Announce(event);
    (void)os::WriteQuietly(handle_.get(), bytes);
  }
  void Truncate(std::uint64_t size) {
    FileOperationEvent event = file_parts::Event(FileOperation::kTruncate, path_);
    event.offset = size;
    fs_.Announce(event);
    os::Truncate(handle_.get(), size, path_);
  }
  void Sync() {
    Announce(FileOperation::kSyncFile);
    os::Sync(handle_.get(), path_);
  }
  void CopyPermissionsQuietly(const os::FileInfo& like) {
    os::CopyPermissionsQuietly(handle_.get(), like);
  }
  void Lock() {
    Announce(FileOperation::kLock);
    os::Lock(handle_.get(), path_);
  }
  bool TryLock() {
    Announce(FileOperation::kLock);
    return os::TryLock(handle_.get(), path_);
  }

  // The handle is closed even when the observer or the close fails: it is this call's
  // from the start, and closed quietly when the announcement fails.
  void Close() {
    os::OwnedHandle closing = std::move(handle_);
    const bool memory = std::exchange(memory_open_, false);
    Announce(FileOperation::kClose);
    if (!memory) closing.Close(path_);
  }
  void CloseQuietly() {
    if (!is_open()) return;
    FileOperationEvent event = file_parts::Event(FileOperation::kClose, path_);
    event.may_fail = false;
    fs_.Announce(event);
    memory_open_ = false;
    handle_.CloseQuietly();
  }

 private:
  void Announce(FileOperation kind) { fs_.Announce(file_parts::Event(kind, path_)); }

  // A read of a stand-in's bytes (FileSystem::SetStandIn).
  size_t MemoryRead(std::uint64_t offset, char* buffer, size_t n) const {
    if (offset >= memory_->size()) return 0;
    const size_t got = std::min<size_t>(n, static_cast<size_t>(memory_->size() - offset));
    std::memcpy(buffer, memory_->data() + offset, got);
    return got;
  }

  FileSystem& fs_;
  std::string path_;
  os::OwnedHandle handle_;
  const std::string* memory_ = nullptr;  // a stand-in's bytes, read in place of a file
  bool memory_open_ = false;
  std::uint64_t memory_position_ = 0;
};

// The one buffered writer of the files that are written: bytes are held until this many
// are waiting, then handed to the operating system at once.
class BufferedWriter {
 public:
  static constexpr size_t kBufferSize = 64 * 1024;

  // `position` is where the first byte goes: 0 for a new file, the end for an append.
  BufferedWriter(ObservedFile& file, std::uint64_t position) : file_(file), position_(position) {}

  void Write(std::string_view bytes) {
    buffer_.append(bytes);
    if (buffer_.size() >= kBufferSize) Flush();
  }
  // Bytes that fail to be written are dropped, so that an abandoned file does not retry
  // them.
  void Flush() {
    std::string pending;
    pending.swap(buffer_);
    if (pending.empty()) return;
    file_.Write(position_, pending);
    position_ += pending.size();
  }
  // Writes what it can for clean-up: never fails.
  void FlushQuietly() {
    file_.WriteQuietly(position_, buffer_);
    buffer_.clear();
  }
  void Discard() { buffer_.clear(); }

 private:
  ObservedFile& file_;
  std::uint64_t position_;
  std::string buffer_;
};

// Runs a clean-up when its scope ends, however it ends (a failure's unwinding included): the
// clean-up of steps that may fail partway. The clean-up must not fail.
template <typename CleanUp>
class AtScopeEnd {
 public:
  explicit AtScopeEnd(CleanUp clean_up) : clean_up_(std::move(clean_up)) {}
  ~AtScopeEnd() { clean_up_(); }
  AtScopeEnd(const AtScopeEnd&) = delete;
  AtScopeEnd& operator=(const AtScopeEnd&) = delete;

 private:
  CleanUp clean_up_;
};

namespace file_parts {

// The append rule looks for a Ctrl-Z among this many bytes at the end of the file.
constexpr size_t kAppendTail = 128;

[[noreturn]] inline void FailOther(const std::string& detail) { Fail(FailureKind::kOther, detail); }

inline std::string Join(const std::string& dir, const std::string& name) {
  if (dir.empty()) return name;
  if (dir.back() == '/') return dir + name;
  return dir + "/" + name;
}

// Fails when the existing file at `host_path` may not be written: a directory or anything
// else that is not a regular file, or no write permission bit at all (checked from the
// bits, so it holds for root too). Returns what is there.
os::FileInfo CheckWritable(const std::string& host_path);

// Makes the entries of the directory of `host_path` durable: a file created there, or
// renamed into it, is then there after a power cut.
void SyncDirectoryOf(FileSystem& fs, const std::string& host_path);

// Renames `from` over `to` in one step, announced.
void Rename(FileSystem& fs, const std::string& from, const std::string& to);

// Removes the file at `path` as a clean-up: announced as an operation that may not fail,
// and never failing.
void RemoveQuietly(FileSystem& fs, const std::string& path);

}  // namespace file_parts
}  // namespace quorvane
