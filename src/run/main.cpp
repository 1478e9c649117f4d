// Quorvane: run once by the BBS after every call, in the BBS's working directory.
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/files.h"
#include "run/run_sequence.h"

int main() {
  quorvane::ProcessConsole console;
  quorvane::SystemClock clock;
  quorvane::FileSystem files(".");
  quorvane::RunQuorvane(quorvane::RunPlatform{files, console.console(), clock});
  console.Finish();
  return 0;
}
