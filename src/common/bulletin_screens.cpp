/*
 * Index n ties each screen to its entry in kRenderings, so both must keep one order; render runs
 * only after its switch has tested on.
 */
#include "common/bulletin_screens.h"

#include "common/file_names.h"
#include "common/history_file.h"
#include "common/texts.h"

namespace quorvane {

void WriteBulletinScreens(FileSystem& fs, std::string_view screen_dir, std::string_view base_name,
                          const std::array<BulletinScreen, 3>& screens) {
  for (size_t n = 0; n < screens.size(); ++n) {
    if (!IsOn(screens[n].flag)) continue;
    ReplaceWholeFile(fs, ScreenPath(screen_dir, base_name, kRenderings[n]), screens[n].render());
  }
}

}  // namespace quorvane
