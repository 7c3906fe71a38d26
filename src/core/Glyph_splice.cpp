/*
 * Inserts, deletes and moves whole glyphs in a font, carrying glyph bytes, widths and code point
 * mappings along together. Give opens gaps and fills them, Take cuts glyphs out into the
 * GlyphSplice, and Permute reorders a stretch of the font; Members does the renumbering for all
 * three. Each gets its memory before it changes the font's contents, so running out leaves them as
 * they were. SwapSplice chooses the step that reverses or repeats the splice from its kind and
 * `done`, and expects the font as the last step left it.
 */
#include "Glyph_splice.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>
#include <string>

namespace tesvirk {
namespace {

// Mappings store glyph numbers as int32_t, so the glyph count must stay within that type.
constexpr int64_t MostGlyphs = std::numeric_limits<int32_t>::max();

Problem Fail(Status status, Detail about = Detail::None, std::string detail = {}) {
  Problem problem;
  problem.status = status;
  problem.about = about;
  problem.detail = std::move(detail);
  return problem;
}

// With count 10, the range {8, 5} becomes {8, 2}. Ranges wholly outside come out empty and are
// dropped by NormalGlyphSet, so the result may be empty.
GlyphSet Clamped(const GlyphSet& which, int64_t count) {
  std::vector<GlyphRange> ranges;
  for (const GlyphRange& range : which) {
    const int64_t first = std::clamp<int64_t>(range.first, 0, count);
    const int64_t end =
        std::clamp<int64_t>(range.first + std::max<int64_t>(range.count, 0), first, count);
    ranges.push_back({first, end - first});
  }
  return NormalGlyphSet(std::move(ranges));
}

// Glyph numbers counted against a set, each in logarithmic time.
class Members {
 public:
  // Holds the set by reference, so the set must outlive this object and stay unchanged. For the
  // ranges {1, 2} and {5, 1}, before_ becomes 0, 2, 3 and outsideBefore_ becomes 1, 3.
  explicit Members(const GlyphSet& set) : set_(set), before_(set.size() + 1, 0) {
    for (size_t j = 0; j < set.size(); ++j) {
      before_[j + 1] = before_[j] + set[j].count;
      outsideBefore_.push_back(set[j].first - before_[j]);
    }
  }
  int64_t Total() const { return before_.back(); }
  // Members below g.
  int64_t Below(int64_t g) const {
    const size_t j = RangeAtOrBefore(g);
    if (j == 0) return 0;
    // The min handles a g past the end of its range: with those two ranges, g = 4 gives min(3, 2)
    // = 2.
    return before_[j - 1] + std::min(g - set_[j - 1].first, set_[j - 1].count);
  }
  bool Contains(int64_t g) const {
    const size_t j = RangeAtOrBefore(g);
    return j > 0 && g < set_[j - 1].first + set_[j - 1].count;
  }
  // The i-th member, from 0.
  int64_t Nth(int64_t i) const {
    // Finds the range in which the running total first passes i, which must be below Total(). With
    // the same ranges, i = 2 lands in the second one and gives 5 + (2 - 2) = 5.
    const size_t j = static_cast<size_t>(std::upper_bound(before_.begin() + 1, before_.end(), i) -
                                         before_.begin() - 1);
    return set_[j].first + (i - before_[j]);
  }
  // The r-th glyph that is no member, from 0.
  int64_t NthOutside(int64_t r) const {
    // Every range with at most r outside glyphs before it lies below the answer, so its members
    // are added: r = 2 passes one range and gives 2 + 2 = 4.
    const size_t j = static_cast<size_t>(
        std::upper_bound(outsideBefore_.begin(), outsideBefore_.end(), r) - outsideBefore_.begin());
    return r + before_[j];
  }

 private:
  // One past the last range that starts at or before g; 0 for none.
  size_t RangeAtOrBefore(int64_t g) const {
    return static_cast<size_t>(
        std::upper_bound(set_.begin(), set_.end(), g,
                         [](int64_t n, const GlyphRange& range) { return n < range.first; }) -
        set_.begin());
  }

  const GlyphSet& set_;
  std::vector<int64_t> before_;         // members in the ranges before range j
  std::vector<int64_t> outsideBefore_;  // glyphs that are no member before range j
};

// Where a moved glyph goes, and where one came from, for glyphs that are not moved too.
struct Moving {
  const Members& members;
  int64_t to;
  int64_t NewPlace(int64_t old) const {
    // `to` counts only the glyphs that stay. With glyphs 0 and 1 moved to 3, glyph 1 goes to 4,
    // glyph 4 has two staying glyphs before it and goes to 2, and glyph 5 stays at 5.
    if (members.Contains(old)) return to + members.Below(old);
    const int64_t rest = old - members.Below(old);
    return rest < to ? rest : rest + members.Total();
  }
  int64_t OldPlace(int64_t now) const {
    // The inverse of NewPlace: in the same move, place 4 came from glyph 1 and place 2 from glyph
    // 4.
    const int64_t moved = members.Total();
    if (now >= to && now < to + moved) return members.Nth(now - to);
    return members.NthOutside(now < to ? now : now - moved);
  }
};

// Takes the members' items (`unit` bytes each) out of `data` into `out`, closing the gaps.
void Remove(std::vector<uint8_t>& data, size_t unit, const GlyphSet& set, uint8_t* out) {
  const size_t items = data.size() / unit;
  // Needs a set that is not empty and lies within the data. Cutting {1, 2} and {5, 1} from seven
  // items sends 1, 2 and 5 to `out` and leaves 0, 3, 4 and 6.
  size_t write = static_cast<size_t>(set.front().first) * unit;
  for (size_t j = 0; j < set.size(); ++j) {
    const size_t first = static_cast<size_t>(set[j].first) * unit;
    const size_t end = first + static_cast<size_t>(set[j].count) * unit;
    std::memcpy(out, data.data() + first, end - first);
    out += end - first;
    const size_t next =
        j + 1 < set.size() ? static_cast<size_t>(set[j + 1].first) * unit : items * unit;
    // Source and target overlap when the stretch kept is longer than the gap before it, hence
    // memmove.
    std::memmove(data.data() + write, data.data() + end, next - end);
    write += next - end;
  }
  data.resize(write);
}

// Puts the members' items back from `in` (blank where it is null), opening gaps; `data` has
// room for them already, its items at the front.
void PutBack(std::vector<uint8_t>& data, size_t unit, const GlyphSet& set, const uint8_t* in,
             int64_t total) {
  const size_t items = data.size() / unit;
  int64_t members = total;
  // Runs from the back, because items move towards the end and going forward would overwrite ones
  // not moved yet. `members` counts the members up to the end of range j.
  for (size_t j = set.size(); j-- > 0;) {
    const size_t first = static_cast<size_t>(set[j].first) * unit;
    const size_t end = first + static_cast<size_t>(set[j].count) * unit;
    const size_t next =
        j + 1 < set.size() ? static_cast<size_t>(set[j + 1].first) * unit : items * unit;
    // The glyphs after range j sit closer to the front by the members up to its end.
    const size_t from = end - static_cast<size_t>(members) * unit;
    members -= set[j].count;
    std::memmove(data.data() + end, data.data() + from, next - end);
    if (in == nullptr)
      std::memset(data.data() + first, 0, end - first);
    else
      std::memcpy(data.data() + first, in + static_cast<size_t>(members) * unit, end - first);
  }
}

Problem Take(Font& font, GlyphSplice& splice) {
  const Members members(splice.glyphs);
  const int64_t total = members.Total();
  try {
    splice.bits.resize(static_cast<size_t>(total) * font.GlyphBytes());
    if (!font.widths.empty()) splice.widths.resize(static_cast<size_t>(total));
    // Counted beforehand so that the push_back calls below find their room reserved and cannot
    // fail once the glyphs are gone from the font.
    size_t taken = 0;
    for (const Mapping& mapping : font.unicode)
      taken += members.Contains(mapping.glyph) ? 1 : 0;
    splice.codes.reserve(taken);
  } catch (const std::bad_alloc&) {
    splice.bits = {};
    splice.widths = {};
    splice.codes = {};
    return Fail(Status::OutOfMemory);
  }
  Remove(font.bits, font.GlyphBytes(), splice.glyphs, splice.bits.data());
  if (!font.widths.empty()) Remove(font.widths, 1, splice.glyphs, splice.widths.data());
  size_t kept = 0;
  for (size_t i = 0; i < font.unicode.size(); ++i) {
    Mapping mapping = font.unicode[i];
    if (members.Contains(mapping.glyph)) {
      // Keeps the mapping with its old glyph number and its old index, in ascending index order,
      // which Give relies on to restore the table's order.
      splice.codes.push_back({i, mapping});
      continue;
    }
    // Closes the numbering over the deleted glyphs: without 1, 2 and 5, glyph 6 becomes 3.
    mapping.glyph -= static_cast<int32_t>(members.Below(mapping.glyph));
    font.unicode[kept++] = mapping;
  }
  font.unicode.resize(kept);
  splice.done = true;
  return {};
}

Problem Give(Font& font, GlyphSplice& splice, bool blank) {
  const Members members(splice.glyphs);
  const int64_t total = members.Total();
  // Taken before bits is resized, as the count the font is to have afterwards.
  const size_t count = static_cast<size_t>(font.Count() + total);
  // A font whose every glyph was deleted has no widths left to tell it was proportional.
  const bool proportional = !font.widths.empty() || !splice.widths.empty();
  std::vector<Mapping> unicode;
  try {
    // Reserving changes no contents, so a failure here leaves font and splice usable as they were.
    // The resizes below then stay within this capacity.
    font.bits.reserve(count * font.GlyphBytes());
    if (proportional) font.widths.reserve(count);
    if (!splice.codes.empty()) unicode.reserve(font.unicode.size() + splice.codes.size());
  } catch (const std::bad_alloc&) {
    return Fail(Status::OutOfMemory);
  }
  font.bits.resize(count * font.GlyphBytes());
  PutBack(font.bits, font.GlyphBytes(), splice.glyphs, blank ? nullptr : splice.bits.data(), total);
  if (proportional) {
    font.widths.resize(count);
    PutBack(font.widths, 1, splice.glyphs, blank ? nullptr : splice.widths.data(), total);
    // PutBack has left zero widths for the new glyphs; blank glyphs get the full cell width.
    if (blank) {
      for (const GlyphRange& range : splice.glyphs)
        std::fill_n(font.widths.begin() + range.first, range.count,
                    static_cast<uint8_t>(font.cellWidth));
    }
  }
  for (Mapping& mapping : font.unicode) {
    // Makes room in the numbering: with 3 glyphs inserted at 10, glyph 9 stays and glyph 10
    // becomes 13. Negative numbers are left alone.
    if (mapping.glyph >= 0) mapping.glyph = static_cast<int32_t>(members.NthOutside(mapping.glyph));
  }
  if (!splice.codes.empty()) {
    size_t from = 0;
    // Merges the two lists by index: mappings that stayed fill the table until it reaches the
    // place a stored one came from. With stored indexes 1 and 3, the kept mappings take 0 and 2.
    for (const GlyphSplice::Code& code : splice.codes) {
      while (unicode.size() < code.index && from < font.unicode.size())
        unicode.push_back(font.unicode[from++]);
      unicode.push_back(code.mapping);
    }
    unicode.insert(unicode.end(), font.unicode.begin() + static_cast<ptrdiff_t>(from),
                   font.unicode.end());
    font.unicode.swap(unicode);
  }
  splice.bits = {};
  splice.widths = {};
  splice.codes = {};
  // Filling in blanks carries an insertion out, while giving back stored glyphs undoes a deletion.
  splice.done = blank;
  return {};
}

// Glyphs, widths and code points in their places after the move (`forward`) or before it.
Problem Permute(Font& font, GlyphSplice& splice, bool forward) {
  const Members members(splice.glyphs);
  const Moving moving{members, splice.to};
  // Glyphs outside low to high - 1 keep their numbers, so only this stretch is copied and
  // rewritten.
  const int64_t low = std::min(splice.glyphs.front().first, splice.to);
  const int64_t high = std::max(splice.glyphs.back().first + splice.glyphs.back().count,
                                splice.to + members.Total());
  const size_t glyphBytes = font.GlyphBytes();
  std::vector<uint8_t> bits;
  std::vector<uint8_t> widths;
  try {
    // The reordering reads from a copy, since writing in place would overwrite glyphs that have
    // yet to move.
    bits.assign(font.Glyph(low), font.Glyph(high));
    if (!font.widths.empty()) widths.assign(font.widths.begin() + low, font.widths.begin() + high);
  } catch (const std::bad_alloc&) {
    return Fail(Status::OutOfMemory);
  }
  for (int64_t n = low; n < high; ++n) {
    const int64_t place = forward ? moving.NewPlace(n) : moving.OldPlace(n);
    std::memcpy(font.bits.data() + static_cast<size_t>(place) * glyphBytes,
                bits.data() + static_cast<size_t>(n - low) * glyphBytes, glyphBytes);
    if (!widths.empty())
      font.widths[static_cast<size_t>(place)] = widths[static_cast<size_t>(n - low)];
  }
  for (Mapping& mapping : font.unicode) {
    // Also passes over negative glyph numbers, as `low` is never below 0.
    if (mapping.glyph < low || mapping.glyph >= high) continue;
    mapping.glyph = static_cast<int32_t>(forward ? moving.NewPlace(mapping.glyph)
                                                 : moving.OldPlace(mapping.glyph));
  }
  splice.done = forward;
  return {};
}

}  // namespace

size_t GlyphSplice::HeldBytes() const {
  return glyphs.capacity() * sizeof(GlyphRange) + bits.capacity() + widths.capacity() +
         codes.capacity() * sizeof(Code);
}

Problem InsertBlankGlyphs(Font& font, int64_t at, int64_t count, GlyphSplice& splice) {
  splice = {};
  // Nothing to insert is no problem; the splice stays empty.
  if (count <= 0 || font.GlyphBytes() == 0) return {};
  if (count > MostGlyphs - font.Count())
    return Fail(Status::TooManyGlyphs, Detail::Count, std::to_string(font.Count() + count));
  at = std::clamp<int64_t>(at, 0, font.Count());
  splice.kind = GlyphSplice::Kind::Insert;
  splice.glyphs = {{at, count}};
  const Problem problem = Give(font, splice, true);
  if (problem) splice = {};
  return problem;
}

Problem DeleteGlyphs(Font& font, const GlyphSet& which, GlyphSplice& splice) {
  splice = {};
  // Works on a clamped copy, so `which` may reach past the font. A choice with nothing left in it
  // returns without a problem.
  GlyphSet set = Clamped(which, font.Count());
  if (set.empty()) return {};
  splice.kind = GlyphSplice::Kind::Delete;
  splice.glyphs = std::move(set);
  const Problem problem = Take(font, splice);
  if (problem) splice = {};
  return problem;
}

Problem MoveGlyphs(Font& font, const GlyphSet& which, int64_t before, GlyphSplice& splice) {
  splice = {};
  GlyphSet set = Clamped(which, font.Count());
  if (set.empty()) return {};
  before = std::clamp<int64_t>(before, 0, font.Count());
  // Turns `before`, a number in the present font, into a place among the glyphs that stay: moving
  // glyphs 0 and 1 before glyph 5 gives 5 - 2 = 3.
  const int64_t to = before - Members(set).Below(before);
  // A single range already in place needs no move: for glyphs 3 and 4, a `before` of 3, 4 or 5 all
  // give 3. Several ranges go on, as the move joins them.
  if (set.size() == 1 && set.front().first == to) return {};
  splice.kind = GlyphSplice::Kind::Move;
  splice.glyphs = std::move(set);
  splice.to = to;
  const Problem problem = Permute(font, splice, true);
  if (problem) splice = {};
  return problem;
}

Problem SwapSplice(Font& font, GlyphSplice& splice) {
  if (splice.Empty()) return {};
  switch (splice.kind) {
    case GlyphSplice::Kind::Insert: {
      if (!splice.done) return Give(font, splice, true);
      // What is taken out is blank and uncoded; nothing of it needs keeping.
      GlyphSplice blank;
      // Take runs on a temporary splice, so the insertion keeps only its range and can be redone
      // by filling in blanks again. `done` changes only on success, so a failed undo can be tried
      // again.
      blank.kind = GlyphSplice::Kind::Delete;
      blank.glyphs = splice.glyphs;
      const Problem problem = Take(font, blank);
      if (!problem) splice.done = false;
      return problem;
    }
    case GlyphSplice::Kind::Delete:
      // `done` means the glyphs are out of the font and held in the splice, so they are given
      // back; otherwise they are taken out again.
      return splice.done ? Give(font, splice, false) : Take(font, splice);
    case GlyphSplice::Kind::Move:
      return Permute(font, splice, !splice.done);
  }
  return {};
}

}  // namespace tesvirk
