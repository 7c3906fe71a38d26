// The finder on fonts nobody here wrote, planted in programs and data nobody here wrote, and on
// files that hold no font at all.
#include <fcntl.h>
#include <iconv.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../common/files.h"
#include "../common/jamo_fonts.h"
#include "../common/unifont_glyphs.h"
#include "Byte_source.h"
#include "Font_find.h"
#include "Hangul_compose.h"

using namespace tesvirk;

namespace {

const std::string Consolefonts = "/usr/share/consolefonts/";

// A console font's glyph bytes: unpacked with zlib, its PSF header stripped by hand.
struct Glyphs {
  Bytes bytes;
  int32_t height = 0;
  int64_t count = 0;
};

Glyphs ConsoleFont(const std::string& name) {
  Glyphs font;
  gzFile in = gzopen((Consolefonts + name).c_str(), "rb");
  if (in == nullptr) return font;
  Bytes raw;
  std::array<uint8_t, 65536> chunk;
  for (int got; (got = gzread(in, chunk.data(), chunk.size())) > 0;)
    raw.insert(raw.end(), chunk.begin(), chunk.begin() + got);
  gzclose(in);
  auto le32 = [&](size_t at) {
    return static_cast<uint32_t>(raw[at] | raw[at + 1] << 8 | raw[at + 2] << 16 |
                                 static_cast<uint32_t>(raw[at + 3]) << 24);
  };
  size_t start = 0, glyphBytes = 0;
  if (raw.size() > 4 && raw[0] == 0x36 && raw[1] == 0x04) {
    font.count = (raw[2] & 1) ? 512 : 256;
    font.height = raw[3];
    start = 4;
    glyphBytes = raw[3];
  } else if (raw.size() > 32 && raw[0] == 0x72 && raw[1] == 0xB5) {
    start = le32(8);
    font.count = le32(16);
    glyphBytes = le32(20);
    font.height = static_cast<int32_t>(le32(24));
  }
  const size_t bytes = static_cast<size_t>(font.count) * glyphBytes;
  if (glyphBytes == 0 || start + bytes > raw.size()) return {};
  font.bytes.assign(raw.begin() + static_cast<std::ptrdiff_t>(start),
                    raw.begin() + static_cast<std::ptrdiff_t>(start + bytes));
  return font;
}

Bytes Mirrored(Bytes bytes) {
  for (uint8_t& byte : bytes) {
    uint8_t out = 0;
    for (int bit = 0; bit < 8; ++bit)
      out |= static_cast<uint8_t>((byte >> bit & 1) << (7 - bit));
    byte = out;
  }
  return bytes;
}

// Glyphs [first, first + count) of an 8 x 8 font, each as its `columns` leftmost columns, top
// row in bit 0, as LCD controllers take them.
Bytes InColumns(const Bytes& font8x8, int32_t columns, int64_t first, int64_t count) {
  Bytes out;
  for (int64_t g = first; g < first + count; ++g) {
    for (int32_t x = 0; x < columns; ++x) {
      uint8_t column = 0;
      for (int32_t y = 0; y < 8; ++y)
        column |=
            static_cast<uint8_t>((font8x8[static_cast<size_t>(g * 8 + y)] >> (7 - x) & 1) << y);
      out.push_back(column);
    }
  }
  return out;
}

// Programs and libraries every build machine has (scripts/deps installs them).
const std::vector<std::string>& Hosts() {
  static const std::vector<std::string> hosts = [] {
    std::vector<std::string> found;
    for (const char* path :
         {"/usr/bin/cmake", "/usr/bin/ctest", "/usr/bin/cpack",
          "/usr/lib/x86_64-linux-gnu/libQt6Core.so.6", "/usr/lib/x86_64-linux-gnu/libpng16.so.16",
          "/usr/lib/x86_64-linux-gnu/libz.so.1"})
      if (fs::is_regular_file(path)) found.emplace_back(path);
    return found;
  }();
  return hosts;
}

struct Planted {
  RawLayout layout;  // offset relative to the planted bytes
};

struct Case {
  const char* name;
  std::function<Bytes(std::vector<Planted>&)> make;
  // Wide fonts without a code page's order are found, but their edges are not yet exact.
  bool exact = true;
};

std::vector<FontHit> Find(const Bytes& bytes) {
  std::vector<FontHit> hits;
  EXPECT_FALSE(FindFonts(ByteSource::Of(bytes), hits));
  return hits;
}

// The best-scoring hit over any of the bytes of `want`; null when none is.
const FontHit* TopHitOver(const std::vector<FontHit>& hits, const RawLayout& want) {
  const FontHit* top = nullptr;
  for (const FontHit& hit : hits)
    if (hit.layout.offset < want.End() && want.offset < hit.layout.End() &&
        (!top || hit.score > top->score))
      top = &hit;
  return top;
}

// `font` at `at` among random bytes drawn from `seed`, `after` more of them past it.
Bytes InNoise(const Bytes& font, size_t at, size_t after, uint32_t seed) {
  Bytes bytes(at + font.size() + after);
  std::mt19937 random(seed);
  for (uint8_t& byte : bytes)
    byte = static_cast<uint8_t>(random());
  std::copy(font.begin(), font.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at));
  return bytes;
}

RawLayout Layout(int32_t width, int32_t height, int64_t offset, int64_t count, bool lsb = false,
                 bool cols = false) {
  RawLayout layout;
  layout.width = width;
  layout.height = height;
  layout.offset = offset;
  layout.count = count;
  layout.lsb = lsb;
  layout.cols = cols;
  return layout;
}

Case RowFont(const char* name, const char* file, bool lsb = false) {
  return {name, [file, lsb](std::vector<Planted>& planted) {
            Glyphs font = ConsoleFont(file);
            planted.push_back({Layout(8, font.height, 0, font.count, lsb)});
            return lsb ? Mirrored(font.bytes) : font.bytes;
          }};
}

Case ColumnFont(const char* name, int32_t columns, int64_t first, int64_t count) {
  return {name, [=](std::vector<Planted>& planted) {
            const Glyphs font = ConsoleFont("Greek-VGA8.psf.gz");
            planted.push_back({Layout(columns, 8, 0, count, false, true)});
            return InColumns(font.bytes, columns, first, count);
          }};
}

Case JamoFont(const char* name, const char* layoutName) {
  return {name, [layoutName](std::vector<Planted>& planted) {
            const HangulLayout* layout = FindHangulLayout(layoutName);
            const Bytes bytes = jamo_fonts::ShapedFont(*layout);
            planted.push_back({Layout(16, 16, 0, layout->Glyphs())});
            return bytes;
          }};
}

// Wide glyphs in thin strokes, as CJK fonts draw them: two letters of an 8 x 16 console font side
// by side, joined by two strokes across the cell, `count` of them.
Case WideFont(const char* name, int64_t count) {
  return {name,
          [=](std::vector<Planted>& planted) {
            const Glyphs font = ConsoleFont("Lat15-Fixed16.psf.gz");
            if (font.bytes.empty()) return Bytes{};
            std::mt19937 random(static_cast<uint32_t>(count));
            Bytes bytes;
            for (int64_t g = 0; g < count; ++g) {
              std::array<uint16_t, 16> rows{};
              for (int half = 0; half < 2; ++half) {
                const size_t from = 0x21 + random() % 0x5E;
                for (size_t y = 0; y < 16; ++y)
                  rows[y] |= static_cast<uint16_t>((font.bytes[from * 16 + y] & 0xFE) << 7 >>
                                                   (1 + 6 * half));
              }
              // Strokes a pixel wide keep off the ink above and below them.
              for (int stroke = 0; stroke < 2; ++stroke) {
                const size_t y = 2 + random() % 12;
                rows[y] |= static_cast<uint16_t>(0x7FFC & ~rows[y - 1] & ~rows[y + 1]);
              }
              for (const uint16_t row : rows) {
                bytes.push_back(static_cast<uint8_t>(row >> 8));
                bytes.push_back(static_cast<uint8_t>(row));
              }
            }
            planted.push_back({Layout(16, 16, 0, count)});
            return bytes;
          },
          false};
}

// A ROM's three sets one after another: 8 x 16, 8 x 14 and 8 x 8.
Case BackToBack(const char* name, const char* font16, const char* font14, const char* font8) {
  return {name, [=](std::vector<Planted>& planted) {
            Bytes bytes;
            int64_t at = 0;
            for (const char* file : {font16, font14, font8}) {
              const Glyphs font = ConsoleFont(file);
              const size_t take = static_cast<size_t>(font.height) * 256;
              bytes.insert(bytes.end(), font.bytes.begin(),
                           font.bytes.begin() + static_cast<std::ptrdiff_t>(take));
              planted.push_back({Layout(8, font.height, at, 256)});
              at += static_cast<int64_t>(take);
            }
            return bytes;
          }};
}

// A 96-glyph column font (codes 0x20 to 0x7F) padded with blank glyphs to a table of `total`
// codes, as a code page has it.
Case PaddedColumnFont(const char* name, int32_t columns, int64_t total) {
  return {name, [=](std::vector<Planted>& planted) {
            const Glyphs font = ConsoleFont("Greek-VGA8.psf.gz");
            Bytes bytes(static_cast<size_t>(0x20 * columns), 0);
            const Bytes glyphs = InColumns(font.bytes, columns, 0x20, 96);
            bytes.insert(bytes.end(), glyphs.begin(), glyphs.end());
            bytes.resize(static_cast<size_t>(total * columns), 0);
            planted.push_back({Layout(columns, 8, 0, total, false, true)});
            return bytes;
          }};
}

class PlantedFont : public ::testing::TestWithParam<Case> {};

// Each font goes into three programs at offsets drawn from a fixed seed, and must come out as
// the best hit over its bytes, with its offset, cell, count and bit order exact.
TEST_P(PlantedFont, IsTheTopHitForItsPlace) {
  std::vector<Planted> planted;
  const Bytes font = GetParam().make(planted);
  ASSERT_FALSE(font.empty()) << "the source font is missing";
  ASSERT_FALSE(Hosts().empty());
  std::mt19937 random(static_cast<uint32_t>(std::hash<std::string>{}(GetParam().name)));
  for (int round = 0; round < 3; ++round) {
    const std::string host = Hosts()[random() % Hosts().size()];
    // A slice of the program around the place, to keep the test quick.
    const Bytes whole = ReadBytes(host);
    ASSERT_GT(whole.size(), 4096u);
    const size_t slice = std::min(whole.size(), size_t{768} << 10);
    const size_t from = random() % (whole.size() - slice + 1);
    Bytes bytes(whole.begin() + static_cast<std::ptrdiff_t>(from),
                whole.begin() + static_cast<std::ptrdiff_t>(from + slice));
    const size_t at = random() % bytes.size();
    bytes.insert(bytes.begin() + static_cast<std::ptrdiff_t>(at), font.begin(), font.end());
    SCOPED_TRACE(host + " from " + std::to_string(from) + ", font at " + std::to_string(at));
    const std::vector<FontHit> hits = Find(bytes);
    for (const Planted& one : planted) {
      RawLayout want = one.layout;
      want.offset += static_cast<int64_t>(at);
      const FontHit* top = TopHitOver(hits, want);
      ASSERT_NE(top, nullptr) << LayoutText(want) << " not found";
      if (GetParam().exact) {
        EXPECT_EQ(LayoutText(top->layout), LayoutText(want)) << "score " << top->score;
      } else {
        EXPECT_EQ(top->layout.width, want.width) << LayoutText(top->layout);
        EXPECT_EQ(top->layout.height, want.height) << LayoutText(top->layout);
      }
      EXPECT_GE(top->score, DefaultMinScore) << LayoutText(top->layout);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Fonts, PlantedFont,
    ::testing::Values(
        RowFont("vga_8x8_256", "Greek-VGA8.psf.gz"), RowFont("vga_8x8_512", "Uni1-VGA8.psf.gz"),
        RowFont("vga_8x14_256", "Lat15-VGA14.psf.gz"),
        RowFont("terminus_8x14_256", "Lat2-Terminus14.psf.gz"),
        RowFont("fixed_8x13_256", "CyrSlav-Fixed13.psf.gz"),
        RowFont("fixed_8x16_256", "Lat15-Fixed16.psf.gz"),
        RowFont("terminus_8x16_256", "Lat7-Terminus16.psf.gz"),
        RowFont("vga_8x16_512", "Uni2-VGA16.psf.gz"),
        RowFont("fixed_8x16_512", "Uni2-Fixed16.psf.gz"),
        RowFont("lsb_8x8_512", "Uni1-VGA8.psf.gz", true),
        RowFont("lsb_8x14_256", "Lat15-VGA14.psf.gz", true), ColumnFont("cols_7_256", 7, 0, 256),
        JamoFont("jamo_10x4x4", "10x4x4"), JamoFont("jamo_8x4x4", "8x4x4"),
        WideFont("wide_16x16_96", 96), WideFont("wide_16x16_300", 300),
        WideFont("wide_16x16_512", 512), RowFont("lsb_8x16_256", "Lat15-VGA16.psf.gz", true),
        RowFont("fixed_8x15_256", "Lat15-Fixed15.psf.gz"),
        RowFont("fixed_8x18_256", "Lat15-Fixed18.psf.gz"),
        RowFont("terminus_bold_8x16_256", "Lat15-TerminusBold16.psf.gz"),
        ColumnFont("cols_8_256", 8, 0, 256), ColumnFont("cols_5_256", 5, 0, 256),
        ColumnFont("cols_6_128", 6, 0, 128), PaddedColumnFont("cols_5_96_in_128", 5, 128),
        PaddedColumnFont("cols_6_96_in_256", 6, 256),

        BackToBack("rom_vga", "Uni2-VGA16.psf.gz", "Lat15-VGA14.psf.gz", "Greek-VGA8.psf.gz")),
    [](const auto& info) { return std::string(info.param.name); });

// The video BIOS images Debian ships hold the PC's three sets one after another: 8 x 16, 8 x 14
// and 8 x 8, 256 glyphs each.
TEST(FindFonts, VideoBiosImagesHoldTheirThreeSets) {
  const fs::path folder = "/usr/share/seabios";
  if (!fs::is_directory(folder)) GTEST_SKIP() << "seabios is not installed";
  int images = 0;
  for (const auto& entry : fs::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind("vgabios", 0) != 0) continue;
    ++images;
    SCOPED_TRACE(name);
    ByteSource source;
    ASSERT_FALSE(OpenByteSource(entry.path().string(), source));
    std::vector<FontHit> hits;
    ASSERT_FALSE(FindFonts(source, hits));
    std::vector<FontHit> shown;
    for (const FontHit& hit : hits)
      if (hit.score >= DefaultMinScore) shown.push_back(hit);
    ASSERT_EQ(shown.size(), 3u);
    std::sort(shown.begin(), shown.end(),
              [](const FontHit& a, const FontHit& b) { return a.layout.offset < b.layout.offset; });
    const int64_t start = shown[0].layout.offset;
    EXPECT_EQ(LayoutText(shown[0].layout), LayoutText(Layout(8, 16, start, 256)));
    EXPECT_EQ(LayoutText(shown[1].layout), LayoutText(Layout(8, 14, start + 4096, 256)));
    EXPECT_EQ(LayoutText(shown[2].layout), LayoutText(Layout(8, 8, start + 4096 + 3584, 256)));
  }
  EXPECT_GT(images, 0);
}

// Programs, libraries, text, random and compressed bytes: nothing at the default score.
TEST(FindFonts, FontFreeFilesGiveNoHit) {
  std::vector<std::string> files = Hosts();
  for (const char* more : {"/usr/share/common-licenses/GPL-3", "/usr/share/doc/cmake/changelog.gz",
                           "/usr/share/doc/zlib1g/changelog.gz"})
    if (fs::is_regular_file(more)) files.emplace_back(more);
  for (const std::string& file : files) {
    SCOPED_TRACE(file);
    for (const FontHit& hit : Find(ReadBytes(file)))
      EXPECT_LT(hit.score, DefaultMinScore) << LayoutText(hit.layout);
  }
  for (const uint32_t seed : {1u, 2u}) {
    std::mt19937 random(seed);
    Bytes noise(size_t{3} << 20);
    for (uint8_t& byte : noise)
      byte = static_cast<uint8_t>(random());
    for (const FontHit& hit : Find(noise))
      EXPECT_LT(hit.score, DefaultMinScore) << LayoutText(hit.layout);
  }
}

// Programs and libraries of this system that hold tables of records whose bytes behave like glyph
// rows: fixed fields from entry to entry, counters, one row over and over; the shaders' table the
// Mesa drivers share reads as 16 x 16 glyphs. Read as fonts, they reached the default score on
// content and landmarks alone; some count up or down row by row.
class FindRecords : public ::testing::TestWithParam<const char*> {};

TEST_P(FindRecords, GiveNoHitAtTheDefaultScore) {
  const std::string file = GetParam();
  if (!fs::is_regular_file(file)) GTEST_SKIP() << file << " is not installed";
  for (const FontHit& hit : Find(ReadBytes(file)))
    EXPECT_LT(hit.score, DefaultMinScore) << LayoutText(hit.layout);
}

INSTANTIATE_TEST_SUITE_P(
    Tables, FindRecords,
    ::testing::Values(
        "/usr/bin/x86_64-linux-gnu-lto-dump-12", "/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so",
        "/usr/lib/x86_64-linux-gnu/dri/radeonsi_drv_video.so",
        "/usr/lib/x86_64-linux-gnu/libvulkan_radeon.so",
        "/usr/lib/x86_64-linux-gnu/libvorbisenc.so.2.0.12",
        "/usr/lib/x86_64-linux-gnu/libLLVM-15.so.1",
        "/usr/lib/x86_64-linux-gnu/fpc/3.2.2/units/x86_64-linux/chm/chmwriter.o",
        "/usr/lib/x86_64-linux-gnu/fpc/3.2.2/units/x86_64-linux/rtl-console/keyboard.o"),
    [](const auto& info) {
      std::string name = fs::path(info.param).stem().string();
      for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
      return name;
    });

struct BadInput {
  const char* name;
  Bytes bytes;
};

class FindBadBytes : public ::testing::TestWithParam<BadInput> {};

TEST_P(FindBadBytes, FindsNothing) {
  EXPECT_TRUE(Find(GetParam().bytes).empty());
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, FindBadBytes,
    ::testing::Values(
        BadInput{"empty", {}}, BadInput{"few", {1, 2, 3}},
        BadInput{"zeros", Bytes(size_t{3} << 20, 0)},
        BadInput{"ones", Bytes(size_t{3} << 20, 0xFF)},
        BadInput{"one_glyph_over_and_over",
                 [] {
                   Bytes bytes;
                   for (int i = 0; i < 4096; ++i)
                     for (const uint8_t row : {0x00, 0x18, 0x3C, 0x66, 0x66, 0x7E, 0x66, 0x00})
                       bytes.push_back(row);
                   return bytes;
                 }()}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FindFonts, FoldersFifosAndDevicesAreRefused) {
  TempDir dir;
  const std::string fifo = dir / "fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  for (const std::string& path : {dir.Path().string(), fifo, std::string("/dev/zero")}) {
    ByteSource source;
    EXPECT_EQ(OpenByteSource(path, source).status, Status::NotAFile) << path;
  }
}

// A file cut short after it was opened: the scan stops with ReadFailed, keeping what it found.
TEST(FindFonts, AFileThatShrinksWhileScannedFailsCleanly) {
  TempDir dir;
  const std::string path = dir / "shrinking";
  Bytes bytes = ReadBytes("/usr/bin/cmake");
  bytes.resize(std::min<size_t>(bytes.size(), size_t{6} << 20));
  WriteBytes(path, bytes);
  ByteSource source;
  ASSERT_FALSE(OpenByteSource(path, source));
  ASSERT_EQ(::truncate(path.c_str(), 1 << 20), 0);
  std::vector<FontHit> hits;
  EXPECT_EQ(FindFonts(source, hits).status, Status::ReadFailed);
}

TEST(FindFonts, ProgressReportsBytesAndCancels) {
  Bytes bytes(size_t{5} << 20, 0);
  std::vector<uint64_t> reports;
  std::vector<FontHit> hits;
  EXPECT_FALSE(FindFonts(ByteSource::Of(bytes), hits, [&](uint64_t done) {
    reports.push_back(done);
    return true;
  }));
  ASSERT_FALSE(reports.empty());
  EXPECT_TRUE(std::is_sorted(reports.begin(), reports.end()));
  EXPECT_EQ(reports.back(), bytes.size());

  int calls = 0;
  EXPECT_FALSE(FindFonts(ByteSource::Of(bytes), hits, [&](uint64_t) { return ++calls < 2; }));
  EXPECT_EQ(calls, 2);
}

// A font that ends the file, or that spans the quick pass's 1 MiB windows, is read to its last
// byte: the scan takes bytes sixteen at a time and glyphs a word at a time, and a file's last
// block and last glyphs are shorter than that.
struct EdgeCase {
  Case font;
  size_t before;  // bytes of a program before the font
  size_t after;   // and after it
};

class FontAtAnEdge : public ::testing::TestWithParam<EdgeCase> {};

TEST_P(FontAtAnEdge, IsFoundWhole) {
  std::vector<Planted> planted;
  const Bytes font = GetParam().font.make(planted);
  ASSERT_FALSE(font.empty()) << "the source font is missing";
  ASSERT_FALSE(Hosts().empty());
  const Bytes host = ReadBytes(Hosts()[0]);
  ASSERT_GE(host.size(), GetParam().before + GetParam().after);
  Bytes bytes(host.begin(), host.begin() + static_cast<std::ptrdiff_t>(GetParam().before));
  bytes.insert(bytes.end(), font.begin(), font.end());
  bytes.insert(bytes.end(), host.end() - static_cast<std::ptrdiff_t>(GetParam().after), host.end());
  const std::vector<FontHit> hits = Find(bytes);
  for (const Planted& one : planted) {
    RawLayout want = one.layout;
    want.offset += static_cast<int64_t>(GetParam().before);
    const FontHit* top = TopHitOver(hits, want);
    ASSERT_NE(top, nullptr) << LayoutText(want) << " not found";
    EXPECT_EQ(LayoutText(top->layout), LayoutText(want)) << "score " << top->score;
    EXPECT_GE(top->score, DefaultMinScore);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Places, FontAtAnEdge,
    ::testing::Values(EdgeCase{RowFont("vga_8x8_256", "Greek-VGA8.psf.gz"), 300001, 0},
                      EdgeCase{RowFont("vga_8x8_256", "Greek-VGA8.psf.gz"), 300001, 1},
                      EdgeCase{RowFont("fixed_8x16_256", "Lat15-Fixed16.psf.gz"), 123457, 0},
                      EdgeCase{RowFont("fixed_8x16_256", "Lat15-Fixed16.psf.gz"), 123457, 2},
                      EdgeCase{RowFont("fixed_8x16_256", "Lat15-Fixed16.psf.gz"),
                               (size_t{1} << 20) - 2001, 5000},
                      EdgeCase{ColumnFont("cols_7_256", 7, 0, 256), 200003, 0},
                      EdgeCase{ColumnFont("cols_7_256", 7, 0, 256), 200003, 3},
                      EdgeCase{ColumnFont("cols_5_256", 5, 0, 256), 77777, 0},
                      EdgeCase{ColumnFont("cols_6_128", 6, 0, 128), (size_t{1} << 20) - 301, 77},
                      EdgeCase{JamoFont("jamo_10x4x4", "10x4x4"), 99999, 0}),
    [](const auto& info) {
      return std::string(info.param.font.name) + "_" + std::to_string(info.param.before) + "_" +
             std::to_string(info.param.after);
    });

}  // namespace

namespace {

// WideFont's glyphs with their clear row moved from the top of the cell to the bottom, where
// the VGA and Terminus fonts and Unifont's Hangul keep it; with `bottomToo`, rows at both edges
// clear.
Bytes ClearRowAtTheBottom(const std::string& name, int64_t count, bool bottomToo = false) {
  std::vector<Planted> planted;
  Bytes bytes = WideFont(name.c_str(), count).make(planted);
  for (size_t glyph = 0; glyph + 32 <= bytes.size(); glyph += 32) {
    uint8_t* rows = bytes.data() + glyph;
    EXPECT_EQ(rows[0] | rows[1], 0);
    if (bottomToo) {
      rows[30] = rows[31] = 0;
    } else {
      std::memmove(rows, rows + 2, 30);
      rows[30] = rows[31] = 0;
    }
  }
  return bytes;
}

struct LargeWide {
  const char* name;
  int64_t count;
  // Glyphs [588, 1176) drawn a pixel further left, onto the edge the rest keep clear, as a
  // Hangul font's syllables with a doubled initial are.
  bool partAtTheEdge = false;
};

class LargeWideFont : public ::testing::TestWithParam<LargeWide> {};

// A font of thousands of 16 x 16 glyphs is one hit, whole and exact, wherever it lies: across
// the pieces the finder reads and the stretches its quick pass marks.
TEST_P(LargeWideFont, IsOneExactHit) {
  Bytes font = ClearRowAtTheBottom(GetParam().name, GetParam().count);
  ASSERT_FALSE(font.empty());
  if (GetParam().partAtTheEdge) {
    for (size_t i = 588 * 32; i < 1176 * 32; i += 2) {
      const uint16_t row = static_cast<uint16_t>((font[i] << 8 | font[i + 1]) << 1);
      font[i] = static_cast<uint8_t>(row >> 8);
      font[i + 1] = static_cast<uint8_t>(row);
    }
  }
  std::mt19937 random(static_cast<uint32_t>(std::hash<std::string>{}(GetParam().name)));
  for (int round = 0; round < 2; ++round) {
    const std::string host = Hosts()[random() % Hosts().size()];
    const Bytes whole = ReadBytes(host);
    const size_t slice = std::min(whole.size(), size_t{1} << 20);
    const size_t from = random() % (whole.size() - slice + 1);
    Bytes bytes(whole.begin() + static_cast<std::ptrdiff_t>(from),
                whole.begin() + static_cast<std::ptrdiff_t>(from + slice));
    const size_t at = random() % bytes.size();
    bytes.insert(bytes.begin() + static_cast<std::ptrdiff_t>(at), font.begin(), font.end());
    SCOPED_TRACE(host + " from " + std::to_string(from) + ", font at " + std::to_string(at));
    const std::vector<FontHit> hits = Find(bytes);
    const RawLayout want =
        Layout(16, 16, static_cast<int64_t>(at), static_cast<int64_t>(font.size() / 32));
    size_t over = 0;
    for (const FontHit& hit : hits)
      over += hit.score >= DefaultMinScore && hit.layout.offset < want.End() &&
              want.offset < hit.layout.End();
    ASSERT_FALSE(hits.empty());
    EXPECT_EQ(LayoutText(hits.front().layout), LayoutText(want)) << hits.front().score;
    EXPECT_GE(hits.front().score, DefaultMinScore);
    EXPECT_EQ(over, 1u);
  }
}

INSTANTIATE_TEST_SUITE_P(Fonts, LargeWideFont,
                         ::testing::Values(
                             // KS X 1001's Hangul syllables, all of Unicode's, and more than the
                             // finder's piece of 512 KiB.
                             LargeWide{"wide_2350", 2350}, LargeWide{"wide_11172", 11172},
                             LargeWide{"wide_20000", 20000},
                             LargeWide{"wide_11172_part_at_the_edge", 11172, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// Glyphs that leave their top and bottom rows clear between runs of zero bytes: every reading a
// row either way keeps its glyphs whole, and the one with the clear rows shared out evenly is the
// font's.
TEST(FindFonts, WideGlyphsClearAtBothEdgesNextToZeroBytesKeepTheirRows) {
  const Bytes font = ClearRowAtTheBottom("wide_both_edges", 600, true);
  ASSERT_FALSE(font.empty());
  const Bytes whole = ReadBytes(Hosts().front());
  for (const size_t zeros : {size_t{64}, size_t{250}, size_t{1000}}) {
    Bytes bytes(whole.begin(), whole.begin() + std::min<std::ptrdiff_t>(300000, whole.size()));
    const size_t at = 100003 + zeros;
    bytes.insert(bytes.begin() + 100003, zeros, 0);
    bytes.insert(bytes.begin() + static_cast<std::ptrdiff_t>(at), font.begin(), font.end());
    bytes.insert(bytes.begin() + static_cast<std::ptrdiff_t>(at + font.size()), zeros, 0);
    const std::vector<FontHit> hits = Find(bytes);
    ASSERT_FALSE(hits.empty()) << zeros;
    EXPECT_EQ(LayoutText(hits.front().layout),
              LayoutText(Layout(16, 16, static_cast<int64_t>(at), 600)))
        << zeros << " zero bytes, score " << hits.front().score;
  }
}

// LCD fonts as firmware holds them: 5 x 7 letters (the twelve rows of Terminus's 6 x 12 cut to
// seven) with the cursor row below them clear, top row in bit 0, five columns a glyph or six with
// a blank one after the letter; and 8 x 8 fonts in columns whose letters stand on the bottom row.
Bytes LcdColumns(int32_t columns, int64_t first, int64_t count, int32_t down = 0) {
  const Glyphs font = ConsoleFont("Lat15-Terminus12x6.psf.gz");
  if (font.bytes.empty() || font.height != 12) return {};
  Bytes out;
  for (int64_t g = first; g < first + count; ++g) {
    for (int32_t x = 0; x < columns; ++x) {
      uint8_t column = 0;
      for (int32_t y = 0; y < 7 && x < 5; ++y) {
        const int32_t row = 2 + y * 9 / 7;
        column |= static_cast<uint8_t>(
            (font.bytes[static_cast<size_t>(g * 12 + row)] >> (7 - x) & 1) << (y + down));
      }
      out.push_back(column);
    }
  }
  return out;
}

Case LcdFont(const char* name, int32_t columns, int64_t first, int64_t count) {
  return {name, [=](std::vector<Planted>& planted) {
            planted.push_back({Layout(columns, 8, 0, count, false, true)});
            return LcdColumns(columns, first, count);
          }};
}

Case LoweredColumnFont(const char* name, int64_t first, int64_t count) {
  return {name, [=](std::vector<Planted>& planted) {
            planted.push_back({Layout(5, 8, 0, count, false, true)});
            return LcdColumns(5, first, count, 1);
          }};
}

INSTANTIATE_TEST_SUITE_P(
    LcdFonts, PlantedFont,
    ::testing::Values(LcdFont("lcd_5x7_96", 5, 0x20, 96), LcdFont("lcd_5x7_128", 5, 0, 128),
                      LcdFont("lcd_5x7_256", 5, 0, 256), LcdFont("lcd_6x8_96", 6, 0x20, 96),
                      LcdFont("lcd_6x8_256", 6, 0, 256), ColumnFont("cols_8_128", 8, 0, 128),
                      ColumnFont("cols_7_96", 7, 0x20, 96),
                      LoweredColumnFont("lcd_5x7_on_the_bottom_row_96", 0x20, 96)),
    [](const auto& info) { return std::string(info.param.name); });

// A ROM's three sets written over a static library whose bytes before them (about a hundred kB
// in) made the probe for 8 x 8 rows miss while the one for 8 x 8 columns saw glyphs: the set was
// taken as columns. Both readings of the same bytes are looked at now, and the rows win.
TEST(FindFonts, EightByEightRowsAreNotTakenForColumns) {
  const std::string host = "/usr/lib/x86_64-linux-gnu/libtcl8.6.a";
  if (!fs::is_regular_file(host)) GTEST_SKIP() << host << " is not installed";
  const Bytes whole = ReadBytes(host);
  const size_t from = 405520, slice = size_t{1} << 20, at = 233712;
  if (whole.size() < from + slice) GTEST_SKIP() << host << " is another version";
  Bytes bytes(whole.begin() + static_cast<std::ptrdiff_t>(from),
              whole.begin() + static_cast<std::ptrdiff_t>(from + slice));
  size_t offset = at;
  for (const char* file : {"Lat15-VGA16.psf.gz", "Lat15-VGA14.psf.gz", "Lat15-VGA8.psf.gz"}) {
    const Glyphs font = ConsoleFont(file);
    ASSERT_FALSE(font.bytes.empty()) << file;
    std::copy(font.bytes.begin(), font.bytes.begin() + font.height * 256,
              bytes.begin() + static_cast<std::ptrdiff_t>(offset));
    offset += static_cast<size_t>(font.height) * 256;
  }
  const RawLayout want = Layout(8, 8, static_cast<int64_t>(at + 4096 + 3584), 256);
  const std::vector<FontHit> hits = Find(bytes);
  const FontHit* top = TopHitOver(hits, want);
  ASSERT_NE(top, nullptr);
  EXPECT_EQ(LayoutText(top->layout), LayoutText(want)) << "score " << top->score;
}

// Code page fonts one byte wide as the PC and the console have them: the 96 glyphs from the space,
// 128 with the controls' symbols, 512 with other scripts, between zero bytes (where a reading a
// row off keeps every glyph whole), random bytes, a program's bytes before and after, or a table
// of records in step with the glyphs, whose rows read as glyphs with rows inked all across.
enum class Around { Zeros, Noise, Program, Records };

struct CodePageSlice {
  const char* name;
  const char* file;
  int64_t first, count;
  bool lsb;
  Around around;
};

class CodePageFont : public ::testing::TestWithParam<CodePageSlice> {};

TEST_P(CodePageFont, IsFoundWithItsOffsetAndCount) {
  const CodePageSlice& slice = GetParam();
  const Glyphs font = ConsoleFont(slice.file);
  ASSERT_FALSE(font.bytes.empty()) << slice.file << " is missing";
  const size_t glyph = static_cast<size_t>(font.height);
  Bytes glyphs(
      font.bytes.begin() + static_cast<std::ptrdiff_t>(slice.first * font.height),
      font.bytes.begin() + static_cast<std::ptrdiff_t>((slice.first + slice.count) * font.height));
  if (slice.lsb) glyphs = Mirrored(glyphs);
  const size_t side = 3000;
  Bytes bytes(2 * side + glyphs.size(), 0);
  if (slice.around == Around::Noise) {
    std::mt19937 random(static_cast<uint32_t>(std::hash<std::string>{}(slice.name)));
    for (uint8_t& byte : bytes)
      byte = static_cast<uint8_t>(random());
  } else if (slice.around == Around::Program) {
    ASSERT_FALSE(Hosts().empty());
    const Bytes host = ReadBytes(Hosts().front());
    ASSERT_GT(host.size(), (size_t{1} << 20) + bytes.size());
    std::copy_n(host.begin() + (1 << 20), bytes.size(), bytes.begin());
  } else if (slice.around == Around::Records) {
    // Records of 32 bytes: a flag, a count down, a code, a field of all ones and an index.
    const size_t record = 32;
    for (size_t at = side % record, k = 0; at + record <= bytes.size(); at += record, ++k) {
      uint8_t* r = bytes.data() + at;
      r[7] = k % 2 ? 8 : 6;
      r[15] = static_cast<uint8_t>(0xF0 - 8 * k);
      r[16] = 0xC4;
      r[17] = 0x06;
      std::fill_n(r + 23, 4, 0xFF);
      r[27] = static_cast<uint8_t>(k * 7 % 29);
    }
  }
  std::copy(glyphs.begin(), glyphs.end(), bytes.begin() + static_cast<std::ptrdiff_t>(side));
  const RawLayout want = Layout(8, font.height, static_cast<int64_t>(side), slice.count, slice.lsb);
  const std::vector<FontHit> hits = Find(bytes);
  const FontHit* top = TopHitOver(hits, want);
  ASSERT_NE(top, nullptr);
  EXPECT_EQ(LayoutText(top->layout), LayoutText(want)) << "score " << top->score;
  EXPECT_GE(top->score, DefaultMinScore);
  EXPECT_EQ(glyph * static_cast<size_t>(slice.count), glyphs.size());
}

INSTANTIATE_TEST_SUITE_P(
    Slices, CodePageFont,
    ::testing::Values(
        CodePageSlice{"vga16_96_between_zeros", "Lat15-VGA16.psf.gz", 0x20, 96, false,
                      Around::Zeros},
        CodePageSlice{"vga16_96_lsb_between_zeros", "Uni2-VGA16.psf.gz", 0x20, 96, true,
                      Around::Zeros},
        CodePageSlice{"terminus16_96_between_zeros", "Lat2-Terminus16.psf.gz", 0x20, 96, false,
                      Around::Zeros},
        CodePageSlice{"vga14_96_between_zeros", "Lat15-VGA14.psf.gz", 0x20, 96, false,
                      Around::Zeros},
        CodePageSlice{"terminus14_96_between_zeros", "Uni3-Terminus14.psf.gz", 0x20, 96, false,
                      Around::Zeros},
        CodePageSlice{"terminus14_128_between_zeros", "Uni3-Terminus14.psf.gz", 0, 128, false,
                      Around::Zeros},
        CodePageSlice{"vga14_96_lsb_in_noise", "Lat38-VGA14.psf.gz", 0x20, 96, true, Around::Noise},
        CodePageSlice{"vga14_128_between_zeros", "Lat15-VGA14.psf.gz", 0, 128, false,
                      Around::Zeros},
        CodePageSlice{"fixed13_128_lsb_in_noise", "CyrSlav-Fixed13.psf.gz", 0, 128, true,
                      Around::Noise},
        CodePageSlice{"fixed14_96_in_noise", "Lat15-Fixed14.psf.gz", 0x20, 96, false,
                      Around::Noise},
        CodePageSlice{"terminus14_128_in_noise", "Uni2-TerminusBold14.psf.gz", 0, 128, false,
                      Around::Noise},
        CodePageSlice{"vga16_128_in_a_program", "Lat15-VGA16.psf.gz", 0, 128, false,
                      Around::Program},
        CodePageSlice{"vga8_96_lsb_in_a_program", "Lat15-VGA8.psf.gz", 0x20, 96, true,
                      Around::Program},
        CodePageSlice{"vga8_512_in_noise", "FullCyrSlav-VGA8.psf.gz", 0, 512, false, Around::Noise},
        CodePageSlice{"fixed16_512_lsb_in_noise", "Uni2-Fixed16.psf.gz", 0, 512, true,
                      Around::Noise},
        CodePageSlice{"vga16_128_lsb_among_records", "Lat15-VGA16.psf.gz", 0, 128, true,
                      Around::Records}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace

// A jamo set's last glyphs keep to one stroke a half and set one bit in nearly every inked byte,
// as text does; followed by bytes the quick pass leaves alone, the set must still come out whole
// wherever its rows fall among the pass's blocks.
TEST(FindFonts, JamoSetsEndingInOneStrokeGlyphsAreFoundWhole) {
  for (const char* name : {"8x4x4", "10x4x4"}) {
    const HangulLayout* layout = FindHangulLayout(name);
    ASSERT_NE(layout, nullptr);
    const Bytes font = jamo_fonts::ShapedFont(*layout);
    for (const size_t at : {size_t{20000}, size_t{20037}, size_t{20101}, size_t{20162}}) {
      SCOPED_TRACE(std::string(name) + " at " + std::to_string(at));
      const Bytes bytes = InNoise(font, at, 20000, static_cast<uint32_t>(at));
      const RawLayout want = Layout(16, 16, static_cast<int64_t>(at), layout->Glyphs());
      const std::vector<FontHit> hits = Find(bytes);
      ASSERT_FALSE(hits.empty());
      EXPECT_EQ(LayoutText(hits.front().layout), LayoutText(want)) << hits.front().score;
      EXPECT_GE(hits.front().score, DefaultMinScore);
    }
  }
}

// CJK ideographs leave few bytes clear and change much from row to row; a run of them among
// noise must still be found whole, not only the parts of it that look most like other fonts.
TEST(FindFonts, DenseIdeographsAreFoundWhole) {
  const std::map<uint32_t, Bytes> unifont = unifont_glyphs::Wide();
  ASSERT_FALSE(unifont.empty()) << "unifont.hex is missing";
  struct Row {
    uint32_t first;
    int64_t count;
    size_t at;
  };
  for (const Row row : {Row{0x4E00, 300, 30011}, Row{0x5800, 250, 40003}, Row{0x8C00, 400, 29990},
                        Row{0x9A00, 200, 50021}}) {
    SCOPED_TRACE("from code point " + std::to_string(row.first) + " at " + std::to_string(row.at));
    Bytes font;
    for (uint32_t code = row.first; code < row.first + row.count; ++code) {
      ASSERT_EQ(unifont.count(code), 1u);
      font.insert(font.end(), unifont.at(code).begin(), unifont.at(code).end());
    }
    const Bytes bytes = InNoise(font, row.at, 30000, row.first);
    const RawLayout want = Layout(16, 16, static_cast<int64_t>(row.at), row.count);
    const std::vector<FontHit> hits = Find(bytes);
    ASSERT_FALSE(hits.empty());
    EXPECT_EQ(LayoutText(hits.front().layout), LayoutText(want)) << hits.front().score;
    EXPECT_GE(hits.front().score, DefaultMinScore);
  }
}

// A Korean font of the whole KS X 1001 table in code order: symbols, kana and Cyrillic, blank
// rows, the Hangul syllables, a blank row, the Hanja. Its parts are drawn unlike each other, yet
// it is one font, from its first inked glyph to its last.
TEST(FindFonts, WholeKsX1001TableIsOneHit) {
  const std::map<uint32_t, Bytes> unifont = unifont_glyphs::Wide();
  ASSERT_FALSE(unifont.empty()) << "unifont.hex is missing";
  iconv_t convert = iconv_open("UTF-32LE", "EUC-KR");
  ASSERT_NE(convert, reinterpret_cast<iconv_t>(-1));
  Bytes font;
  int64_t first = -1, last = -1;
  for (int row = 0xA1; row <= 0xFE; ++row) {
    for (int cell = 0xA1; cell <= 0xFE; ++cell) {
      char in[2] = {static_cast<char>(row), static_cast<char>(cell)};
      uint8_t out[4] = {};
      char* from = in;
      char* to = reinterpret_cast<char*>(out);
      size_t inLeft = 2, outLeft = 4;
      iconv(convert, nullptr, nullptr, nullptr, nullptr);
      const bool known = iconv(convert, &from, &inLeft, &to, &outLeft) != static_cast<size_t>(-1);
      const uint32_t code =
          static_cast<uint32_t>(out[0] | out[1] << 8 | out[2] << 16 | out[3] << 24);
      const auto glyph = known ? unifont.find(code) : unifont.end();
      const int64_t index = static_cast<int64_t>(font.size() / 32);
      if (glyph == unifont.end()) {
        font.resize(font.size() + 32);
        continue;
      }
      font.insert(font.end(), glyph->second.begin(), glyph->second.end());
      if (std::any_of(glyph->second.begin(), glyph->second.end(), [](uint8_t b) { return b; })) {
        if (first < 0) first = index;
        last = index;
      }
    }
  }
  iconv_close(convert);
  ASSERT_EQ(font.size(), size_t{94 * 94 * 32});
  ASSERT_GT(last - first, 8000);
  for (const size_t at : {size_t{40003}, size_t{65536}}) {
    SCOPED_TRACE("at " + std::to_string(at));
    const Bytes bytes = InNoise(font, at, 20000, static_cast<uint32_t>(at));
    const RawLayout want = Layout(16, 16, static_cast<int64_t>(at) + first * 32, last - first + 1);
    const std::vector<FontHit> hits = Find(bytes);
    size_t over = 0;
    for (const FontHit& hit : hits)
      over += hit.score >= DefaultMinScore && hit.layout.offset < want.End() &&
              want.offset < hit.layout.End();
    ASSERT_FALSE(hits.empty());
    EXPECT_EQ(LayoutText(hits.front().layout), LayoutText(want)) << hits.front().score;
    EXPECT_GE(hits.front().score, DefaultMinScore);
    EXPECT_EQ(over, 1u);
  }
}
