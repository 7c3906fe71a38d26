// How the glyphs of a raw font sit in a file: one record for every layout, read and written by
// one pair of functions, so that a new arrangement is data, never another code path.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "Font_value.h"

namespace tesvirk {

struct RawLayout {
  int32_t width = 8;     // pixels across, 1 to MaxCellSide
  int32_t height = 16;   // pixels down, 1 to MaxCellSide
  int64_t offset = 0;    // bytes before glyph 0
  int64_t stride = 0;    // bytes from one glyph's first byte to the next's; 0: the glyph's own
  int64_t count = 0;     // glyphs; 0: as many as the file holds (FitLayout fills it in)
  bool lsb = false;      // pixel x of a row in bit x mod 8, not 7 - (x mod 8)
  bool cols = false;     // stored column by column, left to right, ceil(height / 8) bytes each
  bool pages = false;    // with cols: byte 0 of every column, then byte 1 of every column, ...
  bool msb = false;      // with cols: row y in bit 7 - (y mod 8), not y mod 8
  bool inverse = false;  // a clear bit is ink

  bool operator==(const RawLayout&) const = default;

  // Bytes one glyph takes in the file, padding after it not counted.
  size_t GlyphBytes() const {
    return cols ? static_cast<size_t>(width) * static_cast<size_t>((height + 7) / 8)
                : static_cast<size_t>(height) * static_cast<size_t>((width + 7) / 8);
  }
  int64_t Stride() const { return stride != 0 ? stride : static_cast<int64_t>(GlyphBytes()); }
  // Where the last glyph of a fitted layout ends in its file; what follows is the tail.
  int64_t End() const {
    return offset + (count - 1) * Stride() + static_cast<int64_t>(GlyphBytes());
  }
  // True when the file's glyph bytes are the font value's bytes as they stand, so a view can
  // show them in place.
  bool IsPlain() const {
    return !lsb && !cols && !inverse && Stride() == static_cast<int64_t>(GlyphBytes());
  }
  // The design's two kinds: 1 is 8 x 16, 2 is 16 x 16.
  static RawLayout OfKind(int32_t kind) {
    RawLayout layout;
    layout.width = kind == 2 ? 16 : 8;
    return layout;
  }
};

// Reads the text form: `WxH` then any of `offset=N`, `stride=N`, `count=N`, `lsb`, `cols`,
// `pages`, `msb`, `inverse`, comma-separated, in any order, numbers in decimal or 0x hex.
// Malformed text is Status::BadLayout, its detail naming the item at fault.
Problem ParseLayout(std::string_view text, RawLayout& layout);

// The printed form, `WxH,offset=D,count=D[,stride=D][,lsb][,cols[,pages][,msb]][,inverse]`;
// a count of 0 (not fitted to a file yet) is left out.
std::string LayoutText(const RawLayout& layout);

// Fills in a count of 0 from a file of `fileBytes` and checks that the layout fits it:
// a field out of range, a stride below a glyph, or glyphs past the file's end are
// Status::LayoutDoesNotFit, naming the field.
Problem FitLayout(RawLayout& layout, uint64_t fileBytes);

// One glyph between its file form and the font value's rows (height rows of ceil(width / 8)
// bytes, bit 7 - (x mod 8) for pixel x, padding bits 0). Encoding writes only the glyph's
// bits, so padding bits in `stored` are kept.
void DecodeGlyph(const RawLayout& layout, const uint8_t* stored, uint8_t* rows);
void EncodeGlyph(const RawLayout& layout, const uint8_t* rows, uint8_t* stored);

// Decodes `count` glyphs of a layout, the first one's bytes at `first` and each next one a
// stride on, into `rows`: count glyphs of the font value's rows, one after another.
void DecodeGlyphs(const RawLayout& layout, const uint8_t* first, size_t count, uint8_t* rows);

// Reads the glyphs of a fitted layout out of `file` (the whole file) into `font`.
Problem ReadRawLayout(std::span<const uint8_t> file, const RawLayout& layout, Font& font);

// Writes `font` in `layout` into `out`. With `original` (the file the font came from) the
// result is that file with only the glyph bits replaced; without, a new file of just the
// glyphs, padding bytes 0.
Problem WriteRawLayout(const Font& font, const RawLayout& layout, std::span<const uint8_t> original,
                       std::vector<uint8_t>& out);

}  // namespace tesvirk
