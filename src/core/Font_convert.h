// Moving a font between glyph order and code points: giving a raw font code points (by a first
// code or a code page) and making a raw font out of any other.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "Font_value.h"

namespace tesvirk {

// The code point of each byte of a single-byte code page, NoCode where it has none. 437 and
// 850 (and any other "CP<n>" the C library's iconv knows); for 437 and 850 the control bytes
// 0x01-0x1F and 0x7F are the pictures a PC shows there (☺ to ⌂), not control codes, except
// where the page has the same character elsewhere (850's ¶ and §).
Problem CodePageCodes(int32_t codePage, std::array<uint32_t, 256>& codes);

// "437", "cp437", "CP850", "IBM850" and the like; nothing for a name that is not a number.
std::optional<int32_t> CodePageFromName(std::string_view name);

// The code points a font's glyphs carry: its own, or for a font without any, glyph n as n.
// Sorted by code point, each code once.
std::vector<Mapping> CodesOf(const Font& font);

// Gives glyph n of `font` the code point first + n, replacing any it had. BadCode when the last
// would pass U+10FFFF.
Problem AssignCodes(Font& font, uint32_t first);

// Gives the 256 glyphs of `font` the code points of a code page, replacing any it had.
Problem AssignCodePage(Font& font, int32_t codePage);

struct RawOptions {
  // 1 to 64; 0 keeps the source's cell width, or for a source with glyphs of two widths (8 and
  // 16 in hex) the narrow one when no glyph taken is wider.
  int32_t cellWidth = 0;
  // Any of these takes the glyphs by code point: cell n holds code point first + n (or the code
  // page's byte n). Without them a font known by code point (hex, BDF) gives cells from code
  // point 0 to its highest, and any other keeps its glyph order.
  std::optional<uint32_t> first;
  std::optional<int64_t> count;  // default: up to the source's highest code point
  int32_t codePage = 0;          // 0 for none
};

struct RawReport {
  int64_t blankCells = 0;     // cells whose code point the source lacks
  int64_t glyphsOutside = 0;  // source glyphs no cell took (outside the range, or no code point)
};

// Makes `raw` a raw font (one cell width, no code points, glyphs in cell order) from `source`,
// of the source's cell height. A narrow glyph in a wider cell takes its left part; a glyph
// wider than the cell is refused, naming it. On failure `raw` is left as it was.
Problem MakeRaw(const Font& source, const RawOptions& options, Font& raw, RawReport& report);

// Puts each glyph of `source` in a cell of `width` x `height` at least as large: on the left,
// centred down with the odd row below, as fonts of fewer than 16 rows were always shown in the
// design's 16-row cells. BadGlyph, naming the source's cell, when it is larger.
Problem CentreInCell(const Font& source, int32_t width, int32_t height, Font& out);

}  // namespace tesvirk
