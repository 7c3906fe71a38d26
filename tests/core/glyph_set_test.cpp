// Glyph choices kept as ranges: every change leaves them sorted, disjoint and not touching.
#include <gtest/gtest.h>

#include <functional>
#include <set>

#include "Glyph_set.h"

namespace {

using tesvirk::GlyphRange;
using tesvirk::GlyphSet;

// The set as the glyphs it holds, one by one, to compare against a plain set of numbers.
std::set<int64_t> Glyphs(const GlyphSet& set) {
  std::set<int64_t> glyphs;
  for (const GlyphRange& range : set)
    for (int64_t g = range.first; g < range.first + range.count; ++g)
      glyphs.insert(g);
  return glyphs;
}

bool Normal(const GlyphSet& set) {
  for (size_t i = 0; i < set.size(); ++i) {
    if (set[i].count <= 0) return false;
    if (i > 0 && set[i - 1].first + set[i - 1].count >= set[i].first) return false;
  }
  return true;
}

struct Step {
  const char* what;
  std::function<void(GlyphSet&)> change;
  std::function<void(std::set<int64_t>&)> model;
};

TEST(GlyphSet, EveryChangeAgreesWithAPlainSetAndStaysNormal) {
  const Step steps[] = {
      {"add 10-19",
       [](GlyphSet& s) {
         tesvirk::AddRange(s, {10, 10});
       },
       [](std::set<int64_t>& m) {
         for (int g = 10; g < 20; ++g)
           m.insert(g);
       }},
      {"add 30-34",
       [](GlyphSet& s) {
         tesvirk::AddRange(s, {30, 5});
       },
       [](std::set<int64_t>& m) {
         for (int g = 30; g < 35; ++g)
           m.insert(g);
       }},
      {"add 20, touching both sides of nothing",
       [](GlyphSet& s) {
         tesvirk::AddRange(s, {20, 1});
       },
       [](std::set<int64_t>& m) { m.insert(20); }},
      {"add 21-29 joins all",
       [](GlyphSet& s) {
         tesvirk::AddRange(s, {21, 9});
       },
       [](std::set<int64_t>& m) {
         for (int g = 21; g < 30; ++g)
           m.insert(g);
       }},
      {"add 5-40 over all",
       [](GlyphSet& s) {
         tesvirk::AddRange(s, {5, 36});
       },
       [](std::set<int64_t>& m) {
         for (int g = 5; g < 41; ++g)
           m.insert(g);
       }},
      {"remove 12-14 splits",
       [](GlyphSet& s) {
         tesvirk::RemoveRange(s, {12, 3});
       },
       [](std::set<int64_t>& m) {
         for (int g = 12; g < 15; ++g)
           m.erase(g);
       }},
      {"toggle 13 in", [](GlyphSet& s) { tesvirk::ToggleGlyph(s, 13); },
       [](std::set<int64_t>& m) { m.insert(13); }},
      {"toggle 5 out", [](GlyphSet& s) { tesvirk::ToggleGlyph(s, 5); },
       [](std::set<int64_t>& m) { m.erase(5); }},
      {"remove across ranges",
       [](GlyphSet& s) {
         tesvirk::RemoveRange(s, {11, 20});
       },
       [](std::set<int64_t>& m) {
         for (int g = 11; g < 31; ++g)
           m.erase(g);
       }},
      {"insert 3 before 8", [](GlyphSet& s) { tesvirk::ShiftForSplice(s, 8, 3); },
       [](std::set<int64_t>& m) {
         std::set<int64_t> out;
         for (int64_t g : m)
           out.insert(g >= 8 ? g + 3 : g);
         m = out;
       }},
      {"delete 12-35", [](GlyphSet& s) { tesvirk::ShiftForSplice(s, 12, -24); },
       [](std::set<int64_t>& m) {
         std::set<int64_t> out;
         for (int64_t g : m)
           if (g < 12 || g >= 36) out.insert(g >= 36 ? g - 24 : g);
         m = out;
       }},
  };
  GlyphSet set;
  std::set<int64_t> model;
  for (const Step& step : steps) {
    step.change(set);
    step.model(model);
    EXPECT_TRUE(Normal(set)) << step.what;
    EXPECT_EQ(Glyphs(set), model) << step.what;
    EXPECT_EQ(tesvirk::CountOf(set), static_cast<int64_t>(model.size())) << step.what;
    for (int64_t g = 0; g < 50; ++g)
      EXPECT_EQ(tesvirk::Contains(set, g), model.count(g) == 1) << step.what << " glyph " << g;
  }
}

// A font of 2 GiB chosen whole, or marked glyph by glyph from end to end, stays one range.
TEST(GlyphSet, AWholeHugeFontIsOneRange) {
  GlyphSet set;
  tesvirk::AddRange(set, {0, int64_t{1} << 31});
  tesvirk::AddRange(set, {5, 7});
  EXPECT_EQ(set, (GlyphSet{{0, int64_t{1} << 31}}));
  GlyphSet marks;
  for (int64_t g = 0; g < 1000; ++g)
    tesvirk::AddRange(marks, {g, 1});
  EXPECT_EQ(marks, (GlyphSet{{0, 1000}}));
  EXPECT_EQ(tesvirk::FirstFrom(marks, 999), marks.begin());
  EXPECT_EQ(tesvirk::FirstFrom(marks, 1000), marks.end());
}

}  // namespace
