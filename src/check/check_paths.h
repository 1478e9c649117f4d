// The setup check's judgement of one path: from the facts of where the path leads (found
// without opening or changing anything), whether a run gets past it, the few words the
// listing shows, and the one problem line with its mend. Pure functions: the facts are
// gathered elsewhere.
#pragma once

#include <optional>
#include <string>

#include "inputs/bulletin_config.h"
#include "platform/files.h"

namespace quorvane {

// A problem found; `key` (the path it concerns) keeps one fault from being told twice.
// A folder that does not exist stops every path that leads through it: such a finding
// `gathers` the others of its key, and its line says how many follow from it.
struct Finding {
  std::string key;
  std::string text;
  bool gathers = false;
};

// What the check makes of one file.
struct FileCheck {
  PathFacts facts;
  bool ok = false;    // a run would get past this file
  std::string state;  // a few words for the listing
  std::optional<Finding> problem;
};

// A file a run reads: where its path leads and, for a regular file, the reason it could
// not be opened (empty when it opened) or, when it opened, its first bytes.
struct InputFacts {
  PathFacts path;
  std::optional<std::string> open_failure;
  std::string head;
};

// How many first bytes of a file the check looks at for how it was saved.
inline constexpr size_t kHeadBytes = 64 * 1024;

// How the problem lines of a file read name it and what mends them.
struct InputMends {
  std::string what;             // "the drop file Tribbs.sys"
  std::string when_missing;     // the mend for a missing file
  std::string when_unresolved;  // the mend for a path that leads nowhere
};

// What a problem with `dos_path` owes to an unmapped drive letter: " (drive C: is /
// because QUORVANE_DRIVE_C is not set)", or nothing.
std::string DriveHint(const std::string& dos_path, const DriveLookup& drives);

// A file a run reads: it must be a regular file that opens.
FileCheck JudgeInput(const std::string& dos_path, const InputFacts& facts, const InputMends& mends,
                     const std::string& drive_hint);

// A file a run replaces or appends to. `always_creates` for a replacement, which makes a
// new file in the folder even when the target is there; `setting` names the line its path
// is built from ("line 3 (ScreenDir)"; empty for a file of the working directory);
// `created_by` says which runs create it while it is missing ("a run", "a run for a new
// user").
FileCheck JudgeOutput(const std::string& dos_path, const PathFacts& facts, bool always_creates,
                      const std::string& setting, const std::string& drive_hint,
                      const std::string& created_by = "a run");

// A folder a configuration line names, found through `probe`, the facts of a file a run
// reads or writes there; `written` when a run creates files in it.
struct FolderCheck {
  std::string folder;  // as shown
  std::string state;
  std::optional<Finding> problem;
};
FolderCheck JudgeFolder(const ConfigLine& line, const std::string& value, const PathFacts& probe,
                        bool written, const std::string& drive_hint);

}  // namespace quorvane
