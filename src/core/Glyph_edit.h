// Edits of a font's glyphs as core operations. Each returns what it changed, in a form that undoes
// it by being applied again, so that a history holds the change and never a copy of the font.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "Font_value.h"

namespace tesvirk {

// Glyphs an edit may write: the program's own memory, never a mapping of a file.
struct GlyphSpan {
  uint8_t* bits = nullptr;
  int64_t count = 0;
  int32_t cellWidth = 8;
  int32_t cellHeight = GlyphRows;
  // One width a glyph for a proportional font; null when every glyph is cellWidth wide.
  const uint8_t* widths = nullptr;

  static GlyphSpan Of(Font& font) {
    return {font.bits.data(), font.Count(), font.cellWidth, font.cellHeight,
            font.widths.empty() ? nullptr : font.widths.data()};
  }
  int32_t RowBytes() const { return (cellWidth + 7) / 8; }
  size_t GlyphBytes() const { return static_cast<size_t>(cellHeight) * RowBytes(); }
  uint8_t* Glyph(int64_t n) const { return bits + static_cast<size_t>(n) * GlyphBytes(); }
  int32_t Width(int64_t n) const { return widths == nullptr ? cellWidth : widths[n]; }
};

// Glyph numbers first to first + count - 1.
struct GlyphRange {
  int64_t first = 0;
  int64_t count = 0;
  bool operator==(const GlyphRange&) const = default;
};
// A choice of glyphs: ranges in ascending order that neither overlap nor touch.
using GlyphSet = std::vector<GlyphRange>;

// Bytes of the glyph data from byte `at` on, as they were before a change (or after it, once
// the change has been undone).
struct BytePatch {
  size_t at = 0;
  std::vector<uint8_t> bytes;
};

// What an edit that keeps the glyph count did: the glyphs it touched, and their bytes from
// before it. Swapping the patches with the font's bytes undoes the edit; swapping again redoes it.
struct GlyphChange {
  GlyphRange glyphs;  // every glyph touched lies in here
  std::vector<BytePatch> patches;

  bool Empty() const { return patches.empty(); }
  // Bytes the change holds, for a history that counts its memory.
  size_t HeldBytes() const;
};

// The bytes of glyphs first to first + count - 1 as they are now: the record to keep before
// glyphs are changed in place (a pencil stroke), for a GlyphChange made afterwards.
GlyphChange KeepGlyphs(const GlyphSpan& glyphs, GlyphRange range);

// Exchanges every patch's bytes with the glyphs' bytes at its place: undoes the change, or redoes
// an undone one. Patches past the glyphs are left alone.
void SwapChange(const GlyphSpan& glyphs, GlyphChange& change);

enum class GlyphOp {
  FlipH,
  FlipV,
  RotateCw,
  RotateCcw,
  ShiftUp,
  ShiftDown,
  ShiftLeft,
  ShiftRight,
  DropUp,
  DropDown,
  DropLeft,
  DropRight,
  Invert,
  Bold,
  Clear
};

// Whether `op` applies to glyph n as it stands: a rotation needs its width (its own, for a
// proportional glyph) equal to the cell height.
bool OpFits(GlyphOp op, const GlyphSpan& glyphs, int64_t n);

// Applies `op` to every glyph of `which` (clamped to the font), filling `change` so that
// SwapChange undoes it. A rotation of a glyph that is not square: Status::BadGlyph, about
// Detail::Size, nothing changed.
Problem ApplyOp(const GlyphSpan& glyphs, const GlyphSet& which, GlyphOp op, GlyphChange& change);

// "0x41-0x5a,200": glyph numbers, inclusive ranges, decimal or 0x; a number past `count` or text
// that is not of this form is a Problem. Result sorted and merged.
Problem ParseGlyphSet(std::string_view text, int64_t count, GlyphSet& set);

// Sorts and merges any ranges into a GlyphSet, dropping empty ones.
GlyphSet NormalGlyphSet(std::vector<GlyphRange> ranges);

}  // namespace tesvirk
