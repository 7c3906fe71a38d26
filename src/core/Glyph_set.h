// Choices of glyphs kept as ranges, so that choosing or marking all of a font of any size costs
// one range.
#pragma once

#include <cstdint>

#include "Glyph_edit.h"

namespace tesvirk {

bool Contains(const GlyphSet& set, int64_t glyph);
// Glyphs the set holds.
int64_t CountOf(const GlyphSet& set);
// Adds `range`, merging it with the ranges it overlaps or touches.
void AddRange(GlyphSet& set, GlyphRange range);
void RemoveRange(GlyphSet& set, GlyphRange range);
// Adds the glyph when it is not in the set, takes it out when it is.
void ToggleGlyph(GlyphSet& set, int64_t glyph);
// The first range that ends after `glyph`: where a walk over glyphs from `glyph` on starts.
GlyphSet::const_iterator FirstFrom(const GlyphSet& set, int64_t glyph);
// The glyph numbers after `count` glyphs are inserted before glyph `at` (negative `count`:
// glyphs at to at - count - 1 are deleted, and drop out of the set).
void ShiftForSplice(GlyphSet& set, int64_t at, int64_t count);

}  // namespace tesvirk
