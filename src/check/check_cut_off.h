// The setup check's word on a run cut off (a kill, a crash, a power cut) whose record waits
// in the working directory for the next run to finish it.
#pragma once

#include <string>
#include <vector>

namespace quorvane {

class FileSystem;

// The lines of the check's "A run cut off" part: empty when no record waits and none was
// set aside. Looks only: nothing is opened for writing, nothing changes.
std::vector<std::string> CutOffRunLines(FileSystem& files);

}  // namespace quorvane
