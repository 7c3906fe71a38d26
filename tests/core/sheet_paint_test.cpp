#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "Font_draw.h"

namespace {

using tesvirk::GlyphView;
using tesvirk::SheetLayout;

// What one pixel of a sheet must be, from the definition: cells of `pitch` with a grey line
// between them, each font pixel a scale-sized square, white past the glyphs and the sheet.
uint8_t Expected(const std::vector<uint8_t>& bits, int32_t cellWidth, const SheetLayout& layout,
                 int64_t x, int64_t y) {
  const int64_t count = static_cast<int64_t>(bits.size()) / (2 * cellWidth);
  const int64_t gap = layout.grid ? 1 : 0;
  const int64_t pitchX = int64_t{cellWidth} * layout.scale + gap;
  const int64_t pitchY = 16 * layout.scale + gap;
  const int64_t rows = (count + layout.columns - 1) / layout.columns;
  if (x < 0 || y < 0 || x >= layout.columns * pitchX - gap || y >= rows * pitchY - gap)
    return tesvirk::Paper;
  if (x % pitchX >= cellWidth * layout.scale || y % pitchY >= 16 * layout.scale)
    return tesvirk::GridGrey;
  const int64_t n = (y / pitchY) * layout.columns + x / pitchX;
  if (n >= count) return tesvirk::Paper;
  const int64_t px = (x % pitchX) / layout.scale;
  const int64_t row = (y % pitchY) / layout.scale;
  const uint8_t byte = bits[n * 2 * cellWidth + row * (cellWidth / 8) + px / 8];
  return (byte & (0x80 >> (px % 8))) != 0 ? tesvirk::Ink : tesvirk::Paper;
}

TEST(SheetPaintTest, AnyPartAtAnyScaleMatchesTheDefinition) {
  struct Case {
    int32_t cellWidth;
    int64_t count;
    SheetLayout layout;
    int64_t left, top;
    int32_t width, height;
  };
  const Case cases[] = {
      {8, 100, {48, 1, false}, 0, 0, 384, 48},        // the whole sheet, last row part-filled
      {16, 49, {48, 1, false}, -5, -3, 800, 40},      // offsets before the sheet and past it
      {16, 300, {48, 3, false}, 100, 37, 333, 211},   // odd cut through enlarged pixels
      {8, 300, {48, 8, false}, 3001, 1000, 97, 130},  // deep in a zoomed sheet
      {8, 37, {10, 2, true}, 0, 0, 180, 150},         // grid, cells past the glyphs
      {16, 65, {7, 1, true}, 20, 16, 120, 200},       // grid crossing at odd places
      {16, 10, {48, 1, false}, 5000, 5000, 16, 16},   // nothing of the sheet in view
  };
  std::mt19937 random(7);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << "cell " << c.cellWidth << ", scale " << c.layout.scale << ", grid "
                 << c.layout.grid << ", at " << c.left << "," << c.top);
    std::vector<uint8_t> bits(static_cast<size_t>(c.count) * 2 * c.cellWidth);
    for (uint8_t& b : bits)
      b = static_cast<uint8_t>(random());
    const GlyphView glyphs{bits.data(), c.count, c.cellWidth};

    const size_t stride = static_cast<size_t>(c.width) + 3;  // rows need not be packed
    std::vector<uint8_t> pixels(stride * c.height, 0x55);
    tesvirk::Surface surface{pixels.data(), stride, c.width, c.height};
    tesvirk::PaintSheet(glyphs, c.layout, c.left, c.top, surface);

    int wrong = 0;
    for (int32_t y = 0; y < c.height; ++y) {
      for (int32_t x = 0; x < c.width; ++x) {
        const uint8_t want = Expected(bits, c.cellWidth, c.layout, c.left + x, c.top + y);
        if (pixels[y * stride + x] == want) continue;
        if (wrong++ == 0) ADD_FAILURE() << "first wrong pixel at " << x << "," << y;
      }
      // The padding past each row is never written.
      for (size_t x = c.width; x < stride; ++x)
        ASSERT_EQ(pixels[y * stride + x], 0x55);
    }
    EXPECT_EQ(wrong, 0);
  }
}

TEST(SheetPaintTest, NothingToDrawLeavesPaper) {
  std::vector<uint8_t> pixels(64 * 20, 0x55);
  tesvirk::Surface surface{pixels.data(), 64, 64, 20};
  const uint8_t glyph[16] = {0xFF};
  const GlyphView cases[] = {{nullptr, 5, 8}, {glyph, 0, 8}, {glyph, 1, 65}};
  for (const GlyphView& glyphs : cases) {
    tesvirk::PaintSheet(glyphs, SheetLayout{}, 0, 0, surface);
    for (uint8_t p : pixels)
      ASSERT_EQ(p, tesvirk::Paper);
  }
}

}  // namespace
