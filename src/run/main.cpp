// Quorvane: run once by the BBS after every call, in the BBS's working directory.
#include <iostream>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/console.h"
#include "platform/files.h"
#include "run/command_line.h"
#include "run/run_sequence.h"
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
  quorvane::ProcessConsole console;
  quorvane::SystemClock clock;
  quorvane::FileSystem files(".");
  const quorvane::RunOutcome outcome =
      quorvane::RunQuorvane(quorvane::RunPlatform{files, console.console(), clock});
  console.Finish();
  // Row 20 holds the handler's fixed message; the sysop's record (standard error, which
  // the after-call line sends to quorvane.log) gets what failed and why. Where standard
  // error is the terminal the screen is drawn on, the line would scroll the screen up and
  // take the error off row 20: the screen alone tells it there.
  if (outcome.end == quorvane::RunOutcome::End::kFailed && !console.StandardErrorOnScreen()) {
    std::string line = outcome.failure_detail;
    // The detail may carry bytes of the drop file (the user number): no control byte of
    // it reaches the sysop's terminal or log.
    for (char& c : line) {
      if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
    }
    std::cerr << "quorvane: " << line << "\n";
    std::cerr.flush();
  }
  return 0;
}
