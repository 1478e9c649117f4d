// Gzip unpacking against zlib's packing: stored, fixed-code and dynamic-code blocks, several
// members, and broken data.
#include "inflate.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <random>
#include <string>

namespace quorvane::preview {
namespace {

// `data` packed by zlib as a gzip file at `level` with `strategy`.
std::string GzipWithZlib(const std::string& data, int level, int strategy) {
  // Adding 16 to the window bits makes zlib write a gzip header and trailer instead of its own.
  z_stream stream{};
  EXPECT_EQ(deflateInit2(&stream, level, Z_DEFLATED, 15 + 16, 8, strategy), Z_OK);
  // The buffer holds the worst case, so one deflate call with Z_FINISH can end the stream; the
  // string is cut to the real length afterwards.
  std::string out(deflateBound(&stream, static_cast<uLong>(data.size())) + 64, '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  stream.avail_in = static_cast<uInt>(data.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  EXPECT_EQ(deflate(&stream, Z_FINISH), Z_STREAM_END);
  out.resize(stream.total_out);
  deflateEnd(&stream);
  return out;
}

std::string Sample(size_t size, bool random) {
  // The size is the seed, so a failing case can be repeated with the same bytes.
  std::mt19937 generator(static_cast<unsigned>(size));
  std::string text;
  while (text.size() < size) {
    text += random ? std::string(1, static_cast<char>(generator() & 0xFF))
                   : "the quick brown fox " + std::to_string(generator() % 50) + " ";
  }
  // The last phrase may run past the size and is cut here.
  text.resize(size);
  return text;
}

TEST(Inflate, UnpacksWhatZlibPacksInEveryKindOfBlock) {
  struct Case {
    const char* name;
    int level, strategy;
  } cases[] = {{"stored", 0, Z_DEFAULT_STRATEGY},
               {"fixed codes", 6, Z_FIXED},
               {"dynamic codes", 9, Z_DEFAULT_STRATEGY},
               {"Huffman only", 6, Z_HUFFMAN_ONLY},
               {"runs", 6, Z_RLE}};
  for (const Case& c : cases) {
    // 70000 is more than one stored block can hold (65535) and more than the farthest distance
    // (32768), so the data need several stored blocks and a full window.
    for (const size_t size : {size_t{0}, size_t{1}, size_t{300}, size_t{70000}, size_t{400000}}) {
      for (const bool random : {false, true}) {
        const std::string data = Sample(size, random);
        const auto unpacked = Gunzip(GzipWithZlib(data, c.level, c.strategy));
        // An assertion, because the next line reads the value.
        ASSERT_TRUE(unpacked.has_value()) << c.name << " " << size << " " << random;
        EXPECT_EQ(*unpacked, data) << c.name << " " << size << " " << random;
      }
    }
  }
}

// The members are packed at different levels, and the result must be their 8000 bytes in order.
TEST(Inflate, MembersFollowOneAnother) {
  const std::string a = Sample(5000, false), b = Sample(3000, true);
  const auto unpacked =
      Gunzip(GzipWithZlib(a, 6, Z_DEFAULT_STRATEGY) + GzipWithZlib(b, 1, Z_DEFAULT_STRATEGY));
  ASSERT_TRUE(unpacked.has_value());
  EXPECT_EQ(*unpacked, a + b);
}

TEST(Inflate, BrokenDataGiveNothing) {
  const std::string data = Sample(20000, false);
  const std::string good = GzipWithZlib(data, 9, Z_DEFAULT_STRATEGY);
  ASSERT_TRUE(Gunzip(good).has_value());
  EXPECT_FALSE(Gunzip(good.substr(0, good.size() / 2)).has_value());
  // One byte less leaves 7 bytes after the deflate data, where the trailer needs 8.
  EXPECT_FALSE(Gunzip(good.substr(0, good.size() - 1)).has_value());
  std::string bad_check = good;
  // The trailer is the last 8 bytes with the CRC in the first four, so this flips a bit in the
  // CRC's third byte.
  bad_check[bad_check.size() - 6] ^= 0x01;  // the CRC
  EXPECT_FALSE(Gunzip(bad_check).has_value());
  std::string bad_magic = good;
  bad_magic[0] = 'x';
  EXPECT_FALSE(Gunzip(bad_magic).has_value());
  EXPECT_FALSE(Gunzip("").has_value());
  EXPECT_FALSE(Gunzip(good, data.size() - 1).has_value());  // more than the limit
  // The limit is inclusive: 20000 bytes pass with a limit of 20000 and fail with 19999.
  EXPECT_TRUE(Gunzip(good, data.size()).has_value());
}

}  // namespace
}  // namespace quorvane::preview
