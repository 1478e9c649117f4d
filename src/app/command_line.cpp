/*
 * Turns the program's arguments into one Command and supplies the texts for help and for a refused
 * option. Only the first argument is ever compared with the options; the number of arguments then
 * decides whether an option counts. The list of long options, the comparisons in ParseCommandLine
 * and the help text each name the options separately and have to be changed together.
 */
#include "app/command_line.h"

#include <algorithm>
#include <array>

namespace quorvane {

namespace {

// Every option the program knows in its long form. --serve is the DOSBox bridge's.
constexpr std::array<std::string_view, 4> kLongOptions = {"--check", "--version", "--help",
                                                          "--serve"};

// The match is exact and case counts, so "--Check", "--check=1" and a bare "--" are all unknown. A
// new long option must be in the list as well as in ParseCommandLine: without the list entry it is
// refused before its comparison is reached, and with the entry alone it starts a normal run.
bool IsUnknownLongOption(std::string_view argument) {
  return argument.substr(0, 2) == "--" &&
         std::find(kLongOptions.begin(), kLongOptions.end(), argument) == kLongOptions.end();
}

}  // namespace

Command ParseCommandLine(int argc, const char* const* argv) {
  if (argc < 2 || argv == nullptr || argv[1] == nullptr) return Command::kRun;
  const std::string_view first = argv[1];
  // Comes before the count of arguments is looked at, so a mistyped "--chekc 2" is refused instead
  // of running an update.
  if (IsUnknownLongOption(first)) return Command::kUnknownOption;
  if (first == "--serve") return Command::kServe;
  // --serve has to be handled above this line, since folders may follow it. For the others a
  // second argument cancels the option: "--check 2" is an ordinary run.
  if (argc != 2) return Command::kRun;
  if (first == "--check") return Command::kCheck;
  if (first == "--version" || first == "-V") return Command::kVersion;
  if (first == "--help" || first == "-h" || first == "-?" || first == "/?" || first == "/h" ||
      first == "/H") {
    return Command::kHelp;
  }
  // A sole argument such as "3" or "-x" ends here, because only a leading "--" leads to a refusal.
  return Command::kRun;
}

std::string UnknownOptionText(std::string_view argument) {
  return "quorvane: unknown option " + std::string(argument) +
         "; run quorvane with no arguments to update the bulletins, quorvane --help for help";
}

// The view points at a string literal, so it stays valid for the whole run. The exit status 2
// named in the text is kUnknownOptionStatus written out by hand.
std::string_view HelpText() {
  return "Usage: quorvane            update the bulletins after a call\n"
         "       quorvane --check    check the setup of the BBS in this directory\n"
         "       quorvane --version  show the release (also -V)\n"
         "       quorvane --help     show this text (also -h, -?, /?, /h, /H)\n"
         "       quorvane --serve [FOLDER...]\n"
         "                           run for QVCALL.COM, the after-call program of a BBS in\n"
         "                           DOSBox, in each FOLDER (else this one) until ended\n"
         "\n"
         "The BBS runs quorvane once after every call, in its working directory, where\n"
         "Quorvane.cfg and the drop file Tribbs.sys are. It reads the caller's entries of\n"
         "today in callers.log and writes the last-ten-callers and last-ten-new-users\n"
         "bulletins, the welcome and dropped-carrier screens and the sysop's notices.\n"
         "\n"
         "An option counts only as the sole argument (--serve takes folders after it).\n"
         "Other arguments (a BBS may pass a node number, say) do not change the run,\n"
         "with one exception: a first argument that begins with \"--\" and is none of\n"
         "the options above is refused as an unknown option, with exit status 2, and\n"
         "nothing is changed.\n"
         "\n"
         "--check reads what a run reads and tells where each path leads and what would\n"
         "stop a run; it writes nothing. Its exit status is 0 when it found no problem.\n"
         "A run ends with exit status 0, also when it fails (row 20 of its screen and\n"
         "one line on standard error say why); only a run ended by a signal ends by it.\n"
         "\n"
         "Drive letters in Quorvane.cfg map to folders through QUORVANE_DRIVE_C and so on.\n"
         "See quorvane(1).\n";
}

}  // namespace quorvane
