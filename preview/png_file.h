// PNG pictures in memory, through libpng: palette pictures written, any PNG read back. A
// failure of libpng is thrown as a RunFailure that carries libpng's message.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quorvane::preview {

// A picture of `width` x `height` palette indices, row-major, top row first.
struct IndexedPicture {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> pixels;
  std::array<std::uint32_t, 16> palette{};  // 0xRRGGBB of each index
};

// The PNG file of `picture`.
std::string EncodePng(const IndexedPicture& picture);

// A PNG read back as 8-bit RGB.
struct RgbPicture {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgb;  // 3 bytes a pixel
  std::uint32_t At(int x, int y) const {
    const std::uint8_t* p = &rgb[(static_cast<size_t>(y) * width + x) * 3];
    return (std::uint32_t{p[0]} << 16) | (std::uint32_t{p[1]} << 8) | p[2];
  }
};

// The width and height in a PNG file's header.
struct PngSize {
  int width = 0;
  int height = 0;
};
PngSize SizeOfPng(std::string_view bytes);

// Decodes a PNG file's bytes.
RgbPicture DecodePng(std::string_view bytes);

}  // namespace quorvane::preview
