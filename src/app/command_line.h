// What the program's arguments ask for. The BBS starts the program with no arguments, or
// with arguments of its own (a node number, say), which do not change the run: only a sole
// --check, --version or --help (or one of their short forms) does something else, and
// --serve followed by folders. A first
// argument that begins with "--" but is none of the program's options is refused, so that
// a mistyped option never runs an update.
#pragma once

#include <string>
#include <string_view>

namespace quorvane {

enum class Command {
  kRun,            // the run after a call
  kCheck,          // --check: the setup check, which writes nothing
  kVersion,        // --version or -V
  kHelp,           // --help, -h, -?, /?, /h or /H
  kServe,          // --serve [FOLDER...]: the host side of QVCALL.COM (serve/serve.h)
  kUnknownOption,  // a first argument that begins with "--" and is no option: exit status 2
};

// `argc` and `argv` as main receives them. A first argument that begins with "--" and is
// not one of the options is kUnknownOption, whatever follows it; --serve first is kServe,
// whatever follows it (the folders to serve); otherwise exactly one
// argument that is one of the options above is that option, and any other arguments, none
// included, are the run after a call.
Command ParseCommandLine(int argc, const char* const* argv);

// The exit status of kUnknownOption.
constexpr int kUnknownOptionStatus = 2;

// The line written to standard error for kUnknownOption, `argument` as given (no line end).
std::string UnknownOptionText(std::string_view argument);

// The text of --help.
std::string_view HelpText();

}  // namespace quorvane
