/*
 * Words the tool's messages and sends them to standard error, leaving standard output to results.
 * The language is looked up in the environment at each call. Complain and Warn build their line
 * through Print, while UsageError goes through Say.
 */
#include "Tool_text.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Problem_text.h"

namespace tesvirk::tool {

bool KoreanWanted() {
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(name);
    // An empty variable counts as unset: an empty LC_ALL with LANG=ko_KR.UTF-8 gives Korean, but
    // LC_ALL=C gives English whatever LANG says.
    if (value != nullptr && value[0] != '\0') return std::strncmp(value, "ko", 2) == 0;
  }
  return false;
}

namespace {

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
  return ProblemText(problem, KoreanWanted() ? Language::Korean : Language::English);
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

std::string JsonString(std::string_view text) {
  std::string out = "\"";
  for (const char c : text) {
    // Where char is signed, the UTF-8 bytes of Korean text are negative and would be escaped below
    // as control characters; as unsigned values they pass unchanged.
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

}  // namespace tesvirk::tool
