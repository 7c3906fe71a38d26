// Where each pixel of a glyph lies in a raw file of any layout, worked out one pixel at a time
// from the words that describe each arrangement, independently of the code under test.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "Raw_layout.h"

struct BitPlace {
  size_t byte;  // from the glyph's first byte
  int32_t bit;  // 0 the least significant
};

inline BitPlace PlaceOf(const tesvirk::RawLayout& layout, int32_t x, int32_t y) {
  if (!layout.cols) {
    const size_t rowBytes = static_cast<size_t>((layout.width + 7) / 8);
    return {y * rowBytes + x / 8, layout.lsb ? x % 8 : 7 - x % 8};
  }
  const size_t page = static_cast<size_t>(y / 8);
  const size_t columnBytes = static_cast<size_t>((layout.height + 7) / 8);
  const size_t byte = layout.pages ? page * layout.width + x : x * columnBytes + page;
  return {byte, layout.msb ? 7 - y % 8 : y % 8};
}

inline bool StoredInk(const tesvirk::RawLayout& layout, const uint8_t* stored, int32_t x,
                      int32_t y) {
  const BitPlace place = PlaceOf(layout, x, y);
  return ((stored[place.byte] >> place.bit) & 1) != (layout.inverse ? 1 : 0);
}

// A new file of `count` glyphs in `layout` (its count ignored), every byte that holds no pixel
// 0, ink from `ink(n, x, y)`.
template <typename Ink>
std::vector<uint8_t> WriteReference(const tesvirk::RawLayout& layout, int64_t count, Ink ink) {
  const int64_t glyph = static_cast<int64_t>(layout.GlyphBytes());
  std::vector<uint8_t> file(
      static_cast<size_t>(layout.offset + (count - 1) * layout.Stride() + glyph), 0);
  for (int64_t n = 0; n < count; ++n) {
    uint8_t* stored = file.data() + layout.offset + n * layout.Stride();
    for (int32_t y = 0; y < layout.height; ++y) {
      for (int32_t x = 0; x < layout.width; ++x) {
        const BitPlace place = PlaceOf(layout, x, y);
        if (ink(n, x, y) != layout.inverse)
          stored[place.byte] |= static_cast<uint8_t>(1 << place.bit);
      }
    }
  }
  return file;
}
