// RIPscrip scenes drawn on the 640x350 EGA screen.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "rip_fonts.h"

namespace quorvane::preview {

struct RipPicture {
  static constexpr int kWidth = 640, kHeight = 350;
  std::vector<std::uint8_t>
      pixels;  // kWidth*kHeight palette indices (0-15), row-major, top row first
  std::array<std::uint32_t, 16>
      palette;  // 0xRRGGBB of each index, after the scene's palette commands
  std::uint8_t At(int x, int y) const { return pixels[static_cast<size_t>(y) * kWidth + x]; }
};

// Draws one file's bytes, up to its first Ctrl-Z (0x1A), where a RIPscrip file ends.
// `problems` receives one line per thing not drawn ("<name>:<line>: ..."), each unknown
// command named once per file; never throws for bad input; bounded time and memory.
RipPicture DrawRip(std::string_view bytes, const RipFonts& fonts, std::string_view name,
                   std::vector<std::string>& problems);

}  // namespace quorvane::preview
