// Quorvane: run once by the BBS after every call, in the BBS's working directory.
#include <string>
#include <vector>

#include "app/program.h"
#include "serve/serve.h"

#ifndef QUORVANE_RELEASE
#error "QUORVANE_RELEASE (the release number) is defined by the build"
#endif

int main(int argc, char** argv) {
  return quorvane::RunProgram(
      argc, argv,
      {QUORVANE_RELEASE, nullptr,
       [](const std::vector<std::string>& folders) { return quorvane::Serve(folders); }});
}
