/*
 * Maps the arguments to one Command by exact, case-sensitive comparison and holds the help text
 * that describes the same rules, so a change to an option has to be made in both.
 */
#include "run/command_line.h"

namespace quorvane {

Command ParseCommandLine(int argc, const char* const* argv) {
  // Tested before the count of arguments, because folders may follow: "--serve A B" has an argc of
  // 4 and would otherwise be taken for a run. The null tests come first, as a string_view must not
  // be built from a null pointer.
  if (argc >= 2 && argv != nullptr && argv[1] != nullptr &&
      std::string_view(argv[1]) == "--serve") {
    return Command::kServe;
  }
  // Covers an argc of 0 or 1 as well as extra arguments: "--check X" is a plain run, not a check.
  if (argc != 2 || argv == nullptr || argv[1] == nullptr) return Command::kRun;
  const std::string_view option = argv[1];
  if (option == "--check") return Command::kCheck;
  if (option == "--version" || option == "-V") return Command::kVersion;
  if (option == "--help" || option == "-h" || option == "/?") return Command::kHelp;
  return Command::kRun;
}

std::string_view HelpText() {
  // The adjacent literals join into one string that lives as long as the program, so the returned
  // view stays valid.
  return "Usage: quorvane            update the bulletins after a call\n"
         "       quorvane --check    check the setup of the BBS in this directory\n"
         "       quorvane --version  show the release (also -V)\n"
         "       quorvane --help     show this text (also -h, /?)\n"
         "       quorvane --serve [FOLDER...]\n"
         "                           run for QVCALL.COM, the after-call program of a BBS in\n"
         "                           DOSBox, in each FOLDER (else this one) until ended\n"
         "\n"
         "The BBS runs quorvane once after every call, in its working directory, where\n"
         "Quorvane.cfg and the drop file Tribbs.sys are. It reads the caller's entries of\n"
         "today in callers.log and writes the last-ten-callers and last-ten-new-users\n"
         "bulletins, the welcome and dropped-carrier screens and the sysop's notices.\n"
         "Other arguments than one option alone, or --serve first, are ignored: the run\n"
         "is the same.\n"
         "\n"
         "--check reads what a run reads and tells where each path leads and what would\n"
         "stop a run; it writes nothing. Its exit status is 0 when it found no problem.\n"
         "A run always ends with exit status 0.\n"
         "\n"
         "Drive letters in Quorvane.cfg map to folders through QUORVANE_DRIVE_C and so on.\n"
         "See quorvane(1).\n";
}

}  // namespace quorvane
