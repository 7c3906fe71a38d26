// compose: the tool's exports of composed Hangul, read back by the format readers.
#include <gtest/gtest.h>

#include <QImage>
#include <cstring>

#include "../common/jamo_fonts.h"
#include "Font_formats.h"
#include "Hangul_compose.h"
#include "tool_run.h"

namespace {

using namespace tesvirk;

// The lookup's result is dereferenced unchecked, so the name has to be one that FindHangulLayout
// knows.
const HangulLayout& Layout8() {
  return *FindHangulLayout("8x4x4");
}

// Runs the tool on a jamo font in a file and compares the output with what `reference_`, opened on
// the same bytes, composes in memory. Agreement shows that the export is right, not that the
// composing is; the comparison with a kept picture covers that.
class ComposeTool : public testing::Test {
 protected:
  void SetUp() override {
    jamo_ = jamo_fonts::NumberedFont(Layout8());
    WriteBytes(dir_ / "jamo.fnt", jamo_);
    ASSERT_FALSE(JamoFont::Open(jamo_, Layout8(), 0, false, reference_));
  }

  // A 16x16 glyph is 16 rows of two bytes, with the leftmost pixel in the high bit.
  std::vector<uint8_t> Expected(uint32_t code) const {
    std::vector<uint8_t> glyph(32);
    reference_.Compose(code, glyph.data());
    return glyph;
  }

  TempDir dir_;
  Bytes jamo_;
  JamoFont reference_;
};

TEST_F(ComposeTool, ExportsCarryEverySyllableAndJamoAtItsCodePoint) {
  for (const char* name : {"out.bdf", "out.psf", "out.hex"}) {
    const ToolResult run = RunTool({"compose", "jamo.fnt", name}, dir_);
    ASSERT_EQ(run.status, 0) << name << run.err;
    Font font;
    Warnings warnings;
    ASSERT_FALSE(LoadFont(dir_ / name, std::nullopt, ReadOptions{}, font, warnings)) << name;
    ASSERT_EQ(font.Count(), SyllableCount + CompatJamoCount) << name;
    // Counted because the loop alone would pass a font without any mappings. The total must equal
    // the glyph count, one code point for each glyph.
    int checked = 0;
    for (const Mapping& m : font.unicode) {
      const std::vector<uint8_t> expected = Expected(m.code);
      ASSERT_TRUE(IsComposedHangul(m.code)) << name << std::hex << m.code;
      ASSERT_EQ(font.Width(m.glyph), 16) << name;
      ASSERT_EQ(std::memcmp(font.Glyph(m.glyph), expected.data(), 32), 0)
          << name << std::hex << m.code;
      ++checked;
    }
    EXPECT_EQ(checked, SyllableCount + CompatJamoCount) << name;
  }
}

TEST_F(ComposeTool, RawAndProofSheetHoldTheSyllablesInUnicodeOrder) {
  ASSERT_EQ(RunTool({"compose", "jamo.fnt", "all.Fnt"}, dir_).status, 0);
  const Bytes raw = ReadBytes(dir_ / "all.Fnt");
  // 11172 syllables x 32 bytes, which leaves no room for a header or for separate jamo.
  ASSERT_EQ(raw.size(), 357504u);
  for (int32_t s = 0; s < SyllableCount; ++s) {
    ASSERT_EQ(std::memcmp(raw.data() + s * 32, Expected(FirstSyllable + s).data(), 32), 0) << s;
  }

  ASSERT_EQ(RunTool({"compose", "jamo.fnt", "proof.png"}, dir_).status, 0);
  const QImage png(QString::fromStdString(dir_ / "proof.png"));
  // 48 syllables to a row make 768 pixels; 11172 / 48 rounds up to 233 rows of 16 pixels, or 3728.
  ASSERT_EQ(png.size(), QSize(768, 3728));
  // The first cell, the second cell of the second row (49 = 48 + 1), and the last syllable, in
  // column 35 of row 232 counted from 0.
  for (const int32_t s : {0, 49, 11171}) {
    const std::vector<uint8_t> expected = Expected(FirstSyllable + s);
    for (int y = 0; y < 16; ++y) {
      for (int x = 0; x < 16; ++x) {
        const bool ink = (expected[y * 2 + x / 8] & (0x80 >> (x % 8))) != 0;
        ASSERT_EQ(qGray(png.pixel(s % 48 * 16 + x, s / 48 * 16 + y)) < 128, ink) << s;
      }
    }
  }
}

TEST_F(ComposeTool, TextIsDrawnWithTheLatinCompanion) {
  // Each glyph's top row holds its own number and its other rows are blank, so pixel row 0 shows
  // which glyph was drawn: for `A`, 0x41 sets x = 1 and x = 7.
  Bytes latin(4096, 0);
  for (size_t n = 0; n < 256; ++n)
    latin[n * 16] = static_cast<uint8_t>(n);
  WriteBytes(dir_ / "latin.fnt", latin);
  const ToolResult run = RunTool(
      {"compose", "--text", "A각\xF0\x9F\x98\x80", "--latin", "latin.fnt", "jamo.fnt", "t.png"},
      dir_);
  ASSERT_EQ(run.status, 0) << run.err;
  // A character that neither font can draw is reported but is no failure. It still takes up 8
  // pixels, the last term of the expected width.
  EXPECT_NE(run.err.find("1 characters have no glyph"), std::string::npos) << run.err;
  const QImage png(QString::fromStdString(dir_ / "t.png"));
  ASSERT_EQ(png.size(), QSize(8 + 16 + 8, 16));
  for (int x = 0; x < 8; ++x)
    EXPECT_EQ(qGray(png.pixel(x, 0)) < 128, ((0x41 << x) & 0x80) != 0);
  const std::vector<uint8_t> gak = Expected(0xAC01);
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 16; ++x)
      EXPECT_EQ(qGray(png.pixel(8 + x, y)) < 128, (gak[y * 2 + x / 8] & (0x80 >> (x % 8))) != 0);
  }
}

// Syllables of a font drawn like real jamo, looked at and kept: each piece where its set puts it.
TEST_F(ComposeTool, SyllablesLookAsCheckedByEye) {
  WriteBytes(dir_ / "shaped.fnt", jamo_fonts::ShapedFont(Layout8()));
  const ToolResult run =
      RunTool({"compose", "--text", "가각고곡과귀남몽왕", "shaped.fnt", "eye.png"}, dir_);
  ASSERT_EQ(run.status, 0) << run.err;
  const QImage made(QString::fromStdString(dir_ / "eye.png"));
  const QImage kept(QStringLiteral(TESVIRK_FIXTURES "/hangul_pieces_in_place_8x4x4.png"));
  // The kept picture's size is checked on its own first: if neither picture loaded, both would be
  // 0x0 and would compare as equal.
  ASSERT_EQ(kept.size(), QSize(9 * 16, 16));
  ASSERT_EQ(made.size(), kept.size());
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < kept.width(); ++x)
      ASSERT_EQ(qGray(made.pixel(x, y)), qGray(kept.pixel(x, y))) << x << "," << y;
  }
}

TEST_F(ComposeTool, LayoutFromSizeHeaderOrChoice) {
  Bytes withHeader = {'H', 'D'};
  withHeader.insert(withHeader.end(), jamo_.begin(), jamo_.end());
  WriteBytes(dir_ / "header.fnt", withHeader);
  ToolResult run = RunTool({"compose", "header.fnt", "h.Fnt"}, dir_);
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.err.find("skipping the first 2 bytes"), std::string::npos);
  // The comma operator runs the tool for its side effect and then yields the path, so j.Fnt exists
  // by the time it is read. The last check of this test reads it again.
  EXPECT_EQ(ReadBytes(dir_ / "h.Fnt"),
            ReadBytes((RunTool({"compose", "jamo.fnt", "j.Fnt"}, dir_), dir_ / "j.Fnt")));

  // 20000 bytes are more than the 11520 of this layout and match no layout by size, so the tool
  // refuses to choose. Once the layout is named, it takes the leading part and ignores the zeros
  // after it.
  Bytes longer = jamo_;
  longer.resize(20000, 0);
  WriteBytes(dir_ / "longer.fnt", longer);
  EXPECT_EQ(RunTool({"compose", "longer.fnt", "l.Fnt"}, dir_).status, 1);
  EXPECT_EQ(RunTool({"compose", "--layout", "8x4x4", "longer.fnt", "l.Fnt"}, dir_).status, 0);
  EXPECT_EQ(ReadBytes(dir_ / "l.Fnt"), ReadBytes(dir_ / "j.Fnt"));
}

TEST_F(ComposeTool, BadInputIsRefusedWithAMessage) {
  WriteBytes(dir_ / "empty.fnt", {});
  WriteBytes(dir_ / "small.fnt", Bytes(1000, 0xFF));
  struct Case {
    std::vector<std::string> args;
    int status;
    const char* says;
  };
  // Status 2 marks a wrong command line and 1 a font that is missing or does not suit the request.
  const Case cases[] = {
      {{"compose", "empty.fnt", "o.hex"}, 1, "no glyph"},
      {{"compose", "small.fnt", "o.hex"}, 1, "fit no Hangul layout"},
      {{"compose", "--layout", "10x4x4", "small.fnt", "o.hex"}, 1, "shorter than the 10x4x4"},
      {{"compose", "--raw", "8x16", "jamo.fnt", "o.hex"},
       1,
       "jamo.fnt: a jamo font has glyphs of 16x16, and these are 8x16"},
      {{"compose", "--layout", "2x1x2", "jamo.fnt", "o.hex"}, 2, "8x4x4 and 10x4x4"},
      {{"compose", "missing.fnt", "o.hex"}, 1, "missing.fnt"},
      {{"compose", "jamo.fnt"}, 2, "one jamo font"},
      {{"compose", "jamo.fnt", "o.unknown"}, 2, "--to"},
      {{"compose", "--latin", "jamo.fnt", "jamo.fnt", "o.png"}, 2, "--text"},
      {{"compose", "--text", "가", "--latin", "small.fnt", "jamo.fnt", "o.png"},
       1,
       "code page 437"},
      {{"compose", "--text", "", "jamo.fnt", "o.png"}, 2, "--text: the text is empty"},
      // A line of text is a picture, whatever else is asked for.
      {{"compose", "--text", "가", "--to", "bdf", "jamo.fnt", "o.bdf"}, 2, "PNG picture"},
      {{"compose", "--text", "가", "jamo.fnt", "o.bdf"}, 2, "o.bdf: a line of text can only"},
  };
  for (const Case& c : cases) {
    const ToolResult run = RunTool(c.args, dir_);
    EXPECT_EQ(run.status, c.status) << c.args.back() << run.err;
    EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
  }
  // Checked after the loop, so an output left under these names by any of the cases fails the
  // test.
  EXPECT_FALSE(fs::exists(dir_ / "o.hex"));
  EXPECT_FALSE(fs::exists(dir_ / "o.png"));
  EXPECT_FALSE(fs::exists(dir_ / "o.bdf"));
}

}  // namespace
