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

// Reads `count` bytes at `at` of `fd` into `bytes`: FileChanged when the file ends first.
Problem ReadAt(int fd, int64_t at, size_t count, uint8_t* bytes, const std::string& path) {
  size_t done = 0;
  while (done < count) {
    const ssize_t got = ::pread(fd, bytes + done, count - done, static_cast<off_t>(at + done));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return Fail(Status::ReadFailed, path, errno);
    if (got == 0) return Fail(Status::FileChanged, path);
    done += static_cast<size_t>(got);
  }
  return {};
}

}  // namespace

Problem WriteRawLayoutOver(const Font& font, const RawLayout& layout, const std::string& original,
                           int64_t fileBytes, const ByteSink& sink) {
  int fd = -1;
  int64_t size = 0;
  if (Problem problem = OpenRegularFile(original, fd, size)) return problem;
  const struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  if (size != fileBytes || layout.count <= 0 || layout.End() > size)
    return Fail(Status::FileChanged, original);
  const auto failedSink = [&] { return Fail(Status::WriteFailed, original); };
  std::vector<uint8_t> piece;
  // The bytes from `from` to `to` as they are in the file.
  const auto copy = [&](int64_t from, int64_t to) -> Problem {
    constexpr int64_t Piece = int64_t{1} << 20;
    while (from < to) {
      const auto count = static_cast<size_t>(std::min(Piece, to - from));
      piece.resize(count);
      if (Problem problem = ReadAt(fd, from, count, piece.data(), original)) return problem;
      if (!sink(piece)) return failedSink();
      from += static_cast<int64_t>(count);
    }
    return {};
  };
  try {
    if (Problem problem = copy(0, layout.offset)) return problem;
    // The glyphs' stretch, padding between them included, with their bits put in.
    std::vector<uint8_t> stretch(static_cast<size_t>(layout.End() - layout.offset));
    if (Problem problem = ReadAt(fd, layout.offset, stretch.size(), stretch.data(), original))
      return problem;
    RawLayout alone = layout;
    alone.offset = 0;
    std::vector<uint8_t> written;
    if (Problem problem = WriteRawLayout(font, alone, stretch, written)) return problem;
    if (!sink(written)) return failedSink();
    if (Problem problem = copy(layout.End(), size)) return problem;
  } catch (const std::bad_alloc&) {
    return Fail(Status::OutOfMemory, original);
  }
  // A byte past the end: a file grown meanwhile is not the one opened.
  uint8_t past = 0;
  if (::pread(fd, &past, 1, static_cast<off_t>(size)) != 0)
    return Fail(Status::FileChanged, original);
  return {};
}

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
  if (size > MaxFileBytes) {
    Problem problem = Fail(Status::TooLarge, path);
    problem.about = Detail::FileSize;
    return problem;
  }
  layout_ = layout;
  if (Problem problem = FitLayout(layout_, static_cast<uint64_t>(size))) {
    problem.file = path;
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
