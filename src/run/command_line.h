// What the program's arguments ask for. The BBS starts the program with no arguments, or
// with arguments of its own: only a sole --check, --version or --help changes the run, and
// --serve followed by folders.
#pragma once

#include <string_view>

namespace quorvane {

enum class Command {
  kRun,      // the run after a call
  kCheck,    // --check: the setup check, which writes nothing
  kVersion,  // --version or -V
  kHelp,     // --help, -h or /?
  kServe,    // --serve [FOLDER...]: the host side of QVCALL.COM (run/serve.h)
};

// `argc` and `argv` as main receives them. Any arguments but exactly one of the options
// above, none included, or --serve first, are the run after a call.
Command ParseCommandLine(int argc, const char* const* argv);

// The text of --help.
std::string_view HelpText();

}  // namespace quorvane
