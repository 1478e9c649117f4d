/*
 * Turns the command line into one command, carries it out and makes its outcome the exit status.
 * Each command but the run after a call returns from inside the switch; that one breaks out and
 * finishes below it.
 */
#include "app/program.h"

#include "app/command_line.h"
#include "check/setup_check.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/files.h"
#include "run/after_call.h"

namespace quorvane {

int RunProgram(int argc, char** argv, const ProgramSide& side) {
  switch (ParseCommandLine(argc, argv)) {
    case Command::kUnknownOption:
      PrintToStandardError(UnknownOptionText(argv[1]) + "\n");
      return kUnknownOptionStatus;
    case Command::kVersion:
      return PrintToStandardOutput(std::string("quorvane ") + side.release + "\n") ? 0 : 1;
    case Command::kHelp:
      return PrintToStandardOutput(HelpText()) ? 0 : 1;
    case Command::kCheck: {
      SystemClock clock;
      const DriveLookup drives = EnvironmentDrives();
      // From the working folder named in full, so that every host path is shown whole.
      const std::string here = CurrentFolder();
      FileSystem files(here, drives);
      // The listing is gathered in memory and written in one go, so a failed write can still
      // replace the check's own status with 1.
      TextSink listing;
      const int status = RunSetupCheck(files, drives, clock, listing, side.release, here);
      if (side.more_check) side.more_check(listing);
      return PrintToStandardOutput(listing.text()) ? status : 1;
    }
    case Command::kServe:
      // Skips the program name and the option: for `quorvane --serve A B`, argc is 4 and the
      // folders are A and B.
      return side.serve(std::vector<std::string>(argv + 2, argv + argc));
    case Command::kRun:
      break;
  }
  const std::string record = RunAfterCall();
  if (!record.empty()) PrintToStandardError(record);
  return 0;
}

}  // namespace quorvane
