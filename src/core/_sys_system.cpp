/*
 * Sends short messages to one process-wide sink, or to standard error while none is installed, and
 * asks POSIX for file and memory sizes, answering 0 when a call fails.
 */
#include "_sys_system.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <limits>
#include <utility>

namespace {

TNoticeSink& Sink() {
  static TNoticeSink sink;
  return sink;
}

}  // namespace

TNoticeSink SetNoticeSink(TNoticeSink sink) {
  // Hands the former sink back so that a caller can install it again later; an empty sink brings
  // back standard error.
  return std::exchange(Sink(), std::move(sink));
}

int32_t ShowNotice(const char* caption, const char* format, ...) {
  char text[256];
  va_list args;
  va_start(args, format);
  const int written = std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  if (written < 0) text[0] = '\0';
  // A cut text ends on a whole UTF-8 character.
  if (written >= static_cast<int>(sizeof text)) {
    // Steps back from the last of the 255 kept bytes to the lead byte of its character. A
    // three-byte lead at 253 gives 253 + 3 = 256 > 255, so the text is cut at 253.
    const size_t kept = sizeof text - 1;
    size_t start = kept - 1;
    while (start > 0 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80)
      --start;
    const auto lead = static_cast<unsigned char>(text[start]);
    const size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
    if (start + length > kept) text[start] = '\0';
  }

  if (const TNoticeSink& sink = Sink()) return sink(caption, text);
  std::fprintf(stderr, "%s: %s\n", caption, text);
  return IDOK;
}

int32_t FileSizeOf(const char* fileName) {
  struct stat entry;
  if (fileName == nullptr || ::stat(fileName, &entry) != 0) return 0;
  if (entry.st_size > std::numeric_limits<int32_t>::max()) return FileSizeTooLarge;
  return static_cast<int32_t>(entry.st_size);
}

uint64_t PhysicalMemory() {
  const long pages = ::sysconf(_SC_PHYS_PAGES);
  const long pageSize = ::sysconf(_SC_PAGESIZE);
  if (pages <= 0 || pageSize <= 0) return 0;
  // Widened first, so that the product is taken in 64 bits.
  return static_cast<uint64_t>(pages) * static_cast<uint64_t>(pageSize);
}
