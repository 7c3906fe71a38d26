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

void CodeTable::StartGlyph(int32_t glyph) {
  Forget(mine_, glyphStart_);
  glyph_ = glyph;
  glyphStart_ = codes_.size();
}

bool CodeTable::Add(uint32_t code, int64_t line, Warnings& warnings) {
  if (code / 64 >= seen_.size()) {
    seen_.resize(std::max<size_t>(code / 64 + 1, seen_.size() * 2));
    mine_.resize(seen_.size());
  }
  const uint64_t bit = uint64_t{1} << (code % 64);
  if ((seen_[code / 64] & bit) != 0) {
    if ((mine_[code / 64] & bit) == 0)
      warnings.push_back(Fail(Status::DuplicateCode, Detail::None, {}, line, glyph_, code));
    return false;
  }
  seen_[code / 64] |= bit;
  mine_[code / 64] |= bit;
  codes_.push_back({code, glyph_});
  return true;
}

void CodeTable::DropGlyph() {
  Forget(seen_, glyphStart_);
  Forget(mine_, glyphStart_);
  codes_.resize(glyphStart_);
}

void CodeTable::Forget(std::vector<uint64_t>& bits, size_t from) const {
  for (size_t i = from; i < codes_.size(); ++i) {
    const uint32_t code = codes_[i].code;
    bits[code / 64] &= ~(uint64_t{1} << (code % 64));
  }
}

GlyphCollector::GlyphCollector(size_t expectedGlyphs, int32_t rowBytes, int32_t height)
    : rowBytes_(rowBytes), height_(height), codes_(expectedGlyphs) {
  expectedGlyphs = std::min<size_t>(expectedGlyphs, size_t{LastCode} + 1);
  bits_.reserve(expectedGlyphs * GlyphBytes());
  widths_.reserve(expectedGlyphs);
}

uint8_t* GlyphCollector::Add(int32_t width) {
  codes_.StartGlyph(static_cast<int32_t>(widths_.size()));
  widths_.push_back(static_cast<uint8_t>(width));
  bits_.resize(bits_.size() + GlyphBytes(), 0);
  return bits_.data() + bits_.size() - GlyphBytes();
}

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

void GlyphCollector::DropLast() {
  codes_.DropGlyph();
  widths_.pop_back();
  bits_.resize(bits_.size() - GlyphBytes());
}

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
  if (mixed) result.widths = std::move(widths_);
  const size_t rowBytes = static_cast<size_t>(result.RowBytes());
  // A cell wider than every glyph (a BDF's bounding box) may need more bytes than were kept.
  Widen(result.RowBytes());
  if (rowBytes == static_cast<size_t>(rowBytes_)) {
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
  if (format == Format::Raw && options.rawLayout) {
    RawLayout layout = *options.rawLayout;
    if (Problem problem = FitLayout(layout, data.size())) return problem;
    return ReadRawLayout(data, layout, font);
  }
  if (format == Format::Raw) return fmt::ReadRaw(data, options.rawCellWidth, font);
  if (format == Format::Png) return fmt::Fail(Status::UnknownFormat, Detail::Png);

  std::vector<uint8_t> unpacked;
  if (fmt::IsGzip(data)) {
    if (Problem problem = fmt::Gunzip(data, unpacked, options.unpackLimit)) return problem;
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
    if (!format || ((*format == Format::Psf1 || *format == Format::Psf2) &&
                    (sniffed == Format::Psf1 || sniffed == Format::Psf2)))
      format = sniffed;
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
  if (font.Count() == 0) return fmt::Fail(Status::EmptyFont);
  out.clear();
  switch (format) {
    case Format::Raw:
      return fmt::WriteRaw(font, out);
    case Format::Psf2: {
      int64_t narrow = 0;
      for (const uint8_t width : font.widths)
        narrow += width < font.cellWidth;
      Problem problem = fmt::WritePsf2(font, options.psfUnicodeTable, out);
      if (!problem && narrow > 0)
        warnings.push_back(fmt::Fail(Status::WidenedGlyphs, Detail::Count, std::to_string(narrow)));
      return problem;
    }
    case Format::Bdf:
      return fmt::WriteBdf(font, out, warnings);
    case Format::Hex:
      return fmt::WriteHex(font, out, warnings);
    default:
      return fmt::Fail(Status::UnknownFormat, format == Format::Psf1 ? Detail::Psf1 : Detail::Png);
  }
}

std::optional<PsfHeader> ReadPsfHeader(std::span<const uint8_t> data) {
  std::vector<uint8_t> unpacked;
  if (fmt::IsGzip(data)) {
    if (fmt::Gunzip(data, unpacked, 32, true)) return std::nullopt;
    data = unpacked;
  }
  const auto le32 = [&data](size_t at) {
    return uint32_t{data[at]} | uint32_t{data[at + 1]} << 8 | uint32_t{data[at + 2]} << 16 |
           uint32_t{data[at + 3]} << 24;
  };
  PsfHeader header;
  if (data.size() >= 4 && data[0] == 0x36 && data[1] == 0x04) {
    header.format = Format::Psf1;
    header.glyphs = (data[2] & 0x01) != 0 ? 512 : 256;
    header.width = 8;
    header.height = data[3];
    header.unicode = (data[2] & 0x06) != 0;
    return header;
  }
  if (data.size() >= 32 && le32(0) == 0x864AB572) {
    header.glyphs = le32(16);
    header.height = static_cast<int32_t>(std::min<uint32_t>(le32(24), INT32_MAX));
    header.width = static_cast<int32_t>(std::min<uint32_t>(le32(28), INT32_MAX));
    header.unicode = (le32(12) & 1) != 0;
    return header;
  }
  return std::nullopt;
}

}  // namespace tesvirk
