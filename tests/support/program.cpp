#include "tests/support/program.h"

#include <ctime>
#include <filesystem>

namespace quorvane::testing {

std::string LogDate(int days) {
  std::time_t now = std::time(nullptr);
  std::tm local = *std::localtime(&now);
  local.tm_mday += days;
  local.tm_hour = 12;  // away from any daylight-saving gap
  std::mktime(&local);
  char text[16];
  std::strftime(text, sizeof text, "%m/%d/%y", &local);
  return text;
}

std::vector<std::string> TemporaryFiles(const std::string& root) {
  std::vector<std::string> found;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    if (entry.path().extension() == ".tmp") found.push_back(entry.path().string());
  }
  return found;
}

std::ostream& operator<<(std::ostream& out, const ProgramEnd& end) {
  if (end.killed) return out << "killed";
  if (end.exited) return out << "exit status " << end.code;
  return out << "ended abnormally";
}

}  // namespace quorvane::testing
