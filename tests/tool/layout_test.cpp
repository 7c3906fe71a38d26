// tesvirk-tool with raw layouts: --raw for an input in any layout, --to LAYOUT for an output,
// checked against files written and read here a pixel at a time; and layouts that are malformed
// or do not fit, which leave any old output alone.
#include <gtest/gtest.h>

#include <QImage>
#include <cctype>

#include "../common/raw_reference.h"
#include "tool_run.h"

namespace {

tesvirk::RawLayout Parsed(const std::string& text) {
  tesvirk::RawLayout layout;
  EXPECT_FALSE(tesvirk::ParseLayout(text, layout)) << text;
  return layout;
}

// Pixels of glyph n, the same for the same n in every layout.
bool Ink(int64_t n, int32_t x, int32_t y) {
  return ((n * 7 + x * 3 + y * 5 + (x * y) % 11) % 4) == 0;
}

class LayoutTool : public ::testing::TestWithParam<std::string> {
 protected:
  ToolResult Run(const std::vector<std::string>& args) { return RunTool(args, dir); }
  TempDir dir;
};

// A file in the layout, with junk before its glyphs and in their padding, converted to the plain
// layout of its cell gives the pixels as written; converted back, a new file with only the
// pixels' bits set.
TEST_P(LayoutTool, ConvertReadsAndWritesTheLayoutPixelForPixel) {
  const tesvirk::RawLayout layout = Parsed(GetParam());
  const int64_t count = layout.count != 0 ? layout.count : 20;
  Bytes file = WriteReference(layout, count, Ink);
  // Junk wherever no pixel is: before, between and after the glyphs, and in padding bits.
  const Bytes junk = RandomBytes(file.size() + 7, 9);
  Bytes pixelBits(file.size(), 0);
  for (int64_t n = 0; n < count; ++n)
    for (int32_t y = 0; y < layout.height; ++y)
      for (int32_t x = 0; x < layout.width; ++x) {
        const BitPlace at = PlaceOf(layout, x, y);
        pixelBits[layout.offset + n * layout.Stride() + at.byte] |= uint8_t(1 << at.bit);
      }
  Bytes messy = file;
  for (size_t i = 0; i < file.size(); ++i)
    messy[i] |= junk[i] & ~pixelBits[i];
  messy.insert(messy.end(), junk.end() - 7, junk.end());
  WriteBytes(dir / "in.bin", messy);

  const std::string cell = std::to_string(layout.width) + "x" + std::to_string(layout.height);
  ToolResult result = Run({"convert", "--raw", GetParam(), "in.bin", "--to", cell, "plain.bin"});
  ASSERT_EQ(result.status, 0) << result.err;
  tesvirk::RawLayout plain = Parsed(cell);
  EXPECT_EQ(ReadBytes(dir / "plain.bin"), WriteReference(plain, count, Ink));

  result = Run({"convert", "--raw", cell, "plain.bin", "--to", GetParam(), "back.bin"});
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(ReadBytes(dir / "back.bin"), file);

  // info says how many glyphs the layout finds and what is left over.
  result = Run({"info", "--json", "--raw", GetParam(), "in.bin"});
  ASSERT_EQ(result.status, 0) << result.err;
  tesvirk::RawLayout fitted = layout;
  ASSERT_FALSE(tesvirk::FitLayout(fitted, messy.size()));
  EXPECT_NE(result.out.find("\"raw\":{\"layout\":\"" + tesvirk::LayoutText(fitted) + "\""),
            std::string::npos)
      << result.out;

  // The sheet shows the glyphs at their own size.
  result = Run({"sheet", "--raw", GetParam(), "--columns", "4", "in.bin", "sheet.png"});
  ASSERT_EQ(result.status, 0) << result.err;
  QImage image;
  ASSERT_TRUE(image.load(QString::fromStdString(dir / "sheet.png")));
  image = image.convertToFormat(QImage::Format_Grayscale8);
  ASSERT_EQ(image.width(), 4 * layout.width);
  ASSERT_EQ(image.height(), (fitted.count + 3) / 4 * layout.height);
  for (int64_t n = 0; n < std::min<int64_t>(count, 8); ++n)
    for (int32_t y = 0; y < layout.height; ++y)
      for (int32_t x = 0; x < layout.width; ++x) {
        const int px = static_cast<int>(n % 4 * layout.width + x);
        const int py = static_cast<int>(n / 4 * layout.height + y);
        ASSERT_EQ(image.pixelColor(px, py).value() == 0, Ink(n, x, y)) << n << ":" << x << "," << y;
      }
}

INSTANTIATE_TEST_SUITE_P(Layouts, LayoutTool,
                         ::testing::Values("8x14,offset=0x83c0,count=256", "8x8", "12x12,lsb",
                                           "6x10,inverse,offset=3,stride=21", "8x16,cols",
                                           "16x16,cols,msb,count=30", "10x13,cols,pages",
                                           "24x24,stride=80,offset=0x10", "64x64,count=2"),
                         [](const auto& info) {
                           std::string name = info.param;
                           for (char& c : name)
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           return name;
                         });

class LayoutRefusal : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(LayoutRefusal, TellsWhyAndKeepsTheOldOutput) {
  const RefusalCase& c = GetParam();
  TempDir dir;
  WriteBytes(dir / "font.bin", RandomBytes(4096, 4));
  WriteBytes(dir / "empty.bin", {});
  WriteBytes(dir / "jamo.bin", RandomBytes(11520, 5));
  for (const char* out : {"out.bin", "out.png", "out.psf"})
    WriteBytes(dir / out, {'o', 'l', 'd'});
  const ToolResult result = RunTool(c.args, dir);
  EXPECT_EQ(result.status, c.status);
  EXPECT_NE(result.err.find(c.err), std::string::npos) << result.err;
  for (const char* out : {"out.bin", "out.png", "out.psf"})
    EXPECT_EQ(ReadBytes(dir / out), (Bytes{'o', 'l', 'd'})) << out;
}

INSTANTIATE_TEST_SUITE_P(
    Table, LayoutRefusal,
    ::testing::Values(
        RefusalCase{"capital_x",
                    {"convert", "--raw", "8X16", "font.bin", "out.psf"},
                    2,
                    "--raw: the layout text is not valid: \"8X16\" is not an item of a layout"},
        RefusalCase{"times_sign",
                    {"sheet", "--raw", "8×16", "font.bin", "out.png"},
                    2,
                    "\"8×16\" is not an item of a layout"},
        RefusalCase{"negative_offset",
                    {"info", "--raw", "8x16,offset=-16", "font.bin"},
                    2,
                    "\"offset=-16\" is not an item"},
        RefusalCase{"count_zero",
                    {"convert", "--raw", "8x16,count=0", "font.bin", "out.psf"},
                    2,
                    "--raw: the layout text is not valid: the count is 0, and must be at least 1"},
        RefusalCase{"offset_past_int64",
                    {"info", "--raw", "8x16,offset=0x8000000000000000", "font.bin"},
                    2,
                    "the offset 0x8000000000000000 is past the largest, 9223372036854775807"},
        RefusalCase{"lsb_with_cols",
                    {"convert", "-k", "1", "font.bin", "--to", "8x16,lsb,cols", "out.bin"},
                    2,
                    "--to: the layout text is not valid: lsb cannot go with cols"},
        RefusalCase{"item_twice",
                    {"compose", "--raw", "16x16,count=1,count=2", "jamo.bin", "out.psf"},
                    2,
                    "\"count\" is given twice"},
        RefusalCase{"width_past_64",
                    {"sheet", "--raw", "65x8", "font.bin", "out.png"},
                    2,
                    "the cell is 65 pixels wide, and may be 1 to 64"},
        RefusalCase{"kind_and_raw",
                    {"convert", "-k", "1", "--raw", "8x16", "font.bin", "out.psf"},
                    2,
                    "give either -k or --raw, not both"},
        RefusalCase{"count_past_the_file",
                    {"convert", "--raw", "8x16,count=300", "font.bin", "out.psf"},
                    1,
                    "font.bin: the layout does not fit the file: the count is 300, and the file "
                    "holds 256 glyphs"},
        RefusalCase{"offset_past_the_file",
                    {"sheet", "--raw", "8x16,offset=4096", "font.bin", "out.png"},
                    1,
                    "font.bin: the layout does not fit the file: the offset 4096 is not inside "
                    "the file's 4096 bytes"},
        RefusalCase{"stride_below_a_glyph",
                    {"info", "--raw", "8x16,stride=15", "font.bin"},
                    1,
                    "the stride of 15 bytes is less than a glyph's 16 bytes"},
        RefusalCase{"empty_file",
                    {"convert", "--raw", "8x16", "empty.bin", "out.psf"},
                    1,
                    "empty.bin: the layout does not fit the file: the file is empty"},
        RefusalCase{"output_shorter_than_the_font",
                    {"convert", "-k", "1", "font.bin", "--to", "8x14", "out.bin"},
                    1,
                    "the layout's cell is 8x14, and the font's is 8x16"},
        RefusalCase{"output_count_below_the_font's",
                    {"convert", "-k", "1", "font.bin", "--to", "8x16,count=10", "out.bin"},
                    1,
                    "out.bin: it has more glyphs than the output can hold: the layout holds 10 "
                    "glyphs"},
        RefusalCase{"jamo_past_the_file",
                    {"compose", "--raw", "16x16,offset=1,count=360", "jamo.bin", "out.psf"},
                    1,
                    "the count is 360, and the file holds 359 glyphs"},
        RefusalCase{"jamo_not_16x16",
                    {"compose", "--layout", "8x4x4", "--raw", "16x15", "jamo.bin", "out.psf"},
                    1,
                    "jamo.bin: a glyph does not fit the cell"}),
    [](const ::testing::TestParamInfo<RefusalCase>& info) {
      std::string name = info.param.name;
      for (char& c : name)
        if (c == '\'') c = '_';
      return name;
    });

// A jamo font after a header is read where --raw says; a layout that is not the jamo sets' is
// told by its glyph count.
TEST(LayoutCompose, ReadsTheJamoFontWhereTheLayoutSays) {
  TempDir dir;
  const Bytes jamo = RandomBytes(11520, 6);
  Bytes headed = RandomBytes(100, 7);
  headed.insert(headed.end(), jamo.begin(), jamo.end());
  WriteBytes(dir / "jamo.bin", jamo);
  WriteBytes(dir / "headed.bin", headed);
  ToolResult plain = RunTool({"compose", "jamo.bin", "--to", "raw", "plain.Fnt"}, dir);
  ASSERT_EQ(plain.status, 0) << plain.err;
  ToolResult after = RunTool(
      {"compose", "--raw", "16x16,offset=100", "headed.bin", "--to", "raw", "after.Fnt"}, dir);
  ASSERT_EQ(after.status, 0) << after.err;
  EXPECT_EQ(ReadBytes(dir / "after.Fnt"), ReadBytes(dir / "plain.Fnt"));
}

}  // namespace

namespace {

// A console font of 8 x 14 is drawn and converted at its own size; -k asks for the design's
// 8 x 16 cell, which it sits in centred, as the window shows it.
TEST(LayoutStandard, FontsKeepTheirOwnSizeUnlessAKindIsAsked) {
  TempDir dir;
  const Bytes glyphs = RandomBytes(256 * 14, 8);
  Bytes psf = {0x36, 0x04, 0, 14};
  psf.insert(psf.end(), glyphs.begin(), glyphs.end());
  WriteBytes(dir / "ega.psf", psf);

  ToolResult result = RunTool({"sheet", "ega.psf", "sheet.png"}, dir);
  ASSERT_EQ(result.status, 0) << result.err;
  QImage image;
  ASSERT_TRUE(image.load(QString::fromStdString(dir / "sheet.png")));
  EXPECT_EQ(image.size(), QSize(48 * 8, 6 * 14));

  result = RunTool({"convert", "ega.psf", "--to", "8x14", "ega.bin"}, dir);
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(ReadBytes(dir / "ega.bin"), glyphs);

  result = RunTool({"convert", "-k", "1", "ega.psf", "ega.Fnt"}, dir);
  ASSERT_EQ(result.status, 0) << result.err;
  Bytes centred(256 * 16, 0);
  for (size_t n = 0; n < 256; ++n)
    std::copy(glyphs.begin() + n * 14, glyphs.begin() + (n + 1) * 14, centred.begin() + n * 16 + 1);
  EXPECT_EQ(ReadBytes(dir / "ega.Fnt"), centred);

  result = RunTool({"info", "ega.psf"}, dir);
  EXPECT_NE(result.out.find(", 256 glyphs, 8x14, no code points"), std::string::npos) << result.out;
}

}  // namespace
