// Reading and writing PSF, hex and BDF in memory: round trips, what each reader makes of its
// format's corners, and a table of bad inputs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>

#include "format_support.h"

namespace tesvirk {
namespace {

// Used mostly for glyph data in hex lines: 32 digits are the 16 bytes of an 8 x 16 glyph, 64
// digits the 32 bytes of a 16 x 16 one.
std::string Digits(char digit, size_t count) {
  return std::string(count, digit);
}

// ---- round trips: raw -> format -> raw gives the same bytes, for both kinds ----

struct TripCase {
  Format format;
  int32_t cellWidth;
};

std::string TripName(const TripCase& trip) {
  // Indexed by the enum's numeric value, so the order here has to follow Format. The cell width is
  // appended to keep the test names distinct, as in Psf28 and Psf216.
  static const char* const names[] = {"Raw", "Psf1", "Psf2", "Bdf", "Hex", "Png"};
  return names[static_cast<int>(trip.format)] + std::to_string(trip.cellWidth);
}

class RoundTrip : public ::testing::TestWithParam<TripCase> {};

TEST_P(RoundTrip, RawComesBackByteForByte) {
  const TripCase trip = GetParam();
  // 300 glyphs, so a glyph number cut down to one byte would show up as wrong bits.
  Font raw = RawFont(trip.cellWidth, 300, 7);
  // Blank glyphs are written too, even at the end.
  std::fill_n(raw.bits.begin() + 5 * raw.GlyphBytes(), raw.GlyphBytes(), 0);
  // A writer or reader that dropped trailing blanks would return fewer bytes, and the comparison
  // of bits below would fail.
  std::fill(raw.bits.end() - static_cast<std::ptrdiff_t>(raw.GlyphBytes()), raw.bits.end(), 0);

  const Bytes written = WriteOk(raw, trip.format);
  EXPECT_EQ(SniffFormat(written), trip.format);
  const Font read = ReadOk(written, trip.format);
  // Hex and BDF identify glyphs by code, so the font just read may carry a mapping that the raw
  // one did not have; RawOf has to turn it back into plain cells with no codes.
  const Font back = RawOf(read);
  EXPECT_EQ(back.cellWidth, trip.cellWidth);
  EXPECT_TRUE(back.unicode.empty());
  EXPECT_EQ(back.bits, raw.bits);

  Bytes again;
  Warnings warnings;
  // A Problem tests true when something went wrong, so ASSERT_FALSE here means the write
  // succeeded. Raw output has no header: it is the glyph bytes alone.
  ASSERT_FALSE(WriteFont(back, Format::Raw, {}, again, warnings));
  EXPECT_EQ(again, raw.bits);
}

INSTANTIATE_TEST_SUITE_P(Formats, RoundTrip,
                         ::testing::Values(TripCase{Format::Psf2, 8}, TripCase{Format::Psf2, 16},
                                           TripCase{Format::Hex, 8}, TripCase{Format::Hex, 16},
                                           TripCase{Format::Bdf, 8}, TripCase{Format::Bdf, 16}),
                         [](const auto& info) { return TripName(info.param); });

// ---- hex ----

TEST(Hex, NarrowAndWideGlyphsKeepTheirWidthsAndCodes) {
  // Two narrow glyphs around a wide one, with codes of four and five digits.
  const std::string text = "0041:" + Digits('F', 32) + "\n" + "4E00:" + Digits('1', 64) + "\n" +
                           "1F600:" + Digits('8', 32) + "\n";
  const Font font = ReadOk(BytesOf(text), Format::Hex);
  ASSERT_EQ(font.Count(), 3);
  EXPECT_EQ(font.cellWidth, 16);
  // The widest glyph sets the cell to 16 pixels, and the widths then record which glyphs fill less
  // of it.
  EXPECT_EQ(font.widths, (std::vector<uint8_t>{8, 16, 8}));
  EXPECT_TRUE(font.byCode);
  ASSERT_EQ(font.unicode.size(), 3u);
  EXPECT_EQ(font.unicode[2].code, 0x1F600u);
  // A narrow glyph takes the left half of its 16-pixel cell.
  EXPECT_EQ(font.Glyph(0)[0], 0xFF);
  EXPECT_EQ(font.Glyph(0)[1], 0x00);
  // The last of the 32 bytes in the wide glyph, which shows that its rows were filled to the end.
  EXPECT_EQ(font.Glyph(1)[31], 0x11);

  // Equality with the input means the writer goes by the glyph's width, not the cell's: 32 digits
  // for the first and last glyph, upper case, and no padding beyond four digits in a code.
  EXPECT_EQ(TextOf(WriteOk(font, Format::Hex)), text);
}

TEST(Hex, ToleratesBlankLinesAndCarriageReturns) {
  // Covers a blank line with a carriage return, one without, and a last line that has no line end
  // at all.
  const std::string text = "\r\n0020:" + Digits('0', 32) + "\r\n\n0021:" + Digits('A', 32);
  const Font font = ReadOk(BytesOf(text), Format::Hex);
  EXPECT_EQ(font.Count(), 2);
  EXPECT_EQ(font.cellWidth, 8);
  // Both glyphs fill the 8-pixel cell, so there are no separate widths to keep.
  EXPECT_TRUE(font.widths.empty());
}

TEST(Hex, OneCodeOnTwoGlyphsKeepsTheFirstAndWarns) {
  const std::string text = "0041:" + Digits('1', 32) + "\n0041:" + Digits('2', 32) + "\n";
  Warnings warnings;
  const Font font = ReadOk(BytesOf(text), Format::Hex, &warnings);
  ASSERT_EQ(font.Count(), 1);
  // 0x11 comes from the first line's digits; 0x22 would mean that the second glyph had replaced
  // it.
  EXPECT_EQ(font.Glyph(0)[0], 0x11);
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(warnings[0].status, Status::DuplicateCode);
  EXPECT_EQ(warnings[0].code, 0x41u);
  // Lines count from 1, and the warning points at the repeated code, not at its first use.
  EXPECT_EQ(warnings[0].line, 2);
}

// Hex holds 8 x 16 and 16 x 16 only; other cells are refused, naming them.
TEST(Hex, RefusesCellsOtherThan8x16And16x16NamingThem) {
  // The first pair names its type so that the list's type can be deduced; the others convert to
  // it. 8 x 14 fails by height alone and 12 x 16 by width alone.
  for (const auto& [width, height] : {std::pair{8, 14}, {12, 16}, {16, 32}, {24, 24}}) {
    Font font;
    font.cellWidth = width;
    font.cellHeight = height;
    font.bits.assign(font.GlyphBytes() * 2, 0);
    Bytes out{1, 2};
    Warnings warnings;
    const Problem problem = WriteFont(font, Format::Hex, {}, out, warnings);
    EXPECT_EQ(problem.status, Status::BadGlyph);
    EXPECT_EQ(problem.about, tesvirk::Detail::HexCell);
    EXPECT_EQ(problem.detail, std::to_string(width) + "x" + std::to_string(height));
  }
}

// ---- BDF ----

// A BDF font of one bounding box and the characters given, each "STARTCHAR ... ENDCHAR" less
// its first and last lines.
std::string Bdf(const std::string& box, std::initializer_list<std::string> chars,
                bool endFont = true) {
  // Nine lines come before the first STARTCHAR. Tests that expect a line number count on this, so
  // adding a header line here shifts them.
  std::string text = "STARTFONT 2.1\nCOMMENT test\nFONT x\nSIZE 16 75 75\nFONTBOUNDINGBOX " + box +
                     "\nSTARTPROPERTIES 1\nFONT_ASCENT 14\nENDPROPERTIES\nCHARS " +
                     std::to_string(chars.size()) + "\n";
  int n = 0;
  // Characters are named c0, c1 and so on in order. The STARTCHAR line is added here, while
  // ENDCHAR comes from Char, which can leave it out.
  for (const std::string& c : chars)
    text += "STARTCHAR c" + std::to_string(n++) + "\n" + c;
  return endFont ? text + "ENDFONT\n" : text;
}

std::string Char(int code, const std::string& bbx, const std::vector<std::string>& rows,
                 bool endChar = true) {
  // `bbx` is width, height, x offset and y offset. Nothing checks it against `rows`, so a test can
  // disagree on purpose; the advance is fixed at 8 pixels.
  std::string text =
      "ENCODING " + std::to_string(code) + "\nSWIDTH 500 0\nDWIDTH 8 0\nBBX " + bbx + "\nBITMAP\n";
  for (const std::string& row : rows)
    text += row + "\n";
  return endChar ? text + "ENDCHAR\n" : text;
}

// Blank rows for an 8 x 16 box, two hex digits to a row.
std::vector<std::string> Rows16() {
  return std::vector<std::string>(16, "00");
}

TEST(Bdf, EachGlyphIsPlacedByItsBoxInTheFontBox) {
  // Baseline two rows above the cell's bottom: y = 1 is cell row 12, so a box 3 high at
  // y = 1 fills rows 10 to 12; two pixels in from the font box's left edge.
  const Font font = ReadOk(
      BytesOf(Bdf("8 16 0 -2", {Char(65, "4 3 2 1", {"F0", "90", "F0"}), Char(66, "0 0 0 0", {})})),
      Format::Bdf);
  ASSERT_EQ(font.Count(), 2);
  EXPECT_EQ(font.cellWidth, 8);
  std::vector<uint8_t> expected(16, 0);
  // The x offset of 2 moves the rows right by two pixels: 0xF0 >> 2 is 0x3C and 0x90 >> 2 is 0x24.
  expected[10] = 0x3C, expected[11] = 0x24, expected[12] = 0x3C;
  EXPECT_EQ(std::vector<uint8_t>(font.Glyph(0), font.Glyph(0) + 16), expected);
  // The second character has an empty box, yet it still becomes a glyph with its own code.
  EXPECT_EQ(font.unicode, (std::vector<Mapping>{{65, 0}, {66, 1}}));
  EXPECT_TRUE(font.byCode);
}

TEST(Bdf, FontsAreReadAtTheirOwnSize) {
  // Char writes an advance of 8 for any glyph, so this swaps in another. The 8 passed to replace
  // is the length of the text "DWIDTH 8", not the advance.
  const auto advance = [](std::string glyph, const std::string& width) {
    return glyph.replace(glyph.find("DWIDTH 8"), 8, "DWIDTH " + width);
  };
  Warnings warnings;
  const Font font =
      ReadOk(BytesOf(Bdf("6 13 0 -3", {advance(Char(48, "6 13 0 -3",
                                                    {"FC", "FC", "FC", "FC", "FC", "FC", "FC", "FC",
                                                     "FC", "FC", "FC", "FC", "FC"}),
                                               "6"),
                                       advance(Char(49, "0 0 0 0", {}), "6")})),
             Format::Bdf, &warnings);
  EXPECT_TRUE(warnings.empty());
  EXPECT_EQ(font.cellWidth, 6);
  EXPECT_EQ(font.cellHeight, 13);
  EXPECT_TRUE(font.widths.empty());
  // Six pixels fill the top six bits of a byte, hence 0xFC. Glyphs lie one after another, so the
  // start of the next glyph is the end of this one, and Glyph(2) is the end of the bits.
  EXPECT_EQ(Bytes(font.Glyph(0), font.Glyph(1)), Bytes(13, 0xFC));
  EXPECT_EQ(Bytes(font.Glyph(1), font.Glyph(2)), Bytes(13, 0));

  // 40 x 40, a glyph placed by its BBX in the middle of the box and one wider than the box.
  const std::vector<std::string> rows(20, "FFFFF0");
  const Font large = ReadOk(BytesOf(Bdf("40 40 0 -8", {advance(Char(65, "20 20 10 2", rows), "40"),
                                                       Char(66, "44 1 0 -8", {"FFFFFFFFFFF0"})})),
                            Format::Bdf);
  EXPECT_EQ(large.cellWidth, 44);
  EXPECT_EQ(large.cellHeight, 40);
  // Glyph 0 has ink up to pixel 10 + 20 = 30 but keeps its advance of 40. Glyph 1 advances only 8,
  // yet its box is 44 wide, and that also widens the cell.
  EXPECT_EQ(large.widths, (std::vector<uint8_t>{40, 44}));
  // 44 pixels need (44 + 7) / 8 = 6 bytes.
  const int32_t rowBytes = large.RowBytes();
  ASSERT_EQ(rowBytes, 6);
  for (int32_t y = 0; y < 40; ++y) {
    // Rows 2 to 21 above the baseline are cell rows 10 to 29 from the top (31 is the baseline).
    const bool inked = y >= 10 && y <= 29;
    // Twenty pixels starting at x = 10: six in the second byte (0x3F), eight in the third and six
    // in the fourth (0xFC).
    const Bytes expected = inked ? Bytes{0x00, 0x3F, 0xFF, 0xFC, 0x00, 0x00} : Bytes(6, 0);
    EXPECT_EQ(Bytes(large.Glyph(0) + y * rowBytes, large.Glyph(0) + (y + 1) * rowBytes), expected)
        << y;
  }
  // Its box is one row high at y = -8, the lowest row of the font box, which is cell row 39. 44
  // pixels are five full bytes and four bits.
  EXPECT_EQ(Bytes(large.Glyph(1) + 39 * rowBytes, large.Glyph(1) + 40 * rowBytes),
            (Bytes{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xF0}));
  // Written and read again, the same font.
  const Font back = ReadOk(WriteOk(large, Format::Bdf), Format::Bdf);
  EXPECT_EQ(back.bits, large.bits);
  EXPECT_EQ(back.widths, large.widths);
  EXPECT_EQ(back.cellHeight, 40);
}

// A bounding box made wider after the first glyph widens the cell, every glyph kept whole.
TEST(Bdf, ABoxWidenedLaterWidensTheCell) {
  std::string text = Bdf("8 16 0 -2", {Char(65, "8 16 0 -2", Rows16())});
  // Goes in after the last ENDCHAR, so the glyph has already been read for a cell of 8 pixels when
  // the box grows.
  text.insert(text.find("ENDFONT"), "FONTBOUNDINGBOX 60 16 0 -2\n");
  const Font font = ReadOk(BytesOf(text), Format::Bdf);
  EXPECT_EQ(font.cellWidth, 60);
  // The glyph keeps its own width; only the cell around it grows.
  EXPECT_EQ(font.widths, (std::vector<uint8_t>{8}));
  ASSERT_EQ(font.Count(), 1);
  const Font narrow =
      ReadOk(BytesOf(Bdf("8 16 0 -2", {Char(65, "8 16 0 -2", Rows16())})), Format::Bdf);
  // 60 pixels take 8 bytes a row against 1 in the narrow font, so row n starts at byte n * 8 here
  // and at byte n there. The 7 added bytes must be blank.
  for (int row = 0; row < 16; ++row) {
    EXPECT_EQ(font.Glyph(0)[row * 8], narrow.Glyph(0)[row]) << row;
    EXPECT_EQ(Bytes(font.Glyph(0) + row * 8 + 1, font.Glyph(0) + row * 8 + 8), Bytes(7, 0));
  }
}

TEST(Bdf, NarrowGlyphsStayNarrowThroughBdfAndHex) {
  const std::string hex = "0041:" + Digits('3', 32) + "\n" + "AC00:" + Digits('C', 64) + "\n";
  const Font font = ReadOk(BytesOf(hex), Format::Hex);
  const Bytes bdf = WriteOk(font, Format::Bdf);
  // The narrow glyph gets its own advance and box although the cell is 16 wide. The offset of -2
  // puts the baseline two rows above the bottom of the 16.
  EXPECT_NE(TextOf(bdf).find("DWIDTH 8 0\nBBX 8 16 0 -2"), std::string::npos);
  EXPECT_NE(TextOf(bdf).find("SWIDTH 1000 0\nDWIDTH 16 0"), std::string::npos);
  const Font back = ReadOk(bdf, Format::Bdf);
  EXPECT_EQ(back.widths, (std::vector<uint8_t>{8, 16}));
  // Going through BDF must not lose the widths, or the first line would come back with 64 digits.
  EXPECT_EQ(TextOf(WriteOk(back, Format::Hex)), hex);
}

TEST(Bdf, UnencodedGlyphsAreKeptButTakeNoCell) {
  Warnings warnings;
  const Font font = ReadOk(
      BytesOf(Bdf("8 16 0 -2", {Char(-1, "8 16 0 -2", Rows16()), Char(2, "8 16 0 -2", Rows16()),
                                Char(2, "8 16 0 -2", Rows16())})),
      Format::Bdf, &warnings);
  EXPECT_EQ(font.Count(), 2);
  // Glyph 0 is the character with ENCODING -1, kept without a mapping. Code 2 belongs to glyph 1,
  // and the third character is dropped as a duplicate, which leaves two glyphs.
  EXPECT_EQ(font.unicode, (std::vector<Mapping>{{2, 1}}));
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(warnings[0].status, Status::DuplicateCode);
  RawReport report;
  const Font raw = RawOf(font, {}, &report);
  // A raw font is laid out by code, so code 2 needs cells 0 to 2. Cells 0 and 1 have no glyph and
  // stay blank, and the glyph without a code is counted as outside.
  EXPECT_EQ(raw.Count(), 3);
  EXPECT_EQ(report.blankCells, 2);
  EXPECT_EQ(report.glyphsOutside, 1);
}

// ---- PSF ----

Bytes Psf1(uint8_t mode, uint8_t height, const Bytes& glyphs, const Bytes& table = {}) {
  // A four-byte header: two magic bytes, the mode, and the height. Glyphs are 8 pixels wide, so
  // the height is also the number of bytes in each.
  Bytes out = {0x36, 0x04, mode, height};
  out.insert(out.end(), glyphs.begin(), glyphs.end());
  out.insert(out.end(), table.begin(), table.end());
  return out;
}

// Every size up to 64 x 64 is read as its bytes say, bits past the width cleared, and written
// back as it was read.
TEST(Psf, GlyphsOfAnySizeAreReadAtTheirOwnSizeAndWrittenBack) {
  for (uint8_t height : {1, 8, 14, 15, 32, 64}) {
    SCOPED_TRACE(static_cast<int>(height));
    // Mode 0 means 256 glyphs and no table, so the data is 256 times the height.
    const Bytes glyphs = RandomBytes(256u * height, height);
    Warnings warnings;
    const Font font = ReadOk(Psf1(0, height, glyphs), Format::Psf1, &warnings);
    EXPECT_TRUE(warnings.empty());
    EXPECT_EQ(font.cellWidth, 8);
    EXPECT_EQ(font.cellHeight, height);
    EXPECT_EQ(font.bits, glyphs);
  }
  // Widths on both sides of a byte boundary, from a single pixel up to the limit of 64 in both
  // directions.
  const std::pair<uint32_t, uint32_t> sizes[] = {{1, 1},   {6, 12},  {12, 24}, {16, 32},
                                                 {17, 33}, {24, 24}, {32, 16}, {64, 64}};
  for (const auto& [width, height] : sizes) {
    SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
    const uint32_t rowBytes = (width + 7) / 8;
    // Random data also sets bits past the width; those are what the reader has to clear.
    Bytes glyphs = RandomBytes(3u * rowBytes * height, width);
    const Font font = ReadOk(Psf2(3, width, height, glyphs), Format::Psf2);
    EXPECT_EQ(font.cellWidth, static_cast<int32_t>(width));
    EXPECT_EQ(font.cellHeight, static_cast<int32_t>(height));
    // Steps through the last byte of each row and keeps the bits inside the width. For width 12
    // the shift is 12 - 8 = 4, and 0xFF00 >> 4 cut to a byte is 0xF0; for width 8 it is 0xFF,
    // which changes nothing.
    for (size_t at = rowBytes - 1; at < glyphs.size(); at += rowBytes)
      glyphs[at] &= static_cast<uint8_t>(0xFF00 >> (width - 8 * (rowBytes - 1)));
    EXPECT_EQ(font.bits, glyphs);
    // Compares whole files, so the header is checked too: 32 bytes, no table flag, and the glyph
    // size in whole row bytes.
    EXPECT_EQ(WriteOk(font, Format::Psf2), Psf2(3, width, height, glyphs));
  }
}

TEST(Psf, Psf1TableSkipsSequencesAndWarnsOnlyForAnotherGlyph) {
  Bytes table;
  // Appends 16-bit codes low byte first. In this table 0xFFFF ends a glyph's entry, and 0xFFFE
  // starts a sequence of codes that are drawn together.
  auto put = [&table](std::initializer_list<uint16_t> codes) {
    for (uint16_t c : codes)
      table.insert(table.end(), {uint8_t(c & 0xFF), uint8_t(c >> 8)});
  };
  put({0x41, 0x391, 0xFFFE, 0x45, 0x301, 0xFFFF});  // a sequence after FFFE is not a code
  put({0x41, 0x42, 0xFFFF});                        // 0x41 again, on another glyph
  put({0x43, 0x44, 0x43, 0xFFFF});                  // twice on the same glyph: fine
  put({0x43, 0xFFFF});                              // but not on the next one
  // Mode 2 says that a table follows, and it needs an entry for each of the 256 glyphs, even an
  // empty one; without these the file would count as cut short.
  for (int glyph = 4; glyph < 256; ++glyph)
    put({0xFFFF});
  Warnings warnings;
  const Font font =
      ReadOk(Psf1(0x02, 16, RandomBytes(256 * 16, 3), table), Format::Psf1, &warnings);
  // 0x45 and 0x301 are missing because they belong to the sequence. Glyph 3 gets no mapping, as
  // its one code was already taken by glyph 2.
  EXPECT_EQ(font.unicode,
            (std::vector<Mapping>{{0x41, 0}, {0x391, 0}, {0x42, 1}, {0x43, 2}, {0x44, 2}}));
  // Two, not three: repeating 0x43 within glyph 2 is silent.
  ASSERT_EQ(warnings.size(), 2u);
  EXPECT_EQ(warnings[0].status, Status::DuplicateCode);
  EXPECT_EQ(warnings[0].glyph, 1);
  EXPECT_EQ(warnings[0].code, 0x41u);
  EXPECT_EQ(warnings[1].status, Status::DuplicateCode);
  EXPECT_EQ(warnings[1].glyph, 3);
  EXPECT_EQ(warnings[1].code, 0x43u);
}

TEST(Psf, Psf2OfOddWidthFillsTheLeftOfItsRows) {
  // 12 pixels wide: two bytes a row; the four bits past the width are not ink.
  const Font font = ReadOk(Psf2(2, 12, 16, Bytes(2 * 32, 0xFF)), Format::Psf2);
  EXPECT_EQ(font.cellWidth, 12);
  EXPECT_EQ(font.Glyph(1)[0], 0xFF);
  EXPECT_EQ(font.Glyph(1)[1], 0xF0);
}

TEST(Psf, Psf2TableIsWrittenOnlyWhenThereAreCodes) {
  Font font = RawFont(8, 3);
  Bytes plain = WriteOk(font, Format::Psf2);
  EXPECT_EQ(plain.size(), 32u + 3 * 16);
  // Byte 12 is the low byte of the little-endian flags field.
  EXPECT_EQ(plain[12], 0);  // no table flag

  // Deliberately out of glyph order, and glyph 1 has no code.
  font.unicode = {{0xE9, 0}, {0x20AC, 2}, {0x1F600, 2}, {0x41, 0}};
  const Bytes coded = WriteOk(font, Format::Psf2);
  EXPECT_EQ(coded[12], 1);
  const Bytes table(coded.begin() + 32 + 3 * 16, coded.end());
  // Codes are grouped by glyph and keep their given order inside a group: E9 and 41 for glyph 0,
  // nothing for glyph 1, 20AC and 1F600 for glyph 2. Codes are in UTF-8 and 0xFF closes each
  // group, so glyph 1 is a lone 0xFF.
  EXPECT_EQ(table,
            (Bytes{0xC3, 0xA9, 0x41, 0xFF, 0xFF, 0xE2, 0x82, 0xAC, 0xF0, 0x9F, 0x98, 0x80, 0xFF}));
  const Font back = ReadOk(coded, Format::Psf2);
  EXPECT_EQ(back.bits, font.bits);
  // Reading gives the mappings in table order, so 0x41 now stands next to 0xE9 instead of last.
  EXPECT_EQ(back.unicode, (std::vector<Mapping>{{0xE9, 0}, {0x41, 0}, {0x20AC, 2}, {0x1F600, 2}}));

  Bytes untabled;
  Warnings warnings;
  WriteOptions options;
  options.psfUnicodeTable = false;
  ASSERT_FALSE(WriteFont(font, Format::Psf2, options, untabled, warnings));
  // With the table switched off the codes leave no trace, not even in the flags.
  EXPECT_EQ(untabled, plain);
}

TEST(Psf, GzipIsUnpackedWhateverTheNameSays) {
  const Bytes psf = Psf2(4, 8, 16, RandomBytes(64, 9));
  const Bytes packed = Gzip(psf);
  EXPECT_EQ(SniffFormat(packed), Format::Psf2);
  // Asks for PSF1 on purpose: what the unpacked content shows wins over the format passed in.
  EXPECT_EQ(ReadOk(packed, Format::Psf1).bits, ReadOk(psf, Format::Psf2).bits);
  // Two members one after the other, as `cat a.gz b.gz` makes them.
  Bytes twice = Gzip(Bytes(psf.begin(), psf.begin() + 40));
  const Bytes rest = Gzip(Bytes(psf.begin() + 40, psf.end()));
  twice.insert(twice.end(), rest.begin(), rest.end());
  EXPECT_EQ(ReadOk(twice, Format::Psf2).bits, ReadOk(psf, Format::Psf2).bits);
}

// What a save packs for a ".gz" name is gzip data that gzip itself unpacks, and reads back as
// the same font.
TEST(Psf, PackedForAGzName) {
  const Bytes psf = Psf2(300, 10, 20, RandomBytes(300 * 40, 12));
  Bytes packed;
  ASSERT_FALSE(GzipBytes(psf, packed));
  EXPECT_LT(packed.size(), psf.size());
  EXPECT_EQ(ReadOk(packed, Format::Psf2).bits, ReadOk(psf, Format::Psf2).bits);
  const TempDir dir;
  const std::string path = dir / "font.psf.gz";
  WriteBytes(path, packed);
  // Runs the gzip program, so it must be on the PATH. The single quotes keep the shell from
  // splitting the path.
  FILE* gzip = ::popen(("gzip -dc '" + path + "'").c_str(), "r");
  ASSERT_NE(gzip, nullptr);
  Bytes unpacked;
  // `c` is an int so that a byte of 0xFF is not mistaken for EOF.
  for (int c; (c = std::fgetc(gzip)) != EOF;)
    unpacked.push_back(static_cast<uint8_t>(c));
  // pclose waits for gzip and returns its exit status; a complaint about the data would make it
  // non-zero.
  EXPECT_EQ(::pclose(gzip), 0);
  EXPECT_EQ(unpacked, psf);
}

TEST(Psf, GzipUnpackingPastTheLimitIsTooLarge) {
  const Bytes psf = Psf2(4, 8, 16, RandomBytes(64, 9));
  const Bytes packed = Gzip(psf);
  ReadOptions options;
  Font font;
  Warnings warnings;
  // The limit is inclusive. The file is 32 + 64 = 96 bytes, so a limit of 96 lets it through and
  // 95 refuses it.
  options.unpackLimit = psf.size();
  EXPECT_EQ(ReadFont(packed, Format::Psf2, options, font, warnings).status, Status::Ok);
  options.unpackLimit = psf.size() - 1;
  // A fresh font, because the successful read above has already filled the other one.
  Font untouched;
  EXPECT_EQ(ReadFont(packed, Format::Psf2, options, untouched, warnings).status, Status::TooLarge);
  EXPECT_EQ(untouched.Count(), 0);
}

TEST(Formats, NamesAndContentTellTheFormat) {
  // Case does not matter, and a trailing .gz is taken off before looking at the extension. That
  // leaves .PSF here, but .tar for the archive below, which is no font format.
  EXPECT_EQ(FormatFromName("a/Lat2-Fixed16.PSF.GZ"), Format::Psf2);
  EXPECT_EQ(FormatFromName("x.psfu"), Format::Psf2);
  EXPECT_EQ(FormatFromName("HANGUL.FNT"), Format::Raw);
  EXPECT_EQ(FormatFromName("unifont.hex"), Format::Hex);
  EXPECT_EQ(FormatFromName("f.bdf"), Format::Bdf);
  EXPECT_EQ(FormatFromName("chart.png"), Format::Png);
  EXPECT_EQ(FormatFromName("notes.txt"), std::nullopt);
  EXPECT_EQ(FormatFromName("archive.tar.gz"), std::nullopt);

  EXPECT_EQ(SniffFormat(BytesOf("STARTFONT 2.1\n")), Format::Bdf);
  EXPECT_EQ(SniffFormat(BytesOf("00A0:" + Digits('0', 32) + "\n")), Format::Hex);
  // The header alone is enough to recognise PSF1; no glyphs are needed.
  EXPECT_EQ(SniffFormat(Psf1(0, 16, {})), Format::Psf1);
  EXPECT_EQ(SniffFormat(RandomBytes(4096, 2)), Format::Raw);
  // Raw has no signature, so it is the answer for whatever matches nothing else, empty data
  // included.
  EXPECT_EQ(SniffFormat({}), Format::Raw);
}

// ---- bad input: a clear status, and the font left as it was ----

struct BadCase {
  // Becomes part of the test's name, so it has to be unique and made of letters, digits and
  // underscores.
  const char* name;
  Format format;
  // A function, so that an input is built by the test that uses it.
  std::function<Bytes()> bytes;
  Status status;
};

// Overwrites one 32-bit header field of a valid file. The offsets are 0 magic, 4 version, 8 header
// size, 12 flags, 16 glyph count, 20 glyph size, 24 height and 28 width.
Bytes Psf2Patched(size_t offset, uint32_t value) {
  Bytes bytes = Psf2(2, 8, 16, Bytes(32, 1));
  for (int i = 0; i < 4; ++i)
    bytes[offset + i] = static_cast<uint8_t>(value >> (8 * i));
  return bytes;
}

Bytes HexLine(const std::string& line) {
  return BytesOf("0020:" + Digits('0', 32) + "\n" + line);
}

// Many inputs keep the rest consistent, so that the named fault decides the status. The 72-pixel
// glyph comes with its proper 9 * 16 = 144 bytes and fails on width alone; the BDF box at x = 60
// is 8 wide and ends at 68, past 64. The low 32 bits of the 16-digit hex code are 0x41, so a
// reader that kept only those would accept it.
const BadCase BadCases[] = {
    {"raw_shorter_than_a_glyph", Format::Raw, [] { return Bytes(31, 1); }, Status::NoWholeGlyph},
    {"psf1_header_cut", Format::Psf1,
     [] {
       // Both magic bytes and the mode are there, but not the height.
       return Bytes{0x36, 0x04, 0};
     },
     Status::Truncated},
    {"psf1_glyphs_cut", Format::Psf1, [] { return Psf1(0, 16, Bytes(4095, 0)); },
     Status::Truncated},
    {"psf1_table_cut", Format::Psf1,
     [] {
       // The 256 * 16 = 4096 glyph bytes are complete. The table ends glyph 0 and then stops after
       // one byte of a two-byte code.
       return Psf1(2, 16, Bytes(4096, 0), {0xFF, 0xFF, 0x41});
     },
     Status::Truncated},
    {"psf1_zero_height", Format::Psf1, [] { return Psf1(0, 0, {}); }, Status::BadHeader},
    {"psf1_taller_than_64", Format::Psf1, [] { return Psf1(0, 65, Bytes(256 * 65, 0)); },
     Status::BadGlyph},
    {"psf2_header_cut", Format::Psf2,
     [] {
       // Starts from a valid file and cuts it 12 bytes before the end of the header.
       Bytes bytes = Psf2(1, 8, 16, Bytes(16, 0));
       bytes.resize(20);
       return bytes;
     },
     Status::Truncated},
    {"psf2_bad_magic", Format::Psf2, [] { return Psf2Patched(0, 0x12345678); }, Status::BadHeader},
    {"psf2_version_1", Format::Psf2, [] { return Psf2Patched(4, 1); }, Status::BadHeader},
    {"psf2_header_size_past_the_file", Format::Psf2, [] { return Psf2Patched(8, 4000); },
     Status::Truncated},
    {"psf2_header_size_below_32", Format::Psf2, [] { return Psf2Patched(8, 8); },
     Status::BadHeader},
    {"psf2_glyph_count_overflows", Format::Psf2, [] { return Psf2Patched(16, 0xFFFFFFFF); },
     Status::Truncated},
    {"psf2_glyph_size_disagrees", Format::Psf2, [] { return Psf2Patched(20, 17); },
     Status::BadHeader},
    {"psf2_wider_than_64", Format::Psf2, [] { return Psf2(1, 72, 16, Bytes(144, 0)); },
     Status::BadGlyph},
    {"psf2_width_huge", Format::Psf2, [] { return Psf2Patched(28, 0xFFFFFFFF); }, Status::BadGlyph},
    {"psf2_height_zero", Format::Psf2, [] { return Psf2Patched(24, 0); }, Status::BadHeader},
    {"psf2_no_glyphs", Format::Psf2, [] { return Psf2(0, 8, 16, {}); }, Status::EmptyFont},
    {"psf2_table_cut", Format::Psf2,
     [] {
       // Glyph 0 is closed by its 0xFF; the data ends before glyph 1 is.
       return Psf2(2, 8, 16, Bytes(32, 0), {0x41, 0xFF, 0x42});
     },
     Status::Truncated},
    {"psf2_table_bad_utf8", Format::Psf2,
     [] {
       // 0xC3 opens a two-byte character, and 0xFF cannot continue it.
       return Psf2(1, 8, 16, Bytes(16, 0), {0xC3, 0xFF});
     },
     Status::BadSyntax},
    {"psf2_table_overlong_utf8", Format::Psf2,
     [] {
       // Two bytes that would decode to (1 << 6) | 1 = 0x41, a code that fits in one byte; UTF-8
       // forbids the longer form.
       return Psf2(1, 8, 16, Bytes(16, 0), {0xC1, 0x81, 0xFF});
     },
     Status::BadSyntax},
    {"psf2_table_code_past_10FFFF", Format::Psf2,
     [] {
       // Well formed in length, but it decodes to 0x110000, one past the last code, so the status
       // is BadCode and not BadSyntax.
       return Psf2(1, 8, 16, Bytes(16, 0), {0xF4, 0x90, 0x80, 0x80, 0xFF});
     },
     Status::BadCode},
    {"gzip_cut", Format::Psf2,
     [] {
       // Half of a valid stream: the gzip header is intact, so the fault is the missing end.
       const Bytes packed = Gzip(Psf2(64, 8, 16, RandomBytes(1024, 1)));
       return Bytes(packed.begin(),
                    packed.begin() + static_cast<std::ptrdiff_t>(packed.size() / 2));
     },
     Status::Truncated},
    {"gzip_corrupt", Format::Psf2,
     [] { return Bytes{0x1f, 0x8b, 8, 0, 0, 0, 0, 0, 0, 3, 0xFF, 0xFF}; }, Status::BadHeader},
    {"gzip_bomb", Format::Psf2,
     [] {
       // 129 members of 1 MiB of zeros each: past the limit in 130 kB.
       const Bytes member = Gzip(Bytes(1 << 20, 0));
       // The member is packed once and copied, which keeps building the input cheap.
       Bytes bomb;
       for (int i = 0; i < 129; ++i)
         bomb.insert(bomb.end(), member.begin(), member.end());
       return bomb;
     },
     Status::TooLarge},
    {"bdf_no_startfont", Format::Bdf, [] { return BytesOf("FONT x\n"); }, Status::BadHeader},
    {"bdf_char_before_fontboundingbox", Format::Bdf,
     [] { return BytesOf("STARTFONT 2.1\nSTARTCHAR a\n"); }, Status::BadHeader},
    {"bdf_no_endchar_before_the_next", Format::Bdf,
     [] {
       // The first character has its 16 rows but no ENDCHAR, so the next STARTCHAR arrives while
       // it is still open.
       return BytesOf(
           Bdf("8 16 0 -2", {Char(1, "8 16 0 -2", Rows16(), false), Char(2, "0 0 0 0", {})}));
     },
     Status::BadSyntax},
    {"bdf_no_endchar_at_the_end", Format::Bdf,
     [] { return BytesOf(Bdf("8 16 0 -2", {Char(1, "8 16 0 -2", Rows16(), false)}, false)); },
     Status::BadSyntax},
    {"bdf_no_endfont", Format::Bdf,
     [] { return BytesOf(Bdf("8 16 0 -2", {Char(1, "0 0 0 0", {})}, false)); }, Status::Truncated},
    {"bdf_bbx_negative", Format::Bdf,
     [] { return BytesOf(Bdf("8 16 0 -2", {Char(1, "-8 16 0 -2", Rows16())})); }, Status::BadGlyph},
    {"bdf_bbx_huge", Format::Bdf,
     [] { return BytesOf(Bdf("8 16 0 -2", {Char(1, "4000000 16 0 -2", Rows16())})); },
     Status::BadGlyph},
    {"bdf_bbx_past_any_number", Format::Bdf,
     [] { return BytesOf(Bdf("8 16 0 -2", {Char(1, "8 16 0 -99999999999999999999", Rows16())})); },
     Status::BadSyntax},
    {"bdf_bbx_offset_huge", Format::Bdf,
     [] { return BytesOf(Bdf("8 16 0 -2", {Char(1, "8 16 2000000000 -2000000000", Rows16())})); },
     Status::BadGlyph},
    {"bdf_glyph_above_the_cell", Format::Bdf,
     [] { return BytesOf(Bdf("8 16 0 -2", {Char(1, "8 16 0 0", Rows16())})); }, Status::BadGlyph},
    {"bdf_glyph_wider_than_64", Format::Bdf,
     [] { return BytesOf(Bdf("8 16 0 -2", {Char(1, "8 16 60 -2", Rows16())})); }, Status::BadGlyph},
    {"bdf_font_box_taller_than_64", Format::Bdf,
     [] { return BytesOf(Bdf("8 66 0 -4", {Char(1, "0 0 0 0", {})})); }, Status::BadGlyph},
    {"bdf_too_few_rows", Format::Bdf,
     [] {
       // The box promises 16 rows, and ENDCHAR comes after two.
       return BytesOf(Bdf("8 16 0 -2", {Char(1, "8 16 0 -2", {"FF", "FF"})}));
     },
     Status::BadSyntax},
    {"bdf_row_bad_digit", Format::Bdf,
     [] {
       // The number of rows and their length are right; only the X in the second row is wrong.
       return BytesOf(Bdf("8 3 0 0", {Char(1, "8 3 0 0", {"FF", "FX", "FF"})}));
     },
     Status::BadSyntax},
    {"bdf_row_too_short", Format::Bdf,
     [] { return BytesOf(Bdf("16 1 0 0", {Char(1, "16 1 0 0", {"FF"})})); }, Status::BadSyntax},
    {"bdf_encoding_past_10FFFF", Format::Bdf,
     [] { return BytesOf(Bdf("8 16 0 -2", {Char(0x110000, "0 0 0 0", {})})); }, Status::BadCode},
    {"bdf_encoding_negative", Format::Bdf,
     [] { return BytesOf(Bdf("8 16 0 -2", {Char(-5, "0 0 0 0", {})})); }, Status::BadCode},
    {"bdf_no_glyphs", Format::Bdf, [] { return BytesOf(Bdf("8 16 0 -2", {})); }, Status::EmptyFont},
    {"hex_odd_length", Format::Hex, [] { return HexLine("0041:" + Digits('0', 31)); },
     Status::BadSyntax},
    {"hex_bad_glyph_digit", Format::Hex, [] { return HexLine("0041:" + Digits('0', 31) + "G"); },
     Status::BadSyntax},
    {"hex_bad_code_digit", Format::Hex, [] { return HexLine("00X1:" + Digits('0', 32)); },
     Status::BadSyntax},
    {"hex_no_colon", Format::Hex, [] { return HexLine("0041" + Digits('0', 32)); },
     Status::BadSyntax},
    {"hex_no_code", Format::Hex, [] { return HexLine(":" + Digits('0', 32)); }, Status::BadSyntax},
    {"hex_code_past_10FFFF", Format::Hex, [] { return HexLine("110000:" + Digits('0', 32)); },
     Status::BadCode},
    {"hex_code_of_16_digits", Format::Hex,
     [] { return HexLine("FFFFFFFF00000041:" + Digits('0', 32)); }, Status::BadCode},
    {"hex_glyph_of_48_digits", Format::Hex, [] { return HexLine("0041:" + Digits('0', 48)); },
     Status::BadGlyph},
    {"hex_empty", Format::Hex, [] { return BytesOf("\n\n"); }, Status::EmptyFont},
};

class BadInput : public ::testing::TestWithParam<BadCase> {};

// The reader gets a font that already holds two glyphs. Comparing it afterwards shows that a
// failed read leaves no partial result behind, even when the fault comes late in the input.
TEST_P(BadInput, IsRefusedWithItsStatusAndLeavesTheFontAlone) {
  const BadCase& bad = GetParam();
  Font font = RawFont(8, 2, 5);
  const Font before = font;
  Warnings warnings;
  // Uses the default raw cell width of 16, where a glyph is 32 bytes; the 31 bytes of the raw case
  // are one short.
  const Problem problem = Read(bad.bytes(), bad.format, font, warnings);
  EXPECT_EQ(problem.status, bad.status) << problem.detail;
  EXPECT_EQ(font.bits, before.bits);
  EXPECT_EQ(font.cellWidth, before.cellWidth);
}

INSTANTIATE_TEST_SUITE_P(Formats, BadInput, ::testing::ValuesIn(BadCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The table-driven suite is registered as Formats/BadInput, so this plain test can share the name
// without a clash.
TEST(BadInput, ProblemsNameTheLineAndTheGlyph) {
  Font font;
  Warnings warnings;
  Problem problem = Read(HexLine("0041:" + Digits('0', 48)), Format::Hex, font, warnings);
  EXPECT_EQ(problem.line, 2);
  EXPECT_EQ(problem.code, 0x41u);
  // The second character's box starts at y = 0 and reaches y = 15, but the font box spans y = -2
  // to 13, so two rows stick out at the top. The first character is valid, which makes the bad one
  // glyph 1, named c1.
  problem =
      Read(BytesOf(Bdf("8 16 0 -2", {Char(1, "0 0 0 0", {}), Char(66, "8 16 0 0", Rows16())})),
           Format::Bdf, font, warnings);
  EXPECT_EQ(problem.status, Status::BadGlyph);
  EXPECT_EQ(problem.glyph, 1);
  EXPECT_EQ(problem.code, 66u);
  EXPECT_EQ(problem.about, Detail::OutsideCell);
  EXPECT_EQ(problem.detail, "c1");
  // Nine header lines and seven for the first character make 16, and BITMAP is the sixth line of
  // the second.
  EXPECT_EQ(problem.line, 22);  // its BITMAP
  problem = Read(Psf2(1, 8, 16, Bytes(16, 0), {0xF4, 0x90, 0x80, 0x80, 0xFF}), Format::Psf2, font,
                 warnings);
  EXPECT_EQ(problem.glyph, 0);
  // The rejected code is reported as decoded, although it is outside the valid range.
  EXPECT_EQ(problem.code, 0x110000u);
}

}  // namespace
}  // namespace tesvirk
