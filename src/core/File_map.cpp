#include "File_map.h"

#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <mutex>

namespace tesvirk {
namespace {

// The signal handler is the one place that must know every mapping, and it can reach nothing
// but plain memory; so the mappings are kept here, process-wide, in lock-free slots.
struct Range {
  std::atomic<uintptr_t> begin{0};
  std::atomic<uintptr_t> end{0};
  std::atomic<bool> cut{false};
};
constexpr int MaxMappings = 64;
Range ranges[MaxMappings];
struct sigaction previousAction;
size_t pageSize = 4096;
bool handlerInstalled = false;

void ActAsBefore(int sig, siginfo_t* info, void* context) {
  if ((previousAction.sa_flags & SA_SIGINFO) != 0 && previousAction.sa_sigaction != nullptr) {
    previousAction.sa_sigaction(sig, info, context);
    return;
  }
  if (previousAction.sa_handler != SIG_DFL && previousAction.sa_handler != SIG_IGN) {
    previousAction.sa_handler(sig);
    return;
  }
  // Back to the default action: a fault repeats when this returns and ends the program as it
  // would have; a signal that was sent is sent again.
  struct sigaction standard {};
  standard.sa_handler = SIG_DFL;
  sigemptyset(&standard.sa_mask);
  ::sigaction(sig, &standard, nullptr);
  if (info->si_code <= 0) ::raise(sig);
}

void OnBusError(int sig, siginfo_t* info, void* context) {
  const auto address = reinterpret_cast<uintptr_t>(info->si_addr);
  if (info->si_code > 0) {
    for (Range& range : ranges) {
      const uintptr_t begin = range.begin.load();
      const uintptr_t end = range.end.load();
      if (begin == 0 || address < begin || address >= end) continue;
      void* page = reinterpret_cast<void*>(address & ~(uintptr_t{pageSize} - 1));
      const int saved = errno;
      void* blank = ::mmap(page, pageSize, PROT_READ | PROT_WRITE,
                           MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0);
      errno = saved;
      if (blank != MAP_FAILED) {
        range.cut.store(true);
        return;
      }
      break;
    }
  }
  ActAsBefore(sig, info, context);
}

bool InstallHandler() {
  static std::once_flag once;
  std::call_once(once, [] {
    const long size = ::sysconf(_SC_PAGESIZE);
    if (size > 0) pageSize = static_cast<size_t>(size);
    struct sigaction action {};
    action.sa_sigaction = OnBusError;
    action.sa_flags = SA_SIGINFO | SA_RESTART | SA_NODEFER;
    sigemptyset(&action.sa_mask);
    handlerInstalled = ::sigaction(SIGBUS, &action, &previousAction) == 0;
  });
  return handlerInstalled;
}

bool Register(const uint8_t* bytes, size_t length) {
  const auto begin = reinterpret_cast<uintptr_t>(bytes);
  for (Range& range : ranges) {
    uintptr_t free = 0;
    if (!range.begin.compare_exchange_strong(free, begin)) continue;
    range.cut.store(false);
    range.end.store(begin + length);
    return true;
  }
  return false;
}

void Unregister(const uint8_t* bytes) {
  const auto begin = reinterpret_cast<uintptr_t>(bytes);
  for (Range& range : ranges) {
    if (range.begin.load() != begin) continue;
    range.end.store(0);
    range.begin.store(0);
    return;
  }
}

bool WasCut(const uint8_t* bytes) {
  const auto begin = reinterpret_cast<uintptr_t>(bytes);
  for (const Range& range : ranges)
    if (range.begin.load() == begin) return range.cut.load();
  return false;
}

size_t RoundUp(size_t bytes) {
  return (bytes + pageSize - 1) / pageSize * pageSize;
}

// Gives up a copy that cannot be used, keeping the errno that says why.
CopyResult Drop(void* fresh, size_t span, CopyResult result) {
  const int saved = errno;
  ::munmap(fresh, span);
  errno = saved;
  return result;
}

}  // namespace

uint8_t* MapFile(int fd, size_t length) {
  if (length == 0 || !InstallHandler()) return nullptr;
  void* mapped = ::mmap(nullptr, length, PROT_READ, MAP_PRIVATE, fd, 0);
  if (mapped == MAP_FAILED) return nullptr;
  auto* bytes = static_cast<uint8_t*>(mapped);
  if (!Register(bytes, length)) {
    ::munmap(mapped, length);
    return nullptr;
  }
  return bytes;
}

void UnmapFile(uint8_t* bytes, size_t length) {
  if (bytes == nullptr) return;
  Unregister(bytes);
  ::munmap(bytes, length);
}

CopyResult CopyMappedBytes(int fd, int64_t fileSize, uint8_t* bytes, size_t length, size_t from,
                           size_t count) {
  if (from >= length || count == 0) return CopyResult::Copied;
  // Pages written over in a private mapping are still the file's: cutting the file short
  // takes them away too. So the bytes are read into fresh pages of the program's own, which
  // are then moved into the mapping's place in one step.
  const size_t begin = from / pageSize * pageSize;
  const size_t end = std::min(length, from + std::min(count, length - from));
  const size_t span = RoundUp(end) - begin;
  void* fresh = ::mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (fresh == MAP_FAILED) return CopyResult::Failed;
  auto* into = static_cast<uint8_t*>(fresh);
  size_t done = 0;
  while (begin + done < end) {
    const ssize_t got =
        ::pread(fd, into + done, end - begin - done, static_cast<off_t>(begin + done));
    if (got > 0) {
      done += static_cast<size_t>(got);
      continue;
    }
    if (got < 0 && errno == EINTR) continue;
    return Drop(fresh, span, got < 0 ? CopyResult::Failed : CopyResult::Changed);
  }
  // A file that grew, or shrank past what was read, or was cut and grown again (a page the
  // sheet touched meanwhile was blanked), no longer holds the font that was shown.
  struct stat info;
  if (::fstat(fd, &info) != 0) return Drop(fresh, span, CopyResult::Failed);
  if (info.st_size != fileSize || WasCut(bytes)) return Drop(fresh, span, CopyResult::Changed);
  if (::mremap(fresh, span, span, MREMAP_MAYMOVE | MREMAP_FIXED, bytes + begin) == MAP_FAILED)
    return Drop(fresh, span, CopyResult::Failed);
  return CopyResult::Copied;
}

}  // namespace tesvirk
