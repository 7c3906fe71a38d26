#include "Tool_font.h"

#include "Tool_text.h"

namespace tesvirk::tool {

bool KindOption(const Args& args, int32_t& cellWidth) {
  std::optional<std::string> kind = args.Value("-k");
  if (!kind) kind = args.Value("--kind");
  if (!kind) {
    cellWidth = 0;
    return true;
  }
  if (*kind == "1" || *kind == "8x16") {
    cellWidth = 8;
  } else if (*kind == "2" || *kind == "16x16") {
    cellWidth = 16;
  } else {
    UsageError(
        std::string(Text{"unknown kind '", "모르는 종류 '"}.Pick()) + *kind +
        std::string(
            Text{"': use 1, 2, 8x16 or 16x16", "': 1, 2, 8x16, 16x16 중 하나를 쓰십시오"}.Pick()));
    return false;
  }
  return true;
}

bool FormatOption(const Args& args, std::string_view name, bool writing,
                  std::optional<Format>& format) {
  const std::optional<std::string> value = args.Value(name);
  if (!value) return true;
  struct Named {
    std::string_view name;
    Format format;
  };
  static constexpr Named Names[] = {
      {"raw", Format::Raw},   {"fnt", Format::Raw}, {"psf", Format::Psf2}, {"psf2", Format::Psf2},
      {"psf1", Format::Psf1}, {"bdf", Format::Bdf}, {"hex", Format::Hex},  {"png", Format::Png}};
  for (const Named& named : Names) {
    if (named.name != *value) continue;
    const bool fits = writing ? named.format != Format::Psf1 : named.format != Format::Png;
    if (!fits) break;
    format = named.format;
    return true;
  }
  UsageError(std::string(name) + ": " +
             std::string(Text{"unknown format '", "모르는 형식 '"}.Pick()) + *value + "'");
  return false;
}

Font& Input::Take() {
  if (format == Format::Raw && font.bits.empty()) {
    bytes.resize(static_cast<size_t>(glyphs.count) * glyphs.GlyphBytes());
    font.bits = std::move(bytes);
    glyphs.bits = font.bits.data();
  }
  return font;
}

int LoadInput(const std::string& path, std::optional<Format> format, int32_t rawCellWidth,
              Input& input) {
  if (const Problem problem = ReadFileBytes(path, input.bytes)) {
    Complain(problem, path);
    return ExitFailure;
  }
  const std::span<const uint8_t> bytes = input.bytes;
  if (!format) format = FormatFromName(path);
  if (!format) format = SniffFormat(bytes);
  input.format = *format;
  if (*format == Format::Raw) {
    if (rawCellWidth == 0)
      return UsageError(path + ": " +
                        std::string(Text{"a raw font needs -k 1 (8x16) or -k 2 (16x16)",
                                         "raw 글꼴에는 -k 1 (8x16) 또는 -k 2 (16x16)가 필요합니다"}
                                        .Pick()));
    input.font = Font{};
    input.font.cellWidth = rawCellWidth;
    input.glyphs = {bytes.data(), static_cast<int64_t>(bytes.size() / input.font.GlyphBytes()),
                    rawCellWidth};
    if (input.glyphs.count == 0) {
      Complain(Failure(Status::NoWholeGlyph), path);
      return ExitFailure;
    }
    return ExitOk;
  }
  Warnings warnings;
  if (const Problem problem = ReadFont(bytes, *format, ReadOptions{}, input.font, warnings)) {
    Complain(problem, path);
    return ExitFailure;
  }
  WarnAll(warnings, path);
  return ExitOk;
}

void WarnAll(const Warnings& warnings, const std::string& file) {
  for (const Problem& warning : warnings)
    Warn(warning, file);
}

int WriteFontOutput(const Font& font, Format format, const std::string& out) {
  std::vector<uint8_t> bytes;
  Warnings warnings;
  if (const Problem problem = WriteFont(font, format, WriteOptions{}, bytes, warnings)) {
    Complain(problem, out);
    return ExitFailure;
  }
  WarnAll(warnings, out == "-" ? std::string(Text{"standard output", "표준 출력"}.Pick()) : out);
  return WriteOutput(out, bytes);
}

}  // namespace tesvirk::tool
