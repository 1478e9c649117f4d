// Any bytes as a RIPscrip file, drawn with the installed fonts as the preview draws a screen:
// the drawing must come back (no crash, no hang, memory bounded) with a whole 640x350
// picture of the 16 colours, a palette of EGA colours and at most one problem line per kind
// of thing not drawn, each naming the file and a line of it.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "preview/rip/rip_draw.h"

namespace {

constexpr char kName[] = "FUZZ.RIP";

void CheckPicture(const quorvane::preview::RipPicture& picture, std::string_view bytes,
                  const std::vector<std::string>& problems) {
  using quorvane::fuzzing::Broken;
  using quorvane::preview::RipPicture;
  if (picture.pixels.size() != static_cast<size_t>(RipPicture::kWidth) * RipPicture::kHeight) {
    Broken("the picture has " + std::to_string(picture.pixels.size()) + " pixels");
  }
  for (const std::uint8_t pixel : picture.pixels) {
    if (pixel > 15) Broken("a pixel of colour " + std::to_string(pixel));
  }
  for (const std::uint32_t colour : picture.palette) {
    // Every EGA colour is made of 0x00, 0x55, 0xAA and 0xFF.
    for (int shift = 0; shift < 24; shift += 8) {
      if (((colour >> shift) & 0xFF) % 0x55 != 0)
        Broken("a palette colour " + std::to_string(colour));
    }
  }
  // The problems: a bounded number, each "FUZZ.RIP:<line>: ..." with a line of the file.
  if (problems.size() > 101) Broken(std::to_string(problems.size()) + " problem lines");
  size_t lines = 1;
  for (const char c : bytes) lines += (c == '\r' || c == '\n') ? 1 : 0;
  for (const std::string& problem : problems) {
    const std::string head = std::string(kName) + ":";
    if (problem.rfind(head, 0) != 0) Broken("a problem without the file's name: " + problem);
    const size_t colon = problem.find(':', head.size());
    const std::string number = problem.substr(head.size(), colon - head.size());
    if (colon == std::string::npos || number.empty() ||
        number.find_first_not_of("0123456789") != std::string::npos || std::stoul(number) == 0 ||
        std::stoul(number) > lines) {
      Broken("a problem without a line of the file: " + problem);
    }
  }
}

}  // namespace

namespace quorvane::fuzzing {

void TestOneInput(std::string_view bytes) {
  using namespace quorvane::preview;
  static const RipFonts fonts = [] {
    std::vector<std::string> problems;
    RipFonts loaded = RipFonts::Load(problems);
    if (!problems.empty()) quorvane::fuzzing::Broken("the fonts do not load: " + problems[0]);
    return loaded;
  }();
  std::vector<std::string> problems;
  const RipPicture picture = DrawRip(bytes, fonts, kName, problems);
  CheckPicture(picture, bytes, problems);
}

}  // namespace quorvane::fuzzing
