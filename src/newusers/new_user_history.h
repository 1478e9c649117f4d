// The new-user history: Quorvann.dat shifted with the newest caller in front, and the
// last-ten-new-users screens made from it.
#pragma once

#include <string>

#include "common/caller_record.h"
#include "newusers/new_user_record.h"

namespace quorvane {

class FileSystem;

// Puts the caller history's newest caller (slot 1) in front of the new-user history at
// `dos_path` (Quorvann.dat) and replaces it whole. Returns the ten rows as now stored.
NewUserTable UpdateNewUserHistory(FileSystem& fs, const std::string& dos_path,
                                  const CallerRecord& newest);

}  // namespace quorvane
