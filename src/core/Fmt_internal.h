// What the format readers and writers share; not part of the core's interface.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "Font_value.h"

namespace tesvirk::fmt {

// The most a gzip stream may unpack to: a whole-Unicode hex font of 16 x 16 glyphs fits with
// room to spare; anything past it is treated as a bomb.
constexpr size_t MaxUnpackedBytes = size_t{128} << 20;

bool IsGzip(std::span<const uint8_t> data);
// Unpacks every gzip member of `data`; stops early, without failing, once `limit` bytes are out
// when `truncate` is set (for sniffing).
Problem Gunzip(std::span<const uint8_t> data, std::vector<uint8_t>& out,
               size_t limit = MaxUnpackedBytes, bool truncate = false);

Problem ReadRaw(std::span<const uint8_t> data, int32_t cellWidth, Font& font);
Problem WriteRaw(const Font& font, std::vector<uint8_t>& out);
Problem ReadPsf(std::span<const uint8_t> data, Font& font, Warnings& warnings);
Problem WritePsf2(const Font& font, bool unicodeTable, std::vector<uint8_t>& out);
Problem ReadHex(std::span<const uint8_t> data, Font& font, Warnings& warnings);
Problem WriteHex(const Font& font, std::vector<uint8_t>& out, Warnings& warnings);
Problem ReadBdf(std::span<const uint8_t> data, Font& font, Warnings& warnings);
Problem WriteBdf(const Font& font, std::vector<uint8_t>& out, Warnings& warnings);

inline Problem Fail(Status status, std::string detail = {}, int64_t line = 0, int64_t glyph = -1,
                    uint32_t code = NoCode) {
  Problem problem;
  problem.status = status;
  problem.detail = std::move(detail);
  problem.line = line;
  problem.glyph = glyph;
  problem.code = code;
  return problem;
}

// -1 for a byte that is not a hex digit.
inline int32_t HexValue(uint8_t c) {
  static constexpr auto Table = [] {
    std::array<int8_t, 256> table{};
    for (int32_t i = 0; i < 256; ++i) {
      table[i] = i >= '0' && i <= '9'   ? static_cast<int8_t>(i - '0')
                 : i >= 'A' && i <= 'F' ? static_cast<int8_t>(i - 'A' + 10)
                 : i >= 'a' && i <= 'f' ? static_cast<int8_t>(i - 'a' + 10)
                                        : int8_t{-1};
    }
    return table;
  }();
  return Table[c];
}

// The code points of a font's glyphs as they are read. A code already held by another glyph
// keeps that one and adds a warning; one listed twice for the same glyph is quietly dropped.
class CodeTable {
 public:
  explicit CodeTable(size_t expectedCodes);
  // The codes added from now on belong to `glyph`.
  void StartGlyph(int32_t glyph);
  // Returns whether `code` was taken.
  bool Add(uint32_t code, int64_t line, Warnings& warnings);
  // Forgets the codes of the glyph last started.
  void DropGlyph();
  std::vector<Mapping> Take() { return std::move(codes_); }

 private:
  std::vector<Mapping> codes_;
  std::vector<uint64_t> seen_;  // one bit a code point
  size_t glyphStart_ = 0;       // where the current glyph's codes start in codes_
  int32_t glyph_ = -1;
};

// Gathers glyphs of one height and up to 64 pixels wide, and their code points, then hands them
// over as a font whose cell is as wide as the widest glyph.
class GlyphCollector {
 public:
  explicit GlyphCollector(size_t expectedGlyphs, int32_t rowBytes = 2, int32_t height = GlyphRows);
  // A new blank glyph: `height` rows of RowBytes() bytes, left byte first. Valid until the next
  // Add or Widen.
  uint8_t* Add(int32_t width);
  int32_t RowBytes() const { return rowBytes_; }
  // Gives every glyph, the last one included, `rowBytes` bytes a row.
  void Widen(int32_t rowBytes);
  // Forgets the last glyph and its codes.
  void DropLast();
  int64_t Count() const { return static_cast<int64_t>(widths_.size()); }
  // Maps `code` to the last glyph, as CodeTable::Add does.
  bool AddCode(uint32_t code, int64_t line, Warnings& warnings) {
    return codes_.Add(code, line, warnings);
  }
  // The cell is at least `cellWidth` wide.
  void Finish(Font& font, bool byCode, int32_t cellWidth = 0);

 private:
  size_t GlyphBytes() const { return static_cast<size_t>(rowBytes_) * height_; }

  int32_t rowBytes_;
  int32_t height_;
  std::vector<uint8_t> bits_;  // GlyphBytes() a glyph
  std::vector<uint8_t> widths_;
  CodeTable codes_;
};

// The most glyphs a font may have: as many as a raw file of 2 GiB holds of 8 x 16.
constexpr int64_t MaxGlyphs = int64_t{1} << 27;

// Appends text quickly: the writers produce megabytes of it.
class TextOut {
 public:
  explicit TextOut(std::vector<uint8_t>& out) : out_(out) {}
  TextOut& operator<<(std::string_view text) {
    out_.insert(out_.end(), text.begin(), text.end());
    return *this;
  }
  TextOut& operator<<(char c) {
    out_.push_back(static_cast<uint8_t>(c));
    return *this;
  }
  TextOut& operator<<(int64_t value);
  // Upper-case hex, at least `digits` digits.
  TextOut& Hex(uint32_t value, int32_t digits);
  // The bytes of a row as upper-case hex, two digits a byte.
  TextOut& HexBytes(const uint8_t* bytes, size_t count);

 private:
  std::vector<uint8_t>& out_;
};

}  // namespace tesvirk::fmt
