#include "Tool_text.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace tesvirk::tool {

bool KoreanWanted() {
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(name);
    if (value != nullptr && value[0] != '\0') return std::strncmp(value, "ko", 2) == 0;
  }
  return false;
}

namespace {

Text CauseOf(Status status) {
  switch (status) {
    case Status::Ok:
      return {"no problem", "문제 없음"};
    case Status::CannotOpen:
      return {"cannot be opened", "파일을 열 수 없습니다"};
    case Status::NotAFile:
      return {"is not a regular file", "일반 파일이 아닙니다"};
    case Status::TooLarge:
      return {"is too large", "파일이 너무 큽니다"};
    case Status::OutOfMemory:
      return {"not enough memory", "메모리가 부족합니다"};
    case Status::ReadFailed:
      return {"cannot be read", "파일을 읽지 못했습니다"};
    case Status::CannotCreate:
      return {"cannot be created", "파일을 생성할 수 없습니다"};
    case Status::WriteFailed:
      return {"cannot be written; any old file is left as it was",
              "파일을 저장하지 못했습니다; 원래 파일은 그대로입니다"};
    case Status::NoWholeGlyph:
      return {"is shorter than one glyph", "글자 하나보다 짧습니다"};
    case Status::Truncated:
      return {"ends before its header says it does", "헤더가 말한 것보다 일찍 끝납니다"};
    case Status::BadHeader:
      return {"has a header that cannot be", "헤더가 올바르지 않습니다"};
    case Status::BadSyntax:
      return {"has a line that is not of its format", "형식에 맞지 않는 줄이 있습니다"};
    case Status::BadGlyph:
      return {"has a glyph that does not fit a 16-row cell of 8 or 16 pixels",
              "8 또는 16 픽셀 너비, 16줄 칸에 맞지 않는 글자가 있습니다"};
    case Status::BadCode:
      return {"has a code point past U+10FFFF", "U+10FFFF를 넘는 코드 포인트가 있습니다"};
    case Status::DuplicateCode:
      return {"maps one code point to two different glyphs; the first is kept",
              "한 코드 포인트가 서로 다른 두 글자에 있습니다; 첫 번째를 씁니다"};
    case Status::ShortGlyphs:
      return {"has glyphs shorter than 16 rows; they were centred in the cell",
              "16줄보다 낮은 글자를 칸 가운데에 놓았습니다"};
    case Status::UnknownFormat:
      return {"is in a format that cannot be told", "형식을 알 수 없습니다"};
    case Status::UnsupportedCodePage:
      return {"names a code page this system cannot convert",
              "이 시스템이 변환할 수 없는 코드 페이지입니다"};
    case Status::TooManyGlyphs:
      return {"has more glyphs than the output can hold",
              "글자가 출력 형식이 담을 수 있는 것보다 많습니다"};
    case Status::EmptyFont:
      return {"has no glyph", "글자가 없습니다"};
    case Status::UncodedGlyphs:
      return {"glyphs without a code point were left out", "코드 포인트가 없는 글자를 뺐습니다"};
    case Status::CodePageNeeds256Glyphs:
      return {"a code page maps exactly 256 glyphs", "코드 페이지는 정확히 256자에 씁니다"};
    case Status::BadLayout:
      return {"malformed raw layout; one reads like 8x14,offset=0x83c0,count=256",
              "raw 배치가 올바르지 않습니다; 예: 8x14,offset=0x83c0,count=256"};
    case Status::LayoutDoesNotFit:
      return {"the raw layout does not fit the file", "raw 배치가 파일에 맞지 않습니다"};
  }
  return {"failed", "실패했습니다"};
}

void Print(std::string_view kind, const Problem& problem, std::string_view file) {
  if (file.empty()) file = problem.file;
  std::string line = "tesvirk-tool: ";
  line += kind;
  if (!file.empty()) {
    line += file;
    line += ": ";
  }
  line += Describe(problem);
  line += '\n';
  std::fputs(line.c_str(), stderr);
}

}  // namespace

std::string Describe(const Problem& problem) {
  const bool korean = KoreanWanted();
  std::string text(CauseOf(problem.status).Pick());
  std::string where;
  auto add = [&where](const std::string& part) {
    where += where.empty() ? " (" : ", ";
    where += part;
  };
  if (problem.line > 0) add((korean ? "줄 " : "line ") + std::to_string(problem.line));
  if (problem.glyph >= 0) add((korean ? "글자 " : "glyph ") + std::to_string(problem.glyph));
  if (problem.code != NoCode) {
    char code[16];
    std::snprintf(code, sizeof code, "U+%04X", problem.code);
    add(code);
  }
  if (!problem.detail.empty()) add(problem.detail);
  if (!where.empty()) where += ')';
  return text + where;
}

void Complain(const Problem& problem, std::string_view file) {
  Print({}, problem, file);
}

void Warn(const Problem& problem, std::string_view file) {
  Print(KoreanWanted() ? "경고: " : "warning: ", problem, file);
}

int UsageError(const std::string& message) {
  Say(message);
  Say(std::string(Text{"try 'tesvirk-tool --help'", "'tesvirk-tool --help'를 보십시오"}.Pick()));
  return ExitUsage;
}

void Say(const std::string& message) {
  std::fputs(("tesvirk-tool: " + message + "\n").c_str(), stderr);
}

}  // namespace tesvirk::tool
