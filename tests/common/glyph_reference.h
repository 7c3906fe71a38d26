// The glyph operations pixel by pixel, by their definitions, written apart from the program's
// code so that tests check it against them rather than restate it.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "Font_value.h"
#include "Glyph_edit.h"

namespace glyph_reference {

using tesvirk::Font;
using tesvirk::GlyphOp;

// Pixels by (x, y).
struct Pixels {
  int32_t w = 0, h = 0;
  std::vector<bool> ink;
  // Row by row: in a glyph 8 wide, (3, 2) is element 19. Nothing checks the range, so callers keep
  // x below w and y below h.
  bool At(int32_t x, int32_t y) const { return ink[static_cast<size_t>(y * w + x)]; }
  void Set(int32_t x, int32_t y, bool on) { ink[static_cast<size_t>(y * w + x)] = on; }
};

// The leftmost pixel of a byte is its top bit: x = 10 is read from byte 1 of the row with mask
// 0x20.
inline bool GetPixel(const Font& font, int64_t n, int32_t x, int32_t y) {
  const uint8_t* row = font.Glyph(n) + static_cast<size_t>(y) * font.RowBytes();
  return (row[x / 8] & (0x80 >> (x % 8))) != 0;
}

// Changes one bit and keeps the other seven of its byte.
inline void SetPixel(Font& font, int64_t n, int32_t x, int32_t y, bool on) {
  uint8_t* row = font.bits.data() + static_cast<size_t>(n) * font.GlyphBytes() +
                 static_cast<size_t>(y) * font.RowBytes();
  const uint8_t bit = static_cast<uint8_t>(0x80 >> (x % 8));
  row[x / 8] = static_cast<uint8_t>(on ? row[x / 8] | bit : row[x / 8] & ~bit);
}

inline Pixels Read(const Font& font, int64_t n) {
  Pixels p{font.Width(n), font.cellHeight, {}};
  p.ink.resize(static_cast<size_t>(p.w * p.h));
  for (int32_t y = 0; y < p.h; ++y)
    for (int32_t x = 0; x < p.w; ++x)
      p.Set(x, y, GetPixel(font, n, x, y));
  return p;
}

// Writes the glyph's W x H pixels and clears every other bit of its cell.
inline void Write(Font& font, int64_t n, const Pixels& p) {
  // Runs over whole row bytes, so the padding right of the glyph is cleared too. `x < p.w` must
  // come before `At`, which past the width would read the next row's pixel.
  for (int32_t y = 0; y < font.cellHeight; ++y)
    for (int32_t x = 0; x < font.RowBytes() * 8; ++x)
      SetPixel(font, n, x, y, x < p.w && p.At(x, y));
}

// Sends each pixel of `in` to its place in a blank copy, so a place that no pixel reaches stays
// paper.
inline Pixels Reference(const Pixels& in, GlyphOp op) {
  const int32_t W = in.w, H = in.h;
  Pixels out = in;
  std::fill(out.ink.begin(), out.ink.end(), false);
  for (int32_t y = 0; y < H; ++y) {
    for (int32_t x = 0; x < W; ++x) {
      const bool v = in.At(x, y);
      switch (op) {
        case GlyphOp::FlipH:
          out.Set(W - 1 - x, y, v);
          break;
        case GlyphOp::FlipV:
          out.Set(x, H - 1 - y, v);
          break;
        case GlyphOp::RotateCw:
          // Both turns need W equal to H, since `out` keeps the size of `in`. At 16 x 16 the
          // top-left pixel goes to (15, 0) here and to (0, 15) the other way.
          out.Set(W - 1 - y, x, v);
          break;
        case GlyphOp::RotateCcw:
          out.Set(y, W - 1 - x, v);
          break;
        case GlyphOp::ShiftUp:
          // Adds H - 1 instead of taking 1 away, as % of a negative number is negative: with H =
          // 16, row 0 wraps to 15.
          out.Set(x, (y + H - 1) % H, v);
          break;
        case GlyphOp::ShiftDown:
          out.Set(x, (y + 1) % H, v);
          break;
        case GlyphOp::ShiftLeft:
          out.Set((x + W - 1) % W, y, v);
          break;
        case GlyphOp::ShiftRight:
          out.Set((x + 1) % W, y, v);
          break;
        case GlyphOp::DropUp:
          // Unlike the shifts, the drops do not wrap: the edge row or column is lost and the
          // opposite one is left blank.
          if (y > 0) out.Set(x, y - 1, v);
          break;
        case GlyphOp::DropDown:
          if (y + 1 < H) out.Set(x, y + 1, v);
          break;
        case GlyphOp::DropLeft:
          if (x > 0) out.Set(x - 1, y, v);
          break;
        case GlyphOp::DropRight:
          if (x + 1 < W) out.Set(x + 1, y, v);
          break;
        case GlyphOp::Invert:
          out.Set(x, y, !v);
          break;
        case GlyphOp::Bold:
          // Looks at `in`, not `out`, so ink spreads one pixel to the right and no further.
          out.Set(x, y, v || (x > 0 && in.At(x - 1, y)));
          break;
        case GlyphOp::Clear:
          break;
      }
    }
  }
  return out;
}

// `font` after `ops` in turn on the glyphs of `which`.
inline Font After(Font font, const tesvirk::GlyphSet& which, const std::vector<GlyphOp>& ops) {
  // Each operation works on the result of the one before, so order counts: DropLeft then DropRight
  // blanks the first column, the reverse the last.
  for (const GlyphOp op : ops)
    for (const tesvirk::GlyphRange& range : which)
      for (int64_t n = range.first; n < range.first + range.count; ++n)
        Write(font, n, Reference(Read(font, n), op));
  return font;
}

}  // namespace glyph_reference
