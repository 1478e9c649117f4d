// Quorvane: run once by the BBS after every call, in the BBS's working directory.
#include <string>
#include <vector>

#include "app/command_line.h"
#include "check/setup_check.h"
#include "common/text_sink.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/files.h"
#include "run/after_call.h"
#include "serve/serve.h"

#ifndef QUORVANE_RELEASE
#error "QUORVANE_RELEASE (the release number) is defined by the build"
#endif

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
      // From the working folder named in full, so that every host path is shown whole.
      const std::string here = quorvane::CurrentFolder();
      quorvane::FileSystem files(here, drives);
      quorvane::TextSink listing;
      const int status =
          quorvane::RunSetupCheck(files, drives, clock, listing, QUORVANE_RELEASE, here);
      return quorvane::PrintToStandardOutput(listing.text()) ? status : 1;
    }
    case quorvane::Command::kServe:
      return quorvane::Serve(std::vector<std::string>(argv + 2, argv + argc));
    case quorvane::Command::kRun:
      break;
  }
  const std::string record = quorvane::RunAfterCall();
  if (!record.empty()) {
    quorvane::PrintToStandardError(record);
  }
  return 0;
}
