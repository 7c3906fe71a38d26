/*
 * Checks and writes a command's result, to standard output for a dash or else to a named file. The
 * check has to run first, while the input is still intact. Both steps report their own failures
 * and return an exit status.
 */
#include <sys/stat.h>

#include <cstdio>

#include "File_io.h"
#include "Tool_cli.h"
#include "Tool_text.h"

namespace tesvirk::tool {

int CheckOutputIsNoInput(const std::string& out, std::span<const std::string> inputs) {
  struct stat output {};
  if (out == "-" || ::stat(out.c_str(), &output) != 0) return ExitOk;
  for (const std::string& in : inputs) {
    struct stat input {};
    if (::stat(in.c_str(), &input) != 0) continue;
    // Device and inode together identify a file, so a link or another spelling of the path is
    // caught too.
    if (input.st_dev != output.st_dev || input.st_ino != output.st_ino) continue;
    Say(KoreanWanted() ? out + ": 입력 " + in + "과(와) 같은 파일이어서 쓰지 않았습니다"
                       : out + ": is the same file as the input " + in + "; nothing was written");
    return ExitFailure;
  }
  return ExitOk;
}

int WriteOutput(const std::string& path, std::span<const uint8_t> bytes) {
  if (path == "-") {
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), stdout) == bytes.size();
    if (!written || std::fflush(stdout) != 0) {
      Complain(StandardOutputFailure(), Text{"standard output", "표준 출력"}.Pick());
      return ExitFailure;
    }
    return ExitOk;
  }
  if (const Problem problem = ReplaceFile(path, bytes)) {
    Complain(problem, path);
    return ExitFailure;
  }
  return ExitOk;
}

}  // namespace tesvirk::tool
