/*
 * Looks up and changes glyph choices held as sorted ranges that neither overlap nor touch. Every
 * change keeps that form, which the binary searches in FirstFrom and AddRange depend on.
 * RemoveRange starts from FirstFrom, and ShiftForSplice builds on RemoveRange and AddRange to
 * follow glyphs being inserted or deleted.
 */
#include "Glyph_set.h"

#include <algorithm>

namespace tesvirk {

GlyphSet::const_iterator FirstFrom(const GlyphSet& set, int64_t glyph) {
  // Searching by range end works because the ends ascend along with the starts. In {2, 3}, {8, 1},
  // glyph 5 finds the second range, as the first ends at 5.
  return std::upper_bound(set.begin(), set.end(), glyph, [](int64_t g, const GlyphRange& range) {
    return g < range.first + range.count;
  });
}

bool Contains(const GlyphSet& set, int64_t glyph) {
  const auto at = FirstFrom(set, glyph);
  return at != set.end() && at->first <= glyph;
}

int64_t CountOf(const GlyphSet& set) {
  int64_t count = 0;
  for (const GlyphRange& range : set)
    count += range.count;
  return count;
}

void AddRange(GlyphSet& set, GlyphRange range) {
  if (range.count <= 0) return;
  int64_t first = range.first;
  int64_t end = range.first + range.count;
  // Ranges ending at or after `first` that start at or before `end` touch it.
  auto from = std::lower_bound(set.begin(), set.end(), first, [](const GlyphRange& r, int64_t g) {
    return r.first + r.count < g;
  });
  auto to = from;
  while (to != set.end() && to->first <= end) {
    first = std::min(first, to->first);
    end = std::max(end, to->first + to->count);
    ++to;
  }
  from = set.erase(from, to);
  set.insert(from, {first, end - first});
}

void RemoveRange(GlyphSet& set, GlyphRange range) {
  if (range.count <= 0) return;
  const int64_t end = range.first + range.count;
  // Collects what sticks out on either side: {0, 10} without {3, 2} leaves {0, 3} and {5, 5}.
  GlyphSet kept;
  auto at = FirstFrom(set, range.first);
  const auto index = at - set.begin();
  for (; at != set.end() && at->first < end; ++at) {
    if (at->first < range.first) kept.push_back({at->first, range.first - at->first});
    const int64_t atEnd = at->first + at->count;
    if (atEnd > end) kept.push_back({end, atEnd - end});
  }
  const auto last = at - set.begin();
  set.erase(set.begin() + index, set.begin() + last);
  set.insert(set.begin() + index, kept.begin(), kept.end());
}

void ToggleGlyph(GlyphSet& set, int64_t glyph) {
  if (Contains(set, glyph))
    RemoveRange(set, {glyph, 1});
  else
    AddRange(set, {glyph, 1});
}

void ShiftForSplice(GlyphSet& set, int64_t at, int64_t count) {
  // After this no range spans `at` when glyphs are deleted.
  if (count < 0) RemoveRange(set, {at, -count});
  GlyphSet shifted;
  shifted.reserve(set.size() + 1);
  for (const GlyphRange& range : set) {
    if (range.first + range.count <= at) {
      shifted.push_back(range);
    } else if (range.first >= at) {
      shifted.push_back({range.first + count, range.count});
    } else {
      // Inserted glyphs are not members, so they split the range: {2, 6} with 3 inserted at 4
      // becomes {2, 2} and {7, 4}.
      shifted.push_back({range.first, at - range.first});
      if (count > 0) {
        shifted.push_back({at + count, range.first + range.count - at});
      } else {
        shifted.back().count += range.first + range.count - at;
      }
    }
  }
  // AddRange joins ranges that a deletion has brought together.
  set.clear();
  for (const GlyphRange& range : shifted)
    AddRange(set, range);
}

}  // namespace tesvirk
