// Runs the built tesvirk-tool as a user would, with a locale of the test's choosing, and keeps
// what it printed.
#pragma once

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

#include "../common/files.h"

struct ToolResult {
  int status = -1;  // the exit status, or -1 when the tool did not exit normally
  std::string out;
  std::string err;
};

// Runs the tool with `args` in `dir`; `env` entries ("LANG=ko_KR.UTF-8") replace the locale
// variables, which are otherwise unset. `input` is its standard input when not empty.
inline ToolResult RunTool(const std::vector<std::string>& args, const TempDir& dir,
                          const std::vector<std::string>& env = {}, const std::string& input = {}) {
  const std::string outPath = dir / ".stdout";
  const std::string errPath = dir / ".stderr";
  const std::string inPath = dir / ".stdin";
  WriteBytes(inPath, Bytes(input.begin(), input.end()));
  const pid_t child = ::fork();
  if (child == 0) {
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG", "LANGUAGE"})
      ::unsetenv(name);
    for (const std::string& entry : env)
      ::putenv(const_cast<char*>(entry.c_str()));
    const int in = ::open(inPath.c_str(), O_RDONLY);
    const int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (in < 0 || out < 0 || err < 0 || ::chdir(dir.Path().c_str()) != 0) ::_exit(127);
    ::dup2(in, 0);
    ::dup2(out, 1);
    ::dup2(err, 2);
    std::vector<char*> argv{const_cast<char*>(TESVIRK_TOOL)};
    for (const std::string& arg : args)
      argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    ::execv(TESVIRK_TOOL, argv.data());
    ::_exit(127);
  }
  ToolResult result;
  int status = 0;
  if (child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status))
    result.status = WEXITSTATUS(status);
  const Bytes out = ReadBytes(outPath);
  const Bytes err = ReadBytes(errPath);
  result.out.assign(out.begin(), out.end());
  result.err.assign(err.begin(), err.end());
  return result;
}

// A request the tool turns down, or a failure that must leave an old output as it was: what
// is run, the exit status and a part of what it says on standard error.
struct RefusalCase {
  const char* name;
  std::vector<std::string> args;
  int status;
  std::string err;
};

inline void PrintTo(const RefusalCase& c, std::ostream* os) {
  *os << c.name;
}
