// find: the bitmap fonts inside any file, one line a hit, with a PNG sheet of each on request.
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "File_io.h"
#include "Font_find.h"
#include "Png_sheet.h"
#include "Raw_layout.h"
#include "Tool_cli.h"
#include "Tool_text.h"

namespace tesvirk::tool {

namespace {

// The value is cast because PRIx64 takes an unsigned 64-bit argument. The longest text is "0x",
// sixteen digits and the terminator, 19 characters, so the buffer holds it. 33728 gives "0x83c0".
std::string Hex(int64_t value) {
  char text[24];
  std::snprintf(text, sizeof text, "0x%" PRIx64, static_cast<uint64_t>(value));
  return text;
}

std::string ScoreText(double score) {
  char text[16];
  std::snprintf(text, sizeof text, "%.2f", score);
  return text;
}

// Scripts read the JSON, so its words do not change with the locale.
std::string HitLine(const std::string& file, const FontHit& hit, bool json) {
  const RawLayout& layout = hit.layout;
  if (json) {
    return "{\"file\":" + JsonString(file) + ",\"offset\":" + std::to_string(layout.offset) +
           ",\"layout\":" + JsonString(LayoutText(layout)) +
           ",\"width\":" + std::to_string(layout.width) +
           ",\"height\":" + std::to_string(layout.height) +
           ",\"count\":" + std::to_string(layout.count) +
           ",\"lsb\":" + (layout.lsb ? "true" : "false") +
           ",\"cols\":" + (layout.cols ? "true" : "false") + ",\"score\":" + ScoreText(hit.score) +
           "}\n";
  }
  const std::string count = std::to_string(layout.count);
  return file + ": " + std::to_string(layout.offset) + " (" + Hex(layout.offset) + ") " +
         LayoutText(layout) + ", " +
         (KoreanWanted() ? "글자 " + count + "개, 점수 " : count + " glyphs, score ") +
         ScoreText(hit.score) + "\n";
}

// The hit's glyphs, read from the file on their own and drawn as a sheet.
Problem WriteHitSheet(const ByteSource& source, const FontHit& hit, const std::string& path) {
  // A copy, because the offset is changed below while the hit stays as found.
  RawLayout layout = hit.layout;
  // Widened before multiplying, so the product is taken in 64 bits.
  const uint64_t bytes = static_cast<uint64_t>(layout.count) * layout.GlyphBytes();
  std::vector<uint8_t> glyphs(static_cast<size_t>(bytes));
  if (!source.read(static_cast<uint64_t>(layout.offset), glyphs))
    return Failure(Status::ReadFailed);
  // The buffer starts at the hit's first glyph. With the old offset, say 0x83c0, ReadRawLayout
  // would look 33728 bytes past that start.
  layout.offset = 0;
  Font font;
  if (Problem problem = ReadRawLayout(glyphs, layout, font)) return problem;
  SheetLayout sheet;
  sheet.columns = 32;
  return ReplaceFileWith(path, [&](const ByteSink& sink) {
    return WritePngSheet(GlyphView::Of(font), sheet, sink, PngCompression::Fast);
  });
}

}  // namespace

// Bad options end the run before a file is opened. After that a failure on one input or sheet only
// turns the exit status to ExitFailure, and the loop goes on with the next.
int RunFind(std::span<const std::string> rawArgs) {
  static constexpr Option Known[] = {{"--json"}, {"--min-score", true}, {"--sheet", true}};
  Args args;
  if (!ParseArgs(rawArgs, Known, args)) return ExitUsage;
  double minScore = DefaultMinScore;
  if (const std::optional<std::string> value = args.Value("--min-score")) {
    char* end = nullptr;
    // strtod sets errno on a range error but does not clear it, so a value left by an earlier call
    // would refuse a good number.
    errno = 0;
    minScore = std::strtod(value->c_str(), &end);
    // Empty text would otherwise parse as 0, and "0.5x" stops at the x. The range test is written
    // as a negation so that "nan", which fails both comparisons, is refused too.
    if (value->empty() || *end != '\0' || errno != 0 || !(minScore >= 0 && minScore <= 1))
      return UsageError(std::string(Text{"--min-score takes a number from 0 to 1",
                                         "--min-score에는 0부터 1 사이의 수를 주십시오"}
                                        .Pick()));
  }
  if (args.operands.empty())
    return UsageError(std::string(
        Text{"find: give one or more files", "find: 파일을 하나 이상 주십시오"}.Pick()));
  const bool json = args.Has("--json");
  const std::optional<std::string> sheetDir = args.Value("--sheet");
  // A folder that cannot be made is told with the first sheet that cannot be written in it.
  if (sheetDir) {
    // This overload reports through the error code instead of throwing. It makes only the last
    // folder of the path, and one that already exists is no error.
    std::error_code told;
    std::filesystem::create_directory(*sheetDir, told);
  }

  int status = ExitOk;
  // Sheets of two inputs with one name get the input's place in the list added to theirs.
  std::map<std::string, int> names;
  for (const std::string& file : args.operands) {
    ByteSource source;
    if (const Problem problem = OpenByteSource(file, source)) {
      Complain(problem, file);
      status = ExitFailure;
      continue;
    }
    std::vector<FontHit> hits;
    const Problem problem = FindFonts(source, hits);
    std::string base = std::filesystem::path(file).filename().string();
    // The old count is what names[base]++ yields: the first x.bin keeps its name, a second from
    // another folder becomes "x.bin-2". Without this its sheets could replace the first one's.
    if (const int seen = names[base]++; seen > 0) base += "-" + std::to_string(seen + 1);
    for (const FontHit& hit : hits) {
      if (hit.score < minScore) continue;
      std::fputs(HitLine(file, hit, json).c_str(), stdout);
      if (!sheetDir) continue;
      const std::string path =
          (std::filesystem::path(*sheetDir) / (base + "@" + Hex(hit.layout.offset) + ".png"))
              .string();
      // Checked for each sheet, before anything is written, so that a sheet does not replace one
      // of the files being searched.
      if (CheckOutputIsNoInput(path, args.operands) != ExitOk) {
        status = ExitFailure;
        continue;
      }
      if (const Problem failed = WriteHitSheet(source, hit, path)) {
        // A failed read is the input's fault and is told under its name; other failures are told
        // under the sheet's.
        Complain(failed, failed.status == Status::ReadFailed ? file : path);
        status = ExitFailure;
      }
    }
    // Told only now, so that hits gathered before the search failed are still printed.
    if (problem) {
      Complain(problem, file);
      status = ExitFailure;
    }
  }
  // Output is buffered, so a full disk or a closed pipe may first show here.
  if (std::fflush(stdout) != 0) return ExitFailure;
  return status;
}

}  // namespace tesvirk::tool
