// convert: a font from one format into another, raw fonts given code points on the way out and
// taken by code point on the way in.
#include <array>
#include <charconv>
#include <cstdio>

#include "Font_convert.h"
#include "Font_draw.h"
#include "Png_sheet.h"
#include "Tool_font.h"
#include "Tool_text.h"

namespace tesvirk::tool {

int WriteSheet(const GlyphView& glyphs, const SheetLayout& layout, PngCompression compression,
               const std::string& out);

namespace {

// Decimal, 0x… or U+….
bool CodeOption(const Args& args, std::optional<uint32_t>& code) {
  const std::optional<std::string> text = args.Value("--first");
  if (!text) return true;
  std::string_view digits = *text;
  int base = 10;
  // from_chars takes no such prefix, so it is removed and only selects base 16: "U+04D2" and
  // "0x4D2" both give 1234. A bare "0x" leaves no digits and is refused below.
  if (digits.starts_with("U+") || digits.starts_with("u+") || digits.starts_with("0x") ||
      digits.starts_with("0X")) {
    digits.remove_prefix(2);
    base = 16;
  }
  uint32_t value = 0;
  const char* end = digits.data() + digits.size();
  const auto [stop, error] = std::from_chars(digits.data(), end, value, base);
  if (digits.empty() || error != std::errc() || stop != end || value > LastCode) {
    UsageError(std::string(Text{"--first: expects a code point up to U+10FFFF (1234, 0x4D2, "
                                "U+04D2), '",
                                "--first: U+10FFFF까지의 코드 포인트여야 합니다 (1234, 0x4D2, "
                                "U+04D2), '"}
                               .Pick()) +
               *text + "'");
    return false;
  }
  code = value;
  return true;
}

void TellRawReport(const std::string& file, const RawReport& report) {
  const std::string blank = std::to_string(report.blankCells);
  const std::string outside = std::to_string(report.glyphsOutside);
  Say(file + ": " +
      (KoreanWanted()
           ? "빈 칸 " + blank + "개 (원본에 없는 코드 포인트), 범위 밖 글자 " + outside + "개"
           : blank + " blank cells (code points the source lacks), " + outside +
                 " glyphs outside the range"));
}

}  // namespace

int RunConvert(std::span<const std::string> rawArgs) {
  return ConvertFont(rawArgs, nullptr);
}

// A null `edit` makes this a plain conversion; otherwise `edit` changes the loaded font before it
// is written. The font then goes one of three ways: back into the layout of its own raw file,
// through the fixed cells of a raw or PNG output, or out with code points assigned.
int ConvertFont(std::span<const std::string> rawArgs, const FontEditor* edit) {
  static constexpr Option Known[] = {{"-k", true},      {"--kind", true},    {"--raw", true},
                                     {"--from", true},  {"--to", true},      {"--first", true},
                                     {"--count", true}, {"--codepage", true}};
  // An edit takes only the first five options, so --first, --count and --codepage have to stay
  // last in the table; their variables then keep their unset values.
  const std::span<const Option> known =
      edit != nullptr ? std::span<const Option>(Known).first(5) : std::span<const Option>(Known);
  const std::string_view command = edit != nullptr ? "edit" : "convert";
  Args args;
  if (!ParseArgs(rawArgs, known, args)) return ExitUsage;
  RawChoice raw;
  std::optional<Format> from;
  std::optional<Format> to;
  std::optional<RawLayout> toLayout;
  std::optional<uint32_t> first;
  // Means that no --count was given. IntOption leaves it alone in that case and lets nothing below
  // 1 through, hence the tests for count > 0.
  int64_t count = -1;
  // A --to that starts with a digit is the layout of a raw output.
  const std::optional<std::string> toText = args.Value("--to");
  if (toText && !toText->empty() && (*toText)[0] >= '0' && (*toText)[0] <= '9') {
    RawLayout layout;
    if (!LayoutOption("--to", *toText, layout)) return ExitUsage;
    toLayout = layout;
    to = Format::Raw;
  }
  // With an output layout, --to is already used up and must not be read again as a format name.
  if (!RawOption(args, raw) || !FormatOption(args, "--from", false, from) ||
      (!toLayout && !FormatOption(args, "--to", true, to)) || !CodeOption(args, first) ||
      !IntOption(args, "--count", 1, int64_t{LastCode} + 1, count))
    return ExitUsage;
  // The cell the raw output has: -k's, or the output layout's.
  const int32_t cellWidth = toLayout ? toLayout->width : raw.kindWidth;
  // A width or height of 0 makes no demand, and the font keeps its own. A kind gives only a width,
  // so its cell is GlyphRows tall.
  const int32_t cellHeight = toLayout ? toLayout->height : raw.kindWidth != 0 ? GlyphRows : 0;
  int32_t codePage = 0;
  if (const std::optional<std::string> name = args.Value("--codepage")) {
    const std::optional<int32_t> number = CodePageFromName(*name);
    if (!number)
      return UsageError(std::string(Text{"--codepage: not a code page: '",
                                         "--codepage: 코드 페이지가 아닙니다: '"}
                                        .Pick()) +
                        *name + "'");
    codePage = *number;
    // Filled only to learn whether the system can convert the code page, so that the command fails
    // before the input is read.
    std::array<uint32_t, 256> codes;
    if (CodePageCodes(codePage, codes))
      return UsageError("--codepage " + *name +
                        std::string(Text{": this system cannot convert that code page",
                                         ": 이 시스템이 변환할 수 없는 코드 페이지입니다"}
                                        .Pick()));
  }
  if (args.operands.size() != 2)
    return UsageError(
        std::string(command) +
        std::string(
            Text{": give one input and one output", ": 입력 하나와 출력 하나를 주십시오"}.Pick()));
  const std::string& in = args.operands[0];
  const std::string& out = args.operands[1];
  if (!to) to = FormatFromName(out);
  // An edit may go on without a format, as it falls back to that of the input once this is loaded.
  if (!to && edit == nullptr)
    return UsageError(out + ": " +
                      std::string(Text{"cannot tell the output format from the name; use --to",
                                       "이름으로 출력 형식을 알 수 없습니다; --to를 쓰십시오"}
                                      .Pick()));
  // PSF1 allows only 256 or 512 glyphs, 8 pixels wide, limits that PSF2 does not have. The same
  // change is made below when the format comes from the input.
  if (to && *to == Format::Psf1) to = Format::Psf2;
  if (const int status = CheckOutputIsNoInput(out, std::span(args.operands).first(1));
      status != ExitOk)
    return status;

  Input input;
  if (const int status = LoadInput(in, from, raw, input); status != ExitOk) return status;
  const Format format = input.format;
  // An edited raw font goes back in its own layout, with every byte of its file that is no glyph,
  // unless --to gives another layout.
  const bool sameLayout = edit != nullptr && format == Format::Raw && !toLayout &&
                          (!to || *to == Format::Raw) && raw.layout.has_value();
  std::vector<uint8_t> original;
  // Copied before the edit, because the write below starts from the file as it was read.
  if (sameLayout) original = input.bytes;
  if (!to) to = format == Format::Psf1 ? Format::Psf2 : format;
  Font& font = input.Take();
  if (edit != nullptr) {
    if (const int status = (*edit)(font, in); status != ExitOk) return status;
  }
  if (sameLayout) {
    RawLayout layout = *raw.layout;
    std::vector<uint8_t> bytes;
    // The layout is fitted to the size of the file as read, not to the edited font, since those
    // are the bytes the glyphs go back into.
    Problem problem = FitLayout(layout, original.size());
    if (!problem) problem = WriteRawLayout(font, layout, original, bytes);
    if (problem) {
      Complain(problem, out);
      return ExitFailure;
    }
    return WriteOutput(out, bytes);
  }

  if (*to == Format::Raw || *to == Format::Png) {
    // A raw font with no code options and a matching width skips this step and keeps its glyphs as
    // they are. An 8-wide raw font meant for a 16-wide layout comes here for its width alone.
    if (format != Format::Raw || first || count > 0 || codePage != 0 ||
        (cellWidth != 0 && cellWidth != font.cellWidth)) {
      RawOptions options;
      options.cellWidth = cellWidth;
      options.first = first;
      if (count > 0) options.count = count;
      options.codePage = codePage;
      Font made;
      RawReport report;
      if (const Problem problem = MakeRaw(font, options, made, report)) {
        Complain(problem, in);
        return ExitFailure;
      }
      // The counts are told only when the user asked for a range or a code page to measure them
      // against.
      if (first || count > 0 || codePage != 0) TellRawReport(in, report);
      font = std::move(made);
    }
    // A shorter font sits in a taller cell as it does in the window; a taller one is refused.
    if (cellHeight != 0 && font.cellHeight < cellHeight) {
      if (const Problem problem = CentreInCell(font, font.cellWidth, cellHeight, font)) {
        Complain(problem, in);
        return ExitFailure;
      }
    }
    // Rows are not cut off to make a font fit. For an 8x16 layout and an 8x19 font the detail is
    // "8x16|8x19", the bar dividing the two cells; with a kind it is just "8x19".
    if (cellHeight != 0 && font.cellHeight > cellHeight) {
      Problem problem = Failure(toLayout ? Status::LayoutDoesNotFit : Status::BadGlyph);
      const std::string fontCell =
          std::to_string(font.cellWidth) + "x" + std::to_string(font.cellHeight);
      if (toLayout) {
        problem.about = Detail::LayoutCell;
        problem.detail = std::to_string(toLayout->width) + "x" + std::to_string(toLayout->height) +
                         "|" + fontCell;
      } else {
        problem.about = Detail::Size;
        problem.detail = fontCell;
      }
      Complain(problem, in);
      return ExitFailure;
    }
    if (toLayout) {
      std::vector<uint8_t> bytes;
      // The empty argument stands where an edit passes the original file: here there are no other
      // bytes to keep.
      if (const Problem problem = WriteRawLayout(font, *toLayout, {}, bytes)) {
        Complain(problem, out);
        return ExitFailure;
      }
      return WriteOutput(out, bytes);
    }
    // A raw output without a layout passes this by and is written by the last line, as the other
    // formats are.
    if (*to == Format::Png)
      return WriteSheet(GlyphView::Of(font), SheetLayout{}, PngCompression::Fast, out);
  } else {
    if (count > 0)
      return UsageError(std::string(Text{"--count applies when the output is a raw font",
                                         "--count는 출력이 raw 글꼴일 때만 씁니다"}
                                        .Pick()));
    Problem problem;
    // A code page outranks --first. With neither, a raw font bound for hex or BDF is numbered from
    // 0, because both formats list their glyphs by code: the fourth glyph gets 3. In the remaining
    // cases the font goes out with the codes it has.
    if (codePage != 0)
      problem = AssignCodePage(font, codePage);
    else if (first)
      problem = AssignCodes(font, *first);
    else if (format == Format::Raw && (*to == Format::Hex || *to == Format::Bdf))
      problem = AssignCodes(font, 0);
    if (problem) {
      Complain(problem, in);
      return ExitFailure;
    }
  }

  return WriteFontOutput(font, *to, out);
}

}  // namespace tesvirk::tool
