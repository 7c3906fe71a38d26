// Hangul syllables put together from the jamo sets of a 16x16 font, the way DOS-era Korean
// programs did: one glyph from the right set of initials, medials and finals, inked together.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "Font_value.h"

namespace tesvirk {

constexpr uint32_t FirstSyllable = 0xAC00;
constexpr int32_t SyllableCount = 11172;
constexpr uint32_t FirstCompatJamo = 0x3131;
constexpr int32_t CompatJamoCount = 51;
constexpr int32_t InitialCount = 19;
constexpr int32_t MedialCount = 21;
constexpr int32_t FinalCount = 28;  // 0 is "no final"
constexpr size_t JamoGlyphBytes = 32;

// Glyph 0 of every set is blank, so a set holds one glyph more than its role has jamo.
constexpr int32_t InitialSetGlyphs = InitialCount + 1;
constexpr int32_t MedialSetGlyphs = MedialCount + 1;
constexpr int32_t FinalSetGlyphs = FinalCount;

enum class JamoRole : uint8_t { Initial, Medial, Final };

// A layout of jamo sets: initial sets first, then medial sets, then final sets. The rules say,
// from 0, which set each piece of a syllable is taken from.
struct HangulLayout {
  const char* name;  // as the tool and the window spell it, e.g. "8x4x4"
  int32_t initialSets;
  int32_t medialSets;
  int32_t finalSets;
  // [has a final][medial]: the initial's set.
  std::array<std::array<uint8_t, MedialCount>, 2> initialSet;
  // [has a final][initial]: the medial's set.
  std::array<std::array<uint8_t, InitialCount>, 2> medialSet;
  // [medial]: the final's set.
  std::array<uint8_t, MedialCount> finalSet;

  int32_t Glyphs() const {
    return initialSets * InitialSetGlyphs + medialSets * MedialSetGlyphs +
           finalSets * FinalSetGlyphs;
  }
  int64_t Bytes() const { return int64_t{Glyphs()} * static_cast<int64_t>(JamoGlyphBytes); }
  int32_t FirstGlyph(JamoRole role, int32_t set) const;
};

// Every layout the program knows, smallest first.
std::span<const HangulLayout> HangulLayouts();
// The layout of that name, or nullptr.
const HangulLayout* FindHangulLayout(std::string_view name);

// The most bytes some tools put before the jamo: a file this much longer than a layout is
// offered that layout with its first bytes skipped.
constexpr int64_t MaxJamoHeaderBytes = 64;

struct LayoutGuess {
  const HangulLayout* layout = nullptr;  // nullptr: the size fits no layout
  int64_t skip = 0;                      // bytes before the first glyph
  bool exact() const { return layout != nullptr && skip == 0; }
};
// What a file of `size` bytes holds: a layout's exact size, or a few bytes more.
LayoutGuess GuessHangulLayout(int64_t size);

// One glyph that went into a character.
struct JamoPiece {
  JamoRole role;
  int32_t set;    // from 0
  int32_t jamo;   // the jamo's number in its role: initial 0-18, medial 0-20, final 1-27
  int32_t glyph;  // the glyph's number in the layout
};

struct HangulPieces {
  std::array<JamoPiece, 3> piece{};
  int32_t count = 0;  // 0 when the character is not Hangul the layout composes
  std::span<const JamoPiece> Pieces() const { return {piece.data(), static_cast<size_t>(count)}; }
};

// Which glyphs make a syllable U+AC00-U+D7A3 (two or three pieces) or a compatibility jamo
// U+3131-U+3163 (one, from the first set of its role); nothing for any other code point.
HangulPieces PiecesOf(const HangulLayout& layout, uint32_t code);
bool IsComposedHangul(uint32_t code);

// The jamo glyphs of a font read as a layout. The bytes stay the caller's and must outlive it.
class JamoFont {
 public:
  // Checks that `bytes`, past `skip`, hold the layout's glyphs: exactly, or, when the layout
  // was chosen by hand (`atLeast`), at least. Empty bytes are EmptyFont; too few Truncated;
  // others BadHeader, each with the layout's name as the detail.
  static Problem Open(std::span<const uint8_t> bytes, const HangulLayout& layout, int64_t skip,
                      bool atLeast, JamoFont& font);
  // The same for a font value, which must be of 16 x 16 glyphs (else BadGlyph).
  static Problem Open(const Font& source, const HangulLayout& layout, bool atLeast, JamoFont& font);

  const HangulLayout& Layout() const { return *layout_; }
  const uint8_t* Glyph(int32_t n) const { return bits_ + static_cast<size_t>(n) * JamoGlyphBytes; }

  // Inks the pieces of `code` together into 32 bytes of a 16x16 glyph, row by row, and says
  // which they were. Not Hangul: a blank glyph and no pieces.
  HangulPieces Compose(uint32_t code, uint8_t* out) const;

 private:
  const uint8_t* bits_ = nullptr;
  const HangulLayout* layout_ = nullptr;
};

// The 11,172 syllables in Unicode order as a raw 16x16 font.
Font ComposeSyllables(const JamoFont& jamo);
// The syllables followed by the 51 compatibility jamo, each with its code point, for the
// formats that carry code points.
Font ComposeUnicodeFont(const JamoFont& jamo);

// A line of text as characters to draw. Code points as they were, but an unpaired surrogate
// stays as its own value, which is no character.
std::vector<uint32_t> CodesOfUtf16(std::u16string_view text);
// Bad UTF-8 sequences become U+FFFD.
std::vector<uint32_t> CodesOfUtf8(std::string_view text);

// The most characters a line of text draws; the rest is cut and said so.
constexpr size_t MaxTextCodes = 4096;

// How each character of a line is drawn.
enum class CellSource : uint8_t { Hangul, Latin, Blank };
struct TextCell {
  uint32_t code;
  CellSource source;
  int32_t width;  // 16 for Hangul, 8 otherwise
};
struct TextLine {
  std::vector<TextCell> cells;
  int64_t width = 0;         // in font pixels
  int64_t cut = 0;           // characters past MaxTextCodes left out
  int64_t unpaired = 0;      // unpaired surrogates, drawn blank
  int64_t outsideBmp = 0;    // characters past U+FFFF, drawn blank
  int64_t withoutGlyph = 0;  // other characters nothing draws, blank
};

// A Latin companion: 256 glyphs of 8x16 in code page 437 order.
class LatinFont {
 public:
  // Needs exactly 256 glyphs of 8x16 (4,096 bytes), else BadHeader with the detail "cp437".
  // Glyphs of at most 8 x 16 are centred down in the 16-row line, as ever.
  static Problem Open(const Font& source, LatinFont& font);
  bool Empty() const { return bits_.empty(); }
  // The glyph of `code`, or -1 when code page 437 has none.
  int32_t GlyphOf(uint32_t code) const;
  const uint8_t* Glyph(int32_t n) const { return bits_.data() + static_cast<size_t>(n) * 16; }

 private:
  std::vector<uint8_t> bits_;
  std::array<uint32_t, 256> codes_{};  // the code point of each byte, pictures included
};

// Sorts the characters of `codes` by what draws them, with `latin` possibly empty.
TextLine LayOutText(std::span<const uint32_t> codes, const LatinFont& latin);

// The line at one screen pixel a font pixel: `line.width` columns, 16 rows, one byte a pixel,
// Ink on Paper. Hangul comes from `jamo` (blank when null), the rest from `latin`.
std::vector<uint8_t> DrawTextLine(const TextLine& line, const JamoFont* jamo,
                                  const LatinFont& latin);

}  // namespace tesvirk
