/*
 * Checks how a raw font is described, located and converted: layout text is parsed and printed, a
 * layout is fitted to a file's size, and glyph bits go from the file's arrangement to plain rows
 * and back. Most tests get their layout from Parsed, then compare the library's result with a
 * table of expected values or, pixel by pixel, with StoredInk and PlaceOf. The parameterized tests
 * run the same two checks over cells and arrangements combined, first on one glyph and then on a
 * file with an offset, padding and a tail. The last test covers the byte source that hands out
 * pieces of memory or of a file.
 */
#include <unistd.h>

#include <cerrno>

#include <string>
#include <tuple>
#include <vector>

#include "../common/files.h"
#include "../common/raw_reference.h"
#include "Byte_source.h"
#include "Problem_text.h"
#include "Raw_layout.h"

#include <gtest/gtest.h>

using tesvirk::Font;
using tesvirk::Problem;
using tesvirk::RawLayout;
using tesvirk::Status;

namespace {

// A parse failure is recorded without ending the test, so the caller goes on with whatever record
// ParseLayout left; the message carries the text to tell which one it was.
RawLayout Parsed(const std::string& text) {
  RawLayout layout;
  const Problem problem = tesvirk::ParseLayout(text, layout);
  EXPECT_FALSE(problem) << text << ": " << problem.detail;
  return layout;
}

// Reads a pixel from rows of whole bytes, the leftmost pixel in the highest bit. With width 12 a
// row takes 2 bytes, so x = 9, y = 1 is byte 1 * 2 + 1 = 3, bit 7 - 1 = 6. An x past the width but
// inside the row's last byte reads a padding bit.
bool ValueInk(int32_t width, const uint8_t* rows, int32_t x, int32_t y) {
  return (rows[static_cast<size_t>(y) * ((width + 7) / 8) + x / 8] >> (7 - x % 8)) & 1;
}

}  // namespace

// Every form the layout text may take reads as the record it names, and prints back the same.
TEST(LayoutText, ReadsEveryFormAndPrintsItBack) {
  // Each pair is the text given and the text printed. Printing always gives the offset, turns hex
  // into decimal and puts the items in one order. A stride equal to the glyph's own size is
  // dropped: 12x12 takes 12 rows of 2 bytes, so stride=24 goes, while 0x1A stays as 26.
  const std::pair<std::string, std::string> rows[] = {
      {"8x14,offset=0x83c0,count=256", "8x14,offset=33728,count=256"},
      {"16x16", "16x16,offset=0"},
      {"1x1", "1x1,offset=0"},
      {"64x64,count=0x10", "64x64,offset=0,count=16"},
      {"12x12,stride=24,lsb,inverse", "12x12,offset=0,lsb,inverse"},
      {"12x12,stride=0x1A", "12x12,offset=0,stride=26"},
      {"8x8,inverse,msb,pages,cols,count=0x10,stride=9,offset=5",
       "8x8,offset=5,count=16,stride=9,cols,pages,msb,inverse"},
      {"13x20,msb,cols", "13x20,offset=0,cols,msb"},
      {"8x16,offset=0", "8x16,offset=0"},
      {"8x16,offset=0xFFff", "8x16,offset=65535"},
      {"008x016,count=007", "8x16,offset=0,count=7"},
  };
  for (const auto& [text, printed] : rows) {
    SCOPED_TRACE(text);
    const RawLayout layout = Parsed(text);
    EXPECT_EQ(tesvirk::LayoutText(layout), printed);
    // The printed form must be stable: parsing it and printing again may change nothing.
    EXPECT_EQ(tesvirk::LayoutText(Parsed(printed)), printed);
  }
  EXPECT_EQ(Parsed("8x16"), RawLayout::OfKind(1));
  EXPECT_EQ(Parsed("16x16"), RawLayout::OfKind(2));
}

TEST(LayoutText, RefusesMalformedTextNamingTheItem) {
  // The second text is a part the English message must contain. "0x16" is a cell 0 wide and 16
  // tall, not a hex number, so it is refused for its width. 0x8000000000000000 is one more than
  // the largest offset, 2^63 - 1.
  const std::pair<std::string, std::string> rows[] = {
      {"", ""},
      {"8", "8"},
      {"8x", "8x"},
      {"x16", "x16"},
      {"8X16", "8X16"},
      {"8×16", "8×16"},
      {"+8x16", "+8x16"},
      {"-8x16", "-8x16"},
      {"8x-16", "8x-16"},
      {"0x16", "0 pixels wide"},
      {"8x0", "0 pixels tall"},
      {"65x16", "65 pixels wide"},
      {"8x65", "65 pixels tall"},
      {"0x8x16", "0x8x16"},
      {" 8x16", " 8x16"},
      {"8x16 ", "8x16 "},
      {"8x16,", ""},
      {"8x16,,lsb", ""},
      {"8x16,bold", "bold"},
      {"8x16,Offset=1", "Offset=1"},
      {"8x16,offset = 1", "offset = 1"},
      {"8x16,offset=-1", "offset=-1"},
      {"8x16,offset=+1", "offset=+1"},
      {"8x16,offset=0x", "offset=0x"},
      {"8x16,offset=0X10", "offset=0X10"},
      {"8x16,offset=1x", "offset=1x"},
      {"8x16,offset=", "offset="},
      {"8x16,offset=99999999999999999999",
       "the offset 99999999999999999999 is past the largest, 9223372036854775807"},
      {"8x16,offset=0x8000000000000000",
       "the offset 0x8000000000000000 is past the largest, 9223372036854775807"},
      {"8x16,count=0x10000000000000000", "the count 0x10000000000000000 is past the largest"},
      {"8x16,count=0", "the count is 0, and must be at least 1"},
      {"8x16,stride=0x0", "the stride is 0, and must be at least 1"},
      {"8x16,offset=1,offset=1", "\"offset\" is given twice"},
      {"8x16,lsb,lsb", "\"lsb\" is given twice"},
      {"8x16,cols,inverse,cols", "\"cols\" is given twice"},
      {"8x16,lsb,cols", "lsb cannot go with cols"},
      {"8x16,msb", "msb and pages go with cols only"},
      {"8x16,pages", "msb and pages go with cols only"},
      {"8x16,lsb=1", "lsb=1"},
  };
  for (const auto& [text, named] : rows) {
    SCOPED_TRACE(text);
    // Starting from a record with values of its own makes a partly applied parse show: a refused
    // text must leave every field as it was.
    RawLayout layout = Parsed("12x12,lsb");
    const RawLayout before = layout;
    const Problem problem = tesvirk::ParseLayout(text, layout);
    EXPECT_EQ(problem.status, Status::BadLayout);
    const std::string said = tesvirk::ProblemText(problem, tesvirk::Language::English);
    EXPECT_NE(said.find(named), std::string::npos) << said;
    EXPECT_EQ(layout, before);
  }
}

// The default count takes every glyph whose own bytes are in the file, the last one's padding
// not needed; anything else is refused naming the field and the limit.
TEST(FitLayout, CountsTheGlyphsAFileHoldsAndRefusesWhatDoesNotFit) {
  struct Row {
    std::string layout;
    uint64_t fileBytes;
    int64_t count;        // 0 where refused
    std::string refusal;  // words the refusal has
  };
  // Rows come in pairs around a limit. With a stride of 20, glyph 256 starts at 20 * 255 = 5100
  // and needs 16 bytes, so 5116 bytes hold 256 glyphs and 5115 hold 255. An explicit count is not
  // lowered to what fits: 256 glyphs of 14 bytes need 3584 after the offset, and 3583 is a
  // refusal.
  const Row rows[] = {
      {"8x16", 4096, 256, ""},
      {"8x16", 4111, 256, ""},
      {"8x16", 16, 1, ""},
      {"8x8", 2048, 256, ""},
      {"8x14,offset=0x83c0,count=256", 33728 + 3584, 256, ""},
      {"8x14,offset=0x83c0,count=256", 33728 + 3583, 0,
       "the count is 256, and the file holds 255 glyphs"},
      {"8x16,stride=20", 20 * 255 + 16, 256, ""},
      {"8x16,stride=20", 20 * 255 + 15, 255, ""},
      {"16x16,offset=1", 2 * 1024 * 1024 + 1, 65536, ""},
      {"12x12,cols", 12 * 2 * 10, 10, ""},
      {"8x16,count=3", 48, 3, ""},
      {"8x16,count=4", 48, 0, "the count is 4, and the file holds 3 glyphs"},
      {"8x16", 0, 0, "empty"},
      {"8x16", 15, 0, "after the offset 0 the file has 15 bytes, less than a glyph's 16"},
      {"8x16,offset=4096", 4096, 0, "the offset 4096 is not inside the file's 4096 bytes"},
      {"8x16,offset=4090", 4096, 0, "after the offset 4090 the file has 6 bytes"},
      {"8x16,stride=15", 4096, 0, "the stride of 15 bytes is less than a glyph's 16 bytes"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.layout + " in " + std::to_string(row.fileBytes));
    RawLayout layout = Parsed(row.layout);
    const Problem problem = tesvirk::FitLayout(layout, row.fileBytes);
    if (row.count != 0) {
      EXPECT_FALSE(problem) << problem.detail;
      // FitLayout writes the count it worked out into the layout, or keeps the one the text gave.
      EXPECT_EQ(layout.count, row.count);
    } else {
      EXPECT_EQ(problem.status, Status::LayoutDoesNotFit);
      const std::string said = tesvirk::ProblemText(problem, tesvirk::Language::English);
      EXPECT_NE(said.find(row.refusal), std::string::npos) << said;
    }
  }
  // A record made in code is checked as text would be.
  RawLayout wide;
  wide.width = 65;
  EXPECT_NE(tesvirk::ProblemText(tesvirk::FitLayout(wide, 1 << 20), tesvirk::Language::English)
                .find("65 pixels wide"),
            std::string::npos);
  RawLayout negative;
  negative.offset = -1;
  EXPECT_EQ(tesvirk::FitLayout(negative, 1 << 20).status, Status::LayoutDoesNotFit);
  RawLayout huge;
  // Two strides of 2^62 would already overflow an int64_t, so the count has to come out as 1
  // without such a product: the first glyph fits in the 16 bytes and a second would start far past
  // them.
  huge.stride = int64_t{1} << 62;
  EXPECT_FALSE(tesvirk::FitLayout(huge, 16));
  EXPECT_EQ(huge.count, 1);
}

// The parameters are a cell and an arrangement, kept apart so that they can be combined freely and
// joined into one layout text here.
class GlyphArrangement : public testing::TestWithParam<std::tuple<std::string, std::string>> {
 protected:
  RawLayout Layout() const {
    const auto& [cell, arrangement] = GetParam();
    // An empty arrangement must add no comma, since a text ending in one is refused.
    return Parsed(arrangement.empty() ? cell : cell + "," + arrangement);
  }
};

// Each pixel lands where the arrangement says, padding bits are 0 in the value, and encoding
// touches no stored bit but the glyph's own.
TEST_P(GlyphArrangement, DecodesAndEncodesEveryPixelWhereTheArrangementSays) {
  const RawLayout layout = Layout();
  const size_t stored = layout.GlyphBytes();
  const int32_t rowBytes = (layout.width + 7) / 8;
  for (uint32_t seed = 1; seed <= 4; ++seed) {
    const Bytes file = RandomBytes(stored, seed);
    // The fill has bits set in the padding of each cell width used that has padding, so a decoder
    // that left those bits alone would be caught.
    Bytes rows(static_cast<size_t>(layout.height) * rowBytes, 0xA5);
    tesvirk::DecodeGlyph(layout, file.data(), rows.data());
    for (int32_t y = 0; y < layout.height; ++y) {
      // Runs over the row's padding too: for a width of 13, x goes up to 15, and 13 to 15 must
      // read as 0.
      for (int32_t x = 0; x < rowBytes * 8; ++x) {
        const bool expected = x < layout.width && StoredInk(layout, file.data(), x, y);
        ASSERT_EQ(ValueInk(layout.width, rows.data(), x, y), expected) << x << "," << y;
      }
    }

    // A second glyph to encode, decoded from other random bytes so that its padding bits are 0 as
    // a font value has them. The temporary passed to DecodeGlyph lives until the end of that
    // call's full expression.
    const Bytes value = [&] {
      Bytes other = RandomBytes(rows.size(), seed + 100);
      tesvirk::DecodeGlyph(layout, RandomBytes(stored, seed + 200).data(), other.data());
      return other;
    }();
    // Encoding goes over the first glyph's stored bytes, not over zeros, so that a change to a bit
    // no pixel owns can be seen.
    Bytes written = file;
    tesvirk::EncodeGlyph(layout, value.data(), written.data());
    Bytes untouched = written;
    for (int32_t y = 0; y < layout.height; ++y) {
      for (int32_t x = 0; x < layout.width; ++x) {
        ASSERT_EQ(StoredInk(layout, written.data(), x, y),
                  ValueInk(layout.width, value.data(), x, y))
            << x << "," << y;
        const BitPlace place = PlaceOf(layout, x, y);
        // Puts the file's bit back at this pixel's place. Once that is done for all pixels, a
        // remaining difference from the file can only be in a bit that belongs to no pixel.
        untouched[place.byte] = static_cast<uint8_t>((untouched[place.byte] & ~(1 << place.bit)) |
                                                     (file[place.byte] & (1 << place.bit)));
      }
    }
    EXPECT_EQ(untouched, file) << "a padding bit changed";
  }
}

// A font read from a file and written over it gives back the file byte for byte: offset, the
// padding after each glyph, padding bits and the tail. A new file has them all 0.
TEST_P(GlyphArrangement, ReadThenWrittenKeepsTheFileByteForByte) {
  RawLayout layout = Layout();
  const int64_t glyph = static_cast<int64_t>(layout.GlyphBytes());
  layout.offset = 7;
  layout.stride = glyph + 3;
  // The count has to be given: the 5 bytes of tail are enough for an eleventh glyph when the cell
  // is 1x1, whose stride is 4.
  layout.count = 10;
  // The last glyph has no padding of its own here, only the tail. For 8x16 that is 7 + 9 * 19 + 16
  // + 5 = 199 bytes.
  const Bytes file = RandomBytes(7 + 9 * (glyph + 3) + glyph + 5, 42);

  Font font;
  ASSERT_FALSE(tesvirk::ReadRawLayout(file, layout, font));
  ASSERT_EQ(font.Count(), 10);
  EXPECT_EQ(font.cellWidth, layout.width);
  EXPECT_EQ(font.cellHeight, layout.height);
  Bytes out;
  // The file is passed as the bytes to write over; that is where the offset, padding and tail in
  // the output come from.
  ASSERT_FALSE(tesvirk::WriteRawLayout(font, layout, file, out));
  EXPECT_EQ(out, file);

  // One pixel changed changes one bit.
  font.bits[font.GlyphBytes() * 3] ^= 0x80;
  ASSERT_FALSE(tesvirk::WriteRawLayout(font, layout, file, out));
  ASSERT_EQ(out.size(), file.size());
  // The flipped 0x80 is the leftmost pixel of the top row of glyph 3, so its stored place is that
  // of pixel 0, 0. For 8x16 the glyph starts at 7 + 3 * 19 = 64.
  const BitPlace place = PlaceOf(layout, 0, 0);
  const size_t changed = 7 + 3 * static_cast<size_t>(glyph + 3) + place.byte;
  for (size_t i = 0; i < out.size(); ++i) {
    EXPECT_EQ(out[i] ^ file[i], i == changed ? 1 << place.bit : 0) << i;
  }

  Bytes fresh;
  // With nothing to write over, the file ends right after the last glyph's own bytes: 194 for
  // 8x16, without padding or tail.
  ASSERT_FALSE(tesvirk::WriteRawLayout(font, layout, {}, fresh));
  ASSERT_EQ(fresh.size(), static_cast<size_t>(7 + 9 * (glyph + 3) + glyph));
  Font back;
  ASSERT_FALSE(tesvirk::ReadRawLayout(fresh, layout, back));
  EXPECT_EQ(back.bits, font.bits);
  // Everything but the glyphs' pixels is 0, whatever the arrangement.
  Bytes ink(fresh.size(), 0);
  // Marks each stored bit that a pixel owns; the bits left at 0 in the mask are the ones the new
  // file must have clear, under inverse as well.
  for (int64_t n = 0; n < 10; ++n) {
    for (int32_t y = 0; y < layout.height; ++y) {
      for (int32_t x = 0; x < layout.width; ++x) {
        const BitPlace at = PlaceOf(layout, x, y);
        ink[7 + n * (glyph + 3) + at.byte] |= static_cast<uint8_t>(1 << at.bit);
      }
    }
  }
  for (size_t i = 0; i < fresh.size(); ++i)
    EXPECT_EQ(fresh[i] & ~ink[i], 0) << i;
}

// 12 cells with 9 arrangements give 108 layouts, from the smallest cell to the largest, with
// widths and heights on and off a byte's edge.
INSTANTIATE_TEST_SUITE_P(
    EveryArrangement, GlyphArrangement,
    testing::Combine(testing::Values("1x1", "5x7", "8x8", "8x14", "8x16", "12x12", "16x16", "13x20",
                                     "24x24", "63x9", "9x63", "64x64"),
                     testing::Values("", "lsb", "inverse", "lsb,inverse", "cols", "cols,msb",
                                     "cols,pages", "cols,pages,msb", "cols,inverse")),
    [](const auto& info) {
      std::string name = std::get<0>(info.param) + "_" + std::get<1>(info.param);
      // Test names may hold only letters, digits and underscores, so commas are replaced; the bare
      // arrangement, which would end in an underscore, becomes for example "8x16_plain".
      for (char& c : name) {
        if (c == ',') c = '_';
      }
      if (name.back() == '_') name += "plain";
      return name;
    });

TEST(RawLayout, ReadsAndWritesOnlyWhatTheFileAndFontHold) {
  const Bytes file = RandomBytes(100, 3);
  Font font;
  // A cell unlike the ones asked for below, so that a refused read that touched the font would
  // show.
  font.cellWidth = 12;
  font.cellHeight = 7;
  // The layout counts more glyphs than the file holds.
  EXPECT_EQ(tesvirk::ReadRawLayout(file, Parsed("8x16,count=7"), font).status,
            Status::LayoutDoesNotFit);
  EXPECT_EQ(tesvirk::ReadRawLayout({}, Parsed("8x16"), font).status, Status::LayoutDoesNotFit);
  EXPECT_EQ(font.cellWidth, 12) << "a refused read changed the font";

  ASSERT_FALSE(tesvirk::ReadRawLayout(file, Parsed("8x16"), font));
  // 100 bytes hold 6 glyphs of 16; the 4 bytes left over are not a glyph.
  ASSERT_EQ(font.Count(), 6);
  // A marker: each refused write below must leave the output alone, which is checked once after
  // the last of them.
  Bytes out{1};
  // A cell other than the font's, more glyphs than the layout's count, an empty font.
  EXPECT_EQ(tesvirk::WriteRawLayout(font, Parsed("8x14"), {}, out).status,
            Status::LayoutDoesNotFit);
  const Problem tooFew = tesvirk::WriteRawLayout(font, Parsed("8x16,count=5"), {}, out);
  EXPECT_EQ(tooFew.status, Status::TooManyGlyphs);
  EXPECT_EQ(tesvirk::ProblemText(tooFew, tesvirk::Language::English),
            "it has more glyphs than the output can hold: the layout holds 5 glyphs, and the font "
            "has 6");
  // No count is given, so the file sets the limit: 50 bytes after the offset hold 3 glyphs, fewer
  // than the font's 6.
  EXPECT_EQ(tesvirk::WriteRawLayout(font, Parsed("8x16,offset=50"), file, out).status,
            Status::TooManyGlyphs);
  EXPECT_EQ(tesvirk::WriteRawLayout(Font{}, Parsed("8x16"), {}, out).status, Status::EmptyFont);
  EXPECT_EQ(out, Bytes{1});
  // One glyph needs no room for the stride after it, however large.
  Font one;
  one.bits.assign(16, 0xAA);
  ASSERT_FALSE(tesvirk::WriteRawLayout(one, Parsed("8x16,stride=0x4000000000000"), {}, out));
  EXPECT_EQ(out, one.bits);
  // The stride is 2^50, so a third glyph would start at 2^51. The count makes the file that long
  // even though the font has one glyph.
  EXPECT_EQ(
      tesvirk::WriteRawLayout(one, Parsed("8x16,count=3,stride=0x4000000000000"), {}, out).status,
      Status::TooLarge);
  // A count past the font's leaves blank cells, set bits where the ink is clear.
  ASSERT_FALSE(tesvirk::WriteRawLayout(font, Parsed("8x16,count=8,inverse"), {}, out));
  // 8 glyphs of 16 bytes; the two the font lacks start at 6 * 16 = 96.
  ASSERT_EQ(out.size(), 128u);
  EXPECT_EQ(Bytes(out.begin() + 96, out.end()), Bytes(32, 0xFF));
}

TEST(ByteSource, ReadsPiecesOfMemoryAndFilesAndFailsPastTheirEnd) {
  TempDir dir;
  const Bytes bytes = RandomBytes(10000, 5);
  WriteBytes(dir / "font.bin", bytes);
  tesvirk::ByteSource fromFile;
  ASSERT_FALSE(tesvirk::OpenByteSource(dir / "font.bin", fromFile));
  // Memory and file must behave alike at the end: a piece ending exactly there is read, an empty
  // one there succeeds, and one byte further fails.
  for (const tesvirk::ByteSource& source : {tesvirk::ByteSource::Of(bytes), fromFile}) {
    EXPECT_EQ(source.size, 10000u);
    Bytes piece(100);
    ASSERT_TRUE(source.read(9900, piece));
    EXPECT_EQ(piece, Bytes(bytes.begin() + 9900, bytes.end()));
    EXPECT_TRUE(source.read(10000, std::span<uint8_t>()));
    EXPECT_FALSE(source.read(9901, piece));
    // The largest offset plus 100 wraps round to 99, so a bounds check that simply added the two
    // would let this through.
    EXPECT_FALSE(source.read(~uint64_t{0}, piece));
  }
  // A file cut short after it was opened fails the read instead of giving stale bytes.
  ASSERT_EQ(::truncate((dir / "font.bin").c_str(), 5000), 0);
  Bytes piece(100);
  EXPECT_TRUE(fromFile.read(0, piece));
  // This piece lies inside the 10000 bytes the file had when opened but past the 5000 it has now;
  // the read before it is still inside both.
  EXPECT_FALSE(fromFile.read(9000, piece));

  fs::create_directory(dir / "folder");
  tesvirk::ByteSource refused;
  EXPECT_EQ(tesvirk::OpenByteSource(dir / "folder", refused).status, Status::NotAFile);
  // A device can be opened and read, but it is not a regular file, so it is refused just as a
  // folder is.
  EXPECT_EQ(tesvirk::OpenByteSource("/dev/null", refused).status, Status::NotAFile);
  const tesvirk::Problem missing = tesvirk::OpenByteSource(dir / "missing", refused);
  EXPECT_EQ(missing.status, Status::CannotOpen);
  // The system's cause goes with it, for the message to say why.
  EXPECT_EQ(missing.error, ENOENT);
}
