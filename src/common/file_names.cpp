/*
 * Builds file paths by plain concatenation, so a directory passed in has to end with its own
 * separator.
 */
#include "common/file_names.h"

namespace quorvane {

std::string CallersLogPath(std::string_view log_dir) {
  return std::string(log_dir) + std::string(kCallersLogFileName);
}

std::string_view Extension(Rendering rendering) {
  switch (rendering) {
    case Rendering::kAnsi:
      return ".ans";
    case Rendering::kPlain:
      return ".bbs";
    case Rendering::kRip:
      return ".rip";
  }
  return ".ans";  // not reached: every rendering is named above
}

std::string ScreenPath(std::string_view screen_dir, std::string_view base_name,
                       Rendering rendering) {
  // With "SCR\", "LTC" and kPlain the result is "SCR\LTC.bbs".
  std::string path(screen_dir);
  path += base_name;
  path += Extension(rendering);
  return path;
}

}  // namespace quorvane
