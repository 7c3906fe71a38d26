// One pixel of a glyph sheet worked out from the definition alone, to check drawn and written
// sheets against: cells with a grey line between them, each font pixel a scale-sized square,
// white past the last glyph.
#pragma once

#include <cstdint>

#include "Font_draw.h"

inline uint8_t SheetPixel(const tesvirk::GlyphView& glyphs, const tesvirk::SheetLayout& layout,
                          int64_t x, int64_t y) {
  const int64_t cellX = int64_t{glyphs.cellWidth} * layout.scale;
  const int64_t cellY = int64_t{glyphs.cellHeight} * layout.scale;
  const int64_t pitchX = cellX + (layout.grid ? 1 : 0);
  const int64_t pitchY = cellY + (layout.grid ? 1 : 0);
  const int64_t inX = x % pitchX;
  const int64_t inY = y % pitchY;
  if (inX == cellX || inY == cellY) return tesvirk::GridGrey;
  const int64_t n = (y / pitchY) * layout.columns + x / pitchX;
  if (n >= glyphs.count) return tesvirk::Paper;
  const int64_t px = inX / layout.scale;
  const uint8_t byte = glyphs.Glyph(n)[(inY / layout.scale) * glyphs.RowBytes() + px / 8];
  return (byte & (0x80 >> (px % 8))) != 0 ? tesvirk::Ink : tesvirk::Paper;
}
