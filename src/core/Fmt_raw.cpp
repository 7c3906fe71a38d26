// The headerless glyph array: 16 or 32 bytes a glyph, a tail shorter than a glyph ignored.
#include <cstring>

#include "Fmt_internal.h"

namespace tesvirk::fmt {

Problem ReadRaw(std::span<const uint8_t> data, int32_t cellWidth, Font& font) {
  if (cellWidth != 8 && cellWidth != 16) return Fail(Status::UnknownFormat, Detail::CellWidth);
  const size_t glyphBytes = static_cast<size_t>(GlyphRows) * (cellWidth / 8);
  const size_t whole = data.size() / glyphBytes * glyphBytes;
  if (whole == 0) return Fail(Status::NoWholeGlyph);
  Font result;
  result.cellWidth = cellWidth;
  result.bits.assign(data.begin(), data.begin() + static_cast<std::ptrdiff_t>(whole));
  font = std::move(result);
  return {};
}

Problem WriteRaw(const Font& font, std::vector<uint8_t>& out) {
  out.assign(font.bits.begin(),
             font.bits.begin() + static_cast<std::ptrdiff_t>(font.Count() * font.GlyphBytes()));
  return {};
}

}  // namespace tesvirk::fmt
