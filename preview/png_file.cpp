/*
 * Converts pictures to and from PNG bytes in memory with libpng's simplified API. Each function
 * starts from a zeroed png_image with its version set, which libpng requires, and hands any
 * failure to Fail with libpng's message.
 */
#include "png_file.h"

#include <png.h>

#include "platform/failure.h"

namespace quorvane::preview {

std::string EncodePng(const IndexedPicture& picture) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(picture.width);
  image.height = static_cast<png_uint_32>(picture.height);
  image.format = PNG_FORMAT_RGB_COLORMAP;
  image.colormap_entries = static_cast<png_uint_32>(picture.palette.size());
  // Three bytes for each colour in the order red, green, blue: 0xFFAA00 is stored as FF, AA, 00.
  std::array<std::uint8_t, 16 * 3> colormap{};
  for (size_t i = 0; i < picture.palette.size(); ++i) {
    colormap[i * 3] = static_cast<std::uint8_t>(picture.palette[i] >> 16);
    colormap[i * 3 + 1] = static_cast<std::uint8_t>(picture.palette[i] >> 8);
    colormap[i * 3 + 2] = static_cast<std::uint8_t>(picture.palette[i]);
  }
  // libpng gets only a bare pointer and reads width times height bytes from it, so the buffer must
  // have exactly that size.
  if (picture.width <= 0 || picture.height <= 0 ||
      picture.pixels.size() != static_cast<size_t>(picture.width) * picture.height) {
    Fail(FailureKind::kOther, "picture of no pixels");
  }
  // The first call gives the size, the second writes.
  png_alloc_size_t size = 0;
  if (!png_image_write_to_memory(&image, nullptr, &size, 0, picture.pixels.data(), picture.width,
                                 colormap.data())) {
    Fail(FailureKind::kOther, image.message);
  }
  std::string bytes(size, '\0');
  if (!png_image_write_to_memory(&image, bytes.data(), &size, 0, picture.pixels.data(),
                                 picture.width, colormap.data())) {
    Fail(FailureKind::kOther, image.message);
  }
  // The second call sets `size` to the number of bytes written, so the string is cut to it.
  bytes.resize(size);
  return bytes;
}

PngSize SizeOfPng(std::string_view bytes) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) {
    Fail(FailureKind::kOther, image.message);
  }
  const PngSize size{static_cast<int>(image.width), static_cast<int>(image.height)};
  // Only the header has been read, so libpng's reading state is still held and has to be released
  // here.
  png_image_free(&image);
  return size;
}

RgbPicture DecodePng(std::string_view bytes) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) {
    Fail(FailureKind::kOther, image.message);
  }
  // Must come before PNG_IMAGE_SIZE, which works from the format: at 3 bytes a pixel, 640 by 350
  // needs 672000 bytes.
  image.format = PNG_FORMAT_RGB;
  RgbPicture picture;
  picture.width = static_cast<int>(image.width);
  picture.height = static_cast<int>(image.height);
  picture.rgb.assign(PNG_IMAGE_SIZE(image), 0);
  // A row stride of 0 means rows without padding, which RgbPicture::At relies on.
  if (!png_image_finish_read(&image, nullptr, picture.rgb.data(), 0, nullptr)) {
    const std::string message = image.message;
    png_image_free(&image);
    Fail(FailureKind::kOther, message);
  }
  return picture;
}

}  // namespace quorvane::preview
