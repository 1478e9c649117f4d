#include "run/after_call.h"

#include "platform/clock.h"
#include "platform/console.h"
#include "platform/files.h"
#include "run/run_sequence.h"

namespace quorvane {

std::string RunAfterCall() {
  ProcessConsole console;
  SystemClock clock;
  FileSystem files(".");
  const RunOutcome outcome = RunQuorvane(RunPlatform{files, console.console(), clock});
  console.Finish();
  // Row 20 holds the handler's fixed message; the sysop's record (standard error, which
  // the after-call line sends to quorvane.log) gets what failed and why. Where standard
  // error is the terminal the screen is drawn on, the line would scroll the screen up and
  // take the error off row 20: the screen alone tells it there.
  if (outcome.end != RunOutcome::End::kFailed || console.StandardErrorOnScreen()) {
    return std::string();
  }
  std::string line = outcome.failure_detail;
  // The detail may carry bytes of the drop file (the user number): no control byte of it
  // reaches the sysop's terminal or log.
  for (char& c : line) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
  }
  return "quorvane: " + line + "\n";
}

}  // namespace quorvane
