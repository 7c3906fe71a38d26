#include "Glyph_edit.h"

#include <algorithm>

namespace tesvirk {

size_t GlyphChange::HeldBytes() const {
  size_t held = patches.capacity() * sizeof(BytePatch);
  for (const BytePatch& patch : patches)
    held += patch.bytes.capacity();
  return held;
}

GlyphChange KeepGlyphs(const GlyphSpan& glyphs, GlyphRange range) {
  GlyphChange change;
  range.first = std::clamp<int64_t>(range.first, 0, glyphs.count);
  range.count = std::clamp<int64_t>(range.count, 0, glyphs.count - range.first);
  change.glyphs = range;
  if (range.count == 0 || glyphs.bits == nullptr) return change;
  const size_t at = static_cast<size_t>(range.first) * glyphs.GlyphBytes();
  const size_t length = static_cast<size_t>(range.count) * glyphs.GlyphBytes();
  change.patches.push_back({at, {glyphs.bits + at, glyphs.bits + at + length}});
  return change;
}

void SwapChange(const GlyphSpan& glyphs, GlyphChange& change) {
  const size_t held = static_cast<size_t>(glyphs.count) * glyphs.GlyphBytes();
  for (BytePatch& patch : change.patches) {
    if (glyphs.bits == nullptr || patch.at > held || patch.bytes.size() > held - patch.at) continue;
    std::swap_ranges(patch.bytes.begin(), patch.bytes.end(), glyphs.bits + patch.at);
  }
}

}  // namespace tesvirk
