/*
 * Translates between code page bytes, code points and glyph positions. CodePageCodes builds a
 * 256-entry table through iconv; AssignCodePage turns that table into a font's mappings and
 * MakeRaw uses it to pick glyphs. CodesOf supplies the sorted, duplicate-free list that MakeRaw's
 * binary searches rely on, whatever order the font's own mappings are in. Functions that produce
 * or change a font build the new data in locals and move it in last, so a failed call leaves the
 * caller's font as it was.
 */
#include "Font_convert.h"

#include <iconv.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <string>

#include "Fmt_internal.h"

namespace tesvirk {

namespace {

// What a PC shows at code page 437's control bytes 0x01-0x1F; 0x7F is ⌂ (U+2302).
constexpr uint32_t ControlPictures[32] = {
    0x0000, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022, 0x25D8, 0x25CB, 0x25D9,
    0x2642, 0x2640, 0x266A, 0x266B, 0x263C, 0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7,
    0x25AC, 0x21A8, 0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC};
constexpr uint32_t HousePicture = 0x2302;

}  // namespace

// Both failure returns come before `codes` is touched, so a caller must not read the table after
// an error.
Problem CodePageCodes(int32_t codePage, std::array<uint32_t, 256>& codes) {
  if (codePage <= 0) return fmt::Fail(Status::UnsupportedCodePage, std::to_string(codePage));
  const std::string name = "CP" + std::to_string(codePage);
  iconv_t converter = iconv_open("UTF-32LE", name.c_str());
  if (converter == reinterpret_cast<iconv_t>(-1))
    return fmt::Fail(Status::UnsupportedCodePage, std::to_string(codePage));
  for (int32_t byte = 0; byte < 256; ++byte) {
    char in = static_cast<char>(byte);
    unsigned char out[16];
    char* inAt = &in;
    char* outAt = reinterpret_cast<char*>(out);
    size_t inLeft = 1;
    size_t outLeft = sizeof out;
    // Puts the converter back in its initial state, so that a byte that failed or left something
    // pending cannot affect the next one.
    iconv(converter, nullptr, nullptr, nullptr, nullptr);
    const size_t done = iconv(converter, &inAt, &inLeft, &outAt, &outLeft);
    // Each byte is converted alone, so the lead byte of a multi-byte character fails as incomplete
    // input. A converter may also succeed and write nothing yet; fewer than four bytes is no code
    // point either.
    if (done == static_cast<size_t>(-1) || sizeof out - outLeft < 4) {
      codes[byte] = NoCode;
    } else {
      // Put together from UTF-32LE bytes by hand, so the result doesn't depend on the machine's
      // byte order.
      codes[byte] = uint32_t{out[0]} | uint32_t{out[1]} << 8 | uint32_t{out[2]} << 16 |
                    uint32_t{out[3]} << 24;
    }
  }
  iconv_close(converter);
  if (codePage == 437 || codePage == 850) {
    // 850 also has ¶ and § among its letters; those two bytes keep their control codes there,
    // so that no code point stands for two glyphs.
    std::array<uint32_t, 256> given = codes;
    // The search runs on a sorted copy of what iconv gave, so pictures already placed in `codes`
    // don't count as taken. In 850, ¶ is at 0xF4 and § at 0xF5, so bytes 0x14 and 0x15 are passed
    // over.
    std::sort(given.begin(), given.end());
    auto taken = [&given](uint32_t code) {
      return std::binary_search(given.begin(), given.end(), code);
    };
    // Starts at 1: byte 0 keeps the code iconv gave it, and the first table entry is only a
    // filler.
    for (int32_t byte = 1; byte < 32; ++byte)
      if (!taken(ControlPictures[byte])) codes[byte] = ControlPictures[byte];
    if (!taken(HousePicture)) codes[0x7F] = HousePicture;
  }
  return {};
}

std::optional<int32_t> CodePageFromName(std::string_view name) {
  for (std::string_view prefix : {"cp", "ibm"}) {
    if (name.size() > prefix.size() &&
        std::equal(prefix.begin(), prefix.end(), name.begin(), [](char a, char b) {
          return a == std::tolower(static_cast<unsigned char>(b));
        })) {
      // Only one prefix is taken off: "cpibm437" leaves "ibm437", which then fails as a number. A
      // bare "cp" is not longer than its prefix, stays whole and fails too.
      name.remove_prefix(prefix.size());
      break;
    }
  }
  int32_t value = 0;
  const auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), value);
  // The number must use up the whole rest of the name: "437a" stops early, a value too large for
  // 32 bits reports an error, and "cp-5" parses but isn't positive.
  if (error != std::errc() || end != name.data() + name.size() || value <= 0) return std::nullopt;
  return value;
}

std::vector<Mapping> CodesOf(const Font& font) {
  std::vector<Mapping> codes;
  if (font.unicode.empty()) {
    // Glyphs past the last code point get no mapping, since n would no longer be a valid code.
    const int64_t count = std::min<int64_t>(font.Count(), int64_t{LastCode} + 1);
    codes.reserve(static_cast<size_t>(count));
    for (int64_t n = 0; n < count; ++n)
      codes.push_back({static_cast<uint32_t>(n), static_cast<int32_t>(n)});
    return codes;
  }
  codes = font.unicode;
  const int64_t count = font.Count();
  std::erase_if(codes, [count](const Mapping& m) {
    return m.glyph < 0 || m.glyph >= count || m.code > LastCode;
  });
  // The sort has to be stable: among mappings of one code, the first in the font's list stays
  // first, and that is the one the erase below keeps.
  std::stable_sort(codes.begin(), codes.end(),
                   [](const Mapping& a, const Mapping& b) { return a.code < b.code; });
  codes.erase(std::unique(codes.begin(), codes.end(),
                          [](const Mapping& a, const Mapping& b) { return a.code == b.code; }),
              codes.end());
  return codes;
}

Problem AssignCodes(Font& font, uint32_t first) {
  const int64_t count = font.Count();
  // The sum is taken in 64 bits and can't wrap. `first` is also checked by itself, so an empty
  // font still refuses a bad one.
  if (first > LastCode || (count > 0 && first + (count - 1) > int64_t{LastCode}))
    return fmt::Fail(Status::BadCode, {}, 0, count - 1, first);
  std::vector<Mapping> codes(static_cast<size_t>(count));
  for (int64_t n = 0; n < count; ++n)
    codes[static_cast<size_t>(n)] = {static_cast<uint32_t>(first + n), static_cast<int32_t>(n)};
  font.unicode = std::move(codes);
  return {};
}

Problem AssignCodePage(Font& font, int32_t codePage) {
  if (font.Count() != 256)
    return fmt::Fail(Status::CodePageNeeds256Glyphs, std::to_string(font.Count()));
  std::array<uint32_t, 256> table;
  if (Problem problem = CodePageCodes(codePage, table)) return problem;
  std::vector<Mapping> codes;
  // A byte without a code leaves its glyph in the font but unmapped. The list comes out in byte
  // order, not code order; CodesOf sorts it when needed.
  for (int32_t n = 0; n < 256; ++n)
    if (table[n] != NoCode) codes.push_back({table[n], n});
  font.unicode = std::move(codes);
  return {};
}

// Works in two passes: `cells` is first filled with the source glyph for each cell, then the
// bitmaps are copied cell by cell. `raw` and `report` are written only after the last check.
Problem MakeRaw(const Font& source, const RawOptions& options, Font& raw, RawReport& report) {
  if (options.cellWidth < 0 || options.cellWidth > 64 || source.cellHeight < 1 ||
      source.cellHeight > 64)
    return fmt::Fail(Status::UnknownFormat, "cell width");
  const int64_t sourceCount = source.Count();
  // The source glyph of each cell, -1 for a blank one.
  std::vector<int32_t> cells;
  const bool byCode = source.byCode || options.first || options.count || options.codePage != 0;
  if (!byCode) {
    cells.resize(static_cast<size_t>(sourceCount));
    for (int64_t n = 0; n < sourceCount; ++n)
      cells[static_cast<size_t>(n)] = static_cast<int32_t>(n);
  } else {
    const std::vector<Mapping> codes = CodesOf(source);
    auto glyphOf = [&codes](uint32_t code) {
      const auto at = std::lower_bound(codes.begin(), codes.end(), code,
                                       [](const Mapping& m, uint32_t c) { return m.code < c; });
      return at != codes.end() && at->code == code ? at->glyph : -1;
    };
    // A code page takes precedence: `first` and `count` are then ignored and there are always 256
    // cells.
    if (options.codePage != 0) {
      std::array<uint32_t, 256> table;
      if (Problem problem = CodePageCodes(options.codePage, table)) return problem;
      cells.resize(256);
      for (size_t n = 0; n < 256; ++n)
        cells[n] = table[n] == NoCode ? -1 : glyphOf(table[n]);
    } else {
      const uint32_t first = options.first.value_or(0);
      if (first > LastCode) return fmt::Fail(Status::BadCode, {}, 0, -1, first);
      int64_t count = 0;
      if (options.count) {
        count = *options.count;
        // Keeps the last cell's code within range: from 0x10FFF0 at most 16 cells fit.
        if (count < 0 || count > int64_t{LastCode} + 1 - first)
          return fmt::Fail(Status::BadCode, std::to_string(count), 0, -1,
                           static_cast<uint32_t>(std::min<int64_t>(first + count - 1, NoCode)));
      } else if (!codes.empty() && codes.back().code >= first) {
        // From 0x20 with a highest code of 0xFF this gives 224 cells. If no code reaches `first`,
        // the count stays 0 and the call ends in EmptyFont.
        count = int64_t{codes.back().code} - first + 1;
      }
      cells.assign(static_cast<size_t>(count), -1);
      const auto from = std::lower_bound(codes.begin(), codes.end(), first,
                                         [](const Mapping& m, uint32_t c) { return m.code < c; });
      // Walks the mappings, not the cells, so gaps keep their -1. The subtraction can't wrap
      // because `from` is at or past `first`.
      for (auto at = from; at != codes.end() && at->code - first < uint64_t(count); ++at)
        cells[at->code - first] = at->glyph;
    }
  }
  if (cells.empty()) return fmt::Fail(Status::EmptyFont);

  int32_t cellWidth = options.cellWidth;
  if (cellWidth == 0) {
    // A font of narrow and wide glyphs (hex, BDF) made raw keeps the narrow cell when only
    // narrow glyphs are taken.
    for (int32_t glyph : cells)
      if (glyph >= 0) cellWidth = std::max(cellWidth, source.Width(glyph));
    // Reached when no cell holds a glyph to take a width from.
    if (cellWidth == 0) cellWidth = source.cellWidth;
  }
  Font result;
  result.cellWidth = cellWidth;
  result.cellHeight = source.cellHeight;
  const size_t glyphBytes = result.GlyphBytes();
  result.bits.assign(cells.size() * glyphBytes, 0);
  std::vector<uint8_t> used(static_cast<size_t>(sourceCount), 0);
  RawReport counted;
  for (size_t n = 0; n < cells.size(); ++n) {
    const int32_t glyph = cells[n];
    if (glyph < 0) {
      ++counted.blankCells;
      continue;
    }
    used[static_cast<size_t>(glyph)] = 1;
    if (source.Width(glyph) > cellWidth) {
      // The error names the first code the source itself maps to this glyph, or NoCode if it has
      // none.
      uint32_t code = NoCode;
      for (const Mapping& m : source.unicode)
        if (m.glyph == glyph) {
          code = m.code;
          break;
        }
      return fmt::Fail(
          Status::BadGlyph,
          std::to_string(source.Width(glyph)) + "x" + std::to_string(source.cellHeight), 0, glyph,
          code);
    }
    const uint8_t* from = source.Glyph(glyph);
    uint8_t* to = result.bits.data() + n * glyphBytes;
    if (source.cellWidth == cellWidth) {
      std::copy(from, from + glyphBytes, to);
    } else {
      // Between cells of two widths only the row bytes the narrower has move; a glyph is never
      // wider than the cell it goes to, so what falls off is blank.
      const size_t moved = static_cast<size_t>(std::min(result.RowBytes(), source.RowBytes()));
      const uint8_t mask = static_cast<uint8_t>(0xFF00 >> (cellWidth - 8 * (moved - 1)));
      for (int32_t row = 0; row < result.cellHeight; ++row) {
        std::copy(from + row * source.RowBytes(), from + row * source.RowBytes() + moved,
                  to + row * result.RowBytes());
        to[row * result.RowBytes() + moved - 1] &= mask;
      }
    }
  }
  // Counts glyphs, not cells: a glyph taken by several cells is marked once.
  counted.glyphsOutside = std::count(used.begin(), used.end(), 0);
  raw = std::move(result);
  report = counted;
  return {};
}

Problem CentreInCell(const Font& source, int32_t width, int32_t height, Font& out) {
  if (source.cellWidth > width || source.cellHeight > height) {
    return fmt::Fail(Status::BadGlyph,
                     std::to_string(source.cellWidth) + "x" + std::to_string(source.cellHeight), 0,
                     0);
  }
  Font result;
  result.cellWidth = width;
  result.cellHeight = height;
  // Glyph order doesn't change here, so the widths and mappings carry over as they are.
  result.widths = source.widths;
  result.unicode = source.unicode;
  result.byCode = source.byCode;
  if (width == source.cellWidth && height == source.cellHeight) {
    result.bits = source.bits;
    out = std::move(result);
    return {};
  }
  const int64_t count = source.Count();
  result.bits.assign(static_cast<size_t>(count) * result.GlyphBytes(), 0);
  const size_t rowBytes = static_cast<size_t>(source.RowBytes());
  // Integer division puts the odd row below: 13 rows in a cell of 16 get one blank row above and
  // two below.
  const int32_t top = (height - source.cellHeight) / 2;
  for (int64_t n = 0; n < count; ++n) {
    const uint8_t* from = source.Glyph(n);
    uint8_t* to = result.bits.data() + static_cast<size_t>(n) * result.GlyphBytes() +
                  static_cast<size_t>(top) * result.RowBytes();
    for (int32_t row = 0; row < source.cellHeight; ++row) {
      std::copy(from + row * rowBytes, from + (row + 1) * rowBytes, to + row * result.RowBytes());
    }
  }
  out = std::move(result);
  return {};
}

}  // namespace tesvirk
