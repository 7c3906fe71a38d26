// compose: Hangul syllables put together from a jamo font, written for today's systems, or a
// line of text drawn with them.
#include <string>
#include <vector>

#include "File_io.h"
#include "Font_formats.h"
#include "Hangul_compose.h"
#include "Png_sheet.h"
#include "Tool_cli.h"
#include "Tool_font.h"
#include "Tool_text.h"

namespace tesvirk::tool {

// Declared by hand here and again in Tool_convert.cpp, so a change to its parameters has to be
// made in both; a stale copy would name an overload the linker cannot find.
int WriteSheet(const GlyphView& glyphs, const SheetLayout& layout, PngCompression compression,
               const std::string& out);

namespace {

// The jamo font: a raw file's layout from its size (a few header bytes skipped, and said so),
// or as chosen; a font of another format must hold 16x16 glyphs.
int OpenJamo(const std::string& path, const HangulLayout* chosen,
             const std::optional<RawLayout>& raw, std::vector<uint8_t>& bytes, Font& font,
             JamoFont& jamo) {
  if (const Problem problem = ReadFileBytes(path, bytes)) {
    Complain(problem, path);
    return ExitFailure;
  }
  // The name decides first, --raw overrides it, and the content is sniffed only when neither gave
  // a format.
  std::optional<Format> format = FormatFromName(path);
  if (raw) format = Format::Raw;
  if (!format) format = SniffFormat(bytes);
  Problem problem;
  // Three ways lead on from here: a font that ReadFont decodes, which includes a raw one with
  // --raw; a plain raw file with a chosen layout; and a plain raw file whose size has to name the
  // layout.
  if (*format != Format::Raw || raw) {
    Warnings warnings;
    ReadOptions options;
    options.rawLayout = raw;
    problem = ReadFont(bytes, *format, options, font, warnings);
    if (!problem) {
      WarnAll(warnings, path);
      // The glyph count of another cell would name a layout, or none, for the wrong reason.
      if (chosen == nullptr && (font.cellWidth != 16 || font.cellHeight != 16)) {
        const std::string cell =
            std::to_string(font.cellWidth) + "x" + std::to_string(font.cellHeight);
        Say(path +
            std::string(Text{": a jamo font has glyphs of 16x16, and these are ",
                             ": 자모 글꼴의 글자는 16x16인데, 이 글자는 "}
                            .Pick()) +
            cell + std::string(Text{"", "입니다"}.Pick()));
        return ExitFailure;
      }
      // A 16x16 glyph takes 2 bytes in each of 16 rows, so the count times 32 is the size of a raw
      // file with the same glyphs: 360 glyphs give 11520, the size of 8x4x4. Only an exact fit is
      // taken, since decoded glyphs have no header bytes to skip.
      const LayoutGuess guess = GuessHangulLayout(font.Count() * 32);
      const HangulLayout* layout = chosen != nullptr ? chosen
                                   : guess.exact()   ? guess.layout
                                                     : nullptr;
      if (layout == nullptr) {
        Say(path + std::string(Text{
                       ": its glyph count fits no Hangul layout; choose one with --layout",
                       ": 글자 수가 어느 한글 자모 배열에도 맞지 않습니다. --layout으로 고르십시오"}
                                   .Pick()));
        return ExitFailure;
      }
      problem = JamoFont::Open(font, *layout, chosen != nullptr, jamo);
    }
  } else if (chosen != nullptr) {
    // A layout the user chose is read from the first byte: the skip is 0 and no header is looked
    // for.
    problem = JamoFont::Open(bytes, *chosen, 0, true, jamo);
  } else {
    const LayoutGuess guess = GuessHangulLayout(static_cast<int64_t>(bytes.size()));
    if (guess.layout == nullptr) {
      if (bytes.empty()) {
        Complain(Failure(Status::EmptyFont), path);
      } else {
        Say(path + ": " + std::to_string(bytes.size()) +
            std::string(
                Text{" bytes fit no Hangul layout (8x4x4: 11520, 10x4x4: 12800); choose one with "
                     "--layout",
                     "바이트는 어느 한글 자모 배열(8x4x4: 11520, 10x4x4: 12800)에도 맞지 않습니다. "
                     "--layout으로 고르십시오"}
                    .Pick()));
      }
      return ExitFailure;
    }
    // The size may fit a layout only once some leading bytes are left out. The user is told,
    // because a wrong skip would shift the glyphs.
    if (guess.skip > 0) {
      const std::string skip = std::to_string(guess.skip);
      const std::string name = guess.layout->name;
      Say(path + (KoreanWanted()
                      ? ": 앞의 " + skip + "바이트를 건너뛰고 " + name + " 배열로 읽습니다"
                      : ": skipping the first " + skip + " bytes, read as " + name));
    }
    problem = JamoFont::Open(bytes, *guess.layout, guess.skip, false, jamo);
  }
  // The test of `chosen` guards the dereference below; with a guessed layout this status goes on
  // to the general Complain.
  if (problem.status == Status::Truncated && chosen != nullptr) {
    const HangulLayout& layout = *chosen;
    Say(path + (KoreanWanted() ? std::string(": ") + layout.name + " 배열(" +
                                     std::to_string(layout.Bytes()) + "바이트)보다 작습니다"
                               : std::string(": shorter than the ") + layout.name + " layout (" +
                                     std::to_string(layout.Bytes()) + " bytes)"));
    return ExitFailure;
  }
  if (problem) {
    Complain(problem, path);
    return ExitFailure;
  }
  return ExitOk;
}

// Lays the text out in cells, draws it as one bitmap and repacks that as a font of 8-pixel cells.
// An empty latinPath leaves `latin` as constructed, and the layout works with that.
int DrawText(const JamoFont& jamo, const std::string& text, const std::string& latinPath,
             const std::string& out) {
  LatinFont latin;
  if (!latinPath.empty()) {
    Input input;
    RawChoice raw;
    // The command's --raw describes the jamo font, not the companion, so the companion's raw
    // layout is set here and its format left open with nullopt.
    raw.layout = RawLayout::OfKind(1);
    if (const int status = LoadInput(latinPath, std::nullopt, raw, input); status != ExitOk)
      return status;
    if (const Problem problem = LatinFont::Open(input.Take(), latin)) {
      Say(latinPath +
          std::string(Text{": a Latin companion is 256 glyphs of 8x16 in code page 437 order",
                           ": 라틴 글꼴은 코드 페이지 437 순서의 8x16 글자 256개여야 합니다"}
                          .Pick()));
      return ExitFailure;
    }
  }
  const std::vector<uint32_t> codes = CodesOfUtf8(text);
  const TextLine line = LayOutText(codes, latin);
  if (line.cells.empty())
    return UsageError(
        std::string(Text{"--text: the text is empty", "--text: 글이 비어 있습니다"}.Pick()));
  // Neither this notice nor the next stops the command: a line that was cut or has blanks is still
  // drawn, and WriteSheet gives the exit status.
  if (line.cut > 0)
    Say(std::string(Text{"text cut after ", "글이 길어 "}.Pick()) + std::to_string(MaxTextCodes) +
        std::string(Text{" characters", "자 뒤는 잘랐습니다"}.Pick()));
  const int64_t blank = line.unpaired + line.outsideBmp + line.withoutGlyph;
  if (blank > 0)
    Say(std::to_string(blank) + std::string(Text{" characters have no glyph and are left blank",
                                                 "자는 글자가 없어 빈칸으로 두었습니다"}
                                                .Pick()));
  // The line becomes a row of 8-pixel cells, so the sheet writer draws it as it is.
  const std::vector<uint8_t> pixels = DrawTextLine(line, &jamo, latin);
  const auto width = static_cast<size_t>(line.width);
  // Needs line.width to be a multiple of 8; the pixels of a remainder would be left out of the
  // picture.
  const size_t cells = width / 8;
  Font row;
  row.cellWidth = 8;
  row.bits.assign(cells * GlyphRows, 0);
  for (size_t c = 0; c < cells; ++c) {
    for (size_t y = 0; y < GlyphRows; ++y) {
      uint8_t byte = 0;
      for (size_t x = 0; x < 8; ++x) {
        if (pixels[y * width + c * 8 + x] == Ink) byte |= static_cast<uint8_t>(0x80 >> x);
      }
      row.bits[c * GlyphRows + y] = byte;
    }
  }
  SheetLayout layout;
  // As many columns as cells keeps the line in a single row of the sheet.
  layout.columns = static_cast<int32_t>(cells);
  return WriteSheet(GlyphView::Of(row), layout, PngCompression::Fast, out);
}

}  // namespace

int RunCompose(std::span<const std::string> rawArgs) {
  static constexpr Option Known[] = {
      {"--layout", true}, {"--text", true}, {"--latin", true}, {"--to", true}, {"--raw", true}};
  Args args;
  if (!ParseArgs(rawArgs, Known, args)) return ExitUsage;
  std::optional<RawLayout> raw;
  if (const std::optional<std::string> text = args.Value("--raw")) {
    RawLayout layout;
    if (!LayoutOption("--raw", *text, layout)) return ExitUsage;
    raw = layout;
  }
  // Stays null without --layout, which makes OpenJamo work the layout out from the file's size or
  // the glyph count.
  const HangulLayout* chosen = nullptr;
  if (const std::optional<std::string> name = args.Value("--layout")) {
    chosen = FindHangulLayout(*name);
    if (chosen == nullptr)
      return UsageError(
          "--layout " + *name +
          std::string(
              Text{": the layouts are 8x4x4 and 10x4x4", ": 배열은 8x4x4와 10x4x4입니다"}.Pick()));
  }
  std::optional<Format> to;
  if (!FormatOption(args, "--to", true, to)) return ExitUsage;
  if (args.operands.size() != 2)
    return UsageError(std::string(Text{"compose: give one jamo font and one output file",
                                       "compose: 자모 글꼴 하나와 출력 파일 하나를 주십시오"}
                                      .Pick()));
  const std::string& in = args.operands[0];
  const std::string& out = args.operands[1];
  if (args.Has("--text")) {
    if (args.Value("--text")->empty())
      return UsageError(
          std::string(Text{"--text: the text is empty", "--text: 글이 비어 있습니다"}.Pick()));
    // --to outranks the name: "--to png" is accepted whatever the output is called. Without --to,
    // a name that tells no format is taken as PNG too, and only one that tells another format is
    // refused.
    const std::optional<Format> named = FormatFromName(out);
    if ((to && *to != Format::Png) || (!to && named && *named != Format::Png))
      return UsageError((to ? "--to " + *args.Value("--to") : out) +
                        std::string(Text{": a line of text can only be written as a PNG picture",
                                         ": 글 한 줄은 PNG 그림으로만 쓸 수 있습니다"}
                                        .Pick()));
    to = Format::Png;
  }
  if (!to) to = FormatFromName(out);
  if (!to)
    return UsageError(
        out + std::string(Text{": name the output's format with --to (raw, psf, bdf, hex, png)",
                               ": --to로 출력 형식을 정하십시오 (raw, psf, bdf, hex, png)"}
                              .Pick()));
  if (args.Has("--latin") && !args.Has("--text"))
    return UsageError(
        std::string(Text{"--latin goes with --text", "--latin은 --text와 함께 씁니다"}.Pick()));

  // Both fonts are checked before either is read, because writing replaces the output and would
  // destroy a font named as its own output.
  std::vector<std::string> inputs{in};
  if (const std::optional<std::string> latin = args.Value("--latin")) inputs.push_back(*latin);
  if (const int status = CheckOutputIsNoInput(out, inputs); status != ExitOk) return status;

  std::vector<uint8_t> bytes;
  Font font;
  JamoFont jamo;
  if (const int status = OpenJamo(in, chosen, raw, bytes, font, jamo); status != ExitOk)
    return status;

  if (args.Has("--text"))
    return DrawText(jamo, *args.Value("--text"), args.Value("--latin").value_or(""), out);
  if (*to == Format::Png) {
    const Font syllables = ComposeSyllables(jamo);
    return WriteSheet(GlyphView::Of(syllables), SheetLayout{}, PngCompression::Fast, out);
  }
  // Raw output is the bare bitmaps without code points, so it takes the same syllables as the
  // picture; the formats below get the Unicode font.
  if (*to == Format::Raw) {
    const Font syllables = ComposeSyllables(jamo);
    return WriteOutput(out, syllables.bits);
  }
  // PSF1 holds at most 512 glyphs, each 8 pixels wide, which is too little for composed syllables.
  if (*to == Format::Psf1) to = Format::Psf2;
  return WriteFontOutput(ComposeUnicodeFont(jamo), *to, out);
}

}  // namespace tesvirk::tool
