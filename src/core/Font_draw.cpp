#include "Font_draw.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <vector>

namespace tesvirk {
namespace {

// The eight pixels of one glyph byte at scale 1, as they lie in memory: 0x00 under set bits,
// 0xFF under clear ones.
constexpr std::array<uint64_t, 256> MakeEightPixels() {
  std::array<uint64_t, 256> pixels{};
  for (int bits = 0; bits < 256; ++bits) {
    uint64_t eight = ~uint64_t{0};
    for (int k = 0; k < 8; ++k) {
      if ((bits & (0x80 >> k)) == 0) continue;
      const int shift = std::endian::native == std::endian::little ? 8 * k : 8 * (7 - k);
      eight &= ~(uint64_t{0xFF} << shift);
    }
    pixels[bits] = eight;
  }
  return pixels;
}
constexpr std::array<uint64_t, 256> EightPixels = MakeEightPixels();

// Writes one pixel row of the cells [firstColumn, lastColumn] of cell row `cellRow` into
// `line`, which starts at the left edge of `firstColumn`: `fontRow` is the glyph row shown, or
// -1 for a horizontal grid line.
void BuildLine(const GlyphView& glyphs, const SheetLayout& layout, int64_t cellRow, int32_t fontRow,
               int64_t firstColumn, int64_t lastColumn, uint8_t* line) {
  const int32_t rowBytes = glyphs.RowBytes();
  const int64_t pitch = layout.CellPitchX(glyphs.cellWidth);
  const int64_t cellPixels = int64_t{glyphs.cellWidth} * layout.scale;
  const int32_t scale = layout.scale;
  uint8_t* out = line;
  for (int64_t c = firstColumn; c <= lastColumn; ++c) {
    const int64_t n = cellRow * layout.columns + c;
    if (fontRow < 0) {
      std::memset(out, GridGrey, static_cast<size_t>(pitch));
    } else if (n >= glyphs.count) {
      std::memset(out, Paper, static_cast<size_t>(cellPixels));
    } else {
      const uint8_t* bytes = glyphs.Glyph(n) + static_cast<size_t>(fontRow) * rowBytes;
      uint8_t* px = out;
      for (int32_t j = 0; j < rowBytes; ++j) {
        // The last byte of a row whose width is no multiple of 8 shows only its first pixels.
        const int32_t shown = std::min(8, glyphs.cellWidth - 8 * j);
        if (scale == 1) {
          std::memcpy(px, &EightPixels[bytes[j]], static_cast<size_t>(shown));
          px += shown;
          continue;
        }
        for (int k = 0; k < shown; ++k, px += scale)
          std::memset(px, (bytes[j] & (0x80 >> k)) != 0 ? Ink : Paper, static_cast<size_t>(scale));
      }
    }
    if (layout.grid && fontRow >= 0) out[cellPixels] = GridGrey;
    out += pitch;
  }
}

}  // namespace

void PaintSheet(const GlyphView& glyphs, const SheetLayout& layout, int64_t left, int64_t top,
                Surface& surface) {
  if (surface.pixels == nullptr || surface.width <= 0 || surface.height <= 0) return;
  const auto paperRow = [&](int32_t y) {
    std::memset(surface.pixels + static_cast<size_t>(y) * surface.stride, Paper,
                static_cast<size_t>(surface.width));
  };
  const bool drawable = layout.columns > 0 && layout.scale > 0 && glyphs.bits != nullptr &&
                        glyphs.count > 0 && glyphs.cellWidth >= 1 && glyphs.cellWidth <= 64 &&
                        glyphs.cellHeight >= 1 && glyphs.cellHeight <= 64;
  if (!drawable) {
    for (int32_t y = 0; y < surface.height; ++y)
      paperRow(y);
    return;
  }

  const int64_t pitchX = layout.CellPitchX(glyphs.cellWidth);
  const int64_t pitchY = layout.CellPitchY(glyphs.cellHeight);
  const int64_t sheetWidth = layout.Width(glyphs.cellWidth);
  const int64_t sheetHeight = layout.Height(glyphs.count, glyphs.cellHeight);

  // The columns the surface shows, and where the sheet's pixels land on it.
  const int64_t shownLeft = std::max<int64_t>(left, 0);
  const int64_t shownRight = std::min<int64_t>(left + surface.width, sheetWidth);
  if (shownLeft >= shownRight) {
    for (int32_t y = 0; y < surface.height; ++y)
      paperRow(y);
    return;
  }
  const int64_t firstColumn = shownLeft / pitchX;
  const int64_t lastColumn = (shownRight - 1) / pitchX;
  const int64_t lineStart = firstColumn * pitchX;
  std::vector<uint8_t> line(static_cast<size_t>((lastColumn - firstColumn + 1) * pitchX));
  const size_t from = static_cast<size_t>(shownLeft - lineStart);
  const size_t count = static_cast<size_t>(shownRight - shownLeft);
  const size_t before = static_cast<size_t>(shownLeft - left);
  const size_t after = static_cast<size_t>(surface.width) - before - count;

  int64_t builtRow = -1;  // the sheet row whose pixels `line` holds
  int32_t builtFontRow = -2;
  const uint8_t* previous = nullptr;
  for (int32_t y = 0; y < surface.height; ++y) {
    const int64_t sy = top + y;
    uint8_t* const out = surface.pixels + static_cast<size_t>(y) * surface.stride;
    if (sy < 0 || sy >= sheetHeight) {
      paperRow(y);
      previous = nullptr;
      continue;
    }
    const int64_t cellRow = sy / pitchY;
    const int64_t within = sy % pitchY;
    const int32_t fontRow = within >= int64_t{glyphs.cellHeight} * layout.scale
                                ? -1
                                : static_cast<int32_t>(within / layout.scale);
    if (previous != nullptr && cellRow == builtRow && fontRow == builtFontRow) {
      // An enlarged pixel row repeats the one above it.
      std::memcpy(out, previous, static_cast<size_t>(surface.width));
    } else {
      BuildLine(glyphs, layout, cellRow, fontRow, firstColumn, lastColumn, line.data());
      builtRow = cellRow;
      builtFontRow = fontRow;
      std::memset(out, Paper, before);
      std::memcpy(out + before, line.data() + from, count);
      std::memset(out + before + count, Paper, after);
    }
    previous = out;
  }
}

}  // namespace tesvirk
