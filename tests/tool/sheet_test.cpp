// tesvirk-tool sheet: the PNG it writes, read back by Qt's decoder and compared pixel for pixel
// with the sheet worked out from the font's bytes; and what it does with bad requests.
#include <gtest/gtest.h>

#include <QImage>

#include "../common/sheet_reference.h"
#include "tool_run.h"

namespace {

using tesvirk::GlyphView;
using tesvirk::SheetLayout;

// Pixels that differ between the PNG and the sheet of `bits`; -1 when it is not a PNG of the
// sheet's size.
int64_t Differences(const Bytes& png, const Bytes& bits, int32_t cellWidth,
                    const SheetLayout& layout) {
  QImage image;
  if (!image.loadFromData(png.data(), static_cast<int>(png.size()), "PNG")) return -1;
  const GlyphView glyphs{bits.data(), static_cast<int64_t>(bits.size() / (2 * cellWidth)),
                         cellWidth};
  if (image.width() != layout.Width(cellWidth) || image.height() != layout.Height(glyphs.count))
    return -1;
  image = image.convertToFormat(QImage::Format_Grayscale8);
  int64_t wrong = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      wrong += image.constScanLine(y)[x] != SheetPixel(glyphs, layout, x, y);
  return wrong;
}

struct SheetCase {
  const char* name;
  std::vector<std::string> args;  // the font is font.Fnt; the output out.png or "-"
  int32_t cellWidth;
  int64_t glyphs;
  SheetLayout layout;
};

void PrintTo(const SheetCase& c, std::ostream* os) {
  *os << c.name;
}

class SheetTest : public ::testing::TestWithParam<SheetCase> {};

TEST_P(SheetTest, ThePngIsTheSheet) {
  const SheetCase& c = GetParam();
  TempDir dir;
  const Bytes bits = RandomBytes(static_cast<size_t>(c.glyphs) * 2 * c.cellWidth, 11);
  Bytes file = bits;
  file.insert(file.end(), {1, 2, 3});  // a tail the sheet leaves out
  WriteBytes(dir / "font.Fnt", file);
  const ToolResult result = RunTool(c.args, dir);
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.err, "");
  const bool toStdout = c.args.back() == "-";
  const Bytes png =
      toStdout ? Bytes(result.out.begin(), result.out.end()) : ReadBytes(dir / "out.png");
  if (!toStdout) {
    EXPECT_EQ(result.out, "");
  }
  EXPECT_EQ(Differences(png, bits, c.cellWidth, c.layout), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Table, SheetTest,
    ::testing::Values(
        SheetCase{"kind_1", {"sheet", "-k", "1", "font.Fnt", "out.png"}, 8, 49, {}},
        SheetCase{"kind_16x16", {"sheet", "--kind=16x16", "font.Fnt", "out.png"}, 16, 100, {}},
        SheetCase{"to_standard_output", {"sheet", "-k2", "font.Fnt", "-"}, 16, 48, {}},
        SheetCase{"scaled_grid_columns",
                  {"sheet", "-k", "8x16", "--scale", "3", "--columns", "7", "--grid", "font.Fnt",
                   "out.png"},
                  8,
                  30,
                  {7, 3, true}},
        SheetCase{"small", {"sheet", "-k", "1", "--small", "font.Fnt", "out.png"}, 8, 300, {}},
        SheetCase{"largest_scale_one_column",
                  {"sheet", "-k", "2", "--scale=16", "--columns=1", "font.Fnt", "out.png"},
                  16,
                  3,
                  {1, 16, false}}),
    [](const ::testing::TestParamInfo<SheetCase>& info) { return std::string(info.param.name); });

class SheetRefusalTest : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(SheetRefusalTest, TellsWhyAndKeepsTheOldOutput) {
  const RefusalCase& c = GetParam();
  TempDir dir;
  WriteBytes(dir / "font.Fnt", RandomBytes(32 * 10, 1));
  WriteBytes(dir / "short.Fnt", Bytes(15, 0xFF));
  WriteBytes(dir / "out.png", {'o', 'l', 'd'});
  const ToolResult result = RunTool(c.args, dir);
  EXPECT_EQ(result.status, c.status);
  EXPECT_NE(result.err.find(c.err), std::string::npos) << result.err;
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(ReadBytes(dir / "out.png"), (Bytes{'o', 'l', 'd'}));
  for (const auto& entry : fs::directory_iterator(dir.Path()))
    EXPECT_EQ(entry.path().filename().string().find(".out.png"), std::string::npos)
        << "a temporary was left: " << entry.path();
}

INSTANTIATE_TEST_SUITE_P(
    Table, SheetRefusalTest,
    ::testing::Values(RefusalCase{"raw_without_kind",
                                  {"sheet", "font.Fnt", "out.png"},
                                  2,
                                  "font.Fnt: a raw font needs -k 1 (8x16) or -k 2 (16x16)"},
                      RefusalCase{"unknown_kind",
                                  {"sheet", "-k", "3", "font.Fnt", "out.png"},
                                  2,
                                  "unknown kind '3'"},
                      RefusalCase{"scale_zero",
                                  {"sheet", "-k", "1", "--scale", "0", "font.Fnt", "out.png"},
                                  2,
                                  "--scale: expects a whole number from 1 to 16, '0'"},
                      RefusalCase{"scale_past_16",
                                  {"sheet", "-k", "1", "--scale=17", "font.Fnt", "out.png"},
                                  2,
                                  "--scale"},
                      RefusalCase{"columns_not_a_number",
                                  {"sheet", "-k", "1", "--columns", "4x", "font.Fnt", "out.png"},
                                  2,
                                  "--columns"},
                      RefusalCase{"kind_without_value",
                                  {"sheet", "font.Fnt", "out.png", "-k"},
                                  2,
                                  "option needs a value: -k"},
                      RefusalCase{"one_operand",
                                  {"sheet", "-k", "1", "font.Fnt"},
                                  2,
                                  "sheet: give one font and one PNG file"},
                      RefusalCase{"missing_font",
                                  {"sheet", "-k", "1", "missing.Fnt", "out.png"},
                                  1,
                                  "missing.Fnt: the file cannot be opened: it does not exist"},
                      RefusalCase{"shorter_than_a_glyph",
                                  {"sheet", "-k", "1", "short.Fnt", "out.png"},
                                  1,
                                  "short.Fnt: the file is shorter than one glyph"},
                      RefusalCase{"output_folder_missing",
                                  {"sheet", "-k", "1", "font.Fnt", "no/out.png"},
                                  1,
                                  "no/out.png: the file cannot be created: "
                                  "the folder it goes in does not exist"}),
    [](const ::testing::TestParamInfo<RefusalCase>& info) { return std::string(info.param.name); });

}  // namespace
