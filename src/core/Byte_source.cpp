#include "Byte_source.h"

#include "File_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>

namespace tesvirk {
ByteSource ByteSource::Of(std::span<const uint8_t> bytes) {
  ByteSource source;
  source.size = bytes.size();
  source.read = [bytes](uint64_t offset, std::span<uint8_t> out) {
    if (offset > bytes.size() || out.size() > bytes.size() - offset) return false;
    if (!out.empty()) std::memcpy(out.data(), bytes.data() + offset, out.size());
    return true;
  };
  return source;
}

Problem OpenByteSource(const std::string& path, ByteSource& source) {
  int raw = -1;
  int64_t fileSize = 0;
  if (Problem problem = OpenRegularFile(path, raw, fileSize)) return problem;
  const std::shared_ptr<int> fd(new int(raw), [](int* held) {
    ::close(*held);
    delete held;
  });

  ByteSource opened;
  opened.size = static_cast<uint64_t>(fileSize);
  const uint64_t size = opened.size;
  opened.read = [fd, size](uint64_t offset, std::span<uint8_t> out) {
    if (offset > size || out.size() > size - offset) return false;
    size_t done = 0;
    while (done < out.size()) {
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
  source = std::move(opened);
  return {};
}

}  // namespace tesvirk
