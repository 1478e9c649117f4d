// The exclude list, Qvexclud.txt: callers who must not appear in the bulletins.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quorvane {

class FileSystem;

// The first line of the list that names the caller, as read (NUL bytes dropped), or
// nothing when no line does. A line names the caller when, upper-cased, it equals the
// upper-cased UserName or Alias; nothing is trimmed.
std::optional<std::string> FindInExcludeList(FileSystem& fs, std::string_view user_name,
                                             std::string_view alias);

}  // namespace quorvane
