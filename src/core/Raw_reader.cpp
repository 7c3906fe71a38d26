#include "Raw_reader.h"

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <new>
#include <utility>

#include "File_io.h"
#include "_sys_system.h"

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

RawLayoutReader::~RawLayoutReader() {
  if (glyphs_ != nullptr) ::munmap(glyphs_, mapped_);
  if (fd_ >= 0) ::close(fd_);
}

Problem RawLayoutReader::Open(const std::string& path, const RawLayout& layout) {
  path_ = path;
  int fd = -1;
  int64_t size = 0;
  if (Problem problem = OpenRegularFile(path, fd, size)) return problem;
  fd_ = fd;
  layout_ = layout;
  if (Problem problem = FitLayout(layout_, static_cast<uint64_t>(size))) {
    problem.file = path;
    return problem;
  }
  // Only the glyphs are read, so a font inside a file of any size opens if it is no larger
  // than a font file may be.
  if (layout_.End() - layout_.offset > MaxFileBytes) {
    Problem problem = Fail(Status::TooLarge, path);
    problem.about = Detail::FileSize;
    return problem;
  }
  fileBytes_ = size;
  const size_t value = static_cast<size_t>(layout_.height) * ((layout_.width + 7) / 8);
  mapped_ = static_cast<size_t>(layout_.count) * value;
  // Overcommitted memory lets a mapping larger than the machine be had, and the program is
  // killed while filling it: such a font is refused while it can still be said.
  const uint64_t memory = PhysicalMemory();
  if (memory != 0 && mapped_ > memory) return Fail(Status::OutOfMemory, path);
  // Anonymous memory is blank and takes no room until a glyph is written into it.
  void* glyphs =
      ::mmap(nullptr, mapped_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (glyphs == MAP_FAILED) {
    mapped_ = 0;
    return Fail(Status::OutOfMemory, path, errno);
  }
  glyphs_ = static_cast<uint8_t*>(glyphs);
  return {};
}

Problem RawLayoutReader::ReadOn(size_t bytes) {
  if (Done() || fd_ < 0) return {};
  const size_t glyph = layout_.GlyphBytes();
  const size_t stride = static_cast<size_t>(layout_.Stride());
  const size_t value = static_cast<size_t>(layout_.height) * ((layout_.width + 7) / 8);
  const auto count = static_cast<size_t>(
      std::clamp<int64_t>(static_cast<int64_t>(bytes / stride), 1, layout_.count - read_));
  const size_t span = (count - 1) * stride + glyph;
  // A file cut short or grown since it was opened is another file now: what it holds past here
  // may not belong with the glyphs read.
  struct stat entry;
  if (::fstat(fd_, &entry) != 0) return Fail(Status::ReadFailed, path_, errno);
  if (entry.st_size != fileBytes_) return Fail(Status::FileChanged, path_);
  try {
    step_.resize(span);
  } catch (const std::bad_alloc&) {
    return Fail(Status::OutOfMemory, path_);
  }
  const auto at = static_cast<off_t>(layout_.offset + read_ * layout_.Stride());
  size_t done = 0;
  while (done < span) {
    const ssize_t got = ::pread(fd_, step_.data() + done, span - done, at + done);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return Fail(Status::ReadFailed, path_, errno);
    if (got == 0) return Fail(Status::FileChanged, path_);
    done += static_cast<size_t>(got);
  }
  DecodeGlyphs(layout_, step_.data(), count, glyphs_ + static_cast<size_t>(read_) * value);
  read_ += static_cast<int64_t>(count);
  if (Done()) {
    if (::fstat(fd_, &entry) != 0) return Fail(Status::ReadFailed, path_, errno);
    if (entry.st_size != fileBytes_) return Fail(Status::FileChanged, path_);
    ::close(std::exchange(fd_, -1));
    std::vector<uint8_t>().swap(step_);
  }
  return {};
}

Problem RawLayoutReader::ReadAll() {
  constexpr size_t Step = size_t{8} << 20;
  while (!Done())
    if (Problem problem = ReadOn(Step)) return problem;
  return {};
}

}  // namespace tesvirk
