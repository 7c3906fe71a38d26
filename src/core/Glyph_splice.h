// Edits that change a font's glyph count: blank glyphs inserted, glyphs deleted or moved, their
// widths and code points going with them. Each leaves a record that undoes and redoes it exactly
// and holds only what the font no longer has (the deleted glyphs), never a copy of the font.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "Font_value.h"
#include "Glyph_edit.h"

namespace tesvirk {

struct GlyphSplice {
  enum class Kind { Insert, Delete, Move };
  Kind kind = Kind::Insert;
  // Insert: the new glyphs, numbered as in the font with them. Delete and Move: the glyphs
  // deleted or moved, numbered as in the font before.
  GlyphSet glyphs;
  // Move: where the first moved glyph is once moved; the moved glyphs follow it in their order.
  int64_t to = 0;
  // Whether the font is as the splice left it (false once undone).
  bool done = false;
  // Delete, while done: the deleted glyphs' bytes and, for a proportional font, their widths.
  std::vector<uint8_t> bits;
  std::vector<uint8_t> widths;
  // Delete, while done: the mappings deleted with the glyphs, each with its place in
  // Font::unicode before, so that they come back in their order.
  struct Code {
    size_t index;
    Mapping mapping;
  };
  std::vector<Code> codes;

  bool Empty() const { return glyphs.empty(); }
  // Bytes the record holds, for a history that counts its memory.
  size_t HeldBytes() const;
};

// `count` blank glyphs before glyph `at` (clamped to 0 to the count): no code point, the cell's
// width. Past the largest font (2^31 - 1 glyphs): Status::TooManyGlyphs, nothing changed.
Problem InsertBlankGlyphs(Font& font, int64_t at, int64_t count, GlyphSplice& splice);

// Deletes the glyphs of `which` (clamped to the font) with their widths and code points; the
// glyphs after them move up.
Problem DeleteGlyphs(Font& font, const GlyphSet& which, GlyphSplice& splice);

// Moves the glyphs of `which` (clamped to the font), in their order, to the place before glyph
// `before` (0 to the count, numbered as now; within or next to `which` it leaves them together
// there). Widths and code points go with their glyphs.
Problem MoveGlyphs(Font& font, const GlyphSet& which, int64_t before, GlyphSplice& splice);

// Undoes a splice that is done, or redoes one that is undone, on the font as the splice and the
// edits recorded after it left it. Only a lack of memory fails, changing nothing.
Problem SwapSplice(Font& font, GlyphSplice& splice);

}  // namespace tesvirk
