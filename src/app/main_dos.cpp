// QUORVANE.EXE: run once by the BBS after every call, in DOS itself. The run, the setup
// check, --help and --version are those of every other system; --serve, the host side of
// QVCALL.COM, belongs to the program of the host and is not in this one.
#include <string>

#include "app/command_line.h"
#include "check/setup_check.h"
#include "common/text_sink.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/machine_dos.h"
#include "run/after_call.h"

#ifndef QUORVANE_RELEASE
#error "QUORVANE_RELEASE (the release number) is defined by the build"
#endif

namespace {

// What the check adds in DOS: the node lock is DOS's file lock, which only SHARE gives.
void PrintNodeLocks(quorvane::TextSink& out) {
  out << "\nNodes\n";
  if (quorvane::ShareLoaded()) {
    out << "  SHARE is loaded: the nodes take turns through the lock file\n";
  } else {
    out << "  SHARE is not loaded: DOS locks nothing, so a run goes on as the only node;\n"
           "  for more than one node, load SHARE before the BBS\n";
  }
}

}  // namespace

int main(int argc, char** argv) {
  switch (quorvane::ParseCommandLine(argc, argv)) {
    case quorvane::Command::kUnknownOption:
      quorvane::PrintToStandardError(quorvane::UnknownOptionText(argv[1]) + "\n");
      return quorvane::kUnknownOptionStatus;
    case quorvane::Command::kVersion:
      return quorvane::PrintToStandardOutput("quorvane " QUORVANE_RELEASE "\n") ? 0 : 1;
    case quorvane::Command::kHelp:
      return quorvane::PrintToStandardOutput(quorvane::HelpText()) ? 0 : 1;
    case quorvane::Command::kCheck: {
      quorvane::SystemClock clock;
      const quorvane::DriveLookup drives = quorvane::EnvironmentDrives();
      const std::string here = quorvane::CurrentFolder();
      quorvane::FileSystem files(here, drives);
      quorvane::TextSink listing;
      const int status =
          quorvane::RunSetupCheck(files, drives, clock, listing, QUORVANE_RELEASE, here);
      PrintNodeLocks(listing);
      return quorvane::PrintToStandardOutput(listing.text()) ? status : 1;
    }
    case quorvane::Command::kServe:
      quorvane::PrintToStandardError(
          "quorvane: --serve is not in QUORVANE.EXE, the program for DOS: it is the host's "
          "side of QVCALL.COM, run by the quorvane of Linux or Windows\n");
      return quorvane::kUnknownOptionStatus;
    case quorvane::Command::kRun:
      break;
  }
  const std::string record = quorvane::RunAfterCall();
  if (!record.empty()) quorvane::PrintToStandardError(record);
  return 0;
}
