// Fixed texts the console shows on row 20 when a run fails, written as the BBS's users have
// always seen them.
#pragma once

#include <string>

namespace quorvane::test {

// The general message of the handlers of the history, the screens and the events.
inline const std::string kPathsOther =
    "ERROR....Please make sure all paths in your Quorvane.cfg are correct";

}  // namespace quorvane::test
