// quorvane-preview: every screen the program writes in a BBS directory, or the files
// named, drawn as PNG pictures with a gallery page beside them.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace quorvane::preview {

struct Streams {
  std::ostream& out;     // the closing line: where the gallery is
  std::ostream& err;     // problems and progress
  bool err_is_terminal;  // progress rewrites one line in place
};

// Exit status: 0 when every picture was made, 1 when a screen could not be drawn (each
// one said on `err`), 2 when nothing could be done (a wrong argument, no readable
// Quorvane.cfg, an output directory that cannot be made).
int RunPreview(const std::vector<std::string>& arguments, const Streams& streams);

// The text of --help.
std::string HelpText();

}  // namespace quorvane::preview
