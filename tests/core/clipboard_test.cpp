// Glyphs through the clipboard's three forms and back, what other programs put there, and pastes.
#include <gtest/gtest.h>
#include <png.h>

#include <functional>
#include <string>
#include <vector>

#include "../common/files.h"
#include "Glyph_clipboard.h"

using namespace tesvirk;

namespace {

// `count` glyphs of random ink, none past the cell or, with `widths`, past a glyph's own width.
Font RandomFont(int32_t width, int32_t height, int64_t count, std::vector<uint8_t> widths = {},
                uint32_t seed = 5) {
  Font font;
  font.cellWidth = width;
  font.cellHeight = height;
  font.bits = RandomBytes(static_cast<size_t>(count) * font.GlyphBytes(), seed);
  font.widths = std::move(widths);
  for (int64_t n = 0; n < count; ++n) {
    for (int32_t y = 0; y < height; ++y) {
      uint8_t* row = font.bits.data() + n * font.GlyphBytes() + y * font.RowBytes();
      for (int32_t x = font.Width(n); x < 8 * font.RowBytes(); ++x)
        row[x / 8] &= static_cast<uint8_t>(~(0x80 >> (x % 8)));
    }
  }
  return font;
}

// A PNG decoded as other programs see it: RGBA, 8 bits a channel.
std::vector<uint8_t> DecodePng(const std::vector<uint8_t>& png, int64_t& width, int64_t& height) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, png.data(), png.size())) return {};
  image.format = PNG_FORMAT_RGBA;
  std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) return {};
  width = image.width;
  height = image.height;
  return pixels;
}

struct FormCase {
  const char* name;
  int32_t width;
  int32_t height;
  std::vector<uint8_t> widths;  // empty when every glyph is the cell's width
  bool hex;                     // the text is in hex form
};

class ClipForms : public ::testing::TestWithParam<FormCase> {
 protected:
  Font Glyphs() const {
    const FormCase& c = GetParam();
    const int64_t count = c.widths.empty() ? 7 : static_cast<int64_t>(c.widths.size());
    Font font = RandomFont(c.width, c.height, count, c.widths, c.width * 131 + c.height);
    font.unicode = {{0xAC00, 0}, {0x41, 3}, {0x10FFFF, 4}, {0x42, 3}};
    return font;
  }
};

TEST_P(ClipForms, OwnDataKeepsEverything) {
  const Font font = Glyphs();
  std::vector<uint8_t> data;
  ASSERT_FALSE(WriteClipData(font, data));
  Font back;
  ASSERT_FALSE(ReadClipData(data, back));
  EXPECT_EQ(back.cellWidth, font.cellWidth);
  EXPECT_EQ(back.cellHeight, font.cellHeight);
  EXPECT_EQ(back.bits, font.bits);
  EXPECT_EQ(back.widths, font.widths);
  EXPECT_EQ(back.unicode, font.unicode);
}

TEST_P(ClipForms, TextKeepsBitsAndWidths) {
  const Font font = Glyphs();
  std::string text;
  ASSERT_FALSE(WriteClipText(font, {}, text));
  EXPECT_EQ(text.find(':') != std::string::npos, GetParam().hex) << text.substr(0, 80);
  Font back;
  ASSERT_FALSE(ReadClipText(text, back));
  EXPECT_EQ(back.cellWidth, font.cellWidth);
  EXPECT_EQ(back.cellHeight, font.cellHeight);
  EXPECT_EQ(back.bits, font.bits);
  EXPECT_EQ(back.widths, font.widths);
}

TEST_P(ClipForms, PictureCutIntoCellsGivesTheGlyphs) {
  const Font font = Glyphs();
  std::vector<uint8_t> png;
  ASSERT_FALSE(WriteClipPng(font, png));
  int64_t width = 0;
  int64_t height = 0;
  const std::vector<uint8_t> rgba = DecodePng(png, width, height);
  ASSERT_FALSE(rgba.empty());
  EXPECT_EQ(width, font.Count() * font.cellWidth);
  EXPECT_EQ(height, font.cellHeight);
  Font back;
  ASSERT_FALSE(
      ReadClipImage(rgba.data(), width, height, width * 4, font.cellWidth, font.cellHeight, back));
  EXPECT_EQ(back.cellWidth, font.cellWidth);
  EXPECT_EQ(back.bits, font.bits);
}

INSTANTIATE_TEST_SUITE_P(
    Cells, ClipForms,
    ::testing::Values(FormCase{"w8h16", 8, 16, {}, true}, FormCase{"w16h16", 16, 16, {}, true},
                      FormCase{"w5h7", 5, 7, {}, false}, FormCase{"w64h64", 64, 64, {}, false},
                      FormCase{"proportional", 12, 10, {3, 12, 7, 1, 12, 9}, false},
                      FormCase{"proportional_hex", 16, 16, {8, 16, 16, 8, 8}, true},
                      // Hex cannot tell a width of 5: the glyphs go as art.
                      FormCase{"narrow_in_hex_cell", 8, 16, {8, 5, 8, 8, 8}, false}),
    [](const auto& info) { return std::string(info.param.name); });

// A hex line is keyed by the glyph's first code point, or else by its number in its font; the
// keys that are code points come back as the glyphs' code points.
TEST(ClipText, HexKeysAreCodePointsOrNumbers) {
  Font font = RandomFont(8, 16, 4);
  font.bits[16] = 0xA5;
  font.unicode = {{0x263A, 1}, {0x41, 1}};
  std::string text;
  ASSERT_FALSE(WriteClipText(font, {{0x40, 2}, {0x110000, 1}, {0x2000000, 1}}, text));
  std::vector<std::string> keys;
  for (size_t at = 0; at < text.size(); at = text.find('\n', at) + 1)
    keys.push_back(text.substr(at, text.find(':', at) - at));
  EXPECT_EQ(keys, (std::vector<std::string>{"0040", "263A", "110000", "2000000"}));
  EXPECT_EQ(text.substr(text.find("263A:"), 7), "263A:A5");
  Font back;
  ASSERT_FALSE(ReadClipText(text, back));
  EXPECT_EQ(back.bits, font.bits);
  // 0x110000 and 0x2000000 are numbers past any code point: their glyphs get none.
  EXPECT_EQ(back.unicode, (std::vector<Mapping>{{0x40, 0}, {0x263A, 1}}));
}

TEST(ClipText, ArtIsOneRowALineWithABlankLineBetweenGlyphs) {
  Font font;
  font.cellWidth = 3;
  font.cellHeight = 2;
  font.bits = {0xA0, 0x40, 0x00, 0xE0};
  std::string text;
  ASSERT_FALSE(WriteClipText(font, {}, text));
  EXPECT_EQ(text, "#.#\n.#.\n\n...\n###\n");
}

struct TextCase {
  const char* name;
  std::string text;
  Status status;
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint8_t> bits = {};
  std::vector<uint8_t> widths = {};
  int64_t line = 0;
};

class ClipTextRead : public ::testing::TestWithParam<TextCase> {};

// What other programs put on the clipboard as text: tolerated where it is only line ends and
// spaces, refused with the line at fault where it is not glyphs.
TEST_P(ClipTextRead, ReadsOrRefuses) {
  const TextCase& c = GetParam();
  Font font;
  font.cellWidth = 77;
  const Problem problem = ReadClipText(c.text, font);
  EXPECT_EQ(problem.status, c.status);
  if (problem) {
    EXPECT_EQ(problem.line, c.line);
    EXPECT_EQ(font.cellWidth, 77);
    return;
  }
  EXPECT_EQ(font.cellWidth, c.width);
  EXPECT_EQ(font.cellHeight, c.height);
  EXPECT_EQ(font.bits, c.bits);
  EXPECT_EQ(font.widths, c.widths);
}

const std::string Hex8 = "0041:00000000000000000000000000000000";
const std::string Hex16 = "263A:" + std::string(62, '0') + "FF";

INSTANTIATE_TEST_SUITE_P(
    Texts, ClipTextRead,
    ::testing::Values(
        TextCase{"art_crlf_trailing_spaces",
                 "\r\n#.#  \r\n.#\r\n\r\n\r\n##\t\r\n",
                 Status::Ok,
                 3,
                 2,
                 {0xA0, 0x40, 0xC0, 0x00},
                 {3, 2}},
        TextCase{"art_short_glyph_sits_at_the_top",
                 "#\n#\n\n.#\n",
                 Status::Ok,
                 2,
                 2,
                 {0x80, 0x80, 0x40, 0x00},
                 {1, 2}},
        TextCase{"hex_crlf_and_blank_lines", "\r\n  0041:000000000000000000000000000000FF \r\n\r\n",
                 Status::Ok, 8, 16,
                 [] {
                   std::vector<uint8_t> bits(16);
                   bits[15] = 0xFF;
                   return bits;
                 }()},
        TextCase{"hex_of_both_widths",
                 Hex8 + "\n" + Hex16 + "\n",
                 Status::Ok,
                 16,
                 16,
                 [] {
                   std::vector<uint8_t> bits(64);
                   bits[63] = 0xFF;
                   return bits;
                 }(),
                 {8, 16}},
        TextCase{"prose", "Hello, world\n", Status::BadSyntax, 0, 0, {}, {}, 1},
        TextCase{"art_then_prose", "##\n\nno\n", Status::BadSyntax, 0, 0, {}, {}, 3},
        TextCase{"hex_of_odd_digits", Hex8 + "\n0042:123\n", Status::BadSyntax, 0, 0, {}, {}, 2},
        TextCase{"hex_key_of_nine_digits",
                 "123456789:" + std::string(32, '0'),
                 Status::BadSyntax,
                 0,
                 0,
                 {},
                 {},
                 1},
        TextCase{"art_wider_than_a_cell", std::string(65, '#'), Status::BadGlyph, 0, 0, {}, {}, 1},
        TextCase{"art_taller_than_a_cell",
                 [] {
                   std::string text;
                   for (int i = 0; i < 65; ++i)
                     text += "#\n";
                   return text;
                 }(),
                 Status::BadGlyph,
                 0,
                 0,
                 {},
                 {},
                 1},
        TextCase{"blank", " \r\n\n\t\n", Status::EmptyFont},
        TextCase{"empty", "", Status::EmptyFont}),
    [](const auto& info) { return std::string(info.param.name); });

// Many one-pixel glyphs in a text whose widest glyph makes a 64 x 64 cell would be gigabytes:
// refused for their count before anything is allocated for them.
TEST(ClipText, TextOfTooManyGlyphsIsRefused) {
  std::string text;
  for (int y = 0; y < 64; ++y)
    text += std::string(64, '#') + "\n";
  for (size_t n = 0; n * 512 <= MaxClipGlyphBytes; ++n)
    text += "\n#\n";
  Font font;
  EXPECT_EQ(ReadClipText(text, font).status, Status::TooLarge);
  EXPECT_TRUE(font.bits.empty());
}

struct Pixel {
  uint8_t r, g, b, a;
  bool ink;
};

// Made 1 bit at the middle grey, over white: anti-aliased edges fall either way by their darkness,
// transparency counts as paper.
TEST(ClipImage, InkIsDarkerThanMiddleGreyOverWhite) {
  const std::vector<Pixel> pixels = {
      {0, 0, 0, 255, true},        {127, 127, 127, 255, true},  {128, 128, 128, 255, false},
      {255, 255, 255, 255, false}, {0, 0, 0, 0, false},         {0, 0, 0, 128, true},
      {0, 0, 0, 127, false},       {255, 0, 0, 255, true},      {0, 255, 0, 255, false},
      {0, 0, 255, 255, true},      {200, 60, 90, 255, true},    {255, 255, 255, 0, false},
      {100, 100, 100, 230, true},  {100, 100, 100, 100, false}, {90, 160, 140, 255, false},
      {60, 130, 120, 255, true}};
  std::vector<uint8_t> rgba;
  for (const Pixel& p : pixels)
    rgba.insert(rgba.end(), {p.r, p.g, p.b, p.a});
  Font font;
  ASSERT_FALSE(ReadClipImage(rgba.data(), 16, 1, 64, 16, 1, font));
  ASSERT_EQ(font.bits.size(), 2u);
  for (size_t x = 0; x < pixels.size(); ++x) {
    const bool ink = font.bits[x / 8] & (0x80 >> (x % 8));
    EXPECT_EQ(ink, pixels[x].ink) << "pixel " << x;
  }
}

struct CutCase {
  const char* name;
  int64_t width, height;
  int32_t cellWidth, cellHeight;
  int32_t glyphWidth, glyphHeight;
  int64_t count;
};

class ClipImageCut : public ::testing::TestWithParam<CutCase> {};

// Cells left to right, then top to bottom; those the edges cut are left out; a picture smaller
// than a cell is one glyph of its own size.
TEST_P(ClipImageCut, CellsInReadingOrder) {
  const CutCase& c = GetParam();
  // Each pixel's ink says the number of its cell; the rest of the picture is grey paper.
  std::vector<uint8_t> rgba(static_cast<size_t>(c.width * c.height * 4), 200);
  const int64_t gw = c.glyphWidth;
  const int64_t gh = c.glyphHeight;
  for (int64_t y = 0; y < c.height; ++y)
    for (int64_t x = 0; x < c.width; ++x) {
      const int64_t cell = (y / gh) * (c.width / gw) + x / gw;
      if (x % gw == 0 && y % gh == cell % gh) std::fill_n(&rgba[(y * c.width + x) * 4], 3, 0);
    }
  Font font;
  ASSERT_FALSE(
      ReadClipImage(rgba.data(), c.width, c.height, c.width * 4, c.cellWidth, c.cellHeight, font));
  EXPECT_EQ(font.cellWidth, c.glyphWidth);
  EXPECT_EQ(font.cellHeight, c.glyphHeight);
  ASSERT_EQ(font.Count(), c.count);
  for (int64_t n = 0; n < c.count; ++n) {
    std::vector<uint8_t> want(font.GlyphBytes());
    want[(n % gh) * font.RowBytes()] = 0x80;
    EXPECT_EQ(std::vector<uint8_t>(font.Glyph(n), font.Glyph(n) + font.GlyphBytes()), want)
        << "glyph " << n;
  }
}

INSTANTIATE_TEST_SUITE_P(Pictures, ClipImageCut,
                         ::testing::Values(CutCase{"whole", 24, 32, 8, 16, 8, 16, 6},
                                           CutCase{"partial_right_bottom", 29, 47, 8, 16, 8, 16, 6},
                                           CutCase{"narrower_than_a_cell", 5, 40, 8, 16, 5, 16, 2},
                                           CutCase{"smaller_than_a_cell", 5, 7, 16, 16, 5, 7, 1},
                                           CutCase{"wide_cells", 130, 64, 64, 64, 64, 64, 2}),
                         [](const auto& info) { return std::string(info.param.name); });

// Sizes are checked before a pixel is read or a glyph allocated: the pixels handed in here are
// far fewer than the sizes claim.
TEST(ClipImage, HugePicturesAreRefused) {
  const std::vector<uint8_t> few(64, 0);
  Font font;
  EXPECT_EQ(
      ReadClipImage(few.data(), int64_t{1} << 20, int64_t{1} << 20, int64_t{1} << 22, 8, 16, font)
          .status,
      Status::TooLarge);
  EXPECT_EQ(ReadClipImage(few.data(), int64_t{1} << 62, 4, int64_t{1} << 62, 8, 16, font).status,
            Status::TooLarge);
  // Within the pixels allowed, but a glyph a pixel is more glyph bytes than are taken.
  EXPECT_EQ(ReadClipImage(few.data(), 8192, 4096, 8192 * 4, 1, 1, font).status, Status::TooLarge);
  EXPECT_EQ(ReadClipImage(few.data(), 0, 4, 0, 8, 16, font).status, Status::EmptyFont);
  EXPECT_TRUE(font.bits.empty());
}

// The own form, damaged every way a reader must check before it trusts a size.
TEST(ClipData, DamagedDataIsRefused) {
  Font font = RandomFont(12, 10, 3, {4, 12, 9});
  font.unicode = {{0x41, 0}, {0x42, 2}};
  std::vector<uint8_t> good;
  ASSERT_FALSE(WriteClipData(font, good));
  const auto put32 = [](std::vector<uint8_t>& data, size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i)
      data[at + i] = static_cast<uint8_t>(value >> (8 * i));
  };
  struct Damage {
    const char* name;
    std::function<void(std::vector<uint8_t>&)> apply;
    Status status;
  };
  const size_t codesAt = good.size() - 16;
  const std::vector<Damage> damages = {
      {"short header", [](auto& d) { d.resize(19); }, Status::Truncated},
      {"magic", [](auto& d) { d[0] = 'X'; }, Status::BadHeader},
      {"version", [](auto& d) { d[4] = 2; }, Status::BadHeader},
      {"cell width 0", [](auto& d) { d[6] = 0; }, Status::BadGlyph},
      {"cell height 65", [](auto& d) { d[7] = 65; }, Status::BadGlyph},
      {"no glyphs", [&](auto& d) { put32(d, 8, 0); }, Status::EmptyFont},
      {"count past the limit", [&](auto& d) { put32(d, 8, 0xFFFFFFFF); }, Status::TooLarge},
      {"count past the data", [&](auto& d) { put32(d, 8, 4000); }, Status::Truncated},
      {"codes past the data", [&](auto& d) { put32(d, 12, 0x7FFFFFFF); }, Status::Truncated},
      {"unknown flag", [&](auto& d) { put32(d, 16, 3); }, Status::BadHeader},
      {"bytes after the end", [](auto& d) { d.push_back(0); }, Status::BadHeader},
      {"cut short", [](auto& d) { d.pop_back(); }, Status::Truncated},
      {"width 0", [&](auto& d) { d[20 + 3 * 20] = 0; }, Status::BadGlyph},
      {"width past the cell", [&](auto& d) { d[20 + 3 * 20 + 2] = 13; }, Status::BadGlyph},
      {"code past U+10FFFF", [&](auto& d) { put32(d, codesAt, 0x110000); }, Status::BadCode},
      {"glyph past the count", [&](auto& d) { put32(d, codesAt + 4, 3); }, Status::BadHeader},
      {"code twice", [&](auto& d) { put32(d, codesAt + 8, 0x41); }, Status::DuplicateCode},
  };
  for (const Damage& damage : damages) {
    std::vector<uint8_t> data = good;
    damage.apply(data);
    Font back;
    back.cellWidth = 3;
    EXPECT_EQ(ReadClipData(data, back).status, damage.status) << damage.name;
    EXPECT_EQ(back.cellWidth, 3) << damage.name;
  }
  // Bits past the cell, or past a narrow glyph's width (glyph 0 is 4 wide), are let be paper.
  std::vector<uint8_t> padded = good;
  padded[20 + 1] |= 0x0F;
  padded[20 + 2] |= 0x0F;
  padded[20 + 3] |= 0xF0;
  Font back;
  ASSERT_FALSE(ReadClipData(padded, back));
  EXPECT_EQ(back.bits, font.bits);
}

// Copied glyphs come in the set's order with their widths and the code points of those glyphs
// only, renumbered; nothing chosen, or more than may be copied, is refused.
TEST(ClipCopy, ChosenGlyphsWithTheirCodesAndWidths) {
  Font font = RandomFont(8, 16, 20, std::vector<uint8_t>(20, 8));
  for (int n = 0; n < 20; ++n)
    font.widths[n] = static_cast<uint8_t>(1 + n % 8);
  font.unicode = {{0x61, 3}, {0x62, 4}, {0x63, 10}, {0x64, 15}, {0x65, 2}, {0x66, 4}};
  Font copied;
  ASSERT_FALSE(CopyGlyphs(GlyphView::Of(font), font.widths.data(), font.unicode, {{3, 2}, {15, 10}},
                          copied));
  ASSERT_EQ(copied.Count(), 7);
  EXPECT_EQ(std::vector<uint8_t>(copied.Glyph(2), copied.Glyph(7)),
            std::vector<uint8_t>(font.Glyph(15), font.Glyph(20)));
  EXPECT_EQ(copied.widths, (std::vector<uint8_t>{4, 5, 8, 1, 2, 3, 4}));
  EXPECT_EQ(copied.unicode, (std::vector<Mapping>{{0x61, 0}, {0x62, 1}, {0x64, 2}, {0x66, 1}}));

  EXPECT_EQ(CopyGlyphs(GlyphView::Of(font), nullptr, {}, {}, copied).status, Status::EmptyFont);
  EXPECT_EQ(CopyGlyphs(GlyphView::Of(font), nullptr, {}, {{20, 4}}, copied).status,
            Status::EmptyFont);
  GlyphView huge{font.bits.data(), int64_t{1} << 30, 8, 16};
  EXPECT_EQ(CopyGlyphs(huge, nullptr, {}, {{0, int64_t{1} << 30}}, copied).status,
            Status::TooLarge);
}

struct PasteCase {
  const char* name;
  int32_t fromWidth, fromHeight;
  int64_t fromCount;
  int64_t at;
  bool over;
  std::vector<uint8_t> widths;  // the font's own, for a proportional one
  int64_t pasted, left;
  bool otherCell;
};

class Paste : public ::testing::TestWithParam<PasteCase> {};

// Each pixel of every glyph from `at` on, against what a paste must make of it: the pasted
// pixel inside the pasted cell and the glyph's width, paper (or with `over` the glyph's own)
// elsewhere; glyphs before `at` and past the paste untouched; undone byte for byte.
TEST_P(Paste, ReplacesOrOverlaysCroppedToTheCell) {
  const PasteCase& c = GetParam();
  Font font = RandomFont(10, 12, 8, c.widths, 1);
  const Font before = font;
  const Font pasted = RandomFont(c.fromWidth, c.fromHeight, c.fromCount, {}, 2);
  const auto ink = [](const Font& f, int64_t n, int32_t x, int32_t y) {
    return (f.Glyph(n)[y * f.RowBytes() + x / 8] & (0x80 >> (x % 8))) != 0;
  };
  GlyphChange change;
  PasteReport report;
  ASSERT_FALSE(PasteGlyphs(GlyphSpan::Of(font), c.at, pasted, c.over, change, report));
  EXPECT_EQ(report.pasted, c.pasted);
  EXPECT_EQ(report.left, c.left);
  EXPECT_EQ(report.otherCell, c.otherCell);
  for (int64_t n = 0; n < font.Count(); ++n) {
    for (int32_t y = 0; y < 12; ++y) {
      for (int32_t x = 0; x < 16; ++x) {
        const bool inPaste = n >= c.at && n < c.at + c.pasted;
        bool want = x < 10 && ink(before, n, x, y);
        if (inPaste) {
          const bool from = x < font.Width(n) && x < c.fromWidth && y < c.fromHeight &&
                            ink(pasted, n - c.at, x, y);
          want = from || (c.over && want);
        }
        ASSERT_EQ(ink(font, n, x, y), want) << "glyph " << n << " at " << x << "," << y;
      }
    }
  }
  EXPECT_EQ(change.glyphs, (GlyphRange{c.at, c.pasted}));
  SwapChange(GlyphSpan::Of(font), change);
  EXPECT_EQ(font.bits, before.bits);
}

INSTANTIATE_TEST_SUITE_P(
    Pastes, Paste,
    ::testing::Values(PasteCase{"same_cell", 10, 12, 3, 2, false, {}, 3, 0, false},
                      PasteCase{"over", 10, 12, 3, 2, true, {}, 3, 0, false},
                      PasteCase{"past_the_end", 10, 12, 5, 6, false, {}, 2, 3, false},
                      PasteCase{"larger_cell_cropped", 16, 16, 2, 0, false, {}, 2, 0, true},
                      PasteCase{"smaller_cell_at_top_left", 5, 7, 4, 4, false, {}, 4, 0, true},
                      PasteCase{"smaller_cell_over", 5, 7, 2, 7, true, {}, 1, 1, true},
                      PasteCase{"proportional_cut_to_width",
                                10,
                                12,
                                4,
                                1,
                                false,
                                {10, 3, 10, 7, 1, 10, 10, 10},
                                4,
                                0,
                                false}),
    [](const auto& info) { return std::string(info.param.name); });

// Pasted code points go to the glyphs they came with when no other glyph holds them; one held
// elsewhere stays there (a pasted copy leaves its source alone); a glyph pasted without a free
// code point keeps its own; only what fitted counts.
TEST(PasteCodes, GlyphsTakeFreeCodePoints) {
  Font pasted = RandomFont(8, 16, 3);
  pasted.unicode = {{0x41, 0}, {0x2000, 0}, {0x43, 2}, {0x44, 2}, {0x45, 1}};
  const std::vector<Mapping> own = {{0x41, 1}, {0x61, 5}, {0x62, 6}, {0x63, 7}, {0x64, 9}};
  EXPECT_EQ(
      PastedCodes(own, 5, pasted, 3),
      (std::vector<Mapping>{{0x41, 1}, {0x64, 9}, {0x2000, 5}, {0x43, 7}, {0x44, 7}, {0x45, 6}}));
  EXPECT_EQ(
      PastedCodes(own, 8, pasted, 2),
      (std::vector<Mapping>{{0x41, 1}, {0x61, 5}, {0x62, 6}, {0x63, 7}, {0x2000, 8}, {0x45, 9}}));
  // Pasted back onto the glyph that holds them, the code points stay.
  Font back = RandomFont(8, 16, 1);
  back.unicode = {{0x41, 0}};
  EXPECT_EQ(PastedCodes(own, 1, back, 1), own);
  // Every code held elsewhere: the glyph pasted onto keeps its own.
  back.unicode = {{0x62, 0}};
  EXPECT_EQ(PastedCodes(own, 5, back, 1), own);
}

TEST(PasteWidths, ReplacedGlyphsTakeTheirWidths) {
  Font pasted = RandomFont(16, 16, 3, {5, 16, 9});
  const std::vector<uint8_t> own = {8, 8, 8, 8, 3};
  EXPECT_EQ(PastedWidths(own, 12, 2, pasted, 3, false), (std::vector<uint8_t>{8, 8, 5, 12, 9}));
  EXPECT_EQ(PastedWidths(own, 12, 2, pasted, 3, true), (std::vector<uint8_t>{8, 8, 8, 12, 9}));
  Font plain = RandomFont(6, 16, 1);
  EXPECT_EQ(PastedWidths(own, 12, 4, plain, 1, false), (std::vector<uint8_t>{8, 8, 8, 8, 6}));
}

}  // namespace
