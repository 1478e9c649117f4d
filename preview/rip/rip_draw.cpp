#include "rip_draw.h"

namespace quorvane::preview {

namespace {
// The EGA's sixteen default colours.
constexpr std::array<std::uint32_t, 16> kEgaPalette = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};
}  // namespace

RipFonts RipFonts::Load(std::vector<std::string>& /*problems*/) { return RipFonts{}; }

RipPicture DrawRip(std::string_view /*bytes*/, const RipFonts& /*fonts*/, std::string_view /*name*/,
                   std::vector<std::string>& /*problems*/) {
  RipPicture picture;
  picture.pixels.assign(static_cast<size_t>(RipPicture::kWidth) * RipPicture::kHeight, 0);
  picture.palette = kEgaPalette;
  return picture;
}

}  // namespace quorvane::preview
