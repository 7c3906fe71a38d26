#include <cstdio>

#include "File_io.h"
#include "Tool_cli.h"
#include "Tool_text.h"

namespace tesvirk::tool {

int WriteOutput(const std::string& path, std::span<const uint8_t> bytes) {
  if (path == "-") {
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), stdout) == bytes.size();
    if (!written || std::fflush(stdout) != 0) {
      Complain(Failure(Status::WriteFailed), Text{"standard output", "표준 출력"}.Pick());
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
