// QUORVANE.EXE: run once by the BBS after every call, in DOS itself. The run, the setup
// check, --help and --version are those of every other system; --serve, the host side of
// QVCALL.COM, belongs to the program of the host and is not in this one.
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/program.h"
#include "common/text_sink.h"
#include "platform/console.h"
#include "platform/machine_dos.h"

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
  return quorvane::RunProgram(
      argc, argv,
      {QUORVANE_RELEASE, PrintNodeLocks, [](const std::vector<std::string>&) {
         quorvane::PrintToStandardError(
             "quorvane: --serve is not in QUORVANE.EXE, the program for DOS: it is the host's "
             "side of QVCALL.COM, run by the quorvane of Linux or Windows\n");
         return quorvane::kUnknownOptionStatus;
       }});
}
