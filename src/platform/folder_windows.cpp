// The folder half of the operating-system seam on Windows: listings and takes for
// quorvane --serve. Names are CP437 bytes, as everywhere in the file layer.
#include <windows.h>

#include "platform/failure.h"
#include "platform/os.h"

namespace quorvane::os {
namespace {

constexpr UINT kNameCodePage = 437;

std::string Reason(DWORD error) { return "system error " + std::to_string(error); }

std::wstring Wide(std::string_view path) {
  std::wstring wide;
  if (path.empty()) return wide;
  int n =
      MultiByteToWideChar(kNameCodePage, 0, path.data(), static_cast<int>(path.size()), nullptr, 0);
  wide.resize(static_cast<size_t>(n));
  MultiByteToWideChar(kNameCodePage, 0, path.data(), static_cast<int>(path.size()), wide.data(), n);
  for (wchar_t& c : wide) {
    if (c == L'/') c = L'\\';
  }
  return wide;
}

// Empty for a name with characters that CP437 lacks: no file of the bridge has such a name.
std::string Narrow(const wchar_t* name) {
  BOOL lossy = FALSE;
  int n = WideCharToMultiByte(kNameCodePage, 0, name, -1, nullptr, 0, nullptr, &lossy);
  if (n <= 1 || lossy) return std::string();
  std::string narrow(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(kNameCodePage, 0, name, -1, narrow.data(), n, nullptr, &lossy);
  narrow.pop_back();
  return lossy ? std::string() : narrow;
}

}  // namespace

std::vector<std::string> ListDirectory(const std::string& dir) {
  std::string pattern = dir;
  if (pattern.empty() || (pattern.back() != '/' && pattern.back() != '\\')) pattern += '/';
  pattern += '*';
  WIN32_FIND_DATAW data{};
  HANDLE search = FindFirstFileExW(Wide(pattern).c_str(), FindExInfoBasic, &data,
                                   FindExSearchNameMatch, nullptr, 0);
  std::vector<std::string> names;
  if (search == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    if (error == ERROR_FILE_NOT_FOUND) return names;  // not even "." there: an empty root
    Fail(FailureKind::kOther, "cannot read directory " + dir + ": " + Reason(error));
  }
  do {
    std::string name = Narrow(data.cFileName);
    if (!name.empty() && name != "." && name != "..") names.push_back(name);
  } while (FindNextFileW(search, &data));
  const DWORD error = GetLastError();
  FindClose(search);
  if (error != ERROR_NO_MORE_FILES) {
    Fail(FailureKind::kOther, "cannot read directory " + dir + ": " + Reason(error));
  }
  return names;
}

bool RenameIfThere(const std::string& from, const std::string& to) {
  if (MoveFileExW(Wide(from).c_str(), Wide(to).c_str(),
                  MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    return true;
  }
  const DWORD error = GetLastError();
  if (error == ERROR_FILE_NOT_FOUND) return false;
  Fail(FailureKind::kOther, "cannot rename " + from + " to " + to + ": " + Reason(error));
}

}  // namespace quorvane::os
