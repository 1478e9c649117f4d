// Standard error in DOS (QUORVANE.EXE's main): the sysop's record of a failed run, as the
// after-call line of the BBS redirects it or the screen shows it.
#pragma once

#include <string_view>

namespace quorvane::os {

// Writes `text` to DOS's standard error handle as far as it goes, each LF as CR LF.
void WriteStandardErrorDos(std::string_view text);

}  // namespace quorvane::os
