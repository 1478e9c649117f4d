// The status screen: the frame and banner a run draws first, and every progress and
// failure line it shows afterwards. No other code writes to the console.
#pragma once

#include <string>
#include <string_view>

#include "common/file_names.h"
#include "events/notices.h"
#include "platform/console.h"

namespace quorvane {

class StatusScreen {
 public:
  explicit StatusScreen(Console& console) : console_(console) {}

  // The frame, the credit and version, the banner, "Today is " on row 15 and the
  // "Please wait" line on row 17; the progress lines that follow are light cyan.
  void DrawStartup(std::string_view today_text);

  // The exclude check: row 18 before the list is opened, then rows 19 and 20.
  void ShowExcludeCheck();
  void ShowExcluded(std::string_view line);
  void ShowNotExcluded(std::string_view user_name);

  // The caller has no log-on entry today: row 20 with the exclude check on, else row 18.
  void ShowNoCallsToday(bool exclude_check_on);

  // Rows 18 and 19 once the last-ten-callers screens are written.
  void ShowLastTenCallersDone(std::string_view bbs_name, std::int64_t total_calls_today);

  // Rows 20-22: one template copy of an event done, for the caller `name`.
  void ShowTemplateCopied(EventKind kind, Rendering rendering, std::string_view name);

  // Row 22 once the last-ten-new-users screens are written.
  void ShowLastTenNewUsersDone(std::string_view bbs_name);

  // Row 24, below the frame, light cyan: a run cut off earlier was finished first, for the
  // caller `name` (as the caller history holds it); or its record could not be read and
  // was set aside under `set_aside_as`.
  void ShowEarlierCallFinished(std::string_view name);
  void ShowRecordSetAside(std::string_view set_aside_as);

  // The handler's message, blinking red, on row 20.
  void ShowFailure(std::string_view message);

 private:
  // `text` from `column` of `row`, then a line end.
  void Line(int row, std::string_view text, int column = 2);

  Console& console_;
};

}  // namespace quorvane
