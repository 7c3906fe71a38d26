// info: what a file's size says about it as a raw font, and what a font file's header says.
#include <sys/stat.h>

#include <cstdio>
#include <string>

#include "Tool_cli.h"
#include "Tool_text.h"

namespace tesvirk::tool {

namespace {

struct Suggestion {
  int64_t size;
  Text text;
};

constexpr Suggestion Suggestions[] = {
    {4096, {"256 glyphs 8x16, a PC text-mode font", "8x16 글자 256개, PC 텍스트 모드 글꼴"}},
    {2048,
     {"128 glyphs 8x16, or 256 of 8x8, which this program does not show",
      "8x16 글자 128개, 또는 이 프로그램이 보여 주지 않는 8x8 글자 256개"}},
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

const Suggestion* SuggestionFor(int64_t size) {
  for (const Suggestion& suggestion : Suggestions)
    if (suggestion.size == size) return &suggestion;
  return nullptr;
}

std::string JsonString(std::string_view text) {
  std::string out = "\"";
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (byte < 0x20) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", byte);
      out += escaped;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

struct Facts {
  std::string file;
  int64_t size = 0;
};

void PrintText(const Facts& facts) {
  const bool korean = KoreanWanted();
  const int64_t size = facts.size;
  std::string out = facts.file + ": " + std::to_string(size) + (korean ? " 바이트\n" : " bytes\n");
  for (const int64_t glyphBytes : {16, 32}) {
    out += glyphBytes == 16 ? "  8x16: " : "  16x16: ";
    const std::string glyphs = std::to_string(size / glyphBytes);
    const std::string tail = std::to_string(size % glyphBytes);
    out += korean ? "글자 " + glyphs + "개, 남는 바이트 " + tail + "\n"
                  : glyphs + " glyphs, " + tail + " tail bytes\n";
  }
  if (const Suggestion* suggestion = SuggestionFor(size)) {
    out += korean ? "  추정: " : "  suggests: ";
    out += suggestion->text.Pick();
    out += '\n';
  }
  std::fputs(out.c_str(), stdout);
}

// Scripts read the JSON, so its words do not change with the locale.
void PrintJson(const Facts& facts) {
  const int64_t size = facts.size;
  const Suggestion* suggestion = SuggestionFor(size);
  std::string out = "{\"file\":" + JsonString(facts.file) + ",\"size\":" + std::to_string(size) +
                    ",\"glyphs_8x16\":" + std::to_string(size / 16) +
                    ",\"tail_8x16\":" + std::to_string(size % 16) +
                    ",\"glyphs_16x16\":" + std::to_string(size / 32) +
                    ",\"tail_16x16\":" + std::to_string(size % 32) +
                    ",\"suggests\":" + (suggestion ? JsonString(suggestion->text.en) : "null") +
                    "}\n";
  std::fputs(out.c_str(), stdout);
}

Problem Examine(const std::string& file, Facts& facts) {
  struct stat status {};
  if (::stat(file.c_str(), &status) != 0) return Failure(Status::CannotOpen, file);
  if (!S_ISREG(status.st_mode)) return Failure(Status::NotAFile, file);
  facts.file = file;
  facts.size = status.st_size;
  return {};
}

}  // namespace

int RunInfo(std::span<const std::string> rawArgs) {
  static constexpr Option Known[] = {{"--json"}};
  Args args;
  if (!ParseArgs(rawArgs, Known, args)) return ExitUsage;
  if (args.operands.empty())
    return UsageError(std::string(Text{"info: no file given", "info: 파일이 없습니다"}.Pick()));
  int status = ExitOk;
  for (const std::string& file : args.operands) {
    Facts facts;
    if (const Problem problem = Examine(file, facts)) {
      Complain(problem);
      status = ExitFailure;
      continue;
    }
    args.Has("--json") ? PrintJson(facts) : PrintText(facts);
  }
  if (std::fflush(stdout) != 0) status = ExitFailure;
  return status;
}

}  // namespace tesvirk::tool
