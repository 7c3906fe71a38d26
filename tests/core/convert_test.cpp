// Code pages, code points given to raw fonts, and raw fonts made from fonts known by code point.
#include <gtest/gtest.h>

#include <set>

#include "format_support.h"

namespace tesvirk {
namespace {

// Three checks in turn: single bytes against known code points, then that no page gives one code
// to two bytes, then that unknown page numbers are refused instead of yielding a partly filled
// table.
TEST(CodePages, MapBytesThroughIconvWithThePcPictures) {
  struct Row {
    int32_t page;
    uint8_t byte;
    uint32_t code;
  };
  // The two pages differ at 0x14. In 437 it becomes U+00B6, but 850 already has that character at
  // 0xF4, so there 0x14 keeps its control code, and so does 0x15. Giving it the picture as well
  // would put one code on two bytes and break the count of 256 below.
  const Row rows[] = {
      {437, 0x00, 0x0000}, {437, 0x01, 0x263A}, {437, 0x0D, 0x266A}, {437, 0x1F, 0x25BC},
      {437, 0x20, 0x0020}, {437, 0x41, 0x0041}, {437, 0x7F, 0x2302}, {437, 0x80, 0x00C7},
      {437, 0xB0, 0x2591}, {437, 0xE1, 0x00DF}, {437, 0xFF, 0x00A0}, {850, 0x01, 0x263A},
      {850, 0x7F, 0x2302}, {850, 0x9B, 0x00F8}, {850, 0xD5, 0x0131}, {850, 0xEE, 0x00AF},
      {437, 0x14, 0x00B6}, {850, 0x14, 0x0014}, {850, 0xF4, 0x00B6}, {850, 0x15, 0x0015},
  };
  for (const Row& row : rows) {
    std::array<uint32_t, 256> codes{};
    // A Problem tests true when something went wrong, so ASSERT_FALSE here and below means the
    // call succeeded.
    ASSERT_FALSE(CodePageCodes(row.page, codes));
    EXPECT_EQ(codes[row.byte], row.code) << row.page << " byte " << int{row.byte};
  }
  for (int32_t page : {437, 850}) {
    std::array<uint32_t, 256> codes{};
    ASSERT_FALSE(CodePageCodes(page, codes));
    EXPECT_EQ(std::set<uint32_t>(codes.begin(), codes.end()).size(), 256u) << page;
  }
  std::array<uint32_t, 256> codes{};
  EXPECT_EQ(CodePageCodes(12345, codes).status, Status::UnsupportedCodePage);
  EXPECT_EQ(CodePageCodes(0, codes).status, Status::UnsupportedCodePage);
}

// The prefix may be "cp" or "IBM", but what follows must be digits to the end: a prefix alone, a
// trailing letter or a sign gives no page.
TEST(CodePages, NamesAreNumbersWithOrWithoutAPrefix) {
  EXPECT_EQ(CodePageFromName("437"), 437);
  EXPECT_EQ(CodePageFromName("cp850"), 850);
  EXPECT_EQ(CodePageFromName("IBM437"), 437);
  EXPECT_EQ(CodePageFromName("CP"), std::nullopt);
  EXPECT_EQ(CodePageFromName("latin1"), std::nullopt);
  EXPECT_EQ(CodePageFromName("437x"), std::nullopt);
  EXPECT_EQ(CodePageFromName("-437"), std::nullopt);
}

TEST(AssignCodes, GivesGlyphsCodesFromFirstOrTheCodePage) {
  Font font = RawFont(8, 256);
  ASSERT_FALSE(AssignCodes(font, 0x100));
  // Glyph n gets first + n, so the last of 256 glyphs has 0x100 + 255 = 0x1FF.
  EXPECT_EQ(font.unicode.front(), (Mapping{0x100, 0}));
  EXPECT_EQ(font.unicode.back(), (Mapping{0x1FF, 255}));
  ASSERT_FALSE(AssignCodePage(font, 437));
  EXPECT_EQ(font.unicode[1], (Mapping{0x263A, 1}));
  // Still 256 entries after the second assignment: the code page's codes replace the earlier ones
  // and are not added to them.
  EXPECT_EQ(font.unicode.size(), 256u);

  Font two = RawFont(16, 2);
  // With two glyphs the second would need LastCode + 1. Starting one lower makes the second land
  // exactly on LastCode, which is allowed.
  EXPECT_EQ(AssignCodes(two, LastCode).status, Status::BadCode);
  EXPECT_FALSE(AssignCodes(two, LastCode - 1));
  EXPECT_EQ(AssignCodePage(two, 437).status, Status::CodePageNeeds256Glyphs);
  EXPECT_EQ(AssignCodePage(two, 437).detail, "2");
}

// Glyphs 'A', 'B' (narrow) and U+4E00 (wide), as a hex file gives them.
Font ThreeGlyphs() {
  // Two hex digits make a byte: 32 digits are 16 rows of one byte (8 x 16), 64 digits are 16 rows
  // of two (16 x 16). Every row is thus 0x11 for 'A', 0x22 for 'B' and solid ink for the wide
  // glyph, which lets the tests tell them apart by one byte.
  std::string hex = "0041:" + std::string(32, '1') + "\n0042:" + std::string(32, '2') +
                    "\n4E00:" + std::string(64, 'F') + "\n";
  return ReadOk(BytesOf(hex), Format::Hex);
}

// The cells stand for 0x40 to 0x43. 'A' and 'B' fill cells 1 and 2, cells 0 and 3 stay blank, and
// U+4E00 is counted as outside.
TEST(MakeRaw, ARangeOfCodePointsGivesBlankCellsAndLeavesTheRestOut) {
  RawOptions options;
  options.first = 0x40;
  options.count = 4;
  RawReport report;
  const Font raw = RawOf(ThreeGlyphs(), options, &report);
  EXPECT_EQ(raw.cellWidth, 8);  // the wide glyph was not taken
  ASSERT_EQ(raw.Count(), 4);
  EXPECT_EQ(report.blankCells, 2);
  EXPECT_EQ(report.glyphsOutside, 1);
  EXPECT_EQ(raw.Glyph(0)[0], 0x00);
  EXPECT_EQ(raw.Glyph(1)[0], 0x11);
  EXPECT_EQ(raw.Glyph(2)[15], 0x22);
  EXPECT_EQ(raw.Glyph(3)[0], 0x00);
  // A raw font carries no codes or widths; a glyph is known by its position alone.
  EXPECT_TRUE(raw.unicode.empty());
  EXPECT_TRUE(raw.widths.empty());
}

TEST(MakeRaw, AWideGlyphMakesCellsWideAndNarrowOnesTakeTheLeftHalf) {
  RawReport report;
  // Without options the range runs from code 0 to the font's highest, so 0x4E00 + 1 cells for
  // three glyphs, all others blank. Cells have two bytes a row: [0] is the left half of the top
  // row, [1] the right half, [31] the end of the last row.
  const Font raw = RawOf(ThreeGlyphs(), {}, &report);
  EXPECT_EQ(raw.cellWidth, 16);
  ASSERT_EQ(raw.Count(), 0x4E01);
  EXPECT_EQ(report.blankCells, 0x4E01 - 3);
  EXPECT_EQ(raw.Glyph(0x41)[0], 0x11);
  EXPECT_EQ(raw.Glyph(0x41)[1], 0x00);
  EXPECT_EQ(raw.Glyph(0x4E00)[31], 0xFF);

  RawOptions narrow;
  narrow.cellWidth = 8;
  Font out;
  // A width that was asked for is not stretched. The error names the glyph by its index in the
  // source font and by its code, and the output stays empty.
  const Problem problem = MakeRaw(ThreeGlyphs(), narrow, out, report);
  EXPECT_EQ(problem.status, Status::BadGlyph);
  EXPECT_EQ(problem.glyph, 2);
  EXPECT_EQ(problem.code, 0x4E00u);
  EXPECT_EQ(out.Count(), 0);
}

// A narrower font in a wider cell keeps every pixel on the left, whatever the two widths.
TEST(MakeRaw, ANarrowFontWidenedKeepsItsPixelsOnTheLeft) {
  for (const auto& [from, to] : {std::pair{8, 16}, {8, 9}, {5, 24}, {12, 16}, {16, 64}}) {
    SCOPED_TRACE(std::to_string(from) + " to " + std::to_string(to));
    Font font;
    font.cellWidth = from;
    font.cellHeight = 7;
    font.bits = RandomBytes(3 * font.GlyphBytes(), 4);
    const size_t fromBytes = static_cast<size_t>(font.RowBytes());
    // Clears the random bits right of the glyph in each row's last byte, so ink lies only inside
    // the cell. For 12 columns the last byte holds 4 of them: 0xFF00 >> 4 ends in 0xF0.
    for (size_t at = fromBytes - 1; at < font.bits.size(); at += fromBytes)
      font.bits[at] &= static_cast<uint8_t>(0xFF00 >> (from - 8 * (fromBytes - 1)));
    RawOptions options;
    options.cellWidth = to;
    const Font raw = RawOf(font, options);
    ASSERT_EQ(raw.cellWidth, to);
    ASSERT_EQ(raw.cellHeight, 7);
    ASSERT_EQ(raw.Count(), 3);
    const size_t toBytes = static_cast<size_t>(raw.RowBytes());
    // Three glyphs of seven rows, compared as 21 rows in one run. Each must be the source row's
    // bytes followed by zero bytes up to the new row length.
    for (size_t row = 0; row < 21; ++row) {
      Bytes expected(toBytes, 0);
      std::copy(font.bits.begin() + row * fromBytes, font.bits.begin() + (row + 1) * fromBytes,
                expected.begin());
      EXPECT_EQ(Bytes(raw.bits.begin() + row * toBytes, raw.bits.begin() + (row + 1) * toBytes),
                expected)
          << row;
    }
  }
}

// What the window and -k do with a font of fewer than 16 rows: centred down, the odd row below.
TEST(CentreInCell, PutsAShortFontInTheMiddleAndRefusesALargerOne) {
  Font font;
  font.cellWidth = 6;
  font.cellHeight = 13;
  font.bits = Bytes(2 * 13, 0xFC);
  font.unicode = {{0x41, 1}};
  Font centred;
  ASSERT_FALSE(CentreInCell(font, 8, 16, centred));
  EXPECT_EQ(centred.cellWidth, 8);
  EXPECT_EQ(centred.cellHeight, 16);
  EXPECT_EQ(centred.unicode, font.unicode);
  Bytes expected(2 * 16, 0);
  // 16 - 13 leaves three rows over: one goes above and two below, so the ink fills rows 1 to 13 of
  // each cell.
  for (int n = 0; n < 2; ++n)
    std::fill(expected.begin() + n * 16 + 1, expected.begin() + n * 16 + 14, 0xFC);
  EXPECT_EQ(centred.bits, expected);
  // The output starts as a copy of the font, so the last check shows that a refusal, for height
  // (12 < 13) or width (5 < 6), leaves it untouched. The detail gives the font's own size.
  Font out = font;
  EXPECT_EQ(CentreInCell(font, 8, 12, out).status, Status::BadGlyph);
  EXPECT_EQ(CentreInCell(font, 5, 16, out).detail, "6x13");
  EXPECT_EQ(out.bits, font.bits);
}

TEST(MakeRaw, PsfKeepsItsOrderUnlessCodesAreAsked) {
  Font psf = RawFont(8, 256, 3);
  ASSERT_FALSE(AssignCodePage(psf, 850));
  // Known by position: made raw as it stands, whatever its codes.
  EXPECT_EQ(RawOf(psf).bits, psf.bits);
  // By code page: byte n's character wherever the font has it.
  std::reverse(psf.unicode.begin(), psf.unicode.end());
  // With the table reversed as well, the character of byte n now belongs to glyph 255 - n: 'A'
  // (65) moves to glyph 190. A conversion that went by position would give the wrong shapes.
  for (Mapping& m : psf.unicode)
    m.glyph = 255 - m.glyph;
  RawOptions options;
  options.codePage = 850;
  const Font raw = RawOf(psf, options);
  for (int n = 0; n < 256; ++n)
    EXPECT_TRUE(std::equal(raw.Glyph(n), raw.Glyph(n) + 16, psf.Glyph(255 - n))) << n;
}

// This font has no codes, so first and count are glyph numbers here: glyphs 32 to 127.
TEST(MakeRaw, ARawFontCanBeCutByGlyphNumber) {
  const Font font = RawFont(16, 256, 8);
  RawOptions options;
  options.first = 32;
  options.count = 96;
  const Font raw = RawOf(font, options);
  EXPECT_EQ(raw.Count(), 96);
  EXPECT_TRUE(std::equal(raw.bits.begin(), raw.bits.end(), font.Glyph(32)));
}

TEST(MakeRaw, RefusesRangesPastTheLastCodePoint) {
  struct Row {
    uint32_t first;
    int64_t count;
    Status status;
  };
  // The end of the range counts, not just its start: LastCode with two cells runs one past. A
  // count of zero is a valid range but an empty font, and a range holding none of the font's
  // glyphs is accepted, giving a blank cell.
  const Row rows[] = {{LastCode + 1, 1, Status::BadCode}, {LastCode, 2, Status::BadCode},
                      {0, -1, Status::BadCode},           {0, int64_t{1} << 40, Status::BadCode},
                      {0x40, 0, Status::EmptyFont},       {LastCode, 1, Status::Ok}};
  for (const Row& row : rows) {
    RawOptions options;
    options.first = row.first;
    options.count = row.count;
    Font raw;
    RawReport report;
    EXPECT_EQ(MakeRaw(ThreeGlyphs(), options, raw, report).status, row.status)
        << row.first << " " << row.count;
  }
}

TEST(MakeRaw, RawToPsf2ByCodePageAndBackGivesTheSameBytes) {
  Font font = RawFont(8, 256, 11);
  ASSERT_FALSE(AssignCodePage(font, 437));
  // Goes through a written and reread PSF2 file, so the codes used to put the glyphs back in byte
  // order are those stored in that file.
  const Font psf = ReadOk(WriteOk(font, Format::Psf2), Format::Psf2);
  RawOptions options;
  options.codePage = 437;
  Font plain = font;
  plain.unicode.clear();
  EXPECT_EQ(RawOf(psf, options).bits, plain.bits);
}

}  // namespace
}  // namespace tesvirk
