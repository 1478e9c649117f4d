// DOS-style path texts taken apart: the parsing every operating system shares.
//
// A path as the sysop configures it is "\"- or "/"-separated. It starts at one of:
//   "X:"           a drive letter (any case), with or without a separator after the colon;
//   "\" or "/"     the root, when there is no drive;
//   "\\server\share\"  a network share (UNC), where the operating system has them;
//   anything else  the working directory.
// Empty components are skipped. "." and ".." are kept as components: what they mean is
// decided on disk, one component at a time, so that "nodir\..\a.txt" still needs "nodir".
// Nothing here touches the disk.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace quorvane {

struct DosPath {
  enum class Start { kWorkingDir, kDrive, kRoot, kUncShare };

  Start start = Start::kWorkingDir;
  char drive = 0;      // kDrive: the letter, upper-case
  std::string server;  // kUncShare: the server and share names
  std::string share;
  // The components after the start, in order, non-empty, "." and ".." included; from
  // ParseDosPath the last one names the file and is never "." or "..".
  std::vector<std::string> components;
};

// The drive letter that `text` starts with ("X:", the letter in either case), upper-cased;
// 0 when it starts with none.
char DriveLetterOf(std::string_view text);

// Whether a path that starts with two separators names a UNC share. POSIX has no shares:
// there "\\server\share\x" is "/server/share/x".
enum class UncShares { kNo, kYes };

// Takes `text` apart. A bad name fails with FailureKind::kOther: an empty text, a NUL
// byte, a text ending in a separator, no components at all ("C:", "\"), a last component
// "." or "..", and with UNC shares a share without server or share name.
DosPath ParseDosPath(std::string_view text, UncShares unc = UncShares::kNo);

// Takes apart the text of a folder, as the configuration's folders and the folder parts of
// paths are written: like ParseDosPath, but every component names a folder, so a trailing
// separator, a last component "." or "..", and no components at all are allowed (the empty
// text is the working directory, "C:" the drive's folder, "\" the root). A NUL byte, and with
// UNC shares a share without server or share name, still fail.
DosPath ParseDosFolder(std::string_view text, UncShares unc = UncShares::kNo);

}  // namespace quorvane
