// Unpacking of gzip files (RFC 1952 around RFC 1951 deflate data), for the font files.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quorvane::preview {

// The bytes a gzip file holds (all its members, one after the other), or nothing when the
// data are not gzip, are cut short or unpack to more than `limit` bytes.
std::optional<std::string> Gunzip(std::string_view gzip, size_t limit = 16u << 20);

// The bytes of raw deflate data (no header), or nothing when they are broken or unpack to
// more than `limit` bytes. `used` receives the number of input bytes the data took.
std::optional<std::string> Inflate(std::string_view deflate, size_t limit, size_t& used);

}  // namespace quorvane::preview
