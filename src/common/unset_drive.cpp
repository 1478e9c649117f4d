/*
 * Takes the drive letter of a DOS path and returns it with its folder, unless the drive is
 * configured or native.
 */
#include "common/unset_drive.h"

#include "platform/dos_path.h"

namespace quorvane {

std::optional<UnsetDrive> UnsetDriveOf(std::string_view dos_path, const DriveLookup& drives) {
  const char letter = DriveLetterOf(dos_path);
  if (letter == 0) return std::nullopt;
  DriveFolder drive = FolderOfDrive(letter, drives);
  if (drive.configured || drive.native) return std::nullopt;
  return UnsetDrive{letter, std::move(drive.folder)};
}

}  // namespace quorvane
