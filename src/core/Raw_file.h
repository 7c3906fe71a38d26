// A raw font's glyphs read out of, and written back into, a file of any size, touching only the
// glyphs' bytes: a font found inside a firmware image of gigabytes is a few kilobytes to hold.
#pragma once

#include "Byte_source.h"
#include "File_io.h"
#include "Font_value.h"
#include "Raw_layout.h"

namespace tesvirk {

// Reads the glyphs of `layout` (fitted to `source` first) a piece at a time, nothing before the
// first glyph or after the last read. A source that fails part-way is ReadFailed.
Problem ReadRawGlyphs(const ByteSource& source, const RawLayout& layout, Font& font);

// Hands `sink` the bytes of `original` in pieces, with `glyphs` encoded over the glyphs of
// `layout` (fitted to `original`): every byte that is not a glyph bit stays as it was. The
// glyphs are read where they are held: a font of gigabytes is not copied to be saved.
Problem WriteRawGlyphsOver(const GlyphView& glyphs, const RawLayout& layout,
                           const ByteSource& original, const ByteSink& sink);
inline Problem WriteRawGlyphsOver(const Font& font, const RawLayout& layout,
                                  const ByteSource& original, const ByteSink& sink) {
  return WriteRawGlyphsOver(GlyphView::Of(font), layout, original, sink);
}

}  // namespace tesvirk
