// The Linux console's PC Screen Fonts: PSF1 (8 pixels wide, 256 or 512 glyphs, a UCS-2 table)
// and PSF2 (any size, a UTF-8 table). Glyphs keep their file order.
#include <algorithm>
#include <cstring>

#include "Fmt_internal.h"

namespace tesvirk::fmt {

namespace {

// Reads both kinds of PSF and writes PSF2. ReadPsf picks the reader by the magic bytes; each
// reader checks the header and sizes first, copies the glyphs with CellsOf, then goes through the
// Unicode table glyph by glyph into a CodeTable. The font and warnings reach the caller only when
// the whole file has been read. WritePsf2 puts the same parts down in the same order: header,
// glyphs, table.
constexpr uint8_t Psf1Magic[] = {0x36, 0x04};
constexpr uint8_t Psf2Magic[] = {0x72, 0xb5, 0x4a, 0x86};
constexpr size_t Psf2HeaderBytes = 32;
constexpr uint32_t Psf2HasTable = 1;
// Either bit says that a Unicode table follows the glyphs.
constexpr uint8_t Psf1HasTable = 0x02 | 0x04;
constexpr uint8_t Psf1Has512 = 0x01;

// Each byte is widened before it is shifted; as an int, a high byte of 0x80 or more would be
// shifted into the sign bit.
uint32_t Le32(const uint8_t* p) {
  return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

void PutLe32(std::vector<uint8_t>& out, uint32_t value) {
  for (int32_t i = 0; i < 4; ++i)
    out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// The glyphs at their own size, which is the font value's own row layout; bits past the width
// are dropped.
Font CellsOf(const uint8_t* from, uint32_t count, uint32_t width, uint32_t height) {
  Font font;
  font.cellWidth = static_cast<int32_t>(width);
  font.cellHeight = static_cast<int32_t>(height);
  // The caller must have checked that `from` holds this many bytes.
  font.bits.assign(from, from + size_t{count} * font.GlyphBytes());
  if (width % 8 != 0) {
    const size_t rowBytes = static_cast<size_t>(font.RowBytes());
    // Keeps the pixels that belong to the row's last byte: at width 10 that byte holds 2, and
    // 0xFF00 >> 2 cut to a byte is 0xC0.
    const uint8_t lastMask = static_cast<uint8_t>(0xFF00 >> (width - (rowBytes - 1) * 8));
    for (size_t at = rowBytes - 1; at < font.bits.size(); at += rowBytes)
      font.bits[at] &= lastMask;
  }
  return font;
}

// Decodes one UTF-8 sequence at `at`; false when it is not one.
bool NextUtf8(const uint8_t*& at, const uint8_t* end, uint32_t& code) {
  // Needs at least one byte at `at`. When false is returned, `at` has not moved.
  const uint8_t lead = *at;
  int32_t more = 0;
  if (lead < 0x80) {
    code = lead;
  } else if ((lead & 0xE0) == 0xC0) {
    code = lead & 0x1F, more = 1;
  } else if ((lead & 0xF0) == 0xE0) {
    code = lead & 0x0F, more = 2;
  } else if ((lead & 0xF8) == 0xF0) {
    code = lead & 0x07, more = 3;
  } else {
    return false;
  }
  // The lead byte and its `more` followers must all be there: a three-byte sequence with two bytes
  // left fails, as 2 <= 2.
  if (end - at <= more) return false;
  for (int32_t i = 1; i <= more; ++i) {
    if ((at[i] & 0xC0) != 0x80) return false;
    code = code << 6 | (at[i] & 0x3F);
  }
  // The smallest code that needs each length. Longer forms than needed are refused: C0 80 would
  // decode to 0, which is below 0x80. The upper limit is left to the caller.
  static constexpr uint32_t Least[] = {0, 0x80, 0x800, 0x10000};
  if (code < Least[more]) return false;
  at += more + 1;
  return true;
}

// U+2500 is below 0x10000 and comes out as E2 94 80: its top 4 bits, then two lots of 6. Four
// bytes hold 21 bits, so `code` must not need more.
void PutUtf8(std::vector<uint8_t>& out, uint32_t code) {
  if (code < 0x80) {
    out.push_back(static_cast<uint8_t>(code));
  } else if (code < 0x800) {
    out.push_back(static_cast<uint8_t>(0xC0 | code >> 6));
    out.push_back(static_cast<uint8_t>(0x80 | (code & 0x3F)));
  } else if (code < 0x10000) {
    out.push_back(static_cast<uint8_t>(0xE0 | code >> 12));
    out.push_back(static_cast<uint8_t>(0x80 | (code >> 6 & 0x3F)));
    out.push_back(static_cast<uint8_t>(0x80 | (code & 0x3F)));
  } else {
    out.push_back(static_cast<uint8_t>(0xF0 | code >> 18));
    out.push_back(static_cast<uint8_t>(0x80 | (code >> 12 & 0x3F)));
    out.push_back(static_cast<uint8_t>(0x80 | (code >> 6 & 0x3F)));
    out.push_back(static_cast<uint8_t>(0x80 | (code & 0x3F)));
  }
}

// A size of 0 makes the header invalid, while one that is too large is a glyph that cannot be
// held. The readers call this before they multiply or divide by the sizes.
Problem CheckCell(uint32_t width, uint32_t height) {
  if (width == 0 || height == 0) return Fail(Status::BadHeader, "glyph size");
  if (width > MaxCellSide || height > MaxCellSide)
    return Fail(Status::BadGlyph, std::to_string(width) + "x" + std::to_string(height), 0, 0);
  return {};
}

Problem ReadPsf1(std::span<const uint8_t> data, Font& font, Warnings& warnings) {
  if (data.size() < 4) return Fail(Status::Truncated, "header");
  const uint8_t mode = data[2];
  const uint32_t height = data[3];
  if (Problem problem = CheckCell(8, height)) return problem;
  const uint32_t count = (mode & Psf1Has512) != 0 ? 512 : 256;
  const size_t glyphBytes = size_t{count} * height;
  // The header's 4 bytes are known to be there, so the subtraction cannot wrap. 256 glyphs 16 high
  // need 4096 bytes.
  if (data.size() - 4 < glyphBytes) return Fail(Status::Truncated, "glyphs");

  Font result = CellsOf(data.data() + 4, count, 8, height);
  CodeTable codes((mode & Psf1HasTable) != 0 ? count : 0);
  Warnings found;
  if ((mode & Psf1HasTable) != 0) {
    const uint8_t* at = data.data() + 4 + glyphBytes;
    const uint8_t* end = data.data() + data.size();
    // The table has one list for each glyph, in order, ended by 0xFFFF. A list that is missing or
    // cut off fails the whole font.
    for (uint32_t glyph = 0; glyph < count; ++glyph) {
      codes.StartGlyph(static_cast<int32_t>(glyph));
      bool inSequence = false;
      for (;;) {
        if (end - at < 2) return Fail(Status::Truncated, "unicode table", 0, glyph);
        const uint32_t code = uint32_t{at[0]} | uint32_t{at[1]} << 8;
        at += 2;
        if (code == 0xFFFF) break;
        // From 0xFFFE to the list's end come sequences of several code points. A mapping holds a
        // single code, so they are read past and not kept; the marker itself is not added either,
        // as the flag is already set.
        if (code == 0xFFFE) inSequence = true;
        if (!inSequence) codes.Add(code, 0, found);
      }
    }
  }
  result.unicode = codes.Take();
  font = std::move(result);
  warnings.insert(warnings.end(), found.begin(), found.end());
  return {};
}

Problem ReadPsf2(std::span<const uint8_t> data, Font& font, Warnings& warnings) {
  if (data.size() < Psf2HeaderBytes) return Fail(Status::Truncated, "header");
  const uint8_t* header = data.data();
  const uint32_t version = Le32(header + 4);
  const uint32_t headerBytes = Le32(header + 8);
  const uint32_t flags = Le32(header + 12);
  const uint32_t count = Le32(header + 16);
  const uint32_t glyphBytes = Le32(header + 20);
  const uint32_t height = Le32(header + 24);
  const uint32_t width = Le32(header + 28);
  if (version != 0) return Fail(Status::BadHeader, "version");
  if (headerBytes < Psf2HeaderBytes) return Fail(Status::BadHeader, "header size");
  // Also keeps the subtraction below from wrapping.
  if (headerBytes > data.size()) return Fail(Status::Truncated, "header size");
  if (Problem problem = CheckCell(width, height)) return problem;
  // Rows must be packed with no extra bytes, because CellsOf copies them as they are: 12 x 24
  // needs 24 * 2 = 48 bytes.
  if (glyphBytes != height * ((width + 7) / 8)) return Fail(Status::BadHeader, "glyph size");
  if (count == 0) return Fail(Status::EmptyFont);
  // Dividing avoids a product that could overflow. glyphBytes is not 0 here, as it equals the
  // product of sizes already checked.
  if (count > (data.size() - headerBytes) / glyphBytes) return Fail(Status::Truncated, "glyphs");
  if (count > MaxGlyphs) return Fail(Status::TooManyGlyphs, std::to_string(count));

  // The glyphs start where the header says it ends, so a header longer than 32 bytes is stepped
  // over.
  Font result = CellsOf(data.data() + headerBytes, count, width, height);
  CodeTable codes((flags & Psf2HasTable) != 0 ? count : 0);
  Warnings found;
  if ((flags & Psf2HasTable) != 0) {
    const uint8_t* at = data.data() + headerBytes + size_t{count} * glyphBytes;
    const uint8_t* end = data.data() + data.size();
    for (uint32_t glyph = 0; glyph < count; ++glyph) {
      codes.StartGlyph(static_cast<int32_t>(glyph));
      bool inSequence = false;
      for (;;) {
        if (at == end) return Fail(Status::Truncated, "unicode table", 0, glyph);
        // 0xFF ends a glyph's list and 0xFE starts its sequences. Neither byte occurs in UTF-8, so
        // both are looked for before decoding.
        if (*at == 0xFF) {
          ++at;
          break;
        }
        if (*at == 0xFE) {
          inSequence = true;
          ++at;
          continue;
        }
        uint32_t code = 0;
        if (!NextUtf8(at, end, code)) return Fail(Status::BadSyntax, "UTF-8", 0, glyph);
        // Codes inside sequences are checked too, although they are not kept.
        if (code > LastCode) return Fail(Status::BadCode, {}, 0, glyph, code);
        if (!inSequence) codes.Add(code, 0, found);
      }
    }
  }
  result.unicode = codes.Take();
  font = std::move(result);
  warnings.insert(warnings.end(), found.begin(), found.end());
  return {};
}

}  // namespace

Problem ReadPsf(std::span<const uint8_t> data, Font& font, Warnings& warnings) {
  if (data.size() >= 2 && std::equal(Psf1Magic, Psf1Magic + 2, data.begin()))
    return ReadPsf1(data, font, warnings);
  if (data.size() >= 4 && std::equal(Psf2Magic, Psf2Magic + 4, data.begin()))
    return ReadPsf2(data, font, warnings);
  // With fewer than 4 bytes there may be only part of a PSF2 magic, so the input counts as cut
  // short.
  return Fail(data.size() < 4 ? Status::Truncated : Status::BadHeader, "magic");
}

// Appends to `out`. A table is written only if it is asked for and the font has code points; the
// header's flag follows the same choice, so a reader does not look for a table that is not there.
Problem WritePsf2(const Font& font, bool unicodeTable, std::vector<uint8_t>& out) {
  const int64_t count = font.Count();
  if (count > int64_t{UINT32_MAX}) return Fail(Status::TooManyGlyphs, std::to_string(count));
  const bool table = unicodeTable && !font.unicode.empty();
  const size_t glyphBytes = static_cast<size_t>(count) * font.GlyphBytes();
  // Three bytes a code point is an estimate, as UTF-8 takes one to four; `count` is for the byte
  // that ends each list.
  out.reserve(Psf2HeaderBytes + glyphBytes + (table ? font.unicode.size() * 3 + count : 0));
  out.insert(out.end(), Psf2Magic, Psf2Magic + 4);
  PutLe32(out, 0);
  PutLe32(out, Psf2HeaderBytes);
  PutLe32(out, table ? Psf2HasTable : 0);
  PutLe32(out, static_cast<uint32_t>(count));
  PutLe32(out, static_cast<uint32_t>(font.GlyphBytes()));
  PutLe32(out, static_cast<uint32_t>(font.cellHeight));
  PutLe32(out, static_cast<uint32_t>(font.cellWidth));
  out.insert(out.end(), font.bits.begin(),
             font.bits.begin() + static_cast<std::ptrdiff_t>(glyphBytes));
  if (table) {
    // Each glyph's code points in the order the font lists them.
    std::vector<Mapping> byGlyph = font.unicode;
    // The table goes by glyph, not by code. A stable sort keeps the order of the codes within a
    // glyph.
    std::stable_sort(byGlyph.begin(), byGlyph.end(),
                     [](const Mapping& a, const Mapping& b) { return a.glyph < b.glyph; });
    auto at = byGlyph.begin();
    for (int64_t glyph = 0; glyph < count; ++glyph) {
      while (at != byGlyph.end() && at->glyph < glyph)
        ++at;
      for (; at != byGlyph.end() && at->glyph == glyph; ++at)
        if (at->code <= LastCode) PutUtf8(out, at->code);
      // Written for a glyph without codes as well, since readers match lists to glyphs by counting
      // these bytes.
      out.push_back(0xFF);
    }
  }
  return {};
}

}  // namespace tesvirk::fmt
