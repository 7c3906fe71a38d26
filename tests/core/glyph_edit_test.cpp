#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "../common/glyph_reference.h"
#include "Glyph_edit.h"
#include "Problem_text.h"

using namespace tesvirk;
using namespace glyph_reference;

namespace {

constexpr GlyphOp AllOps[] = {GlyphOp::FlipH,     GlyphOp::FlipV,      GlyphOp::RotateCw,
                              GlyphOp::RotateCcw, GlyphOp::ShiftUp,    GlyphOp::ShiftDown,
                              GlyphOp::ShiftLeft, GlyphOp::ShiftRight, GlyphOp::DropUp,
                              GlyphOp::DropDown,  GlyphOp::DropLeft,   GlyphOp::DropRight,
                              GlyphOp::Invert,    GlyphOp::Bold,       GlyphOp::Clear};

struct Cell {
  const char* name;
  int32_t width, height;
  int64_t count;
  std::vector<uint8_t> widths;  // empty: fixed width
  GlyphSet which;
  bool dirtyPadding;  // bits past each glyph's width set before the edit
};

void PrintTo(const Cell& cell, std::ostream* os) {
  *os << cell.name;
}

Font RandomFont(const Cell& cell) {
  Font font;
  font.cellWidth = cell.width;
  font.cellHeight = cell.height;
  font.widths = cell.widths;
  font.bits.resize(static_cast<size_t>(cell.count) * font.GlyphBytes());
  std::mt19937 random(static_cast<uint32_t>(cell.width * 100 + cell.height));
  for (int64_t n = 0; n < cell.count; ++n)
    for (int32_t y = 0; y < cell.height; ++y)
      for (int32_t x = 0; x < font.RowBytes() * 8; ++x)
        if (x < font.Width(n) || cell.dirtyPadding) SetPixel(font, n, x, y, random() % 3 == 0);
  return font;
}

class EveryOp : public ::testing::TestWithParam<Cell> {};

TEST_P(EveryOp, MatchesThePixelDefinitionAndSwapsBackExactly) {
  const Cell& cell = GetParam();
  const Font before = RandomFont(cell);
  for (const GlyphOp op : AllOps) {
    SCOPED_TRACE("op " + std::to_string(static_cast<int>(op)));
    Font font = before;
    const GlyphSpan span = GlyphSpan::Of(font);
    bool fits = true;
    for (const GlyphRange& range : cell.which)
      for (int64_t n = range.first; n < range.first + range.count; ++n)
        fits = fits && OpFits(op, span, n);

    GlyphChange change;
    const Problem problem = ApplyOp(span, cell.which, op, change);
    if (!fits) {
      EXPECT_EQ(problem.status, Status::BadGlyph);
      EXPECT_EQ(problem.about, Detail::Size);
      EXPECT_TRUE(change.Empty());
      EXPECT_EQ(font.bits, before.bits);
      continue;
    }
    ASSERT_FALSE(problem) << ProblemText(problem, Language::English);

    Font expected = before;
    for (const GlyphRange& range : cell.which)
      for (int64_t n = range.first; n < range.first + range.count; ++n)
        Write(expected, n, Reference(Read(before, n), op));
    EXPECT_EQ(font.bits, expected.bits);
    const GlyphRange& last = cell.which.back();
    EXPECT_EQ(change.glyphs, (GlyphRange{cell.which.front().first,
                                         last.first + last.count - cell.which.front().first}));

    SwapChange(span, change);
    EXPECT_EQ(font.bits, before.bits) << "undone";
    SwapChange(span, change);
    EXPECT_EQ(font.bits, expected.bits) << "redone";
  }
}

std::vector<uint8_t> Widths(std::initializer_list<uint8_t> widths) {
  return widths;
}

INSTANTIATE_TEST_SUITE_P(
    Cells, EveryOp,
    ::testing::Values(
        Cell{"8x16", 8, 16, 7, {}, {{1, 2}, {4, 2}}, false},
        Cell{"16x16", 16, 16, 7, {}, {{1, 2}, {4, 2}}, false},
        // Runs whose bytes end past 16- and 8-byte steps.
        Cell{"8x3", 8, 3, 13, {}, {{0, 13}}, false}, Cell{"16x5", 16, 5, 11, {}, {{1, 9}}, false},
        Cell{"5x7", 5, 7, 6, {}, {{0, 1}, {3, 3}}, true},
        Cell{"12x12", 12, 12, 5, {}, {{0, 5}}, true}, Cell{"1x1", 1, 1, 3, {}, {{0, 3}}, true},
        // Past one piece of 16 KiB of glyphs.
        Cell{"64x64", 64, 64, 40, {}, {{2, 37}}, false},
        Cell{"63x63", 63, 63, 4, {}, {{0, 4}}, true},
        Cell{"proportional", 16, 16, 7, Widths({16, 16, 9, 16, 16, 3, 16}), {{1, 2}, {4, 2}}, true},
        Cell{"proportional square ones",
             16,
             16,
             7,
             Widths({16, 16, 9, 16, 16, 3, 16}),
             {{0, 2}, {3, 2}, {6, 1}},
             false},
        Cell{"proportional narrow", 12, 10, 5, Widths({1, 5, 8, 10, 12}), {{0, 5}}, true}),
    [](const ::testing::TestParamInfo<Cell>& info) {
      std::string name = info.param.name;
      for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
      return name;
    });

TEST(GlyphOps, RotationFitsOnlyWhereTheGlyphIsSquare) {
  Font font;
  font.cellWidth = 16;
  font.cellHeight = 16;
  font.bits.resize(3 * font.GlyphBytes());
  font.widths = {16, 8, 16};
  const GlyphSpan span = GlyphSpan::Of(font);
  EXPECT_TRUE(OpFits(GlyphOp::RotateCw, span, 0));
  EXPECT_FALSE(OpFits(GlyphOp::RotateCcw, span, 1));
  EXPECT_TRUE(OpFits(GlyphOp::FlipH, span, 1));
  EXPECT_FALSE(OpFits(GlyphOp::FlipH, span, 3));
  EXPECT_FALSE(OpFits(GlyphOp::FlipH, span, -1));

  font.bits[1 * font.GlyphBytes()] = 0x80;
  const std::vector<uint8_t> before = font.bits;
  GlyphChange change;
  const Problem problem = ApplyOp(span, {{0, 3}}, GlyphOp::RotateCw, change);
  EXPECT_EQ(problem.status, Status::BadGlyph);
  EXPECT_EQ(problem.glyph, 1);
  EXPECT_EQ(problem.detail, "8x16");
  EXPECT_EQ(font.bits, before);
  EXPECT_TRUE(change.Empty());
}

TEST(GlyphOps, ClampsTheSetToTheFontAndKeepsOnlyWhatItChanged) {
  Font font;
  font.bits.assign(4 * font.GlyphBytes(), 0x0F);
  const GlyphSpan span = GlyphSpan::Of(font);
  GlyphChange change;
  ASSERT_FALSE(ApplyOp(span, {{2, 100}}, GlyphOp::Invert, change));
  EXPECT_EQ(change.glyphs, (GlyphRange{2, 2}));
  ASSERT_EQ(change.patches.size(), 1u);
  EXPECT_EQ(change.patches[0].at, 2 * font.GlyphBytes());
  EXPECT_EQ(change.patches[0].bytes.size(), 2 * font.GlyphBytes());
  EXPECT_EQ(font.bits[2 * font.GlyphBytes()], 0xF0);
  EXPECT_EQ(font.bits[0], 0x0F);

  for (const GlyphSet& outside : {GlyphSet{}, GlyphSet{{4, 3}}, GlyphSet{{-5, 2}}}) {
    ASSERT_FALSE(ApplyOp(span, outside, GlyphOp::Clear, change));
    EXPECT_TRUE(change.Empty());
  }
  EXPECT_FALSE(ApplyOp(GlyphSpan{}, {{0, 1}}, GlyphOp::Invert, change));
  EXPECT_TRUE(change.Empty());
}

// Ranges out of order or overlapping still name each glyph once: edited once, undone exactly.
TEST(GlyphOps, RangesGivenOutOfOrderOrOverlappingEditEachGlyphOnce) {
  Font font;
  font.bits.assign(6 * font.GlyphBytes(), 0x0F);
  const std::vector<uint8_t> before = font.bits;
  const GlyphSpan span = GlyphSpan::Of(font);
  GlyphChange change;
  ASSERT_FALSE(ApplyOp(span, {{3, 2}, {0, 2}, {1, 3}}, GlyphOp::Invert, change));
  EXPECT_EQ(change.glyphs, (GlyphRange{0, 5}));
  for (int64_t n = 0; n < 6; ++n)
    EXPECT_EQ(font.bits[static_cast<size_t>(n) * font.GlyphBytes()], n < 5 ? 0xF0 : 0x0F) << n;
  SwapChange(span, change);
  EXPECT_EQ(font.bits, before);
}

TEST(GlyphSets, ParseNumbersAndRanges) {
  struct Row {
    const char* text;
    GlyphSet set;
  };
  const Row rows[] = {
      {"0", {{0, 1}}},
      {"255", {{255, 1}}},
      {"0x41-0x5a,200", {{0x41, 26}, {200, 1}}},
      {"0X10-0x1F", {{16, 16}}},
      {"200, 0x41 - 0x5a", {{0x41, 26}, {200, 1}}},
      {"5,3-4,6", {{3, 4}}},
      {"1-10,5-20", {{1, 20}}},
      {"7-7", {{7, 1}}},
      {"0-255", {{0, 256}}},
  };
  for (const Row& row : rows) {
    GlyphSet set;
    const Problem problem = ParseGlyphSet(row.text, 256, set);
    EXPECT_FALSE(problem) << row.text << ": " << ProblemText(problem, Language::English);
    EXPECT_EQ(set, row.set) << row.text;
  }
}

TEST(GlyphSets, RefuseTextOfNoFormAndNumbersPastTheFont) {
  struct Row {
    const char* text;
    Detail about;
    const char* quoted;
  };
  const Row rows[] = {
      {"", Detail::GlyphItem, ""},
      {"1,,2", Detail::GlyphItem, ""},
      {"1,", Detail::GlyphItem, ""},
      {"a", Detail::GlyphItem, "a"},
      {"5-3", Detail::GlyphItem, "5-3"},
      {"-3", Detail::GlyphItem, "-3"},
      {"3-", Detail::GlyphItem, "3-"},
      {"0x", Detail::GlyphItem, "0x"},
      {"0x4g", Detail::GlyphItem, "0x4g"},
      {"1.5", Detail::GlyphItem, "1.5"},
      {"99999999999999999999999", Detail::GlyphItem, "99999999999999999999999"},
      {"256", Detail::GlyphPast, "256"},
      {"0-0x100", Detail::GlyphPast, "256"},
      {"1,300-301", Detail::GlyphPast, "301"},
  };
  for (const Row& row : rows) {
    GlyphSet set = {{1, 1}};
    const Problem problem = ParseGlyphSet(row.text, 256, set);
    EXPECT_EQ(problem.about, row.about) << row.text;
    EXPECT_TRUE(set.empty()) << row.text;
    for (const Language language : {Language::English, Language::Korean}) {
      EXPECT_NE(ProblemText(problem, language).find(row.quoted), std::string::npos)
          << ProblemText(problem, language);
    }
  }
  GlyphSet set;
  EXPECT_EQ(ParseGlyphSet("0", 0, set).about, Detail::GlyphPast);
}

TEST(GlyphSets, NormalFormSortsMergesTouchingAndDropsEmpty) {
  EXPECT_EQ(NormalGlyphSet({}), GlyphSet{});
  EXPECT_EQ(NormalGlyphSet({{5, 0}, {2, -1}}), GlyphSet{});
  EXPECT_EQ(NormalGlyphSet({{10, 2}, {0, 3}, {3, 2}, {20, 1}, {11, 5}}),
            (GlyphSet{{0, 5}, {10, 6}, {20, 1}}));
  EXPECT_EQ(NormalGlyphSet({{0, 10}, {2, 3}}), (GlyphSet{{0, 10}}));
}

}  // namespace
