// Reading the fonts: PSF1 console fonts (gzip, unpacked by zlib) and Hershey fonts (.jhf).
#include "rip_fonts.h"

#include <zlib.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <limits>
#include <optional>
#include <sstream>
#include <stdexcept>

namespace quorvane::preview {
namespace {

// A font file that cannot be used; what() says why, after the file's name. Thrown by the
// readers below and turned into a problem line by the loader, which draws on without it.
class FontFileFault : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

[[noreturn]] void Fault(const std::string& why) { throw FontFileFault(why); }

// The whole file, or nothing when it cannot be read.
std::optional<std::string> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return std::nullopt;
  return bytes;
}

// The bytes a gzip file holds (all its members, one after the other), or nothing when the
// data are not gzip, are cut short, fail their check or unpack to more than `limit` bytes.
std::optional<std::string> Gunzip(std::string_view packed, size_t limit) {
  if (packed.size() > std::numeric_limits<uInt>::max()) return std::nullopt;
  z_stream stream{};
  // 16 + MAX_WBITS: gzip framing, whose header is read and whose CRC and length are checked.
  if (inflateInit2(&stream, 16 + MAX_WBITS) != Z_OK) return std::nullopt;
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed.data()));
  stream.avail_in = static_cast<uInt>(packed.size());
  std::string bytes;
  char chunk[16384];
  int status = Z_OK;
  while (bytes.size() <= limit) {
    stream.next_out = reinterpret_cast<Bytef*>(chunk);
    stream.avail_out = sizeof chunk;
    status = inflate(&stream, Z_NO_FLUSH);
    bytes.append(chunk, sizeof chunk - stream.avail_out);
    if (status == Z_STREAM_END) {
      if (stream.avail_in == 0) break;
      status = inflateReset(&stream);  // another member follows
    }
    // Z_BUF_ERROR: the data end before the member does.
    if (status != Z_OK) break;
  }
  inflateEnd(&stream);
  if (status != Z_STREAM_END || bytes.size() > limit) return std::nullopt;
  return bytes;
}

// A PSF1 font of 256 or 512 glyphs `height` rows high (the first 256 are kept).
BitmapFont ReadPsf1(const std::string& path, int height) {
  const std::optional<std::string> packed = ReadFile(path);
  if (!packed) Fault("cannot be read");
  const std::optional<std::string> bytes = Gunzip(*packed, 1u << 20);
  if (!bytes) {
    Fault(packed->rfind("\x1F\x8B", 0) != 0
              ? "is not a gzip file"
              : "is a gzip file that cannot be unpacked (cut short, failing its check, or "
                "more than 1 MiB)");
  }
  const auto byte = [&bytes](size_t i) { return static_cast<unsigned char>((*bytes)[i]); };
  if (bytes->size() < 4 || byte(0) != 0x36 || byte(1) != 0x04) Fault("is not a PSF1 font");
  if (byte(3) != height || bytes->size() < 4 + 256u * static_cast<size_t>(height)) {
    Fault("does not hold 256 glyphs of 8x" + std::to_string(height) + " pixels");
  }
  BitmapFont font;
  font.height = height;
  for (size_t glyph = 0; glyph < 256; ++glyph) {
    for (size_t row = 0; row < static_cast<size_t>(height); ++row) {
      font.rows[glyph][row] = byte(4 + glyph * static_cast<size_t>(height) + row);
    }
  }
  return font;
}

// CP437 from the Nordic code page's font: three places differ, and the Western European
// font holds the CP437 glyphs there (its 0xBD is the cent sign, 0xBE the yen sign and 0xAF
// the right guillemet).
BitmapFont Cp437Font(const std::string& dir, int height, std::vector<std::string>& problems) {
  const std::string size = "8x" + std::to_string(height);
  const std::string nordic = dir + "/cp865-" + size + ".psf.gz";
  const std::string western = dir + "/cp850-" + size + ".psf.gz";
  BitmapFont font;
  try {
    font = ReadPsf1(nordic, height);
  } catch (const FontFileFault& fault) {
    problems.push_back(nordic + ": " + fault.what() + "; text in the " + size +
                       " font is left blank");
    BitmapFont blank;
    blank.height = height;
    return blank;
  }
  try {
    const BitmapFont patch = ReadPsf1(western, height);
    font.rows[0x9B] = patch.rows[0xBD];
    font.rows[0x9D] = patch.rows[0xBE];
    font.rows[0xAF] = patch.rows[0xAF];
  } catch (const FontFileFault& fault) {
    problems.push_back(western + ": " + fault.what() +
                       "; the characters 0x9B, 0x9D and 0xAF of the " + size +
                       " font are left blank");
    font.rows[0x9B] = font.rows[0x9D] = font.rows[0xAF] = {};
  }
  return font;
}

// A Hershey font: records of a 5-character number, a 3-character count of coordinate pairs
// and the pairs, each coordinate a letter whose distance from 'R' is its value; the first
// pair is the glyph's left and right edge and " R" lifts the pen. A record may run on over
// several lines. The 96 records are the codes 32-127 in order.
StrokedFont ReadJhf(const std::string& path) {
  const std::optional<std::string> text = ReadFile(path);
  if (!text) Fault("cannot be read");
  StrokedFont font;
  size_t at = 0, glyph = 0;
  const auto skip_line_ends = [&] {
    while (at < text->size() && ((*text)[at] == '\n' || (*text)[at] == '\r')) ++at;
  };
  while (glyph < font.glyphs.size()) {
    skip_line_ends();
    if (at + 8 > text->size()) break;
    int pairs = 0;
    for (size_t i = 5; i < 8; ++i) {
      const char c = (*text)[at + i];
      if (c >= '0' && c <= '9') pairs = pairs * 10 + (c - '0');
    }
    at += 8;
    std::string coordinates;
    while (coordinates.size() < 2u * static_cast<size_t>(pairs) && at < text->size()) {
      const char c = (*text)[at++];
      if (c != '\n' && c != '\r') coordinates.push_back(c);
    }
    if (coordinates.size() < 2 || coordinates.size() % 2 != 0) {
      Fault("holds a broken glyph record");
    }
    StrokedGlyph& out = font.glyphs[glyph++];
    out.left = coordinates[0] - 'R';
    out.right = coordinates[1] - 'R';
    bool pen_up = true;
    for (size_t i = 2; i < coordinates.size(); i += 2) {
      if (coordinates[i] == ' ' && coordinates[i + 1] == 'R') {
        pen_up = true;
        continue;
      }
      if (pen_up) out.strokes.emplace_back();
      pen_up = false;
      out.strokes.back().push_back({coordinates[i] - 'R', coordinates[i + 1] - 'R'});
    }
  }
  if (glyph < font.glyphs.size()) {
    Fault("holds " + std::to_string(glyph) + " glyphs, not 96");
  }
  // The capital H gives the height of capitals and the base line.
  const StrokedGlyph& h = font.glyphs['H' - 32];
  int top = 0, bottom = 0;
  bool any = false;
  for (const auto& stroke : h.strokes) {
    for (const auto& point : stroke) {
      top = any ? std::min(top, point[1]) : point[1];
      bottom = any ? std::max(bottom, point[1]) : point[1];
      any = true;
    }
  }
  if (!any || bottom <= top) Fault("has no capital H to take its size from");
  font.cap_top = top;
  font.base = bottom;
  font.loaded = true;
  return font;
}

}  // namespace

const std::array<const char*, 10>& RipFonts::StrokedFontFiles() {
  static const std::array<const char*, 10> kFiles = {
      "rowmant.jhf",    // 1 triplex: Roman triplex
      "futural.jhf",    // 2 small: simplex sans serif, single strokes
      "futuram.jhf",    // 3 sans serif: duplex sans serif
      "gothiceng.jhf",  // 4 gothic (Old English): English gothic
      "scripts.jhf",    // 5 script: simplex script
      "rowmans.jhf",    // 6 simplex: Roman simplex
      "scriptc.jhf",    // 7 triplex script: complex script
      "timesr.jhf",     // 8 complex: Roman complex (Times)
      "rowmand.jhf",    // 9 European: Roman duplex
      "timesrb.jhf",    // 10 bold: Roman bold (Times bold)
  };
  return kFiles;
}

RipFonts RipFonts::Load(std::vector<std::string>& problems) {
  return LoadFrom("/usr/share/consolefonts", "/usr/share/hershey-fonts", problems);
}

RipFonts RipFonts::LoadFrom(const std::string& console_font_dir, const std::string& hershey_dir,
                            std::vector<std::string>& problems) {
  RipFonts fonts;
  fonts.font8x8 = Cp437Font(console_font_dir, 8, problems);
  fonts.font8x14 = Cp437Font(console_font_dir, 14, problems);
  for (size_t i = 0; i < fonts.stroked.size(); ++i) {
    const std::string path = hershey_dir + "/" + StrokedFontFiles()[i];
    try {
      fonts.stroked[i] = ReadJhf(path);
    } catch (const FontFileFault& fault) {
      problems.push_back(path + ": " + fault.what() + "; text in font " + std::to_string(i + 1) +
                         " is left blank");
    }
  }
  return fonts;
}

}  // namespace quorvane::preview
