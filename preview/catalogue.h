// Every screen the program writes in a BBS directory, found from the plan of a run and the
// configuration's table, and the files named on a command line: what the gallery shows, in
// its order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/file_names.h"
#include "inputs/bulletin_config.h"
#include "platform/clock.h"

namespace quorvane {
class FileSystem;
}

namespace quorvane::preview {

// How a file is drawn: the program's own three renderings (the .bbs one plain text).
using quorvane::Rendering;

// By the file name's extension (any letter case): .ans ANSI, .rip RIPscrip, anything else
// plain text.
Rendering RenderingOf(std::string_view file_name);

enum class SlotState {
  kDraw,        // the file is there and is drawn
  kStale,       // there and drawn, but its rendering is off: no run rewrites it any more
  kOff,         // its rendering is off and there is no file
  kNotWritten,  // its rendering is on and no run has written it yet
  kMissing,     // a file that should be there is not, or cannot be looked up
};

// One place in the gallery: a picture, or a note of why there is none.
struct Slot {
  std::string label;      // what it is: "ANSI", "user 212, ANSI", "notice 6 of 6 (newest)"
  std::string dos_name;   // the file as the configuration names it (or as found on disk)
  std::string host_path;  // the file on disk, when it is there
  Rendering rendering = Rendering::kPlain;
  SlotState state = SlotState::kDraw;
  std::string note;  // why it is off, stale or missing
  // A notice is a part of its file: the file's bytes, shared by its notices, and the range.
  std::shared_ptr<const std::string> file_bytes;
  size_t begin = 0;
  size_t end = 0;
  bool part = false;
  size_t notice = 0;  // the notice's number in its file, from 1 (oldest)
  // The file's size and time of change, when it is there.
  std::uintmax_t file_size = 0;
  std::string file_time;  // "YYYY-MM-DD hh:mm:ss", local time

  // Filled in by the drawing.
  std::string picture;  // file name of the picture in the output directory
  bool made = false;
  int width = 0;
  int height = 0;
  std::vector<std::string> problems;  // what was not drawn
};

struct Section {
  std::string heading;
  std::string note;
  std::vector<Slot> slots;
};

struct Catalogue {
  std::string title;
  std::vector<Section> sections;
  std::vector<std::string> problems;  // found while looking (not per picture)
  bool failed = false;                // a screen that should be drawn cannot be
};

struct CatalogueOptions {
  bool all_notices = false;
  size_t notice_limit = 20;
  std::string out_dir;  // host path of the output directory, never searched for templates
};

// The most of one file that is read: a notice file's newest part, any other file's first.
inline constexpr std::uintmax_t kMaxFileBytes = 16u << 20;

// The screens of the BBS whose working directory `fs` starts from, in gallery order: the
// two bulletins in their three renderings (a rendering whose switch is off too), the notices
// (newest first), the personal screens, the templates; each file is resolved once, and read
// by the host path it resolved to.
Catalogue FindBbsScreens(FileSystem& fs, const BulletinConfig& config,
                         const CatalogueOptions& options);

// The files named on a command line, each drawn whole, in the order given.
Catalogue FindNamedFiles(FileSystem& fs, const std::vector<std::string>& names);

// A file's time of change, or the time a gallery was made, as the page shows it:
// "YYYY-MM-DD hh:mm:ss".
std::string TimeText(const ClockReading& time);

// The bytes of the existing file at `host_path`, a host path (at most kMaxFileBytes: the last
// ones when `newest`, else the first); what is left out is added to `problems`. A file that
// cannot be read is a RunFailure of its kind whose line names the file by `name`.
std::string ReadScreenFile(FileSystem& fs, const std::string& host_path, std::string_view name,
                           bool newest, std::vector<std::string>& problems);

}  // namespace quorvane::preview
