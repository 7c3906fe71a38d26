/*
 * Checks the pixels that loading a font paints on the sheet and that DrawGlyph stamps on other
 * images. LoadBytes writes a font to disk and loads it through the shared FontStore; the result is
 * read back from the host's sheet and compared with a second, deliberately simple rendering of the
 * same bytes. Further tests cover stamping over earlier ink, missing glyphs, clipping at the edges
 * and the bitmap's own resizing.
 */
#include "test_support.h"

namespace {

// What a pixel of a sheet must be, worked out bit by bit from the file's bytes.
uint8_t Expected(const Bytes& file, int32_t kind, int32_t x, int32_t y) {
  // Kind is the number of bytes in a glyph row, so cells are 8 or 16 pixels wide and always 16
  // high. For kind 2, pixel (20, 17) is in glyph 48 + 1 = 49, row 1, column 4: byte 49 * 32 + 2,
  // bit 0x08.
  const int32_t cellWidth = 8 * kind;
  const size_t glyph =
      static_cast<size_t>(y / 16) * SheetColumns + static_cast<size_t>(x / cellWidth);
  // Whole glyphs only: 1605 bytes of kind 1 make 100 glyphs and the last 5 bytes are not drawn.
  // Cells after the last glyph must be white.
  const size_t count = file.size() / (16u * kind);
  if (glyph >= count) return TBitmap::White;
  const int32_t column = x % cellWidth;
  const uint8_t row = file[glyph * 16 * kind + (y % 16) * kind + column / 8];
  return (row & (0x80 >> (column % 8))) ? TBitmap::Black : TBitmap::White;
}

// Counts the pixels that differ from the bytes' rendering, reporting the first one.
int Mismatches(const TImage& image, const Bytes& file, int32_t kind) {
  const TBitmap* bitmap = image.Picture().Peek();
  // A missing bitmap gives -1, so a caller expecting 0 fails instead of passing with nothing
  // compared.
  if (bitmap == nullptr) return -1;
  int wrong = 0;
  for (int32_t y = 0; y < bitmap->Height(); ++y) {
    for (int32_t x = 0; x < bitmap->Width(); ++x) {
      if (bitmap->ScanLine(y)[x] == Expected(file, kind, x, y)) continue;
      if (wrong++ == 0) ADD_FAILURE() << "first wrong pixel at " << x << "," << y;
    }
  }
  return wrong;
}

std::string Pixels(const TImage& image, int32_t y, int32_t from, int32_t to) {
  std::string row;
  for (int32_t x = from; x < to; ++x)
    row += image.Picture().Peek()->ScanLine(y)[x] == TBitmap::Black ? '#' : '.';
  return row;
}

class DrawTest : public StoreTest {
 protected:
  void LoadBytes(const Bytes& file, int32_t kind) {
    WriteBytes(dir / "font.fnt", file);
    // A failed ASSERT leaves only this helper; the calling test goes on.
    ASSERT_TRUE(FontStore.Load((dir / "font.fnt").c_str(), kind));
  }
  MemoryHost host;
};

}  // namespace

TEST_F(DrawTest, SheetMatchesAnIndependentRenderingOfTheBytes) {
  struct Case {
    int32_t kind;
    size_t fileSize;
  };
  // A file with stray bytes at its end, one glyph more than a sheet row of 48, exactly one row,
  // and a row only partly filled.
  const Case cases[] = {{1, 16 * 100 + 5}, {2, 32 * 49}, {1, 16 * 48}, {2, 32 * 5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "kind " << c.kind << ", " << c.fileSize << " bytes");
    const Bytes file = RandomBytes(c.fileSize, static_cast<uint32_t>(c.fileSize));
    LoadBytes(file, c.kind);
    EXPECT_EQ(Mismatches(host.sheet, file, c.kind), 0);
  }
}

TEST_F(DrawTest, SheetGeometry) {
  struct Case {
    int32_t kind, count, width, height;
  };
  // The sheet is 48 cells wide however few glyphs there are (48 * 8 = 384, 48 * 16 = 768); only
  // its height follows the count, so 49 glyphs need two rows, 32 pixels.
  const Case cases[] = {
      {1, 48, 384, 16}, {1, 96, 384, 32}, {2, 49, 768, 32}, {1, 5, 384, 16}, {2, 1, 768, 16}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "kind " << c.kind << ", " << c.count << " glyphs");
    host.layouts.clear();
    LoadBytes(Bytes(static_cast<size_t>(c.count) * 16 * c.kind, 0xFF), c.kind);
    EXPECT_EQ(host.sheet.Width(), c.width);
    EXPECT_EQ(host.sheet.Height(), c.height);
    // The window is laid out once, after sizing and before the first glyph.
    ASSERT_EQ(host.layouts.size(), 1u);
    EXPECT_EQ(host.layouts[0].width, c.width);
    EXPECT_EQ(host.layouts[0].height, c.height);
    EXPECT_FALSE(host.layouts[0].hadBitmap);
    EXPECT_EQ(host.sheet.Picture().Peek() != nullptr, c.count != 0);
  }
}

TEST_F(DrawTest, BitOrderWithinRows) {
  Bytes kind1(16, 0);
  kind1[3] = 0x81;
  LoadBytes(kind1, 1);
  EXPECT_EQ(Pixels(host.sheet, 3, 0, 8), "#......#");
  EXPECT_EQ(Pixels(host.sheet, 2, 0, 8), "........");

  Bytes kind2(32, 0);
  // Row 5 of a 16-wide glyph starts at byte 10. The first byte is the left half, and the high bit
  // is the leftmost pixel.
  kind2[2 * 5] = 0x80;
  kind2[2 * 5 + 1] = 0x01;
  LoadBytes(kind2, 2);
  EXPECT_EQ(Pixels(host.sheet, 5, 0, 16), "#..............#");
}

TEST_F(DrawTest, NewLoadLeavesNoInkOfTheOldFont) {
  // Two full rows of solid ink come first, so any cell the ten new glyphs don't cover would show
  // what was left behind.
  LoadBytes(Bytes(32 * 96, 0xFF), 2);
  const Bytes sparse = RandomBytes(32 * 10, 9);
  LoadBytes(sparse, 2);
  EXPECT_EQ(Mismatches(host.sheet, sparse, 2), 0);
}

TEST_F(DrawTest, StampsOverlayAndFollowThePreviewsWidth) {
  Bytes glyphs(32 * 3, 0);
  for (int r = 0; r < 16; ++r) {
    glyphs[2 * r] = 0xF0;           // glyph 0: left four columns
    glyphs[32 + 2 * r + 1] = 0x0F;  // glyph 1: right four columns
    glyphs[64 + 2 * r] = 0x80;      // glyph 2: the first column only
  }
  LoadBytes(glyphs, 2);
  TMemoryImage preview(16, 16);
  FontStore.DrawGlyph(preview, 0, 0, 0);
  FontStore.DrawGlyph(preview, 0, 0, 1);
  EXPECT_EQ(Pixels(preview, 7, 0, 16), "####........####");
  // Stamping the same glyph again changes nothing: ink is added, not toggled, and a glyph's white
  // pixels leave earlier ink alone.
  FontStore.DrawGlyph(preview, 0, 0, 1);
  EXPECT_EQ(Pixels(preview, 7, 0, 16), "####........####");

  // Narrowed to 8, the next stamp keeps the left 8 columns; widened again, the right half
  // comes back white.
  preview.SetWidth(8);
  FontStore.DrawGlyph(preview, 0, 0, 2);
  EXPECT_EQ(Pixels(preview, 0, 0, 8), "####....");
  preview.SetWidth(16);
  FontStore.DrawGlyph(preview, 0, 0, 2);
  EXPECT_EQ(Pixels(preview, 15, 0, 16), "####............");
}

TEST_F(DrawTest, GlyphsThatDoNotExistPaintNothing) {
  LoadBytes(Bytes(16 * 3, 0xFF), 1);
  TMemoryImage preview(8, 16);
  // Valid indexes are 0 to 2. The huge ones would overflow a 32-bit byte offset (2^30 * 16), and
  // could then seem to lie inside the font. Not even an empty bitmap may be created.
  for (int32_t index : {-1, 3, 4, 1 << 30, -(1 << 30)}) {
    FontStore.DrawGlyph(preview, 0, 0, index);
    EXPECT_EQ(preview.Picture().Peek(), nullptr) << index;
  }
  FontStore.Clear();
  FontStore.DrawGlyph(preview, 0, 0, 0);
  EXPECT_EQ(preview.Picture().Peek(), nullptr);
}

TEST_F(DrawTest, CellsReachingPastTheSurfaceAreClipped) {
  LoadBytes(Bytes(32, 0xFF), 2);
  TMemoryImage image(20, 20);
  struct Case {
    int32_t x, y;
    int inked;
  };
  // The glyph is a solid 16 x 16 square on a 20 x 20 image, so the ink is the overlap: 8 x 8 = 64
  // at (-8, -8) and at (12, 12). Near INT32_MAX, x + 16 does not fit in 32 bits, so clipping must
  // not rely on that sum.
  const Case cases[] = {{-8, -8, 64},
                        {12, 12, 64},
                        {-16, 0, 0},
                        {19, 19, 1},
                        {20, 0, 0},
                        {INT32_MAX - 3, 0, 0},
                        {INT32_MIN, INT32_MIN, 0}};
  for (const Case& c : cases) {
    image.EmptyPicture();
    FontStore.DrawGlyph(image, c.x, c.y, 0);
    const TBitmap* bitmap = image.Picture().Peek();
    // Unlike a glyph that does not exist, one clipped away entirely still leaves a bitmap.
    ASSERT_NE(bitmap, nullptr);
    int inked = 0;
    for (int32_t y = 0; y < 20; ++y)
      for (int32_t x = 0; x < 20; ++x)
        inked += bitmap->ScanLine(y)[x] == TBitmap::Black;
    EXPECT_EQ(inked, c.inked) << c.x << "," << c.y;
  }
}

TEST(Bitmap, ResizeKeepsTheTopLeftAndWhitensTheRest) {
  TBitmap bitmap;
  ASSERT_TRUE(bitmap.SetWidth(5));
  ASSERT_TRUE(bitmap.SetHeight(3));
  bitmap.ScanLine(0)[0] = TBitmap::Black;
  bitmap.ScanLine(2)[4] = TBitmap::Black;
  // Narrowing drops the black pixel in column 4, and widening must bring that column back white,
  // not with its old ink.
  ASSERT_TRUE(bitmap.SetWidth(3));
  ASSERT_TRUE(bitmap.SetWidth(6));
  EXPECT_EQ(bitmap.ScanLine(0)[0], TBitmap::Black);
  for (int32_t x = 1; x < 6; ++x)
    EXPECT_EQ(bitmap.ScanLine(2)[x], TBitmap::White) << x;
  EXPECT_EQ(bitmap.BytesPerLine() % 4, 0u);

  // A refused size leaves both the height and the pixels as they were.
  EXPECT_FALSE(bitmap.SetHeight(-1));
  EXPECT_EQ(bitmap.Height(), 3);
  EXPECT_EQ(bitmap.ScanLine(0)[0], TBitmap::Black);
}
