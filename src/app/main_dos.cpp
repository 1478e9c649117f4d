// QUORVANE.EXE: run once by the BBS after every call, in DOS itself. The run is the same
// as on every other system; the setup check, --help, --version and --serve are not part
// of the DOS program yet: each says so on standard error and ends with errorlevel 1.
#include <string>

#include "platform/console.h"
#include "run/after_call.h"
#include "app/command_line.h"

int main(int argc, char** argv) {
  switch (quorvane::ParseCommandLine(argc, argv)) {
    case quorvane::Command::kUnknownOption:
      quorvane::PrintToStandardError(quorvane::UnknownOptionText(argv[1]) + "\n");
      return quorvane::kUnknownOptionStatus;
    case quorvane::Command::kRun:
      break;
    default:
      quorvane::PrintToStandardError(std::string("quorvane: ") + argv[1] +
                                          " is not in QUORVANE.EXE, the program for DOS: run the "
                                          "program of another system for it\n");
      return 1;
  }
  const std::string record = quorvane::RunAfterCall();
  if (!record.empty()) quorvane::PrintToStandardError(record);
  return 0;
}
