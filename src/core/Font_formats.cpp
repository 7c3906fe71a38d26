/*
 * Chooses a font's format, passes its bytes to the matching reader or writer, and supplies helpers
 * for collecting glyphs and building text output. Loading runs from file bytes through the name
 * and content checks to ReadFont, which unpacks gzip data for all but raw and PNG. A collector
 * takes glyphs one at a time, with a code table that files each code under the glyph last started,
 * and Finish turns the lot into a Font. Failures come back as a Problem, while warnings are
 * gathered apart.
 */
#include "Font_formats.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "Fmt_internal.h"

namespace tesvirk {

namespace fmt {

CodeTable::CodeTable(size_t expectedCodes) {
  codes_.reserve(std::min<size_t>(expectedCodes, size_t{LastCode} + 1));
}

// Marks where this glyph's codes begin in codes_; Add and DropGlyph both work from that mark, so
// only the latest glyph can be dropped.
void CodeTable::StartGlyph(int32_t glyph) {
  glyph_ = glyph;
  glyphStart_ = codes_.size();
}

bool CodeTable::Add(uint32_t code, int64_t line, Warnings& warnings) {
  // One bit per code, 64 to a word: code 65 is bit 1 of word 1. Growing to at least double keeps
  // rising codes from resizing at every new word.
  if (code / 64 >= seen_.size()) seen_.resize(std::max<size_t>(code / 64 + 1, seen_.size() * 2));
  uint64_t& word = seen_[code / 64];
  const uint64_t bit = uint64_t{1} << (code % 64);
  if ((word & bit) != 0) {
    // A code repeated within the current glyph is passed over silently; only one already held by
    // an earlier glyph earns a warning. Either way the first mapping stays.
    const bool sameGlyph =
        std::any_of(codes_.begin() + static_cast<std::ptrdiff_t>(glyphStart_), codes_.end(),
                    [code](const Mapping& m) { return m.code == code; });
    if (!sameGlyph) warnings.push_back(Fail(Status::DuplicateCode, {}, line, glyph_, code));
    return false;
  }
  word |= bit;
  codes_.push_back({code, glyph_});
  return true;
}

void CodeTable::DropGlyph() {
  // The bits must be cleared while codes_ still lists them, or a later glyph with the same code
  // would be taken for a duplicate.
  for (size_t i = glyphStart_; i < codes_.size(); ++i) {
    const uint32_t code = codes_[i].code;
    seen_[code / 64] &= ~(uint64_t{1} << (code % 64));
  }
  codes_.resize(glyphStart_);
}

GlyphCollector::GlyphCollector(size_t expectedGlyphs, int32_t rowBytes, int32_t height)
    : rowBytes_(rowBytes), height_(height), codes_(expectedGlyphs) {
  expectedGlyphs = std::min<size_t>(expectedGlyphs, size_t{LastCode} + 1);
  bits_.reserve(expectedGlyphs * GlyphBytes());
  widths_.reserve(expectedGlyphs);
}

// Returns the new glyph's zeroed rows for the caller to fill. The pointer holds only until the
// next Add or Widen, which may move bits_.
uint8_t* GlyphCollector::Add(int32_t width) {
  codes_.StartGlyph(static_cast<int32_t>(widths_.size()));
  widths_.push_back(static_cast<uint8_t>(width));
  bits_.resize(bits_.size() + GlyphBytes(), 0);
  return bits_.data() + bits_.size() - GlyphBytes();
}

// Re-lays every row collected so far with zero bytes on its right. Going from 1 to 2 bytes, row 3
// moves from byte 3 to byte 6, and byte 7 stays 0.
void GlyphCollector::Widen(int32_t rowBytes) {
  if (rowBytes <= rowBytes_) return;
  const size_t rows = bits_.size() / static_cast<size_t>(rowBytes_);
  std::vector<uint8_t> wider(rows * static_cast<size_t>(rowBytes), 0);
  for (size_t row = 0; row < rows; ++row) {
    std::copy(bits_.begin() + static_cast<std::ptrdiff_t>(row * rowBytes_),
              bits_.begin() + static_cast<std::ptrdiff_t>((row + 1) * rowBytes_),
              wider.begin() + static_cast<std::ptrdiff_t>(row * rowBytes));
  }
  bits_ = std::move(wider);
  rowBytes_ = rowBytes;
}

// Takes back the last Add, codes included, so that glyph numbers stay in step with widths_. At
// least one glyph must have been added.
void GlyphCollector::DropLast() {
  codes_.DropGlyph();
  widths_.pop_back();
  bits_.resize(bits_.size() - GlyphBytes());
}

// The cell becomes the widest of the given width and all glyph widths, and at least 1. The
// collected data is moved out, so this is the collector's last call.
void GlyphCollector::Finish(Font& font, bool byCode, int32_t cellWidth) {
  for (const uint8_t width : widths_)
    cellWidth = std::max<int32_t>(cellWidth, width);
  cellWidth = std::max(cellWidth, 1);
  Font result;
  result.byCode = byCode;
  result.unicode = codes_.Take();
  result.cellWidth = cellWidth;
  result.cellHeight = height_;
  const bool mixed =
      std::any_of(widths_.begin(), widths_.end(), [&](uint8_t w) { return w != cellWidth; });
  // Widths are kept only when some glyph is narrower than the cell; an empty list means that all
  // fill it.
  if (mixed) result.widths = std::move(widths_);
  const size_t rowBytes = static_cast<size_t>(result.RowBytes());
  if (rowBytes == static_cast<size_t>(rowBytes_)) {
    // Rows already of the final size are moved whole. The other branches keep the left bytes of
    // each row, so rowBytes_ must not be below the final row size.
    result.bits = std::move(bits_);
  } else if (rowBytes == 1 && rowBytes_ == 2) {
    result.bits.resize(bits_.size() / 2);
    for (size_t i = 0; i < result.bits.size(); ++i)
      result.bits[i] = bits_[i * 2];
  } else {
    const size_t rows = bits_.size() / static_cast<size_t>(rowBytes_);
    result.bits.resize(rows * rowBytes);
    for (size_t row = 0; row < rows; ++row) {
      std::copy(bits_.begin() + static_cast<std::ptrdiff_t>(row * rowBytes_),
                bits_.begin() + static_cast<std::ptrdiff_t>(row * rowBytes_ + rowBytes),
                result.bits.begin() + static_cast<std::ptrdiff_t>(row * rowBytes));
    }
  }
  font = std::move(result);
}

TextOut& TextOut::operator<<(int64_t value) {
  char digits[24];
  int32_t n = 0;
  const bool negative = value < 0;
  // Negating as unsigned also works for the lowest int64_t, whose magnitude has no signed form.
  uint64_t magnitude = negative ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
  do {
    digits[n++] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  if (negative) out_.push_back('-');
  while (n > 0)
    out_.push_back(static_cast<uint8_t>(digits[--n]));
  return *this;
}

// Writes at least `digits` digits, more if the value needs them: with 4, 0x41 gives 0041 and
// 0x1F600 gives 1F600. `digits` must not pass 8, since a shift by 32 or more is undefined.
TextOut& TextOut::Hex(uint32_t value, int32_t digits) {
  static constexpr char Digits[] = "0123456789ABCDEF";
  int32_t needed = 1;
  while (needed < 8 && (value >> (4 * needed)) != 0)
    ++needed;
  for (int32_t i = std::max(needed, digits) - 1; i >= 0; --i)
    out_.push_back(static_cast<uint8_t>(Digits[(value >> (4 * i)) & 15]));
  return *this;
}

TextOut& TextOut::HexBytes(const uint8_t* bytes, size_t count) {
  static constexpr char Digits[] = "0123456789ABCDEF";
  const size_t at = out_.size();
  out_.resize(at + count * 2);
  uint8_t* to = out_.data() + at;
  for (size_t i = 0; i < count; ++i) {
    *to++ = static_cast<uint8_t>(Digits[bytes[i] >> 4]);
    *to++ = static_cast<uint8_t>(Digits[bytes[i] & 15]);
  }
  return *this;
}

}  // namespace fmt

namespace {

bool EndsWith(std::string_view name, std::string_view ending) {
  if (name.size() < ending.size()) return false;
  const std::string_view tail = name.substr(name.size() - ending.size());
  // Only the name is lowered, so `ending` must be given in lower case. The cast keeps tolower
  // defined for bytes above 127.
  return std::equal(tail.begin(), tail.end(), ending.begin(), [](char a, char b) {
    return std::tolower(static_cast<unsigned char>(a)) == b;
  });
}

bool StartsWith(std::span<const uint8_t> data, std::string_view prefix) {
  return data.size() >= prefix.size() &&
         std::memcmp(data.data(), prefix.data(), prefix.size()) == 0;
}

// A first line of hex digits, a colon and an even number of hex digits.
bool LooksLikeHex(std::span<const uint8_t> data) {
  size_t i = 0;
  size_t codeDigits = 0;
  while (i < data.size() && fmt::HexValue(data[i]) >= 0)
    ++i, ++codeDigits;
  // One to eight digits must stand before the colon, so a line starting with a colon is not hex.
  if (codeDigits == 0 || codeDigits > 8 || i >= data.size() || data[i] != ':') return false;
  ++i;
  size_t glyphDigits = 0;
  while (i < data.size() && fmt::HexValue(data[i]) >= 0)
    ++i, ++glyphDigits;
  const bool lineEnds = i == data.size() || data[i] == '\n' || data[i] == '\r';
  return glyphDigits >= 2 && glyphDigits % 2 == 0 && lineEnds;
}

}  // namespace

std::optional<Format> FormatFromName(std::string_view fileName) {
  if (EndsWith(fileName, ".gz")) {
    fileName.remove_suffix(3);
    // A name cannot tell the PSF version, so Psf2 stands for both here and LoadFont settles it
    // from the content.
    if (EndsWith(fileName, ".psf") || EndsWith(fileName, ".psfu")) return Format::Psf2;
    if (EndsWith(fileName, ".bdf")) return Format::Bdf;
    if (EndsWith(fileName, ".hex")) return Format::Hex;
    return std::nullopt;
  }
  if (EndsWith(fileName, ".fnt")) return Format::Raw;
  if (EndsWith(fileName, ".psf") || EndsWith(fileName, ".psfu")) return Format::Psf2;
  if (EndsWith(fileName, ".bdf")) return Format::Bdf;
  if (EndsWith(fileName, ".hex")) return Format::Hex;
  if (EndsWith(fileName, ".png")) return Format::Png;
  return std::nullopt;
}

Format SniffFormat(std::span<const uint8_t> data) {
  // Declared outside the block because `data` points into it for all the tests below.
  std::vector<uint8_t> unpacked;
  if (fmt::IsGzip(data)) {
    if (fmt::Gunzip(data, unpacked, 256, true)) return Format::Raw;
    data = unpacked;
  }
  if (StartsWith(data, "\x36\x04")) return Format::Psf1;
  if (StartsWith(data, "\x72\xb5\x4a\x86")) return Format::Psf2;
  if (StartsWith(data, "STARTFONT")) return Format::Bdf;
  if (LooksLikeHex(data)) return Format::Hex;
  return Format::Raw;
}

Problem ReadFont(std::span<const uint8_t> data, Format format, const ReadOptions& options,
                 Font& font, Warnings& warnings) {
  // Raw is settled before the gzip check, so raw bytes that happen to begin like gzip are still
  // read as glyphs.
  if (format == Format::Raw && options.rawLayout) {
    RawLayout layout = *options.rawLayout;
    if (Problem problem = FitLayout(layout, data.size())) return problem;
    return ReadRawLayout(data, layout, font);
  }
  if (format == Format::Raw) return fmt::ReadRaw(data, options.rawCellWidth, font);
  if (format == Format::Png) return fmt::Fail(Status::UnknownFormat, "png");

  std::vector<uint8_t> unpacked;
  if (fmt::IsGzip(data)) {
    if (Problem problem = fmt::Gunzip(data, unpacked)) return problem;
    data = unpacked;
  }
  Warnings found;
  Problem problem;
  switch (format) {
    case Format::Psf1:
    case Format::Psf2:
      problem = fmt::ReadPsf(data, font, found);
      break;
    case Format::Bdf:
      problem = fmt::ReadBdf(data, font, found);
      break;
    case Format::Hex:
      problem = fmt::ReadHex(data, font, found);
      break;
    default:
      problem = fmt::Fail(Status::UnknownFormat);
  }
  // Warnings reach the caller only when the read succeeds.
  if (!problem) warnings.insert(warnings.end(), found.begin(), found.end());
  return problem;
}

Problem LoadFont(const std::string& path, std::optional<Format> format, const ReadOptions& options,
                 Font& font, Warnings& warnings) {
  std::vector<uint8_t> bytes;
  Problem problem = ReadFileBytes(path, bytes);
  if (!problem) {
    if (!format) format = FormatFromName(path);
    // A name can say PSF while the content says which version, or say nothing at all.
    const Format sniffed = SniffFormat(bytes);
    // Content overrides a given or named format only between PSF versions: a .psf file holding
    // PSF1 is read as Psf1. If the content is not PSF, the chosen format stands.
    if (!format || ((*format == Format::Psf1 || *format == Format::Psf2) &&
                    (sniffed == Format::Psf1 || sniffed == Format::Psf2)))
      format = sniffed;
    // A fresh list, so that the path is stamped on this file's warnings and not on those the
    // caller already held.
    Warnings found;
    problem = ReadFont(bytes, *format, options, font, found);
    for (Problem& warning : found)
      warning.file = path;
    warnings.insert(warnings.end(), found.begin(), found.end());
  }
  if (problem) problem.file = path;
  return problem;
}

Problem WriteFont(const Font& font, Format format, const WriteOptions& options,
                  std::vector<uint8_t>& out, Warnings& warnings) {
  // Tested before the clear, so an empty font leaves `out` as it was.
  if (font.Count() == 0) return fmt::Fail(Status::EmptyFont);
  out.clear();
  switch (format) {
    case Format::Raw:
      return fmt::WriteRaw(font, out);
    case Format::Psf2:
      return fmt::WritePsf2(font, options.psfUnicodeTable, out);
    case Format::Bdf:
      return fmt::WriteBdf(font, out, warnings);
    case Format::Hex:
      return fmt::WriteHex(font, out, warnings);
    default:
      return fmt::Fail(Status::UnknownFormat, format == Format::Psf1 ? "psf1" : "png");
  }
}

}  // namespace tesvirk
