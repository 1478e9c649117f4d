/*
 * Unpacks gzip data in memory and gives up with an empty result at the first thing that does not
 * fit. Gunzip goes from member to member: it steps over the header, gives the rest to Inflate and
 * uses the byte count it gets back to find the checksum and size behind the data. Inflate reads
 * its blocks through one BitReader into one string, which back-references also copy from. Coded
 * blocks first get two Huffman tables, then InflateCodes runs until the end-of-block symbol.
 * Running out of input sets a lasting flag, so several reads may share one ok() check.
 */
#include "inflate.h"

#include <array>
#include <cstdint>
#include <vector>

namespace quorvane::preview {
namespace {

// Reads the input bit by bit, least significant bit of each byte first.
class BitReader {
 public:
  explicit BitReader(std::string_view bytes) : bytes_(bytes) {}

  // False when the input ran out; the bits read then are zero.
  bool ok() const { return ok_; }
  // A byte counts as used once some of its bits are loaded, so after a success this is the next
  // whole byte.
  size_t BytesUsed() const { return pos_; }

  // Bytes are loaded only when needed, so fewer than 8 bits stay behind after a successful call;
  // AlignToByte and BytesUsed rely on that. The largest count here is 13, which keeps the buffer
  // well inside 32 bits. A count of 0 reads nothing and gives 0.
  std::uint32_t Bits(int count) {
    while (have_ < count) {
      if (pos_ >= bytes_.size()) {
        ok_ = false;
        return 0;
      }
      buffer_ |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes_[pos_++])) << have_;
      have_ += 8;
    }
    const std::uint32_t value = buffer_ & ((1u << count) - 1u);
    buffer_ >>= count;
    have_ -= count;
    return value;
  }

  // Drops the bits left of the current byte (for a stored block).
  void AlignToByte() {
    buffer_ = 0;
    have_ = 0;
  }

  // Takes `count` whole bytes after AlignToByte.
  std::string_view Take(size_t count) {
    // The position never passes the end, so the subtraction cannot wrap, as `pos_ + count` might.
    // The result is a view into the input, not a copy.
    if (bytes_.size() - pos_ < count) {
      ok_ = false;
      pos_ = bytes_.size();
      return {};
    }
    const std::string_view taken = bytes_.substr(pos_, count);
    pos_ += count;
    return taken;
  }

 private:
  std::string_view bytes_;
  size_t pos_ = 0;
  std::uint32_t buffer_ = 0;
  int have_ = 0;
  bool ok_ = true;
};

constexpr int kMaxBits = 15;

// A canonical Huffman code given by its code lengths, decoded one bit at a time.
class Huffman {
 public:
  // False when the lengths do not form a usable code.
  bool Build(const std::uint8_t* lengths, int count) {
    // Lengths must be at most kMaxBits, since they index the counts unchecked; 0 means the symbol
    // has no code.
    counts_.fill(0);
    for (int i = 0; i < count; ++i) ++counts_[lengths[i]];
    counts_[0] = 0;
    // `left` is the number of codes still free at this length. Three codes of length 1 give 2 - 3
    // = -1 and are refused. Unfinished codes pass, which the fixed distance code needs: it has 30
    // codes of 5 bits, not 32.
    int left = 1;
    for (int len = 1; len <= kMaxBits; ++len) {
      left = left * 2 - counts_[len];
      if (left < 0) return false;  // more codes than the lengths allow
    }
    // Symbols are sorted by code length, then by number. Lengths {2, 1, 0, 2} give offsets 0 for
    // length 1 and 1 for length 2, so the sorted symbols start 1, 0, 3.
    std::array<int, kMaxBits + 2> offsets{};
    for (int len = 1; len <= kMaxBits; ++len) offsets[len + 1] = offsets[len] + counts_[len];
    symbols_.assign(static_cast<size_t>(count), 0);
    for (int i = 0; i < count; ++i) {
      if (lengths[i] != 0) symbols_[static_cast<size_t>(offsets[lengths[i]]++)] = i;
    }
    return true;
  }

  // The next symbol, or -1 for a code that is not in the table.
  int Decode(BitReader& in) const {
    // `first` is the lowest code of the current length and `index` its place in the sorted
    // symbols. With the lengths {2, 1, 0, 2}, bits 1 and 0 miss at length 1, then give code 2,
    // first 2, index 1: symbol 0. At the end of the input a zero bit may still match a symbol, so
    // callers must check ok() too.
    int code = 0, first = 0, index = 0;
    for (int len = 1; len <= kMaxBits; ++len) {
      code |= static_cast<int>(in.Bits(1));
      const int count = counts_[len];
      if (code - first < count) return symbols_[static_cast<size_t>(index + code - first)];
      index += count;
      first = (first + count) << 1;
      code <<= 1;
      if (!in.ok()) return -1;
    }
    return -1;
  }

 private:
  std::array<int, kMaxBits + 1> counts_{};
  std::vector<int> symbols_;
};

constexpr std::array<int, 29> kLengthBase = {3,  4,  5,  6,   7,   8,   9,   10,  11, 13,
                                             15, 17, 19, 23,  27,  31,  35,  43,  51, 59,
                                             67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr std::array<int, 29> kLengthExtra = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                              2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr std::array<int, 30> kDistanceBase = {
    1,   2,   3,   4,   5,   7,    9,    13,   17,   25,   33,   49,   65,    97,    129,
    193, 257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr std::array<int, 30> kDistanceExtra = {0, 0, 0,  0,  1,  1,  2,  2,  3,  3,
                                                4, 4, 5,  5,  6,  6,  7,  7,  8,  8,
                                                9, 9, 10, 10, 11, 11, 12, 12, 13, 13};

// Unpacks one block's symbols with the given codes; false when the data are broken.
bool InflateCodes(BitReader& in, const Huffman& lengths, const Huffman& distances, std::string& out,
                  size_t limit) {
  for (;;) {
    const int symbol = lengths.Decode(in);
    if (symbol < 0 || !in.ok()) return false;
    if (symbol < 256) {
      if (out.size() >= limit) return false;
      out.push_back(static_cast<char>(symbol));
      continue;
    }
    if (symbol == 256) return true;
    const int length_index = symbol - 257;
    // The fixed code also has codes for 286 and 287, which stand for no length and would index
    // past the tables.
    if (length_index >= 29) return false;
    // Symbol 266 has index 9: base 13 and one extra bit, so length 13 or 14.
    const size_t length =
        static_cast<size_t>(kLengthBase[length_index]) + in.Bits(kLengthExtra[length_index]);
    const int distance_index = distances.Decode(in);
    if (distance_index < 0 || distance_index >= 30) return false;
    const size_t distance = static_cast<size_t>(kDistanceBase[distance_index]) +
                            in.Bits(kDistanceExtra[distance_index]);
    // A distance may reach back into earlier blocks but not before the start of the output. A copy
    // that would pass the limit is refused whole.
    if (!in.ok() || distance > out.size() || out.size() + length > limit) return false;
    const size_t from = out.size() - distance;
    // Copying byte by byte lets the source overlap the new bytes: after "ab", distance 2 and
    // length 5 append "ababa".
    for (size_t i = 0; i < length; ++i) out.push_back(out[from + i]);
  }
}

bool FixedCodes(Huffman& lengths, Huffman& distances) {
  std::array<std::uint8_t, 288> length_bits{};
  for (int i = 0; i < 288; ++i) length_bits[i] = i < 144 ? 8 : i < 256 ? 9 : i < 280 ? 7 : 8;
  std::array<std::uint8_t, 30> distance_bits{};
  distance_bits.fill(5);
  return lengths.Build(length_bits.data(), 288) && distances.Build(distance_bits.data(), 30);
}

bool DynamicCodes(BitReader& in, Huffman& lengths, Huffman& distances) {
  const int length_count = static_cast<int>(in.Bits(5)) + 257;
  const int distance_count = static_cast<int>(in.Bits(5)) + 1;
  const int code_count = static_cast<int>(in.Bits(4)) + 4;
  if (!in.ok() || length_count > 286 || distance_count > 30) return false;
  // Lengths arrive in this order, and those not sent stay 0.
  static constexpr std::array<int, 19> kOrder = {16, 17, 18, 0, 8,  7, 9,  6, 10, 5,
                                                 11, 4,  12, 3, 13, 2, 14, 1, 15};
  std::array<std::uint8_t, 19> code_bits{};
  for (int i = 0; i < code_count; ++i) code_bits[kOrder[i]] = static_cast<std::uint8_t>(in.Bits(3));
  Huffman code_lengths;
  if (!in.ok() || !code_lengths.Build(code_bits.data(), 19)) return false;
  // Both codes' lengths form one run, so a repeat may cross from the first code into the second.
  std::array<std::uint8_t, 286 + 30> bits{};
  int filled = 0;
  while (filled < length_count + distance_count) {
    const int symbol = code_lengths.Decode(in);
    if (symbol < 0 || !in.ok()) return false;
    if (symbol < 16) {
      bits[filled++] = static_cast<std::uint8_t>(symbol);
      continue;
    }
    std::uint8_t repeated = 0;
    int times = 0;
    if (symbol == 16) {
      // Symbol 16 repeats the previous length, so it cannot come first.
      if (filled == 0) return false;
      repeated = bits[filled - 1];
      times = 3 + static_cast<int>(in.Bits(2));
    } else if (symbol == 17) {
      times = 3 + static_cast<int>(in.Bits(3));
    } else {
      times = 11 + static_cast<int>(in.Bits(7));
    }
    if (filled + times > length_count + distance_count) return false;
    while (times-- > 0) bits[filled++] = repeated;
  }
  // At least 257 lengths were read, so index 256 belongs to the length code. Without that symbol a
  // block could not end.
  if (bits[256] == 0) return false;  // no end-of-block code
  return lengths.Build(bits.data(), length_count) &&
         distances.Build(bits.data() + length_count, distance_count);
}

std::uint32_t Crc32(std::string_view bytes) {
  std::uint32_t crc = 0xFFFFFFFFu;
  for (const char c : bytes) {
    crc ^= static_cast<unsigned char>(c);
    // The subtraction makes a mask of all ones when the low bit is set and of zeros otherwise, so
    // the polynomial is applied without a branch.
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

}  // namespace

std::optional<std::string> Inflate(std::string_view deflate, size_t limit, size_t& used) {
  BitReader in(deflate);
  std::string out;
  bool last = false;
  while (!last) {
    last = in.Bits(1) == 1;
    const std::uint32_t type = in.Bits(2);
    if (!in.ok()) return std::nullopt;
    if (type == 0) {
      in.AlignToByte();
      const std::string_view header = in.Take(4);
      if (!in.ok()) return std::nullopt;
      const auto byte = [&header](size_t i) { return static_cast<unsigned char>(header[i]); };
      const unsigned length = byte(0) | (byte(1) << 8);
      const unsigned check = byte(2) | (byte(3) << 8);
      // The second number is the first with its 16 bits inverted: length 5 needs 0xFFFA.
      if ((length ^ 0xFFFFu) != check) return std::nullopt;
      const std::string_view stored = in.Take(length);
      if (!in.ok() || out.size() + stored.size() > limit) return std::nullopt;
      out.append(stored);
    } else if (type == 1 || type == 2) {
      Huffman lengths, distances;
      const bool built =
          type == 1 ? FixedCodes(lengths, distances) : DynamicCodes(in, lengths, distances);
      if (!built || !InflateCodes(in, lengths, distances, out, limit)) return std::nullopt;
    } else {
      return std::nullopt;
    }
  }
  used = in.BytesUsed();
  return out;
}

std::optional<std::string> Gunzip(std::string_view gzip, size_t limit) {
  std::string out;
  size_t pos = 0;
  do {
    const std::string_view member = gzip.substr(pos);
    // A 10-byte header and an 8-byte trailer are the least a member needs. Empty input fails here
    // too, as the loop body runs at least once.
    if (member.size() < 18) return std::nullopt;
    const auto byte = [&member](size_t i) { return static_cast<unsigned char>(member[i]); };
    if (byte(0) != 0x1F || byte(1) != 0x8B || byte(2) != 8) return std::nullopt;
    const unsigned flags = byte(3);
    size_t at = 10;
    if (flags & 0x04) {  // extra field
      if (member.size() < at + 2) return std::nullopt;
      at += 2 + (byte(at) | (byte(at + 1) << 8));
    }
    // The name comes before the comment, so the order of the flags matters.
    for (const unsigned text_flag : {0x08u, 0x10u}) {  // file name, comment
      if (flags & text_flag) {
        while (at < member.size() && member[at] != '\0') ++at;
        ++at;
      }
    }
    if (flags & 0x02) at += 2;  // header check
    // A missing NUL or a long extra field can push `at` past the end; this must come before
    // substr, which would throw.
    if (at >= member.size()) return std::nullopt;
    size_t used = 0;
    // Each member gets what the earlier ones left of the limit.
    const std::optional<std::string> data = Inflate(member.substr(at), limit - out.size(), used);
    if (!data || member.size() - at - used < 8) return std::nullopt;
    at += used;
    const auto word = [&byte](size_t i) {
      return static_cast<std::uint32_t>(byte(i)) | (static_cast<std::uint32_t>(byte(i + 1)) << 8) |
             (static_cast<std::uint32_t>(byte(i + 2)) << 16) |
             (static_cast<std::uint32_t>(byte(i + 3)) << 24);
    };
    // Checksum and size cover this member alone, and the size is compared modulo 2^32.
    if (word(at) != Crc32(*data) || word(at + 4) != static_cast<std::uint32_t>(data->size())) {
      return std::nullopt;
    }
    out += *data;
    pos += at + 8;
  } while (pos < gzip.size());
  return out;
}

}  // namespace quorvane::preview
