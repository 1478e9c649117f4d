// The setup check, `quorvane --check`: what a run in this directory would read, where
// each configured path leads and what would stop a run, told to the sysop in UTF-8.
#pragma once

#include <string>
#include <string_view>

#include "common/text_sink.h"
#include "platform/files.h"

namespace quorvane {

class Clock;

// Reads Quorvane.cfg, Tribbs.sys, Qvexclud.txt and callers.log with the run's own readers
// and prints to `out`: the 21 settings with their line numbers, meanings and values; each
// path with the host path it resolves to (through `drives`, letter case matched) and what
// is there; which screens and notices a run writes and where; what a run now would do for
// the caller in the drop file; then one line for every problem that would stop a run
// (what is wrong and how to mend it) and for every warning that would not.
//
// Nothing is written, created or locked, and no file's content, mode or times change. A
// file that is not a regular file is named as a problem and never opened, so the check
// cannot wait on a FIFO. Returns the exit status: 0 when no problem was found, else 1.
// `release` is the program's release and `working_folder` the host folder `files` starts
// from, both shown in the heading.
int RunSetupCheck(FileSystem& files, const DriveLookup& drives, Clock& clock, TextSink& out,
                  std::string_view release, const std::string& working_folder);

}  // namespace quorvane
