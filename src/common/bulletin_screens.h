// Writing a bulletin's screens: each rendering whose switch is on replaces its file whole.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <string_view>

namespace quorvane {

class FileSystem;

// One rendering of a bulletin: its switch from the configuration and what makes its text.
struct BulletinScreen {
  std::string_view flag;
  std::function<std::string()> render;
};

// The ANSI, ASCII and RIP screens of one bulletin, in that order. Each one whose switch
// is on is made and replaces ScreenDir + base name + its extension whole, before the next
// is begun; one whose switch is off is neither made nor touched.
void WriteBulletinScreens(FileSystem& fs, std::string_view screen_dir, std::string_view base_name,
                          const std::array<BulletinScreen, 3>& screens);

}  // namespace quorvane
