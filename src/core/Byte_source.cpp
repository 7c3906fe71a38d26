/*
 * Gives memory and regular files one interface: a size fixed at creation and a closure that fills
 * the whole requested span or returns false. Opening reports failure as a Problem; a later read
 * reports only false.
 */
#include "Byte_source.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>

namespace tesvirk {
namespace {

Problem Fail(Status status, const std::string& path, int error = 0) {
  Problem problem;
  problem.status = status;
  problem.file = path;
  problem.error = error;
  return problem;
}

}  // namespace

ByteSource ByteSource::Of(std::span<const uint8_t> bytes) {
  ByteSource source;
  source.size = bytes.size();
  // Captures the span, not its bytes, so the caller's memory must outlive every copy of the
  // source.
  source.read = [bytes](uint64_t offset, std::span<uint8_t> out) {
    // Subtracting avoids the wrap that offset + out.size() could have: with size 10 and offset 8,
    // 3 bytes exceed the 2 left.
    if (offset > bytes.size() || out.size() > bytes.size() - offset) return false;
    if (!out.empty()) std::memcpy(out.data(), bytes.data() + offset, out.size());
    return true;
  };
  return source;
}

Problem OpenByteSource(const std::string& path, ByteSource& source) {
  // O_NONBLOCK keeps the open of a FIFO with no writer from waiting; the type is then checked.
  const int raw = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (raw < 0) return Fail(errno == EISDIR ? Status::NotAFile : Status::CannotOpen, path, errno);
  // std::function needs a copyable closure, so copies share the descriptor and the last one closes
  // it.
  const std::shared_ptr<int> fd(new int(raw), [](int* held) {
    ::close(*held);
    delete held;
  });
  struct stat info;
  if (::fstat(*fd, &info) != 0) return Fail(Status::ReadFailed, path, errno);
  if (!S_ISREG(info.st_mode)) return Fail(Status::NotAFile, path);

  ByteSource opened;
  opened.size = static_cast<uint64_t>(info.st_size);
  const uint64_t size = opened.size;
  opened.read = [fd, size](uint64_t offset, std::span<uint8_t> out) {
    if (offset > size || out.size() > size - offset) return false;
    size_t done = 0;
    while (done < out.size()) {
      // pread leaves the shared file position alone; short reads continue at offset + done.
      const ssize_t got =
          ::pread(*fd, out.data() + done, out.size() - done, static_cast<off_t>(offset + done));
      if (got < 0) {
        if (errno == EINTR) continue;
        return false;
      }
      // The file ended early: it shrank after it was opened.
      if (got == 0) return false;
      done += static_cast<size_t>(got);
    }
    return true;
  };
  // Assigned only on success, so a failed open leaves the caller's source unchanged.
  source = std::move(opened);
  return {};
}

}  // namespace tesvirk
