// The BBS's drop file, Tribbs.sys: the caller who has just logged off.
#pragma once

#include "inputs/caller_info.h"

namespace quorvane {

class FileSystem;

// Reads the first 19 lines of Tribbs.sys in the working directory into the drop-file
// fields of a CallerInfo; a shorter file is a read past its end (kOther). A speed line of
// exactly "0" becomes "Local".
CallerInfo ReadDropFile(FileSystem& fs);

}  // namespace quorvane
