// The three renderings of the last-ten-new-users bulletin.
#pragma once

#include <string>
#include <string_view>

#include "common/file_names.h"
#include "newusers/new_user_record.h"

namespace quorvane {

// Each returns the whole file, every line ending in CR LF. The table holds the stored
// records; the speed is shown through BaudDisplay. Caller text goes through SafeText
// (and SafeRipText in the RIP scene).
std::string LtnuAnsiScreen(const NewUserTable& table, std::string_view bbs_name);
std::string LtnuPlainScreen(const NewUserTable& table, std::string_view bbs_name);
std::string LtnuRipScreen(const NewUserTable& table, std::string_view bbs_name);
// The screen of one rendering.
std::string LtnuScreen(Rendering rendering, const NewUserTable& table, std::string_view bbs_name);

}  // namespace quorvane
