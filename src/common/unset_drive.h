// The one rule of the hint that a drive letter's folder may not be the one the sysop
// means: a path on a drive X: whose QUORVANE_DRIVE_X is not set and that is not the
// system's own drive stands for the folder FolderOfDrive gives it. The setup check and
// the preview each word the hint their own way.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/files.h"

namespace quorvane {

struct UnsetDrive {
  char letter = 0;     // as the path writes it
  std::string folder;  // what the drive stands for
};

// The drive of `dos_path` when the hint applies to it; none for any other path.
std::optional<UnsetDrive> UnsetDriveOf(std::string_view dos_path, const DriveLookup& drives);

}  // namespace quorvane
