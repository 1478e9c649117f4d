// quorvane-preview: pictures of the screens Quorvane writes, and a gallery of them.
#include <unistd.h>

#include <iostream>
#include <string>
#include <vector>

#include "command.h"

int main(int argc, char** argv) {
  std::vector<std::string> arguments(argv + 1, argv + argc);
  return quorvane::preview::RunPreview(arguments,
                                       {std::cout, std::cerr, ::isatty(STDERR_FILENO) == 1});
}
