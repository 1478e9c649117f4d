// The file classes: an input file, a whole-file replacement with the order of its steps
// and of the syncs that make it durable, an append by the append rule, a lock file.
#include <algorithm>
#include <cstring>
#include <thread>

#include "platform/ending_signals.h"
#include "platform/files.h"
#include "platform/files_parts.h"
#include "platform/os.h"

namespace quorvane {

using file_parts::FailOther;
using file_parts::kAppendTail;
using file_parts::RemoveQuietly;
using file_parts::Rename;
using file_parts::SyncDirectoryOf;

namespace file_parts {

os::FileInfo CheckWritable(const std::string& host_path) {
  os::FileInfo info = os::Inspect(host_path);
  if (info.kind == os::FileKind::kMissing) return info;
  if (info.kind == os::FileKind::kDirectory) FailOther(host_path + " is a directory, not a file");
  if (info.kind != os::FileKind::kRegular) FailOther(host_path + " is not a regular file");
  if (!info.writable) FailOther(host_path + " is read-only");
  return info;
}

}  // namespace file_parts

using file_parts::CheckWritable;

// ---- InputFile ----

InputFile::InputFile(FileSystem& fs, const std::string& dos_path)
    : InputFile(fs, HostPath{fs.ResolveExisting(dos_path)}) {}

InputFile::InputFile(FileSystem& fs, HostPath path)
    : file_(std::make_unique<ObservedFile>(fs, std::move(path.path))) {
  file_->OpenForReading();
}

// The observed file closes itself quietly when it is still open.
InputFile::~InputFile() = default;
InputFile::InputFile(InputFile&& other) noexcept = default;

size_t InputFile::Read(char* buffer, size_t n) {
  if (!file_->is_open()) FailOther("read of closed file " + file_->path());
  if (read_limit_ - read_ < n) n = static_cast<size_t>(read_limit_ - read_);
  size_t got = file_->Read(buffer, n);
  read_ += got;
  return got;
}

void InputFile::StopAtCurrentEnd() { read_limit_ = Size(); }

size_t InputFile::ReadAt(std::uint64_t offset, char* buffer, size_t n) {
  if (!file_->is_open()) FailOther("read of closed file " + file_->path());
  return file_->ReadAt(offset, buffer, n);
}

void InputFile::AnnounceRead() {
  if (!file_->is_open()) FailOther("read of closed file " + file_->path());
  file_->AnnounceRead();
}

size_t InputFile::ReadAtUnannounced(std::uint64_t offset, char* buffer, size_t n) {
  if (!file_->is_open()) FailOther("read of closed file " + file_->path());
  if (offset >= read_limit_) return 0;
  if (read_limit_ - offset < n) n = static_cast<size_t>(read_limit_ - offset);
  return file_->ReadAtUnannounced(offset, buffer, n);
}

std::uint64_t InputFile::Size() {
  if (!file_->is_open()) FailOther("size of closed file " + file_->path());
  return file_->Size();
}

void InputFile::Close() {
  if (!file_->is_open()) return;
  file_->Close();
}

// ---- ReplacementFile ----

// The steps, each one announced: (remove a stale temporary of the same name,) create the
// temporary, write, sync, close, rename over the target, sync the target's directory. The
// target stays as it was until the rename, the rename comes only after the new content is
// on disk, and the run goes on only once the rename is on disk too. An ending signal
// removes the temporary file, and waits while the rename is in flight.
ReplacementFile::ReplacementFile(FileSystem& fs, const std::string& dos_path)
    : ReplacementFile(fs, HostPath{fs.ResolveForWrite(dos_path)}) {}

ReplacementFile::ReplacementFile(FileSystem& fs, HostPath host_path)
    : ReplacementFile(fs, HostPath{host_path.path},
                      HostPath{TemporaryPathOf(host_path.path, fs.temporary_id())}) {}

ReplacementFile::ReplacementFile(FileSystem& fs, HostPath host_path, HostPath temporary)
    : fs_(fs), target_(std::move(host_path.path)), temp_(std::move(temporary.path)) {
  const os::FileInfo target = CheckWritable(target_);
  file_ = std::make_unique<ObservedFile>(fs, temp_);
  // A temporary of this name can only be left from a killed run.
  RemoveQuietly(fs_, temp_);
  {
    EndingSignalHold hold;
    file_->CreateNew();
    RemoveOnEndingSignal(temp_.c_str());
  }
  // The new file keeps the permissions of the one it replaces; where the file system
  // cannot set them, the content still goes through.
  if (target.kind != os::FileKind::kMissing) file_->CopyPermissionsQuietly(target);
  writer_ = std::make_unique<BufferedWriter>(*file_, 0);
}

// Uncommitted: the temporary file goes, the target stays as it was.
ReplacementFile::~ReplacementFile() {
  if (!file_->is_open()) return;
  file_->CloseQuietly();
  writer_->Discard();
  RemoveQuietly(fs_, temp_);
  ForgetOnEndingSignal(temp_.c_str());
}

void ReplacementFile::Write(std::string_view bytes) {
  if (!file_->is_open()) FailOther("write to closed replacement of " + target_);
  writer_->Write(bytes);
}

void ReplacementFile::Commit() {
  if (!file_->is_open()) FailOther("commit of closed replacement of " + target_);
  bool renamed = false;
  // Should a step fail, the temporary file is closed at once and, unless the rename went
  // through, removed; a commit that went through has nothing left to clean up.
  const AtScopeEnd clean_up([&] {
    file_->CloseQuietly();
    if (!renamed) {
      RemoveQuietly(fs_, temp_);
      ForgetOnEndingSignal(temp_.c_str());
    }
  });
  writer_->Flush();
  file_->Sync();
  file_->Close();
  EndingSignalHold hold;
  Rename(fs_, temp_, target_);
  renamed = true;
  ForgetOnEndingSignal(temp_.c_str());
  SyncDirectoryOf(fs_, target_);
}

// ---- AppendFile ----

// An append is durable before its lock is released: the file is synced, and its directory
// too when the append created it. From the lock on, an ending signal waits for the close.
AppendFile::AppendFile(FileSystem& fs, const std::string& dos_path)
    : AppendFile(fs, dos_path, std::nullopt) {}

AppendFile::AppendFile(FileSystem& fs, const std::string& dos_path, std::uint64_t position)
    : AppendFile(fs, dos_path, std::optional<std::uint64_t>(position)) {}

AppendFile::AppendFile(FileSystem& fs, const std::string& dos_path,
                       std::optional<std::uint64_t> position)
    : fs_(fs), file_(std::make_unique<ObservedFile>(fs, fs.ResolveForWrite(dos_path))) {
  const bool exists = CheckWritable(file_->path()).kind != os::FileKind::kMissing;
  // Should a step below fail, the members end in reverse order: the file is closed quietly
  // (its lock released), then the hold ends.
  created_ = file_->OpenForAppending(exists);
  file_->Lock();
  hold_ = std::make_unique<EndingSignalHold>();
  std::uint64_t end = file_->Size();
  if (position) {
    if (*position < end) {
      end = *position;
      file_->Truncate(end);
    }
  } else {
    const size_t tail = end < kAppendTail ? static_cast<size_t>(end) : kAppendTail;
    if (tail > 0) {
      char bytes[kAppendTail];
      const std::uint64_t tail_start = end - tail;
      const size_t got = file_->ReadAt(tail_start, bytes, tail);
      if (const void* sub = std::memchr(bytes, kCtrlZ, got)) {
        end = tail_start + static_cast<std::uint64_t>(static_cast<const char*>(sub) - bytes);
        file_->Truncate(end);
      }
    }
  }
  writer_ = std::make_unique<BufferedWriter>(*file_, end);
}

// What was written before the failure stays written: the buffered bytes go out as
// well as they can, then the file is closed and its lock released.
AppendFile::~AppendFile() {
  if (!file_->is_open()) return;
  writer_->FlushQuietly();
  file_->CloseQuietly();
  hold_.reset();
}

void AppendFile::Write(std::string_view bytes) {
  if (!file_->is_open()) FailOther("write to closed file " + file_->path());
  writer_->Write(bytes);
}

void AppendFile::Close() {
  if (!file_->is_open()) return;
  // The hold ends once the file is closed and its lock released, however this ends: should a
  // step fail, the file is closed quietly first.
  const std::unique_ptr<EndingSignalHold> hold = std::move(hold_);
  const AtScopeEnd close_quietly([this] { file_->CloseQuietly(); });
  writer_->Flush();
  file_->Sync();
  if (created_) SyncDirectoryOf(fs_, file_->path());
  file_->Close();
}

// ---- LockFile ----

LockFile::LockFile(std::unique_ptr<ObservedFile> file) : file_(std::move(file)) {}

std::unique_ptr<LockFile> LockFile::Acquire(FileSystem& fs, const std::string& dos_path,
                                            std::chrono::milliseconds wait) {
  auto file = std::make_unique<ObservedFile>(fs, fs.ResolveForWrite(dos_path));
  file->OpenForAppending(os::Inspect(file->path()).kind != os::FileKind::kMissing);
  const auto deadline = std::chrono::steady_clock::now() + wait;
  for (;;) {
    if (file->TryLock()) return std::unique_ptr<LockFile>(new LockFile(std::move(file)));
    auto now = std::chrono::steady_clock::now();
    if (now >= deadline) return nullptr;
    std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(
        deadline - now, std::chrono::milliseconds(10)));
  }
}

LockFile::~LockFile() = default;

}  // namespace quorvane
