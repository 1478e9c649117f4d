// The portable half of the files: path resolution, the file classes, the append rule and
// the order of a replacement's steps, over the operating-system calls of os.h.
#include "platform/files.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "platform/dos_path.h"
#include "platform/ending_signals.h"
#include "platform/os.h"

namespace quorvane {

const char* FileOperationName(FileOperation kind) {
  switch (kind) {
    case FileOperation::kOpen:
      return "open";
    case FileOperation::kCreate:
      return "create";
    case FileOperation::kRead:
      return "read";
    case FileOperation::kSize:
      return "size";
    case FileOperation::kWrite:
      return "write";
    case FileOperation::kTruncate:
      return "truncate";
    case FileOperation::kSyncFile:
      return "sync-file";
    case FileOperation::kSyncDir:
      return "sync-dir";
    case FileOperation::kRename:
      return "rename";
    case FileOperation::kRemove:
      return "remove";
    case FileOperation::kLock:
      return "lock";
    case FileOperation::kClose:
      return "close";
  }
  return "?";
}

namespace {

FileOperationEvent Event(FileOperation kind, std::string_view path) {
  FileOperationEvent event;
  event.kind = kind;
  event.path = path;
  return event;
}

}  // namespace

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
  bool is_open() const { return handle_.is_open(); }

  void OpenForReading() {
    Announce(FileOperation::kOpen);
    handle_ = os::OpenForReading(path_);
  }
  void CreateNew() {
    Announce(FileOperation::kCreate);
    handle_ = os::CreateNew(path_);
  }
  // Opens the file to append to, creating it when missing; whether it was there decides
  // what is announced. Returns whether the file was created.
  bool OpenForAppending(bool exists) {
    Announce(exists ? FileOperation::kOpen : FileOperation::kCreate);
    bool created = false;
    handle_ = os::OpenForAppending(path_, &created);
    return created;
  }

  size_t Read(char* buffer, size_t n) {
    Announce(FileOperation::kRead);
    return n == 0 ? 0 : os::Read(handle_, buffer, n, path_);
  }
  size_t ReadAt(std::uint64_t offset, char* buffer, size_t n) {
    Announce(FileOperation::kRead);
    return os::ReadAt(handle_, offset, buffer, n, path_);
  }
  void AnnounceRead() { Announce(FileOperation::kRead); }
  size_t ReadAtUnannounced(std::uint64_t offset, char* buffer, size_t n) {
    return n == 0 ? 0 : os::ReadAt(handle_, offset, buffer, n, path_);
  }
  std::uint64_t Size() {
    Announce(FileOperation::kSize);
    return os::Size(handle_, path_);
  }

  // `offset` is where the bytes land: the file's end for an appended file.
  void Write(std::uint64_t offset, std::string_view bytes) {
    FileOperationEvent event = Event(FileOperation::kWrite, path_);
    event.offset = offset;
    event.bytes = bytes;
    fs_.Announce(event);
    os::WriteAll(handle_, bytes, path_);
  }
  void WriteQuietly(std::uint64_t offset, std::string_view bytes) {
    if (bytes.empty()) return;
    FileOperationEvent event = Event(FileOperation::kWrite, path_);
    event.offset = offset;
    event.bytes = bytes;
    event.may_fail = false;
    fs_.Announce(event);
    (void)os::WriteQuietly(handle_, bytes);
  }
  void Truncate(std::uint64_t size) {
    FileOperationEvent event = Event(FileOperation::kTruncate, path_);
    event.offset = size;
    fs_.Announce(event);
    os::Truncate(handle_, size, path_);
  }
  void Sync() {
    Announce(FileOperation::kSyncFile);
    os::Sync(handle_, path_);
  }
  void CopyPermissionsQuietly(const os::FileInfo& like) {
    os::CopyPermissionsQuietly(handle_, like);
  }
  void Lock() {
    Announce(FileOperation::kLock);
    os::Lock(handle_, path_);
  }
  bool TryLock() {
    Announce(FileOperation::kLock);
    return os::TryLock(handle_, path_);
  }

  // The handle is closed even when the observer or the close fails.
  void Close() {
    try {
      Announce(FileOperation::kClose);
    } catch (...) {
      os::CloseQuietly(handle_);
      throw;
    }
    os::Close(handle_, path_);
  }
  void CloseQuietly() {
    if (!handle_.is_open()) return;
    FileOperationEvent event = Event(FileOperation::kClose, path_);
    event.may_fail = false;
    fs_.Announce(event);
    os::CloseQuietly(handle_);
  }

 private:
  void Announce(FileOperation kind) { fs_.Announce(Event(kind, path_)); }

  FileSystem& fs_;
  std::string path_;
  os::FileHandle handle_;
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

namespace {

// The append rule looks for a Ctrl-Z among this many bytes at the end of the file.
constexpr size_t kAppendTail = 128;
constexpr char kCtrlZ = '\x1A';

[[noreturn]] void FailOther(const std::string& detail) { Fail(FailureKind::kOther, detail); }

std::string Join(const std::string& dir, const std::string& name) {
  if (dir.empty()) return name;
  if (dir.back() == '/') return dir + name;
  return dir + "/" + name;
}

// A host directory as a starting point: trailing slashes dropped, except for "/".
std::string StartDirectory(std::string dir) {
  if (dir.empty()) return ".";
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  return dir;
}

// What resolution found at the end of a path.
struct Resolved {
  std::string host_path;
  bool exists = false;
  bool regular = false;
};

// What a path names: a file, or (every component a folder) a folder.
enum class Target { kFile, kFolder };

// `reached`, when given, is left holding the host path of the component being looked up
// when resolution ended, so that a failure can still say where the path led.
Resolved Resolve(const std::string& working_dir, const DriveLookup& drives,
                 const std::string& dos_path, std::string* reached = nullptr,
                 Target target = Target::kFile) {
  const UncShares unc = os::HasUncShares() ? UncShares::kYes : UncShares::kNo;
  const DosPath path =
      target == Target::kFile ? ParseDosPath(dos_path, unc) : ParseDosFolder(dos_path, unc);
  std::string dir;
  switch (path.start) {
    case DosPath::Start::kDrive: {
      std::string folder = drives ? drives(path.drive) : std::string();
      if (folder.empty()) folder = os::DriveRoot(path.drive);
      if (!os::IsAbsolute(folder)) folder = Join(StartDirectory(working_dir), folder);
      dir = StartDirectory(folder);
      break;
    }
    case DosPath::Start::kRoot:
      dir = os::RootDirectory();
      break;
    case DosPath::Start::kUncShare:
      dir = os::UncShareRoot(path.server, path.share);
      break;
    case DosPath::Start::kWorkingDir:
      dir = StartDirectory(working_dir);
      break;
  }

  for (size_t i = 0; i < path.components.size(); ++i) {
    const std::string& component = path.components[i];
    const bool last = target == Target::kFile && i + 1 == path.components.size();
    if (component == "." || component == "..") {
      dir = Join(dir, component);
      continue;
    }
    if (reached != nullptr) *reached = Join(dir, component);
    std::string entry = os::FindEntry(dir, component);
    if (entry.empty()) {
      if (!last) FailOther("directory " + Join(dir, component) + " of " + dos_path + " not found");
      return Resolved{Join(dir, component), false, false};
    }
    std::string host = Join(dir, entry);
    if (reached != nullptr) *reached = host;
    const os::FileInfo info = os::Inspect(host);
    if (info.kind == os::FileKind::kMissing) FailOther("cannot look up " + host);
    if (!last) {
      if (info.kind != os::FileKind::kDirectory) {
        FailOther(host + " of " + dos_path + " is not a directory");
      }
      dir = host;
      continue;
    }
    if (info.kind == os::FileKind::kDirectory) FailOther(host + " is a directory, not a file");
    return Resolved{host, true, info.kind == os::FileKind::kRegular};
  }
  // A file's last component returns above: this is a folder, found.
  return Resolved{dir, true, false};
}

// Fails when the existing file at `host_path` may not be written: a directory or anything
// else that is not a regular file, or no write permission bit at all (checked from the
// bits, so it holds for root too). Returns what is there.
os::FileInfo CheckWritable(const std::string& host_path) {
  os::FileInfo info = os::Inspect(host_path);
  if (info.kind == os::FileKind::kMissing) return info;
  if (info.kind == os::FileKind::kDirectory) FailOther(host_path + " is a directory, not a file");
  if (info.kind != os::FileKind::kRegular) FailOther(host_path + " is not a regular file");
  if (!info.writable) FailOther(host_path + " is read-only");
  return info;
}

// Makes the entries of the directory of `host_path` durable: a file created there, or
// renamed into it, is then there after a power cut.
void SyncDirectoryOf(FileSystem& fs, const std::string& host_path) {
  const std::string dir = FolderOf(host_path);
  fs.Announce(Event(FileOperation::kSyncDir, dir));
  os::SyncDirectory(dir);
}

void Rename(FileSystem& fs, const std::string& from, const std::string& to) {
  FileOperationEvent event = Event(FileOperation::kRename, from);
  event.target = to;
  fs.Announce(event);
  os::RenameReplacing(from, to);
}

void RemoveQuietly(FileSystem& fs, const std::string& path) {
  FileOperationEvent event = Event(FileOperation::kRemove, path);
  event.may_fail = false;
  fs.Announce(event);
  (void)os::RemoveQuietly(path.c_str());
}

}  // namespace

std::string FolderOf(std::string_view host_path) {
  const size_t slash = host_path.rfind('/');
  if (slash == std::string_view::npos) return "./";
  return std::string(host_path.substr(0, slash + 1));
}

DriveLookup EnvironmentDrives() {
  // In DOS a drive letter is the drive itself: there is no folder for it to stand for.
  if (!os::HasDriveFolders()) return [](char) { return std::string(); };
  return [](char letter) {
    std::string name = "QUORVANE_DRIVE_";
    name += letter;
    const char* value = std::getenv(name.c_str());
    return value == nullptr ? std::string() : std::string(value);
  };
}

// ---- FileSystem ----

DriveFolder FolderOfDrive(char letter, const DriveLookup& drives) {
  const char upper =
      letter >= 'a' && letter <= 'z' ? static_cast<char>(letter - 'a' + 'A') : letter;
  DriveFolder d;
  d.settable = os::HasDriveFolders();
  if (drives) d.folder = drives(upper);
  d.configured = !d.folder.empty();
  if (!d.configured) {
    d.folder = os::DriveRoot(upper);
    d.native = os::DrivesAreNative();
  }
  return d;
}

std::string CurrentFolder() {
  std::string folder = AbsoluteHostPath(".");
  if (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  return folder;
}

FileSystem::FileSystem(std::string working_dir, DriveLookup drives, FileOperationObserver* observer)
    : working_dir_(std::move(working_dir)),
      drives_(std::move(drives)),
      observer_(observer),
      temporary_id_(os::ProcessId()) {}

std::string FileSystem::ResolveExisting(const std::string& dos_path) {
  Resolved found = Resolve(working_dir_, drives_, dos_path);
  if (!found.exists) Fail(FailureKind::kMissingFile, found.host_path + " not found");
  return found.host_path;
}

std::string FileSystem::ResolveForWrite(const std::string& dos_path) {
  return Resolve(working_dir_, drives_, dos_path).host_path;
}

std::string FileSystem::ResolveFolder(const std::string& dos_folder) {
  return Resolve(working_dir_, drives_, dos_folder, nullptr, Target::kFolder).host_path;
}

bool FileSystem::FileExists(const std::string& dos_path) {
  Resolved found = Resolve(working_dir_, drives_, dos_path);
  if (found.exists && !found.regular) FailOther(found.host_path + " is not a regular file");
  return found.exists;
}

PathFacts FileSystem::Inspect(const std::string& dos_path) {
  PathFacts facts;
  Resolved found;
  try {
    found = Resolve(working_dir_, drives_, dos_path, &facts.host_path);
  } catch (const RunFailure& failure) {
    bool gone = false;
    try {
      gone =
          !facts.host_path.empty() && os::Inspect(facts.host_path).kind == os::FileKind::kMissing;
    } catch (const RunFailure&) {
      // Cannot even be looked at: not resolvable, as the failure says.
    }
    facts.kind = gone ? PathFacts::Kind::kNoFolder : PathFacts::Kind::kUnresolved;
    facts.detail = failure.what();
    return facts;
  }
  facts.host_path = found.host_path;
  facts.directory_writable = os::MayWrite(FolderOf(found.host_path));
  const os::FileInfo info = os::Inspect(found.host_path);
  switch (info.kind) {
    case os::FileKind::kMissing:
      facts.kind = PathFacts::Kind::kMissing;
      return facts;
    case os::FileKind::kRegular:
      facts.kind = PathFacts::Kind::kRegular;
      break;
    case os::FileKind::kDirectory:
    case os::FileKind::kOther:
      facts.kind = PathFacts::Kind::kOther;
      facts.detail = info.other_kind;
      break;
  }
  facts.writable = info.writable && os::MayWrite(found.host_path);
  facts.size = info.size;
  return facts;
}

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
  try {
    writer_->Flush();
    file_->Sync();
    file_->Close();
    EndingSignalHold hold;
    Rename(fs_, temp_, target_);
    renamed = true;
    ForgetOnEndingSignal(temp_.c_str());
    SyncDirectoryOf(fs_, target_);
  } catch (...) {
    file_->CloseQuietly();
    if (!renamed) {
      RemoveQuietly(fs_, temp_);
      ForgetOnEndingSignal(temp_.c_str());
    }
    throw;
  }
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
  created_ = file_->OpenForAppending(exists);
  std::uint64_t end = 0;
  try {
    file_->Lock();
    hold_ = std::make_unique<EndingSignalHold>();
    end = file_->Size();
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
  } catch (...) {
    file_->CloseQuietly();
    hold_.reset();
    throw;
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
  try {
    writer_->Flush();
    file_->Sync();
    if (created_) SyncDirectoryOf(fs_, file_->path());
  } catch (...) {
    file_->CloseQuietly();
    hold_.reset();
    throw;
  }
  // The hold ends once the lock is released, even when the close fails.
  std::unique_ptr<EndingSignalHold> hold = std::move(hold_);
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

// ---- Temporary names, looks, notes and removals ----

// The temporary file of a replacement, in the target's folder: the target's name + "." +
// the process id + ".tmp"; where names are 8.3, "QVT" + five hexadecimal digits drawn from
// the target's name + "." + three from the process id ("QVT3A9F0.1B2").
std::string TemporaryPathOf(const std::string& target, long process_id) {
  if (!os::ShortNamesOnly()) return target + "." + std::to_string(process_id) + ".tmp";
  const std::string folder = target.rfind('/') == std::string::npos ? std::string() : FolderOf(target);
  std::uint32_t hash = 2166136261u;  // FNV-1a over the name, letters folded
  for (size_t i = folder.size(); i < target.size(); ++i) {
    char c = target[i];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
  }
  constexpr char kHex[] = "0123456789ABCDEF";
  std::string name = folder + "QVT";
  for (int shift = 16; shift >= 0; shift -= 4) name += kHex[(hash >> shift) & 15];
  name += '.';
  for (int shift = 8; shift >= 0; shift -= 4) name += kHex[(process_id >> shift) & 15];
  return name;
}

namespace {

// The regular file `dos_path` leads to, opened for a look that is told to no observer;
// closed handle when there is none (`*exists` false) or it cannot be had (empty result).
std::optional<os::FileHandle> OpenForLook(FileSystem& fs, const std::string& dos_path,
                                          std::string* host_path, bool* exists) {
  const PathFacts facts = fs.Inspect(dos_path);
  *exists = false;
  if (facts.kind == PathFacts::Kind::kMissing) return os::FileHandle{};
  if (facts.kind != PathFacts::Kind::kRegular) return std::nullopt;
  *host_path = facts.host_path;
  try {
    os::FileHandle file = os::OpenForReading(facts.host_path);
    *exists = true;
    return file;
  } catch (const RunFailure&) {
    return std::nullopt;
  }
}

}  // namespace

std::optional<std::uint64_t> AppendPositionOf(FileSystem& fs, const std::string& dos_path) {
  std::string host;
  bool exists = false;
  std::optional<os::FileHandle> file = OpenForLook(fs, dos_path, &host, &exists);
  if (!file) return std::nullopt;
  if (!exists) return 0;
  std::optional<std::uint64_t> position;
  try {
    std::uint64_t end = os::Size(*file, host);
    const size_t tail = end < kAppendTail ? static_cast<size_t>(end) : kAppendTail;
    char bytes[kAppendTail];
    const size_t got = tail == 0 ? 0 : os::ReadAt(*file, end - tail, bytes, tail, host);
    if (const void* sub = got == 0 ? nullptr : std::memchr(bytes, kCtrlZ, got)) {
      end = end - tail + static_cast<std::uint64_t>(static_cast<const char*>(sub) - bytes);
    }
    position = end;
  } catch (const RunFailure&) {
  }
  os::CloseQuietly(*file);
  return position;
}

std::optional<ContentLook> LookAtContent(FileSystem& fs, const std::string& dos_path,
                                         size_t limit) {
  std::string host;
  ContentLook look;
  std::optional<os::FileHandle> file = OpenForLook(fs, dos_path, &host, &look.exists);
  if (!file) return std::nullopt;
  if (!look.exists) return look;
  std::optional<ContentLook> result;
  try {
    look.size = os::Size(*file, host);
    std::vector<char> block(64 * 1024);  // not on the stack: DOS's program has 64 KiB of it
    while (look.bytes.size() < limit) {
      const size_t want = std::min(block.size(), limit - look.bytes.size());
      const size_t got = os::ReadAt(*file, look.bytes.size(), block.data(), want, host);
      if (got == 0) break;
      look.bytes.append(block.data(), got);
    }
    result = std::move(look);
  } catch (const RunFailure&) {
  }
  os::CloseQuietly(*file);
  return result;
}

void AppendUnsynced(FileSystem& fs, const std::string& dos_path, std::string_view bytes) {
  ObservedFile file(fs, fs.ResolveForWrite(dos_path));
  file.OpenForAppending(CheckWritable(file.path()).kind != os::FileKind::kMissing);
  const std::uint64_t end = file.Size();
  file.Write(end, bytes);
  file.Close();
}

void RemoveDurably(FileSystem& fs, const std::string& dos_path, bool quietly) {
  std::string host;
  try {
    const PathFacts facts = fs.Inspect(dos_path);
    if (facts.kind != PathFacts::Kind::kRegular) return;
    host = facts.host_path;
    FileOperationEvent event = Event(FileOperation::kRemove, host);
    event.may_fail = !quietly;
    fs.Announce(event);
    if (!os::RemoveQuietly(host.c_str()) && os::Inspect(host).kind != os::FileKind::kMissing) {
      FailOther("cannot remove " + host);
    }
    const std::string dir = FolderOf(host);
    FileOperationEvent sync = Event(FileOperation::kSyncDir, dir);
    sync.may_fail = !quietly;
    fs.Announce(sync);
    os::SyncDirectory(dir);
  } catch (const RunFailure&) {
    if (!quietly) throw;
  }
}

void RemoveHostFile(FileSystem& fs, const std::string& host_path, bool quietly) {
  if (quietly) {
    RemoveQuietly(fs, host_path);
    return;
  }
  if (os::Inspect(host_path).kind == os::FileKind::kMissing) return;
  FileOperationEvent event = Event(FileOperation::kRemove, host_path);
  fs.Announce(event);
  if (!os::RemoveQuietly(host_path.c_str()) &&
      os::Inspect(host_path).kind != os::FileKind::kMissing) {
    FailOther("cannot remove " + host_path);
  }
}

void MoveIntoPlace(FileSystem& fs, const std::string& host_from, const std::string& host_to) {
  Rename(fs, host_from, host_to);
  SyncDirectoryOf(fs, host_to);
}

// ---- Host paths and folders ----

namespace {

HostKind KindOf(os::FileKind kind) {
  switch (kind) {
    case os::FileKind::kMissing:
      return HostKind::kMissing;
    case os::FileKind::kRegular:
      return HostKind::kFile;
    case os::FileKind::kDirectory:
      return HostKind::kFolder;
    case os::FileKind::kOther:
      break;
  }
  return HostKind::kOther;
}

// `path` without the separators at its end, the root's own one kept.
std::string WithoutTrailingSeparators(std::string path) {
  while (path.size() > 1 && path.back() == '/' && path[path.size() - 2] != ':') path.pop_back();
  return path;
}

// The folder a host path is in, kept a root where the path ends at one ("C:/", "/").
std::string ParentOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0 || path[slash - 1] == ':') return path.substr(0, slash + 1);
  return path.substr(0, slash);
}

}  // namespace

HostPathFacts InspectHostPath(const std::string& path) {
  const os::FileInfo info = os::Inspect(path);
  HostPathFacts facts;
  facts.kind = KindOf(info.kind);
  if (facts.kind == HostKind::kMissing) return facts;
  facts.size = info.size;
  facts.modified = os::ModifiedTime(path);
  return facts;
}

std::vector<HostFolderEntry> ListHostFolder(const std::string& folder) {
  std::vector<HostFolderEntry> entries;
  for (os::DirectoryEntry& entry : os::ListDirectory(folder)) {
    entries.push_back(HostFolderEntry{std::move(entry.name), KindOf(entry.kind), entry.link});
  }
  return entries;
}

std::string HostPathIn(const std::string& folder, std::string_view name) {
  return Join(folder, std::string(name));
}

void MakeHostFolders(const std::string& path) {
  const std::string folder = WithoutTrailingSeparators(os::AbsolutePath(path));
  const os::FileKind kind = os::Inspect(folder).kind;
  if (kind == os::FileKind::kDirectory) return;
  if (kind != os::FileKind::kMissing) FailOther(folder + " is not a directory");
  const std::string parent = ParentOf(folder);
  if (parent != folder) MakeHostFolders(parent);
  // Made in the meantime by another process, it is just as good.
  if (!os::MakeDirectory(folder) && os::Inspect(folder).kind != os::FileKind::kDirectory) {
    FailOther(folder + " is not a directory");
  }
}

std::string AbsoluteHostPath(const std::string& path) { return os::AbsolutePath(path); }

std::string CanonicalHostPath(const std::string& path) {
  std::string full = path;
  try {
    full = os::AbsolutePath(path);
  } catch (const RunFailure&) {
    // Taken as it stands, as the contract says.
  }
  full = WithoutTrailingSeparators(full);
  std::string head = full;
  std::string rest;  // the components after `head`, which are not there
  for (;;) {
    const std::string real = os::RealPath(head);
    if (!real.empty()) return rest.empty() ? real : Join(real, rest);
    const std::string parent = ParentOf(head);
    if (parent == head || parent == ".") return full;
    const std::string name = head.substr(head.rfind('/') + 1);
    rest = rest.empty() ? name : name + "/" + rest;
    head = parent;
  }
}

}  // namespace quorvane
