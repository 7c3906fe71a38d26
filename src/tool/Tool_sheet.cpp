// sheet: the glyph sheet of any font as a PNG image.
#include <cstdio>

#include "File_io.h"
#include "Font_convert.h"
#include "Png_sheet.h"
#include "Tool_font.h"
#include "Tool_text.h"

namespace tesvirk::tool {

// Returns an exit status, having told of any failure. Both destinations get the same WritePngSheet
// call and differ only in the sink that takes its bytes.
int WriteSheet(const GlyphView& glyphs, const SheetLayout& layout, PngCompression compression,
               const std::string& out) {
  if (out == "-") {
    const auto toStdout = [](std::span<const uint8_t> bytes) {
      return std::fwrite(bytes.data(), 1, bytes.size(), stdout) == bytes.size();
    };
    const Problem problem = WritePngSheet(glyphs, layout, toStdout, compression);
    // After a failed write the flush is skipped and that problem is told; when only the flush
    // fails there is no Problem yet, so one is made for it.
    if (problem || std::fflush(stdout) != 0) {
      Complain(problem ? problem : Failure(Status::WriteFailed),
               Text{"standard output", "표준 출력"}.Pick());
      return ExitFailure;
    }
    return ExitOk;
  }
  const Problem problem = ReplaceFileWith(
      out, [&](const ByteSink& sink) { return WritePngSheet(glyphs, layout, sink, compression); });
  if (problem) {
    Complain(problem, out);
    return ExitFailure;
  }
  return ExitOk;
}

int RunSheet(std::span<const std::string> rawArgs) {
  // The second field marks an option that takes a value; --grid and --small leave it out and are
  // plain flags.
  static constexpr Option Known[] = {{"-k", true},      {"--kind", true},    {"--raw", true},
                                     {"--scale", true}, {"--columns", true}, {"--grid"},
                                     {"--from", true},  {"--small"}};
  Args args;
  if (!ParseArgs(rawArgs, Known, args)) return ExitUsage;
  RawChoice raw;
  std::optional<Format> from;
  int64_t scale = 1;
  int64_t columns = 48;
  if (!RawOption(args, raw) || !FormatOption(args, "--from", false, from) ||
      !IntOption(args, "--scale", 1, 16, scale) || !IntOption(args, "--columns", 1, 65536, columns))
    return ExitUsage;
  if (args.operands.size() != 2)
    return UsageError(std::string(
        Text{"sheet: give one font and one PNG file", "sheet: 글꼴 하나와 PNG 파일 하나를 주십시오"}
            .Pick()));
  const std::string& in = args.operands[0];
  Input input;
  if (const int status = LoadInput(in, from, raw, input); status != ExitOk) return status;
  Font made;
  // A view only points at glyphs, so input and made have to live until WriteSheet returns. Raw
  // input is drawn as it stands; other formats are first converted into made, and the view is
  // moved to it.
  GlyphView glyphs = input.glyphs;
  if (input.format != Format::Raw) {
    RawOptions options;
    options.cellWidth = raw.kindWidth;
    RawReport report;
    Problem problem = MakeRaw(input.font, options, made, report);
    // -k names one of the design's 16-row kinds, which a shorter font sits in.
    if (!problem && raw.kindWidth != 0)
      problem = CentreInCell(made, made.cellWidth, GlyphRows, made);
    if (problem) {
      Complain(problem, in);
      return ExitFailure;
    }
    glyphs = GlyphView::Of(made);
  }
  SheetLayout layout;
  // The casts to 32 bits lose nothing, as IntOption was given 65536 and 16 as the upper limits.
  layout.columns = static_cast<int32_t>(columns);
  layout.scale = static_cast<int32_t>(scale);
  layout.grid = args.Has("--grid");
  const PngCompression compression =
      args.Has("--small") ? PngCompression::Small : PngCompression::Fast;
  return WriteSheet(glyphs, layout, compression, args.operands[1]);
}

}  // namespace tesvirk::tool
