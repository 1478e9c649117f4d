// The fonts read from the Debian packages' files, and what happens when a file is missing
// or broken.
#include <gtest/gtest.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>

#include "rip_draw.h"
#include "rip_test_support.h"

namespace quorvane::preview {
namespace {

// The unpacked bytes of a gzip file, read by zlib apart from the fonts' own reading.
std::optional<std::string> Gunzipped(const std::string& path) {
  gzFile file = gzopen(path.c_str(), "rb");
  if (file == nullptr) return std::nullopt;
  std::string bytes;
  char chunk[4096];
  int n = 0;
  while ((n = gzread(file, chunk, sizeof chunk)) > 0) bytes.append(chunk, static_cast<size_t>(n));
  // gzread passes a file without gzip framing through unchanged, so a good read does not prove the
  // file was packed; gzdirect tells the two apart and has to be asked before gzclose frees the
  // handle.
  const bool packed = gzdirect(file) == 0;
  gzclose(file);
  // gzread gives 0 at the end of the data and a negative number on an error, so the loop above
  // stops for both and only here are they told apart.
  if (n < 0 || !packed) return std::nullopt;
  return bytes;
}

// All 16 rows count, so for an 8-row glyph the unused rows 8 to 15 must be zero too.
bool Blank(const std::array<std::uint8_t, 16>& rows) {
  for (const std::uint8_t row : rows) {
    if (row != 0) return false;
  }
  return true;
}

TEST(RipFonts, TheInstalledFontsLoadWhole) {
  std::vector<std::string> problems;
  const RipFonts fonts = RipFonts::Load(problems);
  // The message is evaluated only when the expectation fails, and then problems has an entry 0 to
  // print.
  EXPECT_TRUE(problems.empty()) << problems[0];
  EXPECT_EQ(fonts.font8x8.height, 8);
  EXPECT_EQ(fonts.font8x14.height, 14);
  EXPECT_TRUE(Blank(fonts.font8x8.rows[' ']));
  EXPECT_FALSE(Blank(fonts.font8x8.rows['A']));
  EXPECT_FALSE(Blank(fonts.font8x8.rows[0xDB]));  // the full block
  EXPECT_EQ(fonts.font8x8.rows[0xDB][0], 0xFF);
  for (size_t i = 0; i < fonts.stroked.size(); ++i) {
    const StrokedFont& font = fonts.stroked[i];
    EXPECT_TRUE(font.loaded) << "font " << i + 1;
    // Coordinates grow downwards, so the top of a capital is the smaller number.
    EXPECT_LT(font.cap_top, font.base) << "font " << i + 1;
    // Glyphs are indexed by code minus 32: 'H' is 72, so its glyph is number 40, and the space is
    // number 0.
    EXPECT_FALSE(font.glyphs['H' - 32].strokes.empty()) << "font " << i + 1;
    EXPECT_TRUE(font.glyphs[0].strokes.empty()) << "font " << i + 1;  // the space
    EXPECT_GT(font.glyphs[0].right - font.glyphs[0].left, 0) << "font " << i + 1;
  }
}

TEST(RipFonts, ThreeCharactersComeFromTheWesternEuropeanFont) {
  // CP437 has the cent sign at 0x9B, the yen sign at 0x9D and the right guillemet at 0xAF,
  // where the Nordic font has others; the Western European font has them at 0xBD, 0xBE, 0xAF.
  const auto western = Gunzipped("/usr/share/consolefonts/cp850-8x8.psf.gz");
  const auto nordic = Gunzipped("/usr/share/consolefonts/cp865-8x8.psf.gz");
  ASSERT_TRUE(western && nordic);
  // Cuts a glyph out of the raw PSF1 bytes: 4 header bytes, then 8 bytes per glyph, so 0xBD (189)
  // starts at 4 + 189 * 8 = 1516. Rows 8 to 15 stay zero, which lets the whole 16-row arrays be
  // compared.
  const auto glyph = [](const std::string& psf, int code) {
    std::array<std::uint8_t, 16> rows{};
    for (size_t row = 0; row < 8; ++row) {
      rows[row] = static_cast<std::uint8_t>(psf[4 + static_cast<size_t>(code) * 8 + row]);
    }
    return rows;
  };
  const RipFonts& fonts = test::Fonts();
  EXPECT_EQ(fonts.font8x8.rows[0x9B], glyph(*western, 0xBD));
  EXPECT_EQ(fonts.font8x8.rows[0x9D], glyph(*western, 0xBE));
  EXPECT_EQ(fonts.font8x8.rows[0xAF], glyph(*western, 0xAF));
  // Shows that the glyph was really replaced; the two checks after it show that other codes keep
  // the Nordic glyphs.
  EXPECT_NE(fonts.font8x8.rows[0x9B], glyph(*nordic, 0x9B));
  EXPECT_EQ(fonts.font8x8.rows['a'], glyph(*nordic, 'a'));
  EXPECT_EQ(fonts.font8x8.rows[0xC9], glyph(*nordic, 0xC9));
}

TEST(RipFonts, MissingAndBrokenFilesAreNamedAndDrawingGoesOn) {
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("rip_fonts_test_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  std::ofstream(dir / "cp865-8x8.psf.gz") << "not gzip";
  // The count "  9" asks for 9 pairs, the 18 characters that follow. The first pair, MW, gives the
  // edges -5 and 5. The text then ends, so the reader stops at 1 glyph of 96.
  std::ofstream(dir / "rowmant.jhf") << "12345  9MWRFRT RRYQZR[SZRY\n";  // one glyph only
  std::vector<std::string> problems;
  const RipFonts fonts = RipFonts::LoadFrom(dir.string(), dir.string(), problems);
  // The fonts are in memory by now, and removing the directory before the assertions leaves
  // nothing behind when one of them ends the test.
  std::filesystem::remove_all(dir);
  // The two bitmap fonts and the ten stroked fonts: one line each.
  ASSERT_EQ(problems.size(), 12u);
  // Problems come in loading order: 8x8, 8x14, then the stroked fonts. The absent cp850 files add
  // no lines, because Cp437Font returns as soon as the cp865 font fails.
  EXPECT_NE(problems[0].find("cp865-8x8.psf.gz: is not a gzip file"), std::string::npos)
      << problems[0];
  EXPECT_NE(problems[1].find("cp865-8x14.psf.gz: cannot be read"), std::string::npos)
      << problems[1];
  EXPECT_NE(problems[2].find("rowmant.jhf: holds 1 glyphs"), std::string::npos) << problems[2];
  EXPECT_FALSE(fonts.stroked[0].loaded);
  std::vector<std::string> drawing_problems;
  const RipPicture picture =
      DrawRip("!|c0F|@0A0AText|Y01000400|@0A30Text\r\nplain\r\n", fonts, "T.RIP", drawing_problems);
  EXPECT_TRUE(drawing_problems.empty());
  // With blank fonts the text leaves no mark, so the whole picture must still be colour 0.
  EXPECT_EQ(std::count(picture.pixels.begin(), picture.pixels.end(), 0),
            RipPicture::kWidth * RipPicture::kHeight);
}

TEST(RipFonts, TheConsoleFontIsUnpackedFromEveryGzipMemberAndNotFromABrokenFile) {
  const std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                    ("rip_fonts_gzip_test_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const std::string font = "/usr/share/consolefonts/cp865-8x8.psf.gz";
  const std::string western = "/usr/share/consolefonts/cp850-8x8.psf.gz";
  // Without this file the three patched characters would be blank and the comparison with the
  // installed font would fail.
  std::filesystem::copy_file(western, dir / "cp850-8x8.psf.gz");
  const std::optional<std::string> psf = Gunzipped(font);
  ASSERT_TRUE(psf);
  std::string packed;
  {
    std::ifstream in(font, std::ios::binary);
    packed.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  const auto write = [&](const std::string& bytes) {
    // The temporary stream is closed at the end of the statement, so the bytes are on disk before
    // the next load.
    std::ofstream(dir / "cp865-8x8.psf.gz", std::ios::binary | std::ios::trunc) << bytes;
  };
  const auto load = [&](std::string& problem) {
    std::vector<std::string> problems;
    const RipFonts fonts = RipFonts::LoadFrom(dir.string(), dir.string(), problems);
    // The cp865 8x8 font is read first, so its failure is entry 0. When it loads, entry 0 is about
    // the 8x14 font, which this directory never holds.
    problem = problems.empty() ? "" : problems[0];
    return fonts.font8x8;
  };

  // Two members, each made by gzip's own writer: the font is their bytes one after the other.
  const std::string two = (dir / "two.gz").string();
  // The cut at 1000 falls inside glyph 124, after its fourth row. A reader that stopped after the
  // first member would have 1000 bytes, short of the 4 + 256 * 8 = 2052 it needs.
  for (const auto& [part, mode] :
       {std::pair{psf->substr(0, 1000), "wb"}, std::pair{psf->substr(1000), "ab"}}) {
    gzFile out = gzopen(two.c_str(), mode);
    ASSERT_NE(out, nullptr);
    ASSERT_EQ(gzwrite(out, part.data(), static_cast<unsigned>(part.size())),
              static_cast<int>(part.size()));
    // Closing writes the member's trailer, which must be in the file before the next pass appends
    // to it.
    gzclose(out);
  }
  std::filesystem::rename(two, dir / "cp865-8x8.psf.gz");
  std::string problem;
  EXPECT_EQ(load(problem).rows, test::Fonts().font8x8.rows);
  EXPECT_EQ(problem.find("cp865-8x8"), std::string::npos) << problem;

  std::string bad_check = packed;
  bad_check[bad_check.size() - 8] ^= 1;  // the CRC of the unpacked bytes
  // With just the last byte gone, all the font's bytes still unpack, but inflate never reports the
  // end of the stream, so Gunzip gives nothing.
  const struct {
    const char* what;
    std::string bytes;
    const char* said;
  } broken[] = {
      {"not gzip", "not gzip", "is not a gzip file"},
      {"cut in half", packed.substr(0, packed.size() / 2),
       "is a gzip file that cannot be unpacked"},
      {"its length cut", packed.substr(0, packed.size() - 1),
       "is a gzip file that cannot be unpacked"},
      {"a wrong check", bad_check, "is a gzip file that cannot be unpacked"},
  };
  for (const auto& c : broken) {
    write(c.bytes);
    const BitmapFont loaded = load(problem);
    EXPECT_NE(problem.find("cp865-8x8.psf.gz: " + std::string(c.said)), std::string::npos)
        << c.what << ": " << problem;
    // Bytes unpacked before the fault was found must not reach the font: it is blank as a whole,
    // not filled in part.
    EXPECT_TRUE(Blank(loaded.rows['A'])) << c.what;
  }
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace quorvane::preview
