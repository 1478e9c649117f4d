// Path resolution: DOS paths from the working directory and the drives to host paths, the
// folders of drives, and the FileSystem's looks at where a path leads.
#include <cstdlib>

#include "platform/ascii.h"
#include "platform/dos_path.h"
#include "platform/files.h"
#include "platform/files_parts.h"
#include "platform/os.h"

namespace quorvane {

using file_parts::FailOther;
using file_parts::Join;

namespace {

// A host directory as a starting point: trailing slashes dropped, except for "/".
std::string StartDirectory(std::string dir) {
  // An empty directory must become "."; joined as it is, it would not name the working directory.
  if (dir.empty()) return ".";
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  return dir;
}

// What resolution found at the end of a path.
struct Resolved {
  // Set even when nothing was found: it is then the path at which a new file would be made.
  std::string host_path;
  bool exists = false;
  // False for a folder and for things such as a FIFO or a device, although `exists` is true for
  // them.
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
      // An empty lookup and a lookup that answers "" both mean that the drive has no folder, and
      // it falls back to the system's root for it.
      std::string folder = drives ? drives(path.drive) : std::string();
      if (folder.empty()) folder = os::DriveRoot(path.drive);
      // A relative drive folder counts from the working directory given here, not from the
      // process's own.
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
    // Stays false throughout for a folder target, so there each named component must exist and be
    // a directory.
    const bool last = target == Target::kFile && i + 1 == path.components.size();
    // Appended and not folded, so the system follows them, through links too. The components
    // before them have been looked up by now, which is why "nodir\..\a.txt" fails when "nodir" is
    // missing.
    if (component == "." || component == "..") {
      dir = Join(dir, component);
      continue;
    }
    // First the name as written, then, once an entry is found, the name on disk; whichever step
    // fails, the path of the current component is left behind.
    if (reached != nullptr) *reached = Join(dir, component);
    std::string entry = os::FindEntry(dir, component);
    if (entry.empty()) {
      // Only the last component of a file may be absent. It keeps the spelling of the caller, as
      // that becomes the name of a new file.
      if (!last) FailOther("directory " + Join(dir, component) + " of " + dos_path + " not found");
      return Resolved{Join(dir, component), false, false};
    }
    std::string host = Join(dir, entry);
    if (reached != nullptr) *reached = host;
    const os::FileInfo info = os::Inspect(host);
    // The directory lists the name but nothing is behind it: a dangling link, or an entry removed
    // in between.
    if (info.kind == os::FileKind::kMissing) FailOther("cannot look up " + host);
    if (!last) {
      if (info.kind != os::FileKind::kDirectory) {
        FailOther(host + " of " + dos_path + " is not a directory");
      }
      dir = host;
      continue;
    }
    if (info.kind == os::FileKind::kDirectory) FailOther(host + " is a directory, not a file");
    // A FIFO or device is reported as existing but not regular; refusing it is left to the callers
    // and to the open.
    return Resolved{host, true, info.kind == os::FileKind::kRegular};
  }
  // A file's last component returns above: this is a folder, found.
  return Resolved{dir, true, false};
}

}  // namespace

// A bare name lies in the current directory, so it gives "./" and not an empty string. "/a.dat"
// gives "/".
std::string FolderOf(std::string_view host_path) {
  const size_t slash = host_path.rfind('/');
  if (slash == std::string_view::npos) return "./";
  return std::string(host_path.substr(0, slash + 1));
}

DriveLookup EnvironmentDrives() {
  // In DOS a drive letter is the drive itself: there is no folder for it to stand for.
  if (!os::HasDriveFolders()) return [](char) { return std::string(); };
  // An unset variable and an empty one both read as "no folder". The letter goes into the name as
  // it comes, and environment names are case-sensitive here, so it has to be a capital already.
  return [](char letter) {
    std::string name = "QUORVANE_DRIVE_";
    name += letter;
    const char* value = std::getenv(name.c_str());
    return value == nullptr ? std::string() : std::string(value);
  };
}

// ---- FileSystem ----

DriveFolder FolderOfDrive(char letter, const DriveLookup& drives) {
  // Lookups are asked with a capital letter, which is what EnvironmentDrives needs.
  const char upper = UpperCaseLetter(letter);
  DriveFolder d;
  d.settable = os::HasDriveFolders();
  if (drives) d.folder = drives(upper);
  // Decided before the fallback fills `folder`; afterwards a set drive and an unset one would look
  // alike.
  d.configured = !d.folder.empty();
  if (!d.configured) {
    d.folder = os::DriveRoot(upper);
    d.native = os::DrivesAreNative();
  }
  return d;
}

std::string CurrentFolder() {
  // The path of "." comes back ending in a slash. It is dropped, except where the slash is the
  // whole path.
  std::string folder = AbsoluteHostPath(".");
  if (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  return folder;
}

FileSystem::FileSystem(std::string working_dir, DriveLookup drives, FileOperationObserver* observer)
    : working_dir_(std::move(working_dir)),
      drives_(std::move(drives)),
      observer_(observer),
      temporary_id_(os::ProcessId()) {}

void FileSystem::SetStandIn(StandIn stand_in) { stand_in_ = std::move(stand_in); }

std::string FileSystem::StandInPath() const {
  return Join(StartDirectory(working_dir_), stand_in_->name);
}

const FileSystem::StandIn* FileSystem::StandInNamed(const std::string& dos_path) const {
  if (!stand_in_ || !SameIgnoringCase(dos_path, stand_in_->name)) return nullptr;
  return &*stand_in_;
}

// The way back from a host path to the bytes. It compares exactly, so it expects the path in the
// form StandInPath builds and ResolveExisting hands out.
const std::string* FileSystem::StandInBytes(const std::string& host_path) const {
  if (!stand_in_ || stand_in_->kind != StandIn::Kind::kBytes) return nullptr;
  return host_path == StandInPath() ? &stand_in_->bytes : nullptr;
}

std::string FileSystem::ResolveExisting(const std::string& dos_path) {
  if (const StandIn* s = StandInNamed(dos_path)) {
    if (s->kind == StandIn::Kind::kMissing) {
      Fail(FailureKind::kMissingFile, StandInPath() + " not found");
    }
    if (s->kind == StandIn::Kind::kUnreadable) FailOther(StandInPath() + ": " + s->detail);
    return StandInPath();
  }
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

// Absent is an ordinary answer only for the last component; a missing folder on the way, a
// directory or a device is a failure.
bool FileSystem::FileExists(const std::string& dos_path) {
  if (const StandIn* s = StandInNamed(dos_path)) {
    if (s->kind == StandIn::Kind::kUnreadable) FailOther(StandInPath() + ": " + s->detail);
    return s->kind == StandIn::Kind::kBytes;
  }
  Resolved found = Resolve(working_dir_, drives_, dos_path);
  if (found.exists && !found.regular) FailOther(found.host_path + " is not a regular file");
  return found.exists;
}

// Turns a failure to resolve the path into a kind and a detail, where the Resolve functions let it
// out.
PathFacts FileSystem::Inspect(const std::string& dos_path) {
  PathFacts facts;
  if (const StandIn* s = StandInNamed(dos_path)) {
    facts.host_path = StandInPath();
    switch (s->kind) {
      case StandIn::Kind::kBytes:
        facts.kind = PathFacts::Kind::kRegular;
        facts.size = s->bytes.size();
        break;
      case StandIn::Kind::kMissing:
        facts.kind = PathFacts::Kind::kMissing;
        break;
      case StandIn::Kind::kUnreadable:
        facts.kind = PathFacts::Kind::kOther;
        facts.detail = s->detail;
        break;
    }
    return facts;
  }
  Resolved found;
  try {
    // Passing facts.host_path as `reached` keeps the component where resolution stopped, which the
    // handler below examines.
    found = Resolve(working_dir_, drives_, dos_path, &facts.host_path);
  } catch (const RunFailure& failure) {
    bool gone = false;
    try {
      // If the place where resolution stopped does not exist, a folder is missing: "nodir\a.txt"
      // stops at "nodir". If it exists, as with "a.txt\b.txt", or no component was reached, the
      // path is unresolved.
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
  // Asked of the folder and before the file's kind is known, so it also tells whether an absent
  // file could be created.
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
  // Both tests count: the mode bits make a 0444 file read-only even for root, whom MayWrite would
  // let through, and MayWrite asks for the current user.
  facts.writable = info.writable && os::MayWrite(found.host_path);
  facts.size = info.size;
  return facts;
}

}  // namespace quorvane
