// The tool's words: English, or Korean when the locale asks for it, and how a Problem is told.
#pragma once

#include <cerrno>
#include <string>
#include <string_view>
#include <utility>

#include "Font_value.h"

namespace tesvirk::tool {

constexpr int ExitOk = 0;
constexpr int ExitFailure = 1;
constexpr int ExitUsage = 2;

// Korean when the first of LC_ALL, LC_MESSAGES and LANG that is set starts with "ko", the way
// gettext picks a language; it needs no installed locale.
bool KoreanWanted();

// One text in both languages; the locale picks.
struct Text {
  std::string_view en;
  std::string_view ko;
  std::string_view Pick() const { return KoreanWanted() ? ko : en; }
};

inline Problem Failure(Status status, std::string file = {}) {
  Problem problem;
  problem.status = status;
  problem.file = std::move(file);
  return problem;
}

// A write to standard output that failed, with the system's cause.
inline Problem StandardOutputFailure() {
  Problem problem = Failure(Status::WriteFailed);
  problem.about = Detail::StandardOutput;
  problem.error = errno;
  return problem;
}

// What a Problem says, in the locale's language: where, what went wrong and why.
std::string Describe(const Problem& problem);

// "tesvirk-tool: FILE: cause" on standard error; the file is the Problem's when `file` is empty.
void Complain(const Problem& problem, std::string_view file = {});
void Warn(const Problem& problem, std::string_view file = {});
// A usage error: the message and a pointer to --help. Returns ExitUsage.
int UsageError(const std::string& message);
// Any other message on standard error, prefixed with the program's name.
void Say(const std::string& message);

// `text` as a JSON string, quotes included.
std::string JsonString(std::string_view text);

}  // namespace tesvirk::tool
