// Fonts nobody here wrote, read and compared with independent readers, and what we write fed
// to the tools that consume it: Debian's console fonts against kbd's psfxtable and the bytes
// gzip unpacks, Unifont's hex against the Unifont tools' hex2bdf and unibdf2hex, our BDF
// through X's bdftopcf.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>

#include "format_support.h"

namespace tesvirk {
namespace {

const char* const ConsoleFonts = "/usr/share/consolefonts";
const char* const UnifontHex = "/usr/share/unifont/unifont.hex";

// Runs a shell command; its exit status.
int Shell(const std::string& command) {
  return std::system(command.c_str());
}

std::string Quoted(const std::string& path) {
  return "'" + path + "'";
}

uint32_t Le32(const Bytes& b, size_t at) {
  return uint32_t{b[at]} | uint32_t{b[at + 1]} << 8 | uint32_t{b[at + 2]} << 16 |
         uint32_t{b[at + 3]} << 24;
}

// The code points psfxtable lists, each mapped to the first glyph that lists it.
std::map<uint32_t, int32_t> PsfxTable(const std::string& table) {
  std::map<uint32_t, int32_t> codes;
  std::ifstream in(table);
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream words(line);
    std::string glyph, word;
    words >> glyph;
    const int32_t n = static_cast<int32_t>(std::stol(glyph, nullptr, 0));
    while (words >> word)
      if (word.rfind("U+", 0) == 0 && word.find(',') == std::string::npos)
        codes.emplace(static_cast<uint32_t>(std::stoul(word.substr(2), nullptr, 16)), n);
  }
  return codes;
}

std::map<uint32_t, int32_t> CodeMap(const Font& font) {
  std::map<uint32_t, int32_t> codes;
  for (const Mapping& m : font.unicode)
    codes.emplace(m.code, m.glyph);
  return codes;
}

class RealFonts : public ::testing::Test {
 protected:
  TempDir dir;
};

// What gzip unpacks, through zlib's own file reader.
Bytes Gunzipped(const std::string& path) {
  Bytes bytes;
  gzFile file = gzopen(path.c_str(), "rb");
  if (file == nullptr) return bytes;
  uint8_t chunk[65536];
  int n;
  while ((n = gzread(file, chunk, sizeof chunk)) > 0)
    bytes.insert(bytes.end(), chunk, chunk + n);
  gzclose(file);
  return bytes;
}

TEST_F(RealFonts, ConsoleFontsMatchTheirBytesAndPsfxtable) {
  ASSERT_TRUE(fs::is_directory(ConsoleFonts)) << "console-setup-linux is not installed";
  std::vector<fs::path> fonts;
  for (const auto& entry : fs::directory_iterator(ConsoleFonts))
    if (entry.path().string().find(".psf") != std::string::npos) fonts.push_back(entry.path());
  std::sort(fonts.begin(), fonts.end());
  ASSERT_GT(fonts.size(), 400u);

  // kbd's tables for every eighth font, in one shell.
  std::string script = "cd " + Quoted(dir.Path().string());
  for (size_t i = 0; i < fonts.size(); i += 8)
    script += " && gzip -dcf " + Quoted(fonts[i].string()) + " > f.psf && psfxtable -i f.psf -ot " +
              std::to_string(i) + ".txt";
  ASSERT_EQ(Shell(script), 0);

  int read = 0, tables = 0;
  std::map<std::string, int> sizes;
  for (size_t i = 0; i < fonts.size(); ++i) {
    SCOPED_TRACE(fonts[i].filename().string());
    const Bytes bytes = Gunzipped(fonts[i].string());
    ASSERT_GE(bytes.size(), 32u);
    // The header as the file has it.
    const bool psf2 = bytes[0] == 0x72;
    const uint32_t headerSize = psf2 ? Le32(bytes, 8) : 4;
    const uint32_t count = psf2 ? Le32(bytes, 16) : (bytes[2] & 1) != 0 ? 512 : 256;
    const uint32_t height = psf2 ? Le32(bytes, 24) : bytes[3];
    const uint32_t width = psf2 ? Le32(bytes, 28) : 8;
    const uint32_t rowBytes = (width + 7) / 8;

    Font font;
    Warnings warnings;
    const Problem problem = LoadFont(fonts[i].string(), std::nullopt, {}, font, warnings);
    ASSERT_EQ(problem.status, Status::Ok) << problem.detail;
    for (const Problem& warning : warnings)
      EXPECT_EQ(warning.status, Status::DuplicateCode);
    ++read;
    ASSERT_EQ(font.Count(), count);
    EXPECT_EQ(font.cellWidth, static_cast<int32_t>(width));
    EXPECT_EQ(font.cellHeight, static_cast<int32_t>(height));
    ++sizes[std::to_string(width) + "x" + std::to_string(height)];
    // Pixel for pixel; pixels past the width (some fonts have stray ones) unseen.
    Bytes expected(font.bits.size(), 0);
    for (uint32_t n = 0; n < count; ++n)
      for (uint32_t row = 0; row < height; ++row)
        for (uint32_t b = 0; b < rowBytes; ++b) {
          const uint32_t pixels = std::min<uint32_t>(8, width - b * 8);
          expected[n * font.GlyphBytes() + row * font.RowBytes() + b] =
              bytes[headerSize + (n * height + row) * rowBytes + b] & (0xFF00 >> pixels);
        }
    EXPECT_EQ(font.bits, expected);
    if (i % 8 == 0 && (psf2 ? (Le32(bytes, 12) & 1) != 0 : (bytes[2] & 6) != 0)) {
      ++tables;
      EXPECT_EQ(CodeMap(font), PsfxTable(dir / (std::to_string(i) + ".txt")));
    }
  }
  EXPECT_EQ(read, static_cast<int>(fonts.size()));
  // Debian's sizes run from 6 x 12 to 16 x 32; the 8 x 16 ones are far from all.
  EXPECT_GE(sizes.size(), 8u);
  EXPECT_GT(sizes["16x32"], 10);
  EXPECT_GT(sizes["8x14"], 10);
  EXPECT_GT(tables, 20);
}

TEST_F(RealFonts, PsfxtableReadsTheTableWeWrite) {
  Font font = RawFont(8, 256, 4);
  ASSERT_FALSE(AssignCodePage(font, 437));
  Font wide = RawFont(16, 40, 5);
  ASSERT_FALSE(AssignCodes(wide, 0x1F600));
  for (const Font* each : {&font, &wide}) {
    const std::string path = dir / "out.psf";
    WriteBytes(path, WriteOk(*each, Format::Psf2));
    ASSERT_EQ(Shell("psfxtable -i " + Quoted(path) + " -ot " + Quoted(path + ".txt")), 0);
    EXPECT_EQ(PsfxTable(path + ".txt"), CodeMap(*each));
  }
}

TEST_F(RealFonts, UnifontHexReadsAndWritesBackExactly) {
  const Bytes file = ReadBytes(UnifontHex);
  ASSERT_FALSE(file.empty()) << "unifont is not installed";
  Warnings warnings;
  const Font font = ReadOk(file, Format::Hex, &warnings);
  EXPECT_TRUE(warnings.empty());
  EXPECT_EQ(font.Count(), std::count(file.begin(), file.end(), '\n'));
  EXPECT_EQ(font.cellWidth, 16);
  EXPECT_EQ(WriteOk(font, Format::Hex), file);
  RawReport report;
  const Font raw = RawOf(font, {}, &report);
  EXPECT_EQ(raw.Count(), int64_t{font.unicode.back().code} + 1);
  EXPECT_EQ(report.blankCells, raw.Count() - font.Count());
  EXPECT_EQ(report.glyphsOutside, 0);
}

// A slice of Unifont with narrow and wide glyphs, small enough for the Perl tools.
Bytes UnifontSlice() {
  std::ifstream in(UnifontHex);
  std::string line, slice;
  while (std::getline(in, line)) {
    const uint32_t code =
        static_cast<uint32_t>(std::stoul(line.substr(0, line.find(':')), nullptr, 16));
    if (code < 0x180 || (code >= 0x3000 && code < 0x3100) || (code >= 0xAC00 && code < 0xAC80))
      slice += line + "\n";
  }
  return BytesOf(slice);
}

TEST_F(RealFonts, Hex2bdfOutputReadsAsTheHexDoes) {
  const Bytes slice = UnifontSlice();
  const std::string hex = dir / "slice.hex", bdf = dir / "slice.bdf";
  WriteBytes(hex, slice);
  ASSERT_EQ(Shell("hex2bdf < " + Quoted(hex) + " > " + Quoted(bdf)), 0);
  const Font fromHex = ReadOk(slice, Format::Hex);
  const Font fromBdf = ReadOk(ReadBytes(bdf), Format::Bdf);
  ASSERT_GT(fromHex.Count(), 500);
  EXPECT_EQ(CodeMap(fromBdf).size(), CodeMap(fromHex).size());
  const Font rawHex = RawOf(fromHex), rawBdf = RawOf(fromBdf);
  EXPECT_EQ(rawBdf.cellWidth, 16);
  EXPECT_EQ(rawBdf.bits, rawHex.bits);
  EXPECT_EQ(WriteOk(fromBdf, Format::Hex), slice);
}

TEST_F(RealFonts, OurBdfPassesBdftopcfAndUnibdf2hexReadsItsWideGlyphs) {
  const Bytes slice = UnifontSlice();
  const Font mixed = ReadOk(slice, Format::Hex);
  const Font narrow = RawFont(8, 256, 6);
  int n = 0;
  for (const Font* font : {&mixed, &narrow}) {
    SCOPED_TRACE(n);
    const std::string bdf = dir / ("f" + std::to_string(n++) + ".bdf");
    WriteBytes(bdf, WriteOk(*font, Format::Bdf));
    // bdftopcf says what it dislikes on standard error and may still succeed.
    ASSERT_EQ(Shell("bdftopcf -o " + Quoted(bdf + ".pcf") + " " + Quoted(bdf) + " 2> " +
                    Quoted(bdf + ".err")),
              0);
    EXPECT_EQ(TextOf(ReadBytes(bdf + ".err")), "");
    EXPECT_GT(fs::file_size(bdf + ".pcf"), 1000u);
  }
  // unibdf2hex takes only part of the CJK symbols, every glyph as 16 x 16; each line it gives
  // must be ours.
  std::map<std::string, std::string> ours;
  std::istringstream hex(TextOf(slice));
  std::string line;
  while (std::getline(hex, line)) {
    std::string digits = line.substr(line.find(':') + 1);
    if (digits.size() == 32)
      for (size_t at = 2; at < 64; at += 4)
        digits.insert(at, "00");
    ours[line.substr(0, line.find(':'))] = digits;
  }
  const std::string bdf = dir / "f0.bdf";
  ASSERT_EQ(Shell("unibdf2hex < " + Quoted(bdf) + " > " + Quoted(bdf + ".hex")), 0);
  std::istringstream theirs(TextOf(ReadBytes(bdf + ".hex")));
  int lines = 0;
  while (std::getline(theirs, line)) {
    const size_t colon = line.find(':');
    EXPECT_EQ(line.substr(colon + 1), ours[line.substr(0, colon)]) << line;
    ++lines;
  }
  EXPECT_GT(lines, 50);
}

}  // namespace
}  // namespace tesvirk
