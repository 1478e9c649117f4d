// Quorvane: run once by the BBS after every call, in the BBS's working directory.
#include <iostream>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/files.h"
#include "run/after_call.h"
#include "run/command_line.h"
#include "run/serve.h"
#include "run/setup_check.h"

#ifndef QUORVANE_RELEASE
#error "QUORVANE_RELEASE (the release number) is defined by the build"
#endif

int main(int argc, char** argv) {
  switch (quorvane::ParseCommandLine(argc, argv)) {
    case quorvane::Command::kUnknownOption:
      std::cerr << quorvane::UnknownOptionText(argv[1]) << "\n";
      std::cerr.flush();
      return quorvane::kUnknownOptionStatus;
    case quorvane::Command::kVersion:
      std::cout << "quorvane " << QUORVANE_RELEASE << "\n";
      return std::cout.flush() ? 0 : 1;
    case quorvane::Command::kHelp:
      std::cout << quorvane::HelpText();
      return std::cout.flush() ? 0 : 1;
    case quorvane::Command::kCheck: {
      quorvane::SystemClock clock;
      const quorvane::DriveLookup drives = quorvane::EnvironmentDrives();
      // From the working folder named in full, so that every host path is shown whole.
      const std::string here = quorvane::CurrentFolder();
      quorvane::FileSystem files(here, drives);
      const int status =
          quorvane::RunSetupCheck(files, drives, clock, std::cout, QUORVANE_RELEASE, here);
      return std::cout.flush() ? status : 1;
    }
    case quorvane::Command::kServe:
      return quorvane::Serve(std::vector<std::string>(argv + 2, argv + argc), std::cout, std::cerr);
    case quorvane::Command::kRun:
      break;
  }
  const std::string record = quorvane::RunAfterCall();
  if (!record.empty()) {
    std::cerr << record;
    std::cerr.flush();
  }
  return 0;
}
