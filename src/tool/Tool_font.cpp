/*
 * Turns a command's options into a loaded font, and a font into an output, telling the user what
 * went wrong so that callers can pass on a status. RawOption settles how raw bytes are cut into
 * glyphs, and LoadInput uses its choice once it has settled the format. Raw glyphs that can be
 * used as they lie are only viewed inside the bytes read, until Take moves or copies them into the
 * font. Until then those bytes must not be resized or freed, as the view points into them.
 */
#include "Tool_font.h"

#include "Tool_text.h"

namespace tesvirk::tool {

bool KindOption(const Args& args, int32_t& cellWidth) {
  std::optional<std::string> kind = args.Value("-k");
  // Looked at only without -k, so -k wins when both are given.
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

bool LayoutOption(std::string_view option, const std::string& text, RawLayout& layout) {
  if (const Problem problem = ParseLayout(text, layout)) {
    UsageError(std::string(option) + ": " + Describe(problem));
    return false;
  }
  return true;
}

bool RawOption(const Args& args, RawChoice& raw) {
  int32_t cellWidth = 0;
  if (!KindOption(args, cellWidth)) return false;
  // Clears what an earlier call left. With neither option the layout stays empty, which is an
  // error only if LoadInput finds the input to be raw.
  raw = RawChoice{};
  const std::optional<std::string> text = args.Value("--raw");
  if (text && cellWidth != 0) {
    UsageError(std::string(
        Text{"give either -k or --raw, not both", "-k와 --raw 중 하나만 주십시오"}.Pick()));
    return false;
  }
  if (cellWidth != 0) {
    // `given` stays false here: -k says how to cut a raw file but does not make a file raw, so a
    // PSF input is still read as PSF.
    raw.layout = RawLayout::OfKind(cellWidth == 16 ? 2 : 1);
    raw.kindWidth = cellWidth;
  } else if (text) {
    RawLayout layout;
    if (!LayoutOption("--raw", *text, layout)) return false;
    raw.layout = layout;
    raw.given = true;
  }
  return true;
}

// Without the option `format` is left as it was and the result is true, so a caller's preset value
// survives.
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
    // PSF1 can only be read and PNG only written. "--to psf1" therefore leaves the loop and gets
    // the same message as a name not in the table.
    const bool fits = writing ? named.format != Format::Psf1 : named.format != Format::Png;
    if (!fits) break;
    format = named.format;
    return true;
  }
  UsageError(std::string(name) + ": " +
             std::string(Text{"unknown format '", "모르는 형식 '"}.Pick()) + *value + "'");
  return false;
}

// Bits already present mean that the layout had to be read or that Take ran before, so a second
// call changes nothing.
Font& Input::Take() {
  if (format == Format::Raw && font.bits.empty()) {
    // Only whole glyphs are taken: of 4100 bytes in 8x16, 256 glyphs use 4096 and the last 4 are
    // dropped.
    const size_t used = static_cast<size_t>(glyphs.count) * glyphs.GlyphBytes();
    if (rawOffset == 0) {
      bytes.resize(used);
      font.bits = std::move(bytes);
    } else {
      // A vector cannot hand over its middle, so glyphs behind an offset are copied and `bytes`
      // stays whole.
      font.bits.assign(bytes.begin() + static_cast<std::ptrdiff_t>(rawOffset),
                       bytes.begin() + static_cast<std::ptrdiff_t>(rawOffset + used));
    }
    // Keeps the view on the font's own bits, so that both show the same glyphs after the font is
    // edited.
    glyphs.bits = font.bits.data();
  }
  return font;
}

namespace {

// A raw input in a layout given with --raw: seen in place when its bytes are the value's own,
// read otherwise.
int LoadLayout(const std::string& path, RawLayout layout, Input& input) {
  // `layout` is this function's own copy, so fitting it to the file leaves the caller's choice
  // alone.
  if (const Problem problem = FitLayout(layout, input.bytes.size())) {
    Complain(problem, path);
    return ExitFailure;
  }
  input.font = Font{};
  // Rows must fill whole bytes to be used in place; a width of 12 goes through ReadRawLayout.
  if (layout.IsPlain() && layout.width % 8 == 0) {
    input.font.cellWidth = layout.width;
    input.font.cellHeight = layout.height;
    input.rawOffset = static_cast<size_t>(layout.offset);
    input.glyphs = {input.bytes.data() + input.rawOffset, layout.count, layout.width,
                    layout.height};
    return ExitOk;
  }
  if (const Problem problem = ReadRawLayout(input.bytes, layout, input.font)) {
    Complain(problem, path);
    return ExitFailure;
  }
  input.glyphs = GlyphView::Of(input.font);
  return ExitOk;
}

}  // namespace

int LoadInput(const std::string& path, std::optional<Format> format, const RawChoice& raw,
              Input& input) {
  if (const Problem problem = ReadFileBytes(path, input.bytes)) {
    Complain(problem, path);
    return ExitFailure;
  }
  const std::span<const uint8_t> bytes = input.bytes;
  // --raw outranks even a format passed in by the caller.
  if (raw.given) format = Format::Raw;
  if (!format) format = FormatFromName(path);
  if (!format) format = SniffFormat(bytes);
  input.format = *format;
  if (*format == Format::Raw) {
    if (!raw.layout)
      return UsageError(
          path + ": " +
          std::string(Text{"a raw font needs -k 1 (8x16) or -k 2 (16x16), or --raw LAYOUT "
                           "(such as 8x14,offset=0x83c0)",
                           "raw 글꼴에는 -k 1 (8x16) 또는 -k 2 (16x16), 또는 --raw 배치(예: "
                           "8x14,offset=0x83c0)가 필요합니다"}
                          .Pick()));
    if (raw.given) return LoadLayout(path, *raw.layout, input);
    const int32_t rawCellWidth = raw.layout->width;
    input.font = Font{};
    input.font.cellWidth = rawCellWidth;
    // The division drops a partial last glyph: 100 bytes as 8x16 make 6 glyphs with 4 bytes over.
    // A file shorter than one glyph gives 0 and is refused below.
    input.glyphs = {bytes.data(), static_cast<int64_t>(bytes.size() / input.font.GlyphBytes()),
                    rawCellWidth};
    if (input.glyphs.count == 0) {
      Complain(Failure(Status::NoWholeGlyph), path);
      return ExitFailure;
    }
    return ExitOk;
  }
  Warnings warnings;
  // Other formats fill the font itself; the raw view is not set for them.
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
  // The whole output is made in memory first, so a font that cannot be written in this format
  // fails before the output is touched.
  if (const Problem problem = WriteFont(font, format, WriteOptions{}, bytes, warnings)) {
    Complain(problem, out);
    return ExitFailure;
  }
  WarnAll(warnings, out == "-" ? std::string(Text{"standard output", "표준 출력"}.Pick()) : out);
  return WriteOutput(out, bytes);
}

}  // namespace tesvirk::tool
