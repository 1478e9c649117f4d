/*
 * Judges paths from facts gathered beforehand and puts the verdict into words. Each judging
 * function returns a short state for the listing and, where something must be mended, a Finding
 * with a key and a full sentence. The host path serves raw as the key, while the sentences use the
 * form made for display. DriveHint supplies the optional remark on an unset drive that callers
 * pass in as drive_hint.
 */
#include "check/check_paths.h"

#include "check/check_text.h"
#include "common/unset_drive.h"

namespace quorvane {

// Returns an empty string when the path's drive is not an unset one, so callers can append the
// result without a test. Otherwise the text brings its own leading space: letter C and folder /x
// give " (drive C: is /x because QUORVANE_DRIVE_C is not set)".
std::string DriveHint(const std::string& dos_path, const DriveLookup& drives) {
  const auto drive = UnsetDriveOf(dos_path, drives);
  if (!drive) return "";
  return std::string(" (drive ") + drive->letter + ": is " + drive->folder +
         " because QUORVANE_DRIVE_" + drive->letter + " is not set)";
}

// Judges a file that a run reads. The kind of path is settled first, and each kind but a regular
// file returns with its problem; only then does a failed opening count. ok is set on the last path
// alone, when nothing was found. The mends supply the name of the file and the advice for the
// unresolved and missing cases.
FileCheck JudgeInput(const std::string& dos_path, const InputFacts& facts, const InputMends& mends,
                     const std::string& drive_hint) {
  FileCheck c;
  c.facts = facts.path;
  // A reference into c.facts, so the facts must be copied into c before this line and left
  // unchanged after it.
  const std::string& key = c.facts.host_path;
  const std::string host = HostShown(c.facts.host_path);
  switch (c.facts.kind) {
    case PathFacts::Kind::kUnresolved:
      c.state = "cannot be reached: " + c.facts.detail;
      c.problem = Finding{key, mends.what + " " + Shown(dos_path) +
                                   " cannot be reached: " + HostShown(c.facts.detail) + drive_hint +
                                   "; " + mends.when_unresolved};
      return c;
    // For this kind host_path names the missing folder itself, not the file that was looked for in
    // it.
    case PathFacts::Kind::kNoFolder:
      c.state = "the folder " + host + "/ does not exist";
      c.problem = Finding{key,
                          mends.what + " " + Shown(dos_path) + ": the folder " + host +
                              " does not exist" + drive_hint + "; " + mends.when_unresolved,
                          true};
      return c;
    case PathFacts::Kind::kMissing:
      c.state = "not there";
      c.problem = Finding{key, mends.what + " is not there (looked for " + host + ")" + drive_hint +
                                   "; " + mends.when_missing};
      return c;
    case PathFacts::Kind::kOther:
      c.state = c.facts.detail + ", not a file";
      c.problem = Finding{key, mends.what + " " + host + " is " + c.facts.detail +
                                   ", not a regular file: a run would stop there; put the file "
                                   "itself in its place"};
      return c;
    case PathFacts::Kind::kRegular:
      break;
  }
  // Only a regular file gets this far, which matches the gathering step: it tries to open no other
  // kind.
  if (facts.open_failure) {
    c.state = "cannot be read";
    c.problem =
        Finding{key, mends.what + " " + host + " cannot be read (" +
                         HostShown(*facts.open_failure) + "): give the BBS's user read permission"};
    return c;
  }
  c.ok = true;
  c.state = "there, " + Plural(c.facts.size, "byte", "bytes");
  return c;
}

// Judges a file that a run writes. Unlike an input, a missing file is acceptable here as long as
// its folder can take a new one. always_creates marks a file that needs a writable folder even
// when it already exists.
FileCheck JudgeOutput(const std::string& dos_path, const PathFacts& facts, bool always_creates,
                      const std::string& setting, const std::string& drive_hint,
                      const std::string& created_by) {
  const std::string or_setting = setting.empty() ? "" : " or correct " + setting;
  FileCheck c;
  c.facts = facts;
  const std::string& key = c.facts.host_path;
  const std::string host = HostShown(c.facts.host_path);
  switch (c.facts.kind) {
    case PathFacts::Kind::kUnresolved:
      c.state = "cannot be reached: " + HostShown(c.facts.detail);
      c.problem =
          Finding{key, Shown(dos_path) + " cannot be written: " + HostShown(c.facts.detail) +
                           drive_hint + "; move what is in the way" + or_setting};
      return c;
    case PathFacts::Kind::kNoFolder:
      c.state = "the folder " + host + "/ does not exist";
      c.problem = Finding{key,
                          Shown(dos_path) + " cannot be written: the folder " + host +
                              "/ does not exist" + drive_hint + "; create the folder" + or_setting,
                          true};
      return c;
    case PathFacts::Kind::kOther:
      c.state = c.facts.detail + ", not a file";
      c.problem = Finding{key, host + " is " + c.facts.detail +
                                   ", not a regular file: a run would stop when it writes it; "
                                   "remove it"};
      return c;
    case PathFacts::Kind::kRegular:
      // The file's own permission is tested before the folder's, so a read-only file in a
      // read-only folder is reported for the file.
      if (!c.facts.writable) {
        c.state = "read-only";
        c.problem = Finding{key, host +
                                     " is read-only: a run would stop when it writes it; make it "
                                     "writable (chmod u+w '" +
                                     host + "')"};
        return c;
      }
      break;
    case PathFacts::Kind::kMissing:
      break;
  }
  const bool missing = c.facts.kind == PathFacts::Kind::kMissing;
  // With a read-only folder, an existing writable file passes when always_creates is false and
  // fails when it is true; a missing file fails either way.
  if ((always_creates || missing) && !c.facts.directory_writable) {
    c.state = "its folder is not writable";
    // The key is the folder rather than the file, so several outputs in one unwritable folder
    // share the same key.
    c.problem = Finding{FolderOf(c.facts.host_path),
                        "folder " + FolderShown(c.facts.host_path) +
                            " is not writable: a run cannot create " + host +
                            " there; give the BBS's user write permission on it"};
    return c;
  }
  c.ok = true;
  c.state = missing ? "not there yet, " + created_by + " creates it"
                    : "there, " + Plural(c.facts.size, "byte", "bytes");
  return c;
}

// Judges the folder named by a configuration line through the facts of a path probed inside it.
// `written` tells whether a run writes there; without it, missing write permission is neither a
// problem nor mentioned in the state.
FolderCheck JudgeFolder(const ConfigLine& line, const std::string& value, const PathFacts& probe,
                        bool written, const std::string& drive_hint) {
  FolderCheck f;
  switch (probe.kind) {
    case PathFacts::Kind::kNoFolder:
      f.folder = HostShown(probe.host_path) + "/";
      f.state = "does not exist";
      f.problem = Finding{probe.host_path,
                          LineLabel(line) + " " + Quoted(value) + ": the folder " + f.folder +
                              " does not exist" + drive_hint + "; create it or correct line " +
                              std::to_string(line.line),
                          true};
      return f;
    // This kind gets a state but no problem here; JudgeInput and JudgeOutput report it for the
    // files they judge.
    case PathFacts::Kind::kUnresolved:
      f.folder = HostShown(probe.host_path);
      f.state = "cannot be reached: " + HostShown(probe.detail);
      return f;
    // Missing, regular and other all mean that the folder exists; what stands at the probed name
    // does not matter.
    default:
      break;
  }
  f.folder = FolderShown(probe.host_path);
  f.state = "there";
  // The state ends as "there, not writable", "there, writable" or, for a folder that is only read,
  // plain "there".
  if (written && !probe.directory_writable) {
    f.state += ", not writable";
    f.problem = Finding{FolderOf(probe.host_path),
                        "the folder " + f.folder + " of " + LineLabel(line) +
                            " is not writable: a run cannot write its screens there; give the "
                            "BBS's user write permission on it"};
  } else if (written) {
    f.state += ", writable";
  }
  return f;
}

}  // namespace quorvane
