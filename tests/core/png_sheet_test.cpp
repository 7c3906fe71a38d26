// The PNG sheet read back with libpng's own decoder, row by row, and compared with a sheet
// worked out pixel by pixel from the glyph bits.
#include <gtest/gtest.h>
#include <png.h>

#include <csetjmp>
#include <cstring>
#include <functional>

#include "../common/files.h"
#include "../common/sheet_reference.h"

#include "Png_sheet.h"

namespace {

using tesvirk::GlyphView;
using tesvirk::SheetLayout;

struct Decoded {
  uint32_t width = 0;
  uint32_t height = 0;
  int bitDepth = 0;
  // Grey is colour type 0 in PNG, so the default is -1: a header that was never read cannot pass
  // for a grey one.
  int colorType = -1;
  // Set only after the last libpng call has succeeded, so true means that the whole file decoded.
  bool ok = false;
};

// The read position libpng's callback works from. It borrows the bytes, which must outlive the
// decoding.
struct Reader {
  const Bytes* png;
  size_t at = 0;
};

// Decodes `png` a row at a time (8-bit grey), handing each row to `row`; limits are raised so
// that sheets taller than a million rows read back.
Decoded Decode(const Bytes& png,
               const std::function<void(uint32_t y, const uint8_t* pixels)>& row) {
  Decoded result;
  // With no error handlers given, libpng prints its message and jumps to the setjmp point below,
  // so errors never come back as return values.
  png_structp read = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(read);
  Reader reader{&png};
  // Declared before setjmp so that the jump back on an error does not leave its scope: the buffer
  // is still alive then and is freed by the ordinary return.
  std::vector<uint8_t> pixels;
  // setjmp returns 0 when first called and non-zero when png_error jumps back here, so this block
  // is the error path for every libpng call below it. It has to come before the first call that
  // can fail.
  if (setjmp(png_jmpbuf(read))) {
    png_destroy_read_struct(&read, &info, nullptr);
    result.ok = false;
    return result;
  }
  png_set_user_limits(read, 0x7FFFFFFF, 0x7FFFFFFF);
  // A C callback cannot capture, so the lambda gets the Reader back through png_get_io_ptr.
  png_set_read_fn(read, &reader, [](png_structp p, png_bytep out, size_t length) {
    auto* r = static_cast<Reader*>(png_get_io_ptr(p));
    // png_error does not return. A file that ends too soon therefore goes to the setjmp block, and
    // memcpy never reads past the bytes.
    if (r->at + length > r->png->size()) png_error(p, "short");
    std::memcpy(out, r->png->data() + r->at, length);
    r->at += length;
  });
  png_read_info(read, info);
  result.width = png_get_image_width(read, info);
  result.height = png_get_image_height(read, info);
  // Depth and colour type are taken before any conversion is asked for, so they are the file's
  // own. After the update below the depth would read 8 even for a 1-bit sheet.
  result.bitDepth = png_get_bit_depth(read, info);
  result.colorType = png_get_color_type(read, info);
  // Gives one byte a pixel whatever the file holds: 1-bit pixels become 0 or 255, and 8-bit ones
  // stay as they are.
  png_set_expand_gray_1_2_4_to_8(read);
  png_read_update_info(read, info);
  // The row size counts the conversion only after png_read_update_info. A 1-bit row of 40 pixels
  // is 5 bytes before it and 40 after, so a buffer sized earlier would be overrun.
  pixels.resize(png_get_rowbytes(read, info));
  for (uint32_t y = 0; y < result.height; ++y) {
    png_read_row(read, pixels.data(), nullptr);
    row(y, pixels.data());
  }
  // Reads on to the closing chunk, so a file whose rows are all there but whose end is missing
  // still counts as failed.
  png_read_end(read, nullptr);
  png_destroy_read_struct(&read, &info, nullptr);
  result.ok = true;
  return result;
}

// Compares every pixel; returns how many differ, so one bad sheet gives one failure.
int64_t Differences(const Bytes& png, const GlyphView& glyphs, const SheetLayout& layout,
                    Decoded& decoded) {
  int64_t wrong = 0;
  decoded = Decode(png, [&](uint32_t y, const uint8_t* pixels) {
    for (uint32_t x = 0; x < decoded.width; ++x)
      wrong += pixels[x] != SheetPixel(glyphs, layout, x, y);
  });
  return wrong;
}

// Compression and cell height come last and have defaults, so that plain cases can leave them out.
// The values are positional: a case with another height must spell out its compression first.
struct SheetCase {
  const char* name;
  int32_t cellWidth;
  int64_t count;
  SheetLayout layout;
  tesvirk::PngCompression compression = tesvirk::PngCompression::Fast;
  int32_t cellHeight = 16;
};

void PrintTo(const SheetCase& c, std::ostream* os) {
  *os << c.name;
}

class PngSheetTest : public ::testing::TestWithParam<SheetCase> {};

TEST_P(PngSheetTest, DecodesToTheSheetPixelForPixel) {
  const SheetCase& c = GetParam();
  // Rows are padded to whole bytes: a 12 x 12 glyph takes 12 * 2 = 24 bytes, so 100 of them take
  // 2400.
  Bytes bits = RandomBytes(
      static_cast<size_t>(c.count) * c.cellHeight * static_cast<size_t>((c.cellWidth + 7) / 8), 7);
  // The view points into the bits and does not own them, so the vector must stay unchanged while
  // the view is in use.
  const GlyphView glyphs{bits.data(), c.count, c.cellWidth, c.cellHeight};
  Bytes png{0xAA};  // appended to, not replaced
  ASSERT_FALSE(tesvirk::WritePngSheet(glyphs, c.layout, png, c.compression));
  ASSERT_EQ(png[0], 0xAA);
  // The marker has shown that the writer appends. It has to go before decoding, as a PNG must
  // begin with its signature.
  png.erase(png.begin());

  Decoded decoded;
  EXPECT_EQ(Differences(png, glyphs, c.layout, decoded), 0);
  // Fatal, because the header values below mean nothing if the decoding broke off.
  ASSERT_TRUE(decoded.ok);
  EXPECT_EQ(decoded.width, c.layout.Width(c.cellWidth));
  EXPECT_EQ(decoded.height, c.layout.Height(c.count, c.cellHeight));
  EXPECT_EQ(decoded.colorType, PNG_COLOR_TYPE_GRAY);
  // The depth as stored in the file: a sheet with a grid takes a byte a pixel, one without takes a
  // bit.
  EXPECT_EQ(decoded.bitDepth, c.layout.grid ? 8 : 1);
}

// A layout is columns, scale and grid, in that order. With {5, 1, false}, 23 glyphs fill four rows
// of five and leave two empty cells after the last three.
INSTANTIATE_TEST_SUITE_P(
    Layouts, PngSheetTest,
    ::testing::Values(
        SheetCase{"one_glyph_8x16", 8, 1, {}}, SheetCase{"full_row_16x16", 16, 48, {}},
        SheetCase{"white_past_the_last_glyph", 8, 49, {}},
        SheetCase{"hangul_jamo_8x4x4", 16, 360, {}},
        // 5 cells of 8 pixels: rows end mid-byte at 1 bit a pixel.
        SheetCase{"row_not_whole_bytes", 8, 23, {5, 1, false}},
        SheetCase{"scaled", 16, 50, {7, 3, false}}, SheetCase{"grid", 8, 100, {48, 1, true}},
        SheetCase{"grid_scaled_one_column", 16, 5, {1, 2, true}},
        SheetCase{"small", 16, 100, {}, tesvirk::PngCompression::Small},
        SheetCase{"small_grid", 8, 60, {10, 2, true}, tesvirk::PngCompression::Small},
        // Cells of other sizes, padding bits set and never drawn.
        SheetCase{"cell_8x14", 8, 256, {}, tesvirk::PngCompression::Fast, 14},
        SheetCase{"cell_12x12", 12, 100, {}, tesvirk::PngCompression::Fast, 12},
        SheetCase{"cell_6x10_grid", 6, 50, {9, 1, true}, tesvirk::PngCompression::Fast, 10},
        SheetCase{"cell_24x32_scaled", 24, 10, {4, 2, false}, tesvirk::PngCompression::Fast, 32},
        SheetCase{"cell_64x64", 64, 3, {}, tesvirk::PngCompression::Small, 64}),
    [](const ::testing::TestParamInfo<SheetCase>& info) { return std::string(info.param.name); });

// libpng's default limit is a million rows; a whole plane in one column is past it.
TEST(PngSheetLimits, TallerThanAMillionRowsIsWrittenInBands) {
  // One glyph more than a plane: 65537 * 16 = 1048592 rows, the height expected at the end.
  const int64_t count = 65537;
  const Bytes bits = RandomBytes(static_cast<size_t>(count) * 16, 3);
  // The cell height is left to its default of 16, which the 16 bytes a glyph above rely on.
  const GlyphView glyphs{bits.data(), count, 8};
  const SheetLayout layout{1, 1, false};
  Bytes png;
  ASSERT_FALSE(tesvirk::WritePngSheet(glyphs, layout, png));
  Decoded decoded;
  EXPECT_EQ(Differences(png, glyphs, layout, decoded), 0);
  EXPECT_EQ(decoded.height, 1048592u);
}

TEST(PngSheetLimits, RefusalsLeaveTheOutputAsItWas) {
  // Four glyphs of 16 x 16, at 32 bytes each.
  const Bytes bits = RandomBytes(32 * 4, 5);
  const GlyphView four{bits.data(), 4, 16};
  struct Refusal {
    const char* name;
    GlyphView glyphs;
    SheetLayout layout;
    tesvirk::Status status;
  };
  // The first width is 134217727 columns * 16 pixels * scale 16, far past PNG's limit of
  // 2147483647 and past 32 bits. The second is 8388607 * 256 = 2147483392, which is 255 below the
  // limit, so only the grid lines take it over. Zero columns are reported as TooLarge too, not
  // under a status of their own.
  const Refusal refusals[] = {
      {"no glyph", {bits.data(), 0, 16}, {}, tesvirk::Status::EmptyFont},
      {"wider than PNG allows", four, {0x7FFFFFFF / 16, 16, false}, tesvirk::Status::TooLarge},
      {"wider after the grid", four, {0x7FFFFFFF / 256, 16, true}, tesvirk::Status::TooLarge},
      {"no columns", four, {0, 1, false}, tesvirk::Status::TooLarge},
  };
  for (const Refusal& refusal : refusals) {
    // Filled anew for each refusal, so that bytes left by one cannot hide or spoil the next.
    Bytes png{1, 2, 3};
    EXPECT_EQ(tesvirk::WritePngSheet(refusal.glyphs, refusal.layout, png).status, refusal.status)
        << refusal.name;
    EXPECT_EQ(png, (Bytes{1, 2, 3})) << refusal.name;
  }
}

TEST(PngSheetLimits, ASinkThatFailsStopsTheWriting) {
  const Bytes bits = RandomBytes(16 * 3000, 9);
  const GlyphView glyphs{bits.data(), 3000, 8};
  int64_t calls = 0;
  // Accepts the first piece and refuses the second. A count of exactly 2 afterwards shows that
  // nothing more is sent once the sink has said no. The 3000 glyphs are there so that the sheet
  // comes in more than one piece.
  const auto failing = [&calls](std::span<const uint8_t>) { return ++calls < 2; };
  EXPECT_EQ(tesvirk::WritePngSheet(glyphs, {}, failing).status, tesvirk::Status::WriteFailed);
  EXPECT_EQ(calls, 2);
  // An exception from the sink must come back as WriteFailed and not reach the caller. The return
  // type is written out because a body that only throws would be deduced as void.
  const auto throwing = [](std::span<const uint8_t>) -> bool { throw std::bad_alloc(); };
  EXPECT_EQ(tesvirk::WritePngSheet(glyphs, {}, throwing).status, tesvirk::Status::WriteFailed);
}

}  // namespace
