// The glyph sheet as a PNG image, made a band of rows at a time so that no sheet, however
// large, is ever held whole as pixels.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "Font_draw.h"
#include "Font_value.h"

namespace tesvirk {

// Takes the next piece of the PNG stream; false stops the writing with WriteFailed.
using PngSink = std::function<bool(std::span<const uint8_t> bytes)>;

enum class PngCompression {
  // As fast as the bytes can be made: a 1x sheet without grid is stored (one bit a pixel, too
  // few runs for deflate to repay its time), any other is run-length deflated.
  Fast,
  // zlib's default level: several times slower, a 1x sheet about 40% of Fast's size.
  Small,
};

// Writes the sheet of `glyphs` laid out by `layout`, exactly as PaintSheet paints it whole:
// 1-bit greyscale, or 8-bit greyscale when the layout has a grid. Fails with EmptyFont when
// there is no glyph, TooLarge when the image would pass PNG's 2^31 - 1 pixels a side.
Problem WritePngSheet(const GlyphView& glyphs, const SheetLayout& layout, const PngSink& sink,
                      PngCompression compression = PngCompression::Fast);
// The same, appending the whole PNG file to `out`, which is left as it was on failure.
Problem WritePngSheet(const GlyphView& glyphs, const SheetLayout& layout, std::vector<uint8_t>& out,
                      PngCompression compression = PngCompression::Fast);

}  // namespace tesvirk
