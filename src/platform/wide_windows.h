// A host path for the wide-character API, for the Windows side of the seam only
// (files_windows.cpp, folder_watch_windows.cpp).
#pragma once

#include <string>
#include <string_view>

namespace quorvane::os {

// `path` (CP437 bytes, as every host path is) in UTF-16 from code page 437, every "/"
// turned into "\".
std::wstring Wide(std::string_view path);

}  // namespace quorvane::os
