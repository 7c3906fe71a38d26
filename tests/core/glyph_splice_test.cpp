#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "Glyph_splice.h"
#include "Problem_text.h"

using namespace tesvirk;

namespace {

// A font whose every glyph says who it is in its first two bytes, with its own width and code
// points listed out of glyph order, so that a glyph, its width or a code point that goes astray
// shows.
Font NamedFont(int32_t width, int32_t height, int32_t count, bool proportional, bool coded) {
  Font font;
  font.cellWidth = width;
  font.cellHeight = height;
  font.bits.resize(static_cast<size_t>(count) * font.GlyphBytes());
  for (int32_t n = 0; n < count; ++n) {
    uint8_t* glyph = font.bits.data() + static_cast<size_t>(n) * font.GlyphBytes();
    glyph[0] = static_cast<uint8_t>(0x80 | n);
    glyph[font.GlyphBytes() - 1] = static_cast<uint8_t>(0x80 >> (n % std::min(8, width)));
    if (proportional) font.widths.push_back(static_cast<uint8_t>(1 + n % width));
  }
  if (coded) {
    for (int32_t n = count - 1; n >= 0; n -= 2)
      font.unicode.push_back({static_cast<uint32_t>(0x100 + n), n});
    for (int32_t n = 0; n < count; n += 3)
      font.unicode.push_back({static_cast<uint32_t>(0x200 + n), n});
  }
  return font;
}

// The font told glyph by glyph: who each glyph is (-1 for a blank one), its width, and the code
// points in their order, each with the glyph it maps to told by who it is.
struct Told {
  std::vector<int32_t> who;
  std::vector<int32_t> widths;
  std::vector<std::pair<uint32_t, int32_t>> codes;
  bool operator==(const Told&) const = default;
};

Told Tell(const Font& font) {
  Told told;
  for (int64_t n = 0; n < font.Count(); ++n) {
    const uint8_t* glyph = font.Glyph(n);
    bool blank = true;
    for (size_t i = 0; i < font.GlyphBytes(); ++i)
      blank = blank && glyph[i] == 0;
    told.who.push_back(blank ? -1 : (glyph[0] & 0x7F));
    told.widths.push_back(font.Width(n));
  }
  for (const Mapping& mapping : font.unicode)
    told.codes.push_back({mapping.code, told.who.at(static_cast<size_t>(mapping.glyph))});
  return told;
}

bool In(const GlyphSet& set, int64_t n) {
  for (const GlyphRange& range : set)
    if (n >= range.first && n < range.first + range.count) return true;
  return false;
}

// The glyphs' order after the edit as old glyph numbers, -1 for a new blank glyph.
std::vector<int64_t> Reorder(const Font& font, const char* kind, const GlyphSet& set, int64_t place,
                             int64_t count) {
  std::vector<int64_t> order;
  const std::string what = kind;
  if (what == "insert") {
    for (int64_t n = 0; n <= font.Count(); ++n) {
      if (n == std::clamp<int64_t>(place, 0, font.Count()))
        order.insert(order.end(), static_cast<size_t>(std::max<int64_t>(count, 0)), -1);
      if (n < font.Count()) order.push_back(n);
    }
  } else if (what == "delete") {
    for (int64_t n = 0; n < font.Count(); ++n)
      if (!In(set, n)) order.push_back(n);
  } else {
    std::vector<int64_t> moved, rest;
    size_t restBefore = 0;
    for (int64_t n = 0; n < font.Count(); ++n) {
      (In(set, n) ? moved : rest).push_back(n);
      if (!In(set, n) && n < place) ++restBefore;
    }
    order.assign(rest.begin(), rest.begin() + static_cast<ptrdiff_t>(restBefore));
    order.insert(order.end(), moved.begin(), moved.end());
    order.insert(order.end(), rest.begin() + static_cast<ptrdiff_t>(restBefore), rest.end());
  }
  return order;
}

Told Expected(const Font& font, const std::vector<int64_t>& order) {
  const Told before = Tell(font);
  Told told;
  for (const int64_t old : order) {
    told.who.push_back(old < 0 ? -1 : before.who[static_cast<size_t>(old)]);
    told.widths.push_back(old < 0 ? font.cellWidth : before.widths[static_cast<size_t>(old)]);
  }
  for (const auto& [code, who] : before.codes)
    if (std::find(told.who.begin(), told.who.end(), who) != told.who.end())
      told.codes.push_back({code, who});
  return told;
}

struct Row {
  const char* kind;
  GlyphSet set;
  int64_t place;  // insert: before which glyph; move: before which glyph
  int64_t count;  // insert: how many
  bool changes;
};

void PrintTo(const Row& row, std::ostream* os) {
  *os << row.kind << " at " << row.place;
  for (const GlyphRange& range : row.set)
    *os << " [" << range.first << "+" << range.count << "]";
}

class Splices : public ::testing::TestWithParam<Row> {};

TEST_P(Splices, MoveGlyphsWidthsAndCodesTogetherAndUndoExactly) {
  const Row& row = GetParam();
  for (const Font& before : {NamedFont(12, 5, 10, true, true), NamedFont(8, 16, 10, false, true),
                             NamedFont(16, 16, 10, false, false)}) {
    SCOPED_TRACE(std::to_string(before.cellWidth) + "x" + std::to_string(before.cellHeight));
    const std::string kind = row.kind;
    Font font = before;
    GlyphSplice splice;
    const Problem problem = kind == "insert" ? InsertBlankGlyphs(font, row.place, row.count, splice)
                            : kind == "delete" ? DeleteGlyphs(font, row.set, splice)
                                               : MoveGlyphs(font, row.set, row.place, splice);
    ASSERT_FALSE(problem) << ProblemText(problem, Language::English);
    const Told expected =
        Expected(before, Reorder(before, row.kind, row.set, row.place, row.count));
    EXPECT_EQ(Tell(font), expected);
    if (font.Count() > 0) {
      EXPECT_EQ(font.widths.empty(), before.widths.empty());
    }
    EXPECT_EQ(splice.Empty(), !row.changes);
    if (!row.changes) {
      EXPECT_EQ(font.bits, before.bits);
      continue;
    }
    // Only a deletion holds glyph bytes: those it took, no more.
    const size_t taken =
        kind == "delete" ? (before.Count() - font.Count()) * before.GlyphBytes() : 0;
    EXPECT_EQ(splice.bits.size(), taken);
    EXPECT_LE(splice.HeldBytes(), taken + 512);

    ASSERT_FALSE(SwapSplice(font, splice));
    EXPECT_EQ(font.bits, before.bits) << "undone";
    EXPECT_EQ(font.widths, before.widths);
    EXPECT_EQ(font.unicode, before.unicode);
    EXPECT_TRUE(splice.bits.empty());
    ASSERT_FALSE(SwapSplice(font, splice));
    EXPECT_EQ(Tell(font), expected) << "redone";
    ASSERT_FALSE(SwapSplice(font, splice));
    EXPECT_EQ(font.unicode, before.unicode) << "undone again";
    EXPECT_EQ(font.bits, before.bits);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Edits, Splices,
    ::testing::Values(Row{"insert", {}, 0, 2, true}, Row{"insert", {}, 4, 3, true},
                      Row{"insert", {}, 10, 1, true}, Row{"insert", {}, 99, 1, true},
                      Row{"insert", {}, 3, 0, false}, Row{"delete", {{0, 1}}, 0, 0, true},
                      Row{"delete", {{9, 1}}, 0, 0, true},
                      Row{"delete", {{2, 3}, {7, 2}}, 0, 0, true},
                      Row{"delete", {{0, 1}, {3, 1}, {5, 1}, {9, 1}}, 0, 0, true},
                      Row{"delete", {{0, 10}}, 0, 0, true}, Row{"delete", {{8, 50}}, 0, 0, true},
                      Row{"delete", {}, 0, 0, false}, Row{"delete", {{10, 2}}, 0, 0, false},
                      Row{"move", {{2, 2}}, 0, 0, true}, Row{"move", {{2, 2}}, 10, 0, true},
                      Row{"move", {{0, 1}, {5, 2}, {9, 1}}, 3, 0, true},
                      Row{"move", {{1, 1}, {3, 1}}, 2, 0, true},
                      Row{"move", {{0, 2}, {8, 2}}, 5, 0, true}, Row{"move", {{3, 2}}, 6, 0, true},
                      Row{"move", {{3, 2}}, 4, 0, false}, Row{"move", {{3, 2}}, 5, 0, false},
                      Row{"move", {{3, 2}}, 3, 0, false}, Row{"move", {{0, 10}}, 7, 0, false},
                      Row{"move", {}, 0, 0, false}));

TEST(Splices, RecordsAfterAnotherUndoInTurn) {
  const Font before = NamedFont(12, 5, 10, true, true);
  Font font = before;
  GlyphSplice remove, insert, move;
  ASSERT_FALSE(DeleteGlyphs(font, {{1, 2}, {6, 1}}, remove));
  ASSERT_FALSE(InsertBlankGlyphs(font, 3, 4, insert));
  ASSERT_FALSE(MoveGlyphs(font, {{0, 1}, {3, 2}}, 9, move));
  const Font after = font;
  for (GlyphSplice* splice : {&move, &insert, &remove})
    ASSERT_FALSE(SwapSplice(font, *splice));
  EXPECT_EQ(font.bits, before.bits);
  EXPECT_EQ(font.widths, before.widths);
  EXPECT_EQ(font.unicode, before.unicode);
  for (GlyphSplice* splice : {&remove, &insert, &move})
    ASSERT_FALSE(SwapSplice(font, *splice));
  EXPECT_EQ(font.bits, after.bits);
  EXPECT_EQ(font.widths, after.widths);
  EXPECT_EQ(font.unicode, after.unicode);
}

TEST(Splices, AFontPastTheLargestIsRefusedUnchanged) {
  Font font = NamedFont(8, 1, 4, false, false);
  const Font before = font;
  GlyphSplice splice;
  const Problem problem = InsertBlankGlyphs(font, 0, int64_t{1} << 31, splice);
  EXPECT_EQ(problem.status, Status::TooManyGlyphs);
  EXPECT_EQ(font.bits, before.bits);
  EXPECT_TRUE(splice.Empty());
}

}  // namespace
