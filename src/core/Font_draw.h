// Drawing glyphs onto any 8-bit surface: the sheet of a font, or any part of it, at any scale.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Font_value.h"

namespace tesvirk {

// One byte a pixel, rows from the top: 0 black, 255 white, the values between greys.
struct Surface {
  uint8_t* pixels = nullptr;
  size_t stride = 0;
  int32_t width = 0;
  int32_t height = 0;
};

constexpr uint8_t Ink = 0;
constexpr uint8_t Paper = 255;
constexpr uint8_t GridGrey = 160;

// How glyphs are laid out on a sheet: `columns` cells a row, each font pixel a `scale` square,
// with a one-pixel grey line between cells when `grid` is set.
struct SheetLayout {
  int32_t columns = 48;
  int32_t scale = 1;
  bool grid = false;

  int64_t CellPitchX(int32_t cellWidth) const {
    return int64_t{cellWidth} * scale + (grid ? 1 : 0);
  }
  int64_t CellPitchY(int32_t cellHeight = GlyphRows) const {
    return int64_t{cellHeight} * scale + (grid ? 1 : 0);
  }
  int64_t Rows(int64_t count) const { return (count + columns - 1) / columns; }
  // The sheet's size in pixels; a grid line stands between cells, not around them.
  int64_t Width(int32_t cellWidth) const {
    return columns * CellPitchX(cellWidth) - (grid ? 1 : 0);
  }
  int64_t Height(int64_t count, int32_t cellHeight = GlyphRows) const {
    const int64_t rows = Rows(count);
    return rows == 0 ? 0 : rows * CellPitchY(cellHeight) - (grid ? 1 : 0);
  }
};

// Paints onto the whole of `surface` the part of the sheet of `glyphs` whose top-left corner is
// at (left, top) in sheet pixels: ink black, paper white, white past the last glyph and past the
// sheet's edges, grid lines grey. Every pixel of the surface is written once.
void PaintSheet(const GlyphView& glyphs, const SheetLayout& layout, int64_t left, int64_t top,
                Surface& surface);

}  // namespace tesvirk
