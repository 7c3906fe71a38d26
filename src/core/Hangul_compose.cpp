#include "Hangul_compose.h"

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include <algorithm>
#include <cstring>

#include "Font_convert.h"

namespace tesvirk {

namespace {

// Medials in Unicode order: ㅏㅐㅑㅒㅓㅔㅕㅖㅗㅘㅙㅚㅛㅜㅝㅞㅟㅠㅡㅢㅣ.
// Initials: ㄱㄲㄴㄷㄸㄹㅁㅂㅃㅅㅆㅇㅈㅉㅊㅋㅌㅍㅎ (ㄱ is 0, ㅋ is 15).
constexpr std::array<uint8_t, MedialCount> FinalSetByMedial = {0, 2, 0, 2, 1, 2, 1, 2, 3, 0, 2,
                                                               1, 3, 3, 1, 2, 1, 3, 3, 1, 1};
constexpr std::array<std::array<uint8_t, InitialCount>, 2> MedialSetByInitial = {{
    {0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 1, 1, 1},
    {2, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 2, 3, 3, 3},
}};

constexpr std::array<HangulLayout, 2> Layouts = {{
    {"8x4x4",
     8,
     4,
     4,
     {{
         {0, 0, 0, 0, 0, 0, 0, 0, 1, 3, 3, 3, 1, 2, 4, 4, 4, 2, 1, 3, 0},
         {5, 5, 5, 5, 5, 5, 5, 5, 6, 7, 7, 7, 6, 6, 7, 7, 7, 6, 6, 7, 5},
     }},
     MedialSetByInitial,
     FinalSetByMedial},
    {"10x4x4",
     10,
     4,
     4,
     {{
         {0, 0, 0, 0, 0, 0, 0, 0, 1, 3, 3, 3, 1, 2, 4, 4, 4, 2, 1, 3, 0},
         {5, 5, 5, 5, 5, 5, 5, 5, 6, 8, 8, 8, 6, 7, 9, 9, 9, 7, 6, 8, 5},
     }},
     MedialSetByInitial,
     FinalSetByMedial},
}};

// The compatibility consonants ㄱ-ㅎ (U+3131-U+314E): an initial's number, or, for the
// clusters that only end a syllable, 100 + the final's number.
constexpr std::array<uint8_t, 30> CompatConsonant = {0,   1,   103, 2,   105, 106, 3,  4,  5,  109,
                                                     110, 111, 112, 113, 114, 115, 6,  7,  8,  118,
                                                     9,   10,  11,  12,  13,  14,  15, 16, 17, 18};
constexpr uint8_t FinalOnly = 100;

void Or32(uint8_t* out, const uint8_t* a, const uint8_t* b) {
  uint64_t x[4], y[4];
  std::memcpy(x, a, 32);
  std::memcpy(y, b, 32);
  for (int i = 0; i < 4; ++i)
    x[i] |= y[i];
  std::memcpy(out, x, 32);
}

void Or32(uint8_t* out, const uint8_t* a, const uint8_t* b, const uint8_t* c) {
  uint64_t x[4], y[4], z[4];
  std::memcpy(x, a, 32);
  std::memcpy(y, b, 32);
  std::memcpy(z, c, 32);
  for (int i = 0; i < 4; ++i)
    x[i] |= y[i] | z[i];
  std::memcpy(out, x, 32);
}

// out[k] = common | glyphs[k] for `count` glyphs in a row.
void OrEach(uint8_t* out, const uint8_t* common, const uint8_t* glyphs, int32_t count) {
#ifdef __SSE2__
  const __m128i c0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(common));
  const __m128i c1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(common + 16));
  for (int32_t k = 0; k < count; ++k, glyphs += 32, out += 32) {
    const __m128i g0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(glyphs));
    const __m128i g1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(glyphs + 16));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_or_si128(g0, c0));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16), _mm_or_si128(g1, c1));
  }
#else
  for (int32_t k = 0; k < count * 32; ++k)
    out[k] = glyphs[k] | common[k % 32];
#endif
}

}  // namespace

int32_t HangulLayout::FirstGlyph(JamoRole role, int32_t set) const {
  switch (role) {
    case JamoRole::Initial:
      return set * InitialSetGlyphs;
    case JamoRole::Medial:
      return initialSets * InitialSetGlyphs + set * MedialSetGlyphs;
    case JamoRole::Final:
      return initialSets * InitialSetGlyphs + medialSets * MedialSetGlyphs + set * FinalSetGlyphs;
  }
  return 0;
}

std::span<const HangulLayout> HangulLayouts() {
  return Layouts;
}

const HangulLayout* FindHangulLayout(std::string_view name) {
  for (const HangulLayout& layout : Layouts) {
    if (name == layout.name) return &layout;
  }
  return nullptr;
}

LayoutGuess GuessHangulLayout(int64_t size) {
  for (const HangulLayout& layout : Layouts) {
    if (size == layout.Bytes()) return {&layout, 0};
  }
  for (const HangulLayout& layout : Layouts) {
    const int64_t extra = size - layout.Bytes();
    if (extra > 0 && extra <= MaxJamoHeaderBytes) return {&layout, extra};
  }
  return {};
}

bool IsComposedHangul(uint32_t code) {
  return (code >= FirstSyllable && code < FirstSyllable + SyllableCount) ||
         (code >= FirstCompatJamo && code < FirstCompatJamo + CompatJamoCount);
}

HangulPieces PiecesOf(const HangulLayout& layout, uint32_t code) {
  HangulPieces pieces;
  auto add = [&](JamoRole role, int32_t set, int32_t jamo) {
    const int32_t inSet = role == JamoRole::Final ? jamo : jamo + 1;
    pieces.piece[static_cast<size_t>(pieces.count++)] = {role, set, jamo,
                                                         layout.FirstGlyph(role, set) + inSet};
  };
  if (code >= FirstSyllable && code < FirstSyllable + SyllableCount) {
    const int32_t s = static_cast<int32_t>(code - FirstSyllable);
    const int32_t l = s / (MedialCount * FinalCount);
    const int32_t v = s % (MedialCount * FinalCount) / FinalCount;
    const int32_t t = s % FinalCount;
    const size_t hasFinal = t != 0 ? 1 : 0;
    add(JamoRole::Initial, layout.initialSet[hasFinal][static_cast<size_t>(v)], l);
    add(JamoRole::Medial, layout.medialSet[hasFinal][static_cast<size_t>(l)], v);
    if (t != 0) add(JamoRole::Final, layout.finalSet[static_cast<size_t>(v)], t);
  } else if (code >= FirstCompatJamo && code < FirstCompatJamo + CompatJamoCount) {
    const uint32_t n = code - FirstCompatJamo;
    if (n < CompatConsonant.size()) {
      const int32_t c = CompatConsonant[n];
      if (c >= FinalOnly) {
        add(JamoRole::Final, 0, c - FinalOnly);
      } else {
        add(JamoRole::Initial, 0, c);
      }
    } else {
      add(JamoRole::Medial, 0, static_cast<int32_t>(n - CompatConsonant.size()));
    }
  }
  return pieces;
}

Problem JamoFont::Open(std::span<const uint8_t> bytes, const HangulLayout& layout, int64_t skip,
                       bool atLeast, JamoFont& font) {
  Problem problem;
  problem.detail = layout.name;
  const int64_t size = static_cast<int64_t>(bytes.size());
  if (size == 0) {
    problem.status = Status::EmptyFont;
  } else if (skip < 0 || skip > size || size - skip < layout.Bytes()) {
    problem.status = Status::Truncated;
  } else if (!atLeast && size - skip != layout.Bytes()) {
    problem.status = Status::BadHeader;
  } else {
    font.bits_ = bytes.data() + skip;
    font.layout_ = &layout;
  }
  return problem;
}

Problem JamoFont::Open(const Font& source, const HangulLayout& layout, bool atLeast,
                       JamoFont& font) {
  if (!source.bits.empty() && (source.cellWidth != 16 || source.cellHeight != GlyphRows)) {
    Problem problem;
    problem.status = Status::BadGlyph;
    problem.detail = layout.name;
    return problem;
  }
  return Open(std::span<const uint8_t>(source.bits.data(), source.GlyphBytes() * source.Count()),
              layout, 0, atLeast, font);
}

HangulPieces JamoFont::Compose(uint32_t code, uint8_t* out) const {
  const HangulPieces pieces = PiecesOf(*layout_, code);
  if (pieces.count == 0) {
    std::memset(out, 0, JamoGlyphBytes);
  } else if (pieces.count == 1) {
    std::memcpy(out, Glyph(pieces.piece[0].glyph), JamoGlyphBytes);
  } else if (pieces.count == 2) {
    Or32(out, Glyph(pieces.piece[0].glyph), Glyph(pieces.piece[1].glyph));
  } else {
    Or32(out, Glyph(pieces.piece[0].glyph), Glyph(pieces.piece[1].glyph),
         Glyph(pieces.piece[2].glyph));
  }
  return pieces;
}

namespace {

// All syllables in Unicode order, walking the jamo instead of dividing each code point. Each
// initial's 588 syllables are made in a buffer that stays in the cache and then appended, so
// the output is written once rather than cleared first.
void AppendAll(const JamoFont& jamo, std::vector<uint8_t>& bits) {
  const HangulLayout& layout = jamo.Layout();
  constexpr size_t PerInitial = MedialCount * FinalCount;
  // Each initial's syllables are made in a buffer that stays in the cache, then appended: the
  // output is written once, never cleared first.
  uint8_t chunk[PerInitial * JamoGlyphBytes];
  for (int32_t l = 0; l < InitialCount; ++l) {
    uint8_t* out = chunk;
    for (int32_t v = 0; v < MedialCount; ++v) {
      const auto sv = static_cast<size_t>(v);
      const auto sl = static_cast<size_t>(l);
      const uint8_t* initial[2];
      const uint8_t* medial[2];
      for (size_t f = 0; f < 2; ++f) {
        initial[f] =
            jamo.Glyph(layout.FirstGlyph(JamoRole::Initial, layout.initialSet[f][sv]) + l + 1);
        medial[f] =
            jamo.Glyph(layout.FirstGlyph(JamoRole::Medial, layout.medialSet[f][sl]) + v + 1);
      }
      const uint8_t* finals = jamo.Glyph(layout.FirstGlyph(JamoRole::Final, layout.finalSet[sv]));
      Or32(out, initial[0], medial[0]);
      out += JamoGlyphBytes;
      uint8_t both[JamoGlyphBytes];
      Or32(both, initial[1], medial[1]);
      OrEach(out, both, finals + JamoGlyphBytes, FinalCount - 1);
      out += (FinalCount - 1) * JamoGlyphBytes;
    }
    bits.insert(bits.end(), chunk, chunk + sizeof chunk);
  }
}

}  // namespace

Font ComposeSyllables(const JamoFont& jamo) {
  Font font;
  font.cellWidth = 16;
  font.bits.reserve(static_cast<size_t>(SyllableCount) * JamoGlyphBytes);
  AppendAll(jamo, font.bits);
  return font;
}

Font ComposeUnicodeFont(const JamoFont& jamo) {
  Font font;
  font.cellWidth = 16;
  font.bits.reserve(static_cast<size_t>(SyllableCount + CompatJamoCount) * JamoGlyphBytes);
  AppendAll(jamo, font.bits);
  font.bits.resize(static_cast<size_t>(SyllableCount + CompatJamoCount) * JamoGlyphBytes);
  for (int32_t n = 0; n < CompatJamoCount; ++n) {
    jamo.Compose(FirstCompatJamo + static_cast<uint32_t>(n),
                 font.bits.data() + static_cast<size_t>(SyllableCount + n) * JamoGlyphBytes);
  }
  font.unicode.reserve(static_cast<size_t>(SyllableCount + CompatJamoCount));
  for (int32_t n = 0; n < SyllableCount; ++n) {
    font.unicode.push_back({FirstSyllable + static_cast<uint32_t>(n), n});
  }
  for (int32_t n = 0; n < CompatJamoCount; ++n) {
    font.unicode.push_back({FirstCompatJamo + static_cast<uint32_t>(n), SyllableCount + n});
  }
  return font;
}

std::vector<uint32_t> CodesOfUtf16(std::u16string_view text) {
  std::vector<uint32_t> codes;
  codes.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    const uint32_t unit = text[i];
    if (unit >= 0xD800 && unit < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
        text[i + 1] < 0xE000) {
      codes.push_back(0x10000 + ((unit - 0xD800) << 10) + (text[i + 1] - 0xDC00u));
      ++i;
    } else {
      codes.push_back(unit);
    }
  }
  return codes;
}

std::vector<uint32_t> CodesOfUtf8(std::string_view text) {
  std::vector<uint32_t> codes;
  codes.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    const auto lead = static_cast<uint8_t>(text[i]);
    int32_t more = 0;
    uint32_t code = 0;
    uint32_t least = 0;
    if (lead < 0x80) {
      code = lead;
    } else if (lead >= 0xC2 && lead < 0xE0) {
      more = 1, code = lead & 0x1Fu, least = 0x80;
    } else if (lead >= 0xE0 && lead < 0xF0) {
      more = 2, code = lead & 0x0Fu, least = 0x800;
    } else if (lead >= 0xF0 && lead < 0xF5) {
      more = 3, code = lead & 0x07u, least = 0x10000;
    } else {
      codes.push_back(0xFFFD);
      ++i;
      continue;
    }
    size_t j = i + 1;
    bool good = true;
    for (int32_t k = 0; k < more; ++k, ++j) {
      if (j >= text.size() || (static_cast<uint8_t>(text[j]) & 0xC0) != 0x80) {
        good = false;
        break;
      }
      code = (code << 6) | (static_cast<uint8_t>(text[j]) & 0x3Fu);
    }
    if (!good || code < least || code > LastCode || (code >= 0xD800 && code < 0xE000)) {
      codes.push_back(0xFFFD);
      i = good ? j : std::max(j, i + 1);
      continue;
    }
    codes.push_back(code);
    i = j;
  }
  return codes;
}

Problem LatinFont::Open(const Font& source, LatinFont& font) {
  Font line;
  if (source.cellWidth > 8 || source.cellHeight > GlyphRows || source.Count() != 256 ||
      CentreInCell(source, 8, GlyphRows, line)) {
    Problem problem;
    problem.status = source.bits.empty() ? Status::EmptyFont : Status::BadHeader;
    problem.detail = "cp437";
    return problem;
  }
  LatinFont made;
  made.bits_ = std::move(line.bits);
  // Without the code page only ASCII finds its glyphs.
  if (CodePageCodes(437, made.codes_)) made.codes_ = {};
  font = std::move(made);
  return {};
}

int32_t LatinFont::GlyphOf(uint32_t code) const {
  if (bits_.empty() || code == 0) return -1;
  if (code >= 0x20 && code < 0x7F) return static_cast<int32_t>(code);
  const auto found = std::find(codes_.begin(), codes_.end(), code);
  return found == codes_.end() ? -1 : static_cast<int32_t>(found - codes_.begin());
}

TextLine LayOutText(std::span<const uint32_t> codes, const LatinFont& latin) {
  TextLine line;
  line.cells.reserve(std::min(codes.size(), MaxTextCodes));
  for (const uint32_t code : codes) {
    if (line.cells.size() == MaxTextCodes) {
      ++line.cut;
      continue;
    }
    TextCell cell{code, CellSource::Blank, 8};
    if (IsComposedHangul(code)) {
      cell.source = CellSource::Hangul;
      cell.width = 16;
    } else if (code >= 0xD800 && code < 0xE000) {
      ++line.unpaired;
    } else if (code > 0xFFFF) {
      ++line.outsideBmp;
    } else if (latin.GlyphOf(code) >= 0) {
      cell.source = CellSource::Latin;
    } else if (code != ' ') {
      ++line.withoutGlyph;
    }
    line.width += cell.width;
    line.cells.push_back(cell);
  }
  return line;
}

std::vector<uint8_t> DrawTextLine(const TextLine& line, const JamoFont* jamo,
                                  const LatinFont& latin) {
  const auto width = static_cast<size_t>(line.width);
  std::vector<uint8_t> pixels(width * GlyphRows, 255);
  size_t x = 0;
  uint8_t glyph[JamoGlyphBytes];
  for (const TextCell& cell : line.cells) {
    const uint8_t* bits = nullptr;
    if (cell.source == CellSource::Hangul && jamo != nullptr) {
      jamo->Compose(cell.code, glyph);
      bits = glyph;
    } else if (cell.source == CellSource::Latin) {
      bits = latin.Glyph(latin.GlyphOf(cell.code));
    }
    if (bits != nullptr) {
      const int32_t rowBytes = cell.width / 8;
      for (int32_t y = 0; y < GlyphRows; ++y) {
        uint8_t* row = pixels.data() + static_cast<size_t>(y) * width + x;
        for (int32_t px = 0; px < cell.width; ++px) {
          const uint8_t byte = bits[y * rowBytes + px / 8];
          if (byte & (0x80 >> (px % 8))) row[px] = 0;
        }
      }
    }
    x += static_cast<size_t>(cell.width);
  }
  return pixels;
}

}  // namespace tesvirk
