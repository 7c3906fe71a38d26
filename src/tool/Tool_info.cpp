// info: what a file's size and glyphs say about it as a raw font, and what a font file's header
// says.
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "Byte_source.h"
#include "Font_formats.h"
#include "Layout_suggest.h"
#include "Raw_layout.h"

#include "Tool_cli.h"
#include "Tool_font.h"
#include "Tool_text.h"

namespace tesvirk::tool {

namespace {

// A file size and what a raw font of exactly that size commonly is.
struct Suggestion {
  int64_t size;
  Text text;
};

// Each size is glyph count times bytes per glyph: 3584 is 256 × 14, and 11520 is 360 × 32, since a
// 16x16 glyph takes two bytes in each of 16 rows. A size should be listed once, as the search
// stops at the first match; a second reading goes into the same text, as for 2048.
constexpr Suggestion Suggestions[] = {
    {4096, {"256 glyphs 8x16, a PC text-mode font", "8x16 글자 256개, PC 텍스트 모드 글꼴"}},
    {2048, {"256 glyphs 8x8, or 128 of 8x16", "8x8 글자 256개, 또는 8x16 글자 128개"}},
    {3584, {"256 glyphs 8x14, an EGA text-mode font", "8x14 글자 256개, EGA 텍스트 모드 글꼴"}},
    {8192, {"512 glyphs 8x16, or 256 of 16x16", "8x16 글자 512개, 또는 16x16 글자 256개"}},
    {11520,
     {"360 glyphs 16x16, the Hangul jamo layout \"8×4×4\"",
      "16x16 글자 360개, 한글 자모 배열 \"8×4×4\""}},
    {12800,
     {"400 glyphs 16x16, the Hangul jamo layout \"10×4×4\"",
      "16x16 글자 400개, 한글 자모 배열 \"10×4×4\""}},
    {1 << 20,
     {"a whole Unicode plane of 8x16 (65536 glyphs)",
      "8x16 유니코드 평면 하나 전체 (글자 65536개)"}},
    {2 << 20,
     {"a whole Unicode plane of 16x16 (65536 glyphs)",
      "16x16 유니코드 평면 하나 전체 (글자 65536개)"}},
};

// Only an exact size matches, so 4097 bytes gets nullptr. The pointer is into the constant table
// and stays valid.
const Suggestion* SuggestionFor(int64_t size) {
  for (const Suggestion& suggestion : Suggestions)
    if (suggestion.size == size) return &suggestion;
  return nullptr;
}

// What a PSF, BDF or hex file's own header and glyphs say.
struct FontFacts {
  // A view that owns nothing: it is only ever set to string literals.
  std::string_view format;
  bool gzip = false;
  int64_t glyphs = 0;
  int64_t wide = 0;  // glyphs 16 pixels wide
  int32_t cellWidth = 8;
  int32_t cellHeight = GlyphRows;
  int64_t codes = 0;
  // Starts at NoCode so that std::min can take the first mapping's code. It means something only
  // when `codes` is above 0, which PrintText checks before showing the range.
  uint32_t lowest = NoCode;
  uint32_t highest = 0;
  std::string centred;  // the size of glyphs shorter than 16 rows, which were centred
  // False when only the header could be read: the glyphs, the width and the height are then
  // the header's, and 0 when it has none.
  bool readable = true;
};

// What Examine learned of one file. At most one of `font`, `layouts` and `raw` is set, and a PNG
// sets none of them. An empty `file` means that nothing was learned, and RunInfo then prints no
// facts.
struct Facts {
  std::string file;
  int64_t size = 0;
  std::optional<FontFacts> font;
  // For a raw file, the layouts its size and glyphs suggest, likeliest first.
  std::optional<std::vector<LayoutSuggestion>> layouts;
  std::optional<RawLayout> raw;  // the layout --raw gave, fitted to the file
};

std::string ScoreText(double score) {
  char text[16];
  std::snprintf(text, sizeof text, "%.3f", score);
  return text;
}

// Four digits at least, more when needed: 0x41 gives "U+0041" and 0x1F600 gives "U+1F600".
std::string CodeText(uint32_t code) {
  char text[16];
  std::snprintf(text, sizeof text, "U+%04X", code);
  return text;
}

// "1 glyph", "2 glyphs": a count and its noun in English.
std::string Counted(int64_t count, std::string_view noun) {
  // Only 1 is singular, so 0 reads "0 glyphs". The s goes at the end of the noun, which lets "tail
  // byte" work as well.
  return std::to_string(count) + " " + std::string(noun) + (count == 1 ? "" : "s");
}

void PrintText(const Facts& facts) {
  const bool korean = KoreanWanted();
  const int64_t size = facts.size;
  std::string out = facts.file + ": " +
                    (korean ? std::to_string(size) + " 바이트\n" : Counted(size, "byte") + "\n");
  // Bytes per glyph of the two kinds, 8x16 and 16x16. 100 bytes give 6 glyphs with 4 over, then 3
  // glyphs with 4 over. These two lines are pure arithmetic on the size and are printed for every
  // kind of file.
  for (const int64_t glyphBytes : {16, 32}) {
    out += glyphBytes == 16 ? "  8x16: " : "  16x16: ";
    const std::string glyphs = std::to_string(size / glyphBytes);
    const std::string tail = std::to_string(size % glyphBytes);
    out += korean ? "글자 " + glyphs + "개, 남는 바이트 " + tail + "\n"
                  : Counted(size / glyphBytes, "glyph") + ", " +
                        Counted(size % glyphBytes, "tail byte") + "\n";
  }
  // Left out once the file is known to be a PSF, BDF or hex font, whose size counts its header or
  // text and so says nothing of raw glyphs.
  if (const Suggestion* suggestion = SuggestionFor(size); suggestion && !facts.font) {
    out += korean ? "  추정: " : "  suggests: ";
    out += suggestion->text.Pick();
    out += '\n';
  }
  if (facts.layouts && !facts.layouts->empty()) {
    out += korean ? "  배열 (가능성 높은 순):\n" : "  layouts, likeliest first:\n";
    for (const LayoutSuggestion& s : *facts.layouts) {
      out += "    " + LayoutText(s.layout) + (korean ? "  점수 " : "  score ") + ScoreText(s.score);
      if (s.tailBytes > 0)
        out += korean ? ", 남는 바이트 " + std::to_string(s.tailBytes)
                      : ", " + Counted(s.tailBytes, "tail byte");
      out += '\n';
    }
  }
  // The header-only case comes first because the wide glyphs and code points were not counted
  // there; the branch below would print their defaults as if they were facts.
  if (const std::optional<FontFacts>& font = facts.font; font && !font->readable) {
    out += korean ? "  형식: " : "  format: ";
    out += font->format;
    if (font->gzip) out += korean ? " (gzip 압축)" : " (gzip-compressed)";
    // 0 glyphs means that no header could be read, so the line ends after the format instead of
    // showing the default cell size.
    if (font->glyphs > 0) {
      const std::string glyphs = std::to_string(font->glyphs);
      const std::string size =
          std::to_string(font->cellWidth) + "x" + std::to_string(font->cellHeight);
      out += korean ? ", 헤더에 따르면 " + size + " 글자 " + glyphs + "개"
                    : ", its header says " + Counted(font->glyphs, "glyph") + " of " + size;
    }
    out += '\n';
  } else if (font) {
    out += korean ? "  형식: " : "  format: ";
    out += font->format;
    if (font->gzip) out += korean ? " (gzip 압축)" : " (gzip-compressed)";
    const std::string glyphs = std::to_string(font->glyphs);
    const std::string wide = std::to_string(font->wide);
    out += korean ? ", 글자 " + glyphs + "개" : ", " + Counted(font->glyphs, "glyph");
    // An unusual cell is printed as its size. Otherwise the number of 16-pixel glyphs decides:
    // none gives 8x16, all gives 16x16, and 100 of 256 gives "100 of 16x16, the rest 8x16". A font
    // without glyphs falls under the first.
    if (font->cellHeight != GlyphRows || (font->cellWidth != 8 && font->cellWidth != 16))
      out += ", " + std::to_string(font->cellWidth) + "x" + std::to_string(font->cellHeight);
    else if (font->wide == 0 || font->wide == font->glyphs)
      out += font->wide == 0 ? ", 8x16" : ", 16x16";
    else
      out += korean ? " (16x16 " + wide + "개, 나머지 8x16)"
                    : " (" + wide + " of 16x16, the rest 8x16)";
    if (font->codes > 0) {
      const std::string codes = std::to_string(font->codes);
      out += korean ? ", 코드 포인트 " + codes + "개 "
                    : ", " + Counted(font->codes, "code point") + " ";
      out += CodeText(font->lowest) + ".." + CodeText(font->highest);
    } else {
      out += korean ? ", 코드 포인트 없음" : ", no code points";
    }
    out += '\n';
    if (!font->centred.empty())
      out += korean ? "  " + font->centred + " 글자를 16줄 칸 가운데에 놓습니다\n"
                    : "  glyphs of " + font->centred + " are centred in the 16-row cell\n";
  }
  if (const std::optional<RawLayout>& raw = facts.raw) {
    const std::string glyphs = std::to_string(raw->count);
    // Examine has fitted the layout to this size, and what lies past its end is the tail. Bytes
    // before the layout's offset are not counted in it.
    const std::string tail = std::to_string(size - raw->End());
    out += "  " + LayoutText(*raw) + ": " +
           (korean ? "글자 " + glyphs + "개, 남는 바이트 " + tail
                   : glyphs + " glyphs, " + tail + " tail bytes") +
           "\n";
  }
  std::fputs(out.c_str(), stdout);
}

// Scripts read the JSON, so its words do not change with the locale.
void PrintJson(const Facts& facts) {
  // Prints one object on a line of its own for each file, so several files give a line each and
  // not one array.
  const int64_t size = facts.size;
  const Suggestion* suggestion = SuggestionFor(size);
  std::string out = "{\"file\":" + JsonString(facts.file) + ",\"size\":" + std::to_string(size) +
                    ",\"glyphs_8x16\":" + std::to_string(size / 16) +
                    ",\"tail_8x16\":" + std::to_string(size % 16) +
                    ",\"glyphs_16x16\":" + std::to_string(size / 32) +
                    ",\"tail_16x16\":" + std::to_string(size % 32) + ",\"suggests\":" +
                    (suggestion && !facts.font ? JsonString(suggestion->text.en) : "null");
  // An empty array means that the glyphs were judged and no layout was found; null means that they
  // were not judged, as for a font file, a layout given with --raw or a failed search.
  if (facts.layouts) {
    out += ",\"suggestions\":[";
    for (const LayoutSuggestion& s : *facts.layouts) {
      // The text ends in '[' before the first entry and in '}' after each one, so this puts commas
      // between entries only.
      if (out.back() == '}') out += ',';
      out += "{\"layout\":" + JsonString(LayoutText(s.layout)) +
             ",\"width\":" + std::to_string(s.layout.width) +
             ",\"height\":" + std::to_string(s.layout.height) +
             ",\"count\":" + std::to_string(s.layout.count) + ",\"score\":" + ScoreText(s.score) +
             ",\"tail\":" + std::to_string(s.tailBytes) + "}";
    }
    out += ']';
  } else {
    out += ",\"suggestions\":null";
  }
  // The two branches write different keys: "readable" appears only here, and always as false,
  // while "wide", "unicode" and "centred" appear only in the other. Scripts have to allow for a
  // missing key.
  if (const std::optional<FontFacts>& font = facts.font; font && !font->readable) {
    // Without a header the cell size still holds its 8x16 defaults, so null is written instead of
    // numbers nobody read.
    const bool known = font->glyphs > 0;
    out += ",\"format\":" + JsonString(font->format) +
           ",\"gzip\":" + (font->gzip ? "true" : "false") +
           ",\"glyphs\":" + (known ? std::to_string(font->glyphs) : "null") +
           ",\"width\":" + (known ? std::to_string(font->cellWidth) : "null") +
           ",\"height\":" + (known ? std::to_string(font->cellHeight) : "null") +
           ",\"readable\":false";
  } else if (font) {
    out +=
        ",\"format\":" + JsonString(font->format) + ",\"gzip\":" + (font->gzip ? "true" : "false") +
        ",\"glyphs\":" + std::to_string(font->glyphs) +
        ",\"width\":" + std::to_string(font->cellWidth) +
        ",\"height\":" + std::to_string(font->cellHeight) +
        ",\"wide\":" + std::to_string(font->wide) + ",\"unicode\":" + std::to_string(font->codes) +
        ",\"centred\":" + (font->centred.empty() ? "null" : JsonString(font->centred));
  }
  if (const std::optional<RawLayout>& raw = facts.raw) {
    out += ",\"raw\":{\"layout\":" + JsonString(LayoutText(*raw)) +
           ",\"width\":" + std::to_string(raw->width) +
           ",\"height\":" + std::to_string(raw->height) +
           ",\"count\":" + std::to_string(raw->count) +
           ",\"tail\":" + std::to_string(size - raw->End()) + "}";
  }
  out += "}\n";
  std::fputs(out.c_str(), stdout);
}

// The default also takes in PNG, but Examine returns for raw and PNG before it asks for a name.
std::string_view FormatName(Format format) {
  switch (format) {
    case Format::Psf1:
      return "PSF1";
    case Format::Psf2:
      return "PSF2";
    case Format::Bdf:
      return "BDF";
    case Format::Hex:
      return "hex";
    default:
      return "raw";
  }
}

// A name that says raw is taken at its word, so that a large raw font is not read whole: its
// layouts are judged from a sample of it.
constexpr int64_t SniffLimit = int64_t{64} << 20;

// `layouts` is set only on success, so after a failure it stays empty and the JSON says null. The
// file's name is added to the problem here because SuggestLayouts is handed only the source.
Problem SuggestFor(const ByteSource& source, const std::string& file, Facts& facts) {
  std::vector<LayoutSuggestion> layouts;
  if (Problem problem = SuggestLayouts(source, layouts)) {
    problem.file = file;
    return problem;
  }
  facts.layouts = std::move(layouts);
  return {};
}

// Fills `facts` as far as it gets, even when it returns a problem: a font that cannot be read
// still leaves its name, size and header behind. The name is set only once the file is known to be
// a regular one, and with --raw only once the layout fits.
Problem Examine(const std::string& file, const std::optional<RawLayout>& raw, Facts& facts) {
  struct stat status {};
  if (::stat(file.c_str(), &status) != 0) {
    Problem problem = Failure(Status::CannotOpen, file);
    problem.error = errno;
    return problem;
  }
  // Refused before opening, since opening a FIFO would wait for a writer. stat follows symbolic
  // links, so a link to a regular file passes.
  if (!S_ISREG(status.st_mode)) {
    Problem problem = Failure(Status::NotAFile, file);
    problem.about = S_ISDIR(status.st_mode)    ? Detail::Folder
                    : S_ISFIFO(status.st_mode) ? Detail::Fifo
                    : S_ISSOCK(status.st_mode) ? Detail::Socket
                                               : Detail::Device;
    return problem;
  }
  if (raw) {
    // Only the size matters: a layout given is taken at its word.
    RawLayout fitted = *raw;
    // Runs on a copy, so that what is fitted to this file does not carry over to the next one.
    if (Problem problem = FitLayout(fitted, static_cast<uint64_t>(status.st_size))) {
      problem.file = file;
      return problem;
    }
    facts.file = file;
    facts.size = status.st_size;
    facts.raw = fitted;
    return {};
  }
  facts.file = file;
  facts.size = status.st_size;

  std::optional<Format> format = FormatFromName(file);
  // Sampled when the name says raw, or when the name says nothing and the file is above 64 MiB. A
  // file whose name tells another format is read whole, whatever its size.
  if (format == Format::Raw || (!format && status.st_size > SniffLimit)) {
    ByteSource source;
    if (const Problem problem = OpenByteSource(file, source)) return problem;
    // The file may have changed since stat, so the size is taken from the source that the layouts
    // are judged on.
    facts.size = static_cast<int64_t>(source.size);
    return SuggestFor(source, file, facts);
  }
  std::vector<uint8_t> bytes;
  if (const Problem problem = ReadFileBytes(file, bytes)) return problem;
  if (!format) format = SniffFormat(bytes);
  if (*format == Format::Raw) {
    facts.size = static_cast<int64_t>(bytes.size());
    // The source is made over `bytes`, which lives until this call has returned.
    return SuggestFor(ByteSource::Of(bytes), file, facts);
  }
  // A PNG is no error, but only its name and size are told.
  if (*format == Format::Png) return {};
  Font font;
  Warnings warnings;
  FontFacts found;
  found.format = FormatName(*format);
  // These two bytes open every gzip stream. They are looked for in the file as read, and the
  // length is tested first so that a shorter file is not read past its end.
  found.gzip = bytes.size() >= 2 && bytes[0] == 0x1F && bytes[1] == 0x8B;
  if (Problem problem = ReadFont(bytes, *format, ReadOptions{}, font, warnings)) {
    // What the header says is still worth telling of a font whose glyphs cannot be taken.
    found.readable = false;
    // Zero stands for "not known" in both printers, unless a header below supplies the count.
    found.glyphs = 0;
    // A PSF name says PSF, not which: only a header tells PSF1 from PSF2.
    if (*format == Format::Psf1 || *format == Format::Psf2) found.format = "PSF";
    // A PSF header that can be read overrides the name and the defaults set above; without one
    // they stand.
    if (const std::optional<PsfHeader> header = ReadPsfHeader(bytes)) {
      found.format = FormatName(header->format);
      found.glyphs = header->glyphs;
      found.cellWidth = header->width;
      found.cellHeight = header->height;
    }
    facts.font = found;
    // A name already set by the reader is kept.
    if (problem.file.empty()) problem.file = file;
    return problem;
  }
  found.glyphs = font.Count();
  found.cellWidth = font.cellWidth;
  found.cellHeight = font.cellHeight;
  for (int64_t n = 0; n < found.glyphs; ++n)
    found.wide += font.Width(n) == 16;
  // Counts mappings, so a glyph with three code points adds three.
  found.codes = static_cast<int64_t>(font.unicode.size());
  for (const Mapping& mapping : font.unicode) {
    found.lowest = std::min(found.lowest, mapping.code);
    found.highest = std::max(found.highest, mapping.code);
  }
  for (const Problem& warning : warnings) {
    // Short glyphs become a fact for the printers and not a warning. Without a detail "<16" stands
    // in for the size, and if several such warnings come, the last one is kept.
    if (warning.status == Status::ShortGlyphs)
      found.centred = warning.detail.empty() ? "<16" : warning.detail;
    else
      Warn(warning, file);
  }
  facts.font = found;
  return {};
}

}  // namespace

// Usage errors end the run before any file is looked at. From then on each file is examined and
// printed by itself, and one that fails only changes the final status.
int RunInfo(std::span<const std::string> rawArgs) {
  static constexpr Option Known[] = {{"--json"}, {"--raw", true}};
  Args args;
  if (!ParseArgs(rawArgs, Known, args)) return ExitUsage;
  std::optional<RawLayout> raw;
  if (const std::optional<std::string> text = args.Value("--raw")) {
    RawLayout layout;
    if (!LayoutOption("--raw", *text, layout)) return ExitUsage;
    raw = layout;
  }
  if (args.operands.empty())
    return UsageError(std::string(Text{"info: no file given", "info: 파일이 없습니다"}.Pick()));
  int status = ExitOk;
  for (const std::string& file : args.operands) {
    // New for each file, so nothing learned of one shows up under the next.
    Facts facts;
    const Problem problem = Examine(file, raw, facts);
    // Printed before the complaint, so that what was learned of a file that failed is not lost.
    if (!facts.file.empty()) args.Has("--json") ? PrintJson(facts) : PrintText(facts);
    if (problem) {
      Complain(problem);
      status = ExitFailure;
    }
  }
  // Buffered output can fail as late as this, for instance on a full disk, and that must show in
  // the status.
  if (std::fflush(stdout) != 0) status = ExitFailure;
  return status;
}

}  // namespace tesvirk::tool
