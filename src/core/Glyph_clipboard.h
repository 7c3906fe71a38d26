// Glyphs on a clipboard, in the three forms other programs and this one take: the program's own
// data, a picture of the glyphs in a row, and text. Every reader bounds what it makes before it
// allocates, since a clipboard may hold anything another program put there.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "Font_value.h"
#include "Glyph_edit.h"

namespace tesvirk {

inline constexpr char GlyphsMimeType[] = "application/x-tesvirk-glyphs";

// The most glyph bits copied or pasted at once: a whole plane of 16 x 16 glyphs is 2 MiB.
constexpr size_t MaxClipGlyphBytes = size_t{16} << 20;
// The longest text read or written; a longer text form is left off the clipboard.
constexpr size_t MaxClipTextBytes = size_t{64} << 20;
// The largest picture read or written, in pixels.
constexpr int64_t MaxClipImagePixels = int64_t{1} << 25;

// The glyphs of `which` (clamped to the font) as a font of their own, numbered from 0 in the
// set's order, with their widths (when `widths`, one a glyph of `glyphs`, is given) and the code
// points of `unicode` that map to them. EmptyFont when none is chosen, TooLarge past
// MaxClipGlyphBytes.
Problem CopyGlyphs(const GlyphView& glyphs, const uint8_t* widths,
                   const std::vector<Mapping>& unicode, const GlyphSet& which, Font& out);

// The program's own form: cell, glyph bits, widths and code points, versioned. The reader lets
// no ink past the cell or past a narrow glyph's width.
Problem WriteClipData(const Font& glyphs, std::vector<uint8_t>& out);
Problem ReadClipData(std::span<const uint8_t> data, Font& glyphs);

// The glyphs side by side in one row, 1 pixel a pixel, ink black on white, as a PNG file.
// TooLarge past MaxClipImagePixels.
Problem WriteClipPng(const Font& glyphs, std::vector<uint8_t>& out);

// One line a glyph in Unifont's hex form when the cell is 8 or 16 wide and 16 tall (and every
// glyph is 8 or the cell wide), keyed by its first code point or else its number; otherwise
// '#' (ink) and '.' art, a line a pixel row, a blank line between glyphs. `numbers` holds the
// glyphs' numbers in the font they came from, in order; when empty they count from 0. TooLarge
// past MaxClipTextBytes.
Problem WriteClipText(const Font& glyphs, const GlyphSet& numbers, std::string& out);
// Either form back, whichever the first line that is not blank is; CR line ends, trailing
// spaces and blank lines are let be. Hex keys that are code points become the glyphs' code
// points (the first of a repeated one). Text of neither form is BadSyntax with its line.
Problem ReadClipText(std::string_view text, Font& glyphs);

// A picture of `width` x `height` RGBA pixels (8 bits each, `stride` bytes a row) made 1 bit at
// its middle grey, over white (transparent is paper), and cut into cells of `cellWidth` x
// `cellHeight`, left to right, top to bottom; cells cut by the right or bottom edge are left
// out. A picture narrower or shorter than a cell is one cell that way, of its own size.
// TooLarge past MaxClipImagePixels or MaxClipGlyphBytes, EmptyFont for no pixels.
Problem ReadClipImage(const uint8_t* rgba, int64_t width, int64_t height, int64_t stride,
                      int32_t cellWidth, int32_t cellHeight, Font& glyphs);

struct PasteReport {
  int64_t pasted = 0;      // glyphs written, from `at` on
  int64_t left = 0;        // pasted glyphs past the font's end, not written
  bool otherCell = false;  // the pasted cell was not the font's: placed at the top left, cropped
};

// Replaces glyphs at, at + 1, ... with the pasted ones, or with `over` lays their ink over them,
// as far as the font goes. A glyph of another cell size sits at the top left, cut to the
// glyph's width and the cell's height. `change` receives the bytes from before.
Problem PasteGlyphs(const GlyphSpan& glyphs, int64_t at, const Font& pasted, bool over,
                    GlyphChange& change, PasteReport& report);

// The code points after `fitted` glyphs of `pasted` replaced those from `at` on: a glyph that
// came with code points no other glyph holds takes them in place of its own; a code point
// another glyph holds stays with it, so that pasting a copy never changes the glyphs copied.
std::vector<Mapping> PastedCodes(const std::vector<Mapping>& unicode, int64_t at,
                                 const Font& pasted, int64_t fitted);
// The widths of a proportional font (one a glyph, at most `cellWidth`) after the same paste:
// each replaced glyph takes its pasted glyph's width, or with `over` keeps the wider of the two.
std::vector<uint8_t> PastedWidths(std::vector<uint8_t> widths, int32_t cellWidth, int64_t at,
                                  const Font& pasted, int64_t fitted, bool over);

}  // namespace tesvirk
