// The new-user history: Quorvann.dat shifted with the newest caller in front, and the
// last-ten-new-users screens made from it.
#pragma once

#include "common/caller_record.h"
#include "inputs/bulletin_config.h"
#include "newusers/new_user_record.h"

namespace quorvane {

class FileSystem;

// Puts the caller history's newest caller (slot 1) in front of the new-user history and
// replaces Quorvann.dat whole. Returns the ten rows as now stored.
NewUserTable UpdateNewUserHistory(FileSystem& fs, const CallerRecord& newest);

// Unless LtnuBaseName is NONE, replaces each last-ten-new-users screen whose switch is on
// (ANSI, ASCII, RIP in that order). False when LtnuBaseName is NONE and nothing was made.
bool WriteLtnuScreens(FileSystem& fs, const BulletinConfig& config, const NewUserTable& table);

}  // namespace quorvane
