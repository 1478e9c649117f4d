// Any bytes as a RIPscrip file, drawn with the installed fonts as the preview draws a screen:
// the drawing must come back (no crash, no hang, memory bounded) with a whole 640x350
// picture of the 16 colours, a palette of EGA colours and at most one problem line per kind
// of thing not drawn, each naming the file and a line of it.
//
// The file ends at its first Ctrl-Z: with one in it, the picture, palette and problems are
// those of the bytes before it, whatever follows (a command or a text it cuts, a SAUCE
// record whole or cut short, a comment block). The file's SAUCE record is read as the
// preview reads it: a record taken ends the file after the Ctrl-Z, and a record is either
// taken or named, never both.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "preview/rip/rip_draw.h"
#include "preview/sauce.h"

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

  const size_t ctrl_z = bytes.find('\x1A');
  const ArtFile art = ReadArtFile(bytes);
  if (art.content != bytes.substr(0, ctrl_z)) Broken("the content does not end at the Ctrl-Z");
  if (art.sauce && !art.problem.empty()) Broken("a record both taken and named: " + art.problem);
  if (art.sauce &&
      (ctrl_z == std::string_view::npos || bytes.size() < 128 || ctrl_z >= bytes.size() - 128 ||
       bytes.substr(bytes.size() - 128, 7) != "SAUCE00")) {
    Broken("a record taken that does not end the file after the Ctrl-Z");
  }
  if (ctrl_z != std::string_view::npos) {
    std::vector<std::string> cut_problems;
    const RipPicture cut = DrawRip(art.content, fonts, kName, cut_problems);
    if (cut.pixels != picture.pixels || cut.palette != picture.palette) {
      Broken("bytes after the Ctrl-Z change the picture");
    }
    if (cut_problems != problems) Broken("bytes after the Ctrl-Z change the problems");
  }
}

}  // namespace quorvane::fuzzing
