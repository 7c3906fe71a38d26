#include "File_io.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <new>
#include <utility>

namespace tesvirk {
namespace {

Problem Fail(Status status, const std::string& path, int error = 0, Detail about = Detail::None) {
  Problem problem;
  problem.status = status;
  problem.file = path;
  problem.error = error;
  problem.about = about;
  return problem;
}

// What a file that is not a regular one is.
Detail KindOf(mode_t mode) {
  if (S_ISDIR(mode)) return Detail::Folder;
  if (S_ISFIFO(mode)) return Detail::Fifo;
  if (S_ISSOCK(mode)) return Detail::Socket;
  return Detail::Device;
}

// Closes a descriptor on every way out.
class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int Get() const { return fd_; }
  int Release() { return std::exchange(fd_, -1); }
  // Closes now, so that a failing close can be told.
  bool Close() {
    const int fd = fd_;
    fd_ = -1;
    return ::close(fd) == 0;
  }

 private:
  int fd_;
};

bool WriteAll(int fd, std::span<const uint8_t> bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t written = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (written == 0) {
      errno = ENOSPC;
      return false;
    }
    done += static_cast<size_t>(written);
  }
  return true;
}

// Where the link chain from `path` ends; the path itself when it is no link. The last link's
// target need not exist yet.
std::string FinalTarget(const std::string& path) {
  std::string current = path;
  for (int hops = 0; hops < 40; ++hops) {
    char target[PATH_MAX];
    const ssize_t length = ::readlink(current.c_str(), target, sizeof target - 1);
    if (length < 0) return current;
    target[length] = '\0';
    if (target[0] == '/') {
      current = target;
    } else {
      const size_t slash = current.rfind('/');
      current =
          slash == std::string::npos ? std::string(target) : current.substr(0, slash + 1) + target;
    }
  }
  return current;
}

// A producer that throws leaves no temporary behind either.
// Small pieces are written whatever they hold: a hole is worth it only for whole blocks.
bool IsAllZero(std::span<const uint8_t> bytes) {
  return bytes.size() >= 4096 && bytes[0] == 0 &&
         std::memcmp(bytes.data(), bytes.data() + 1, bytes.size() - 1) == 0;
}

Problem Produce(const std::function<Problem(const ByteSink& sink)>& produce, const ByteSink& sink) {
  try {
    return produce(sink);
  } catch (const std::bad_alloc&) {
    return Fail(Status::OutOfMemory, {});
  } catch (...) {
    return Fail(Status::WriteFailed, {});
  }
}

}  // namespace

Problem OpenRegularFile(const std::string& path, int& fd, int64_t& size) {
  // O_NONBLOCK keeps the open of a FIFO with no writer from waiting; the type is then checked.
  Fd file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
  if (file.Get() < 0) {
    if (errno == EISDIR) return Fail(Status::NotAFile, path, errno, Detail::Folder);
    return Fail(Status::CannotOpen, path, errno);
  }
  struct stat info;
  if (::fstat(file.Get(), &info) != 0) return Fail(Status::ReadFailed, path, errno);
  if (!S_ISREG(info.st_mode)) return Fail(Status::NotAFile, path, 0, KindOf(info.st_mode));
  size = info.st_size;
  fd = file.Release();
  return {};
}

Problem ReadFileBytes(const std::string& path, std::vector<uint8_t>& bytes) {
  int opened = -1;
  int64_t size = 0;
  if (Problem problem = OpenRegularFile(path, opened, size)) return problem;
  Fd file(opened);
  if (size > MaxFileBytes) return Fail(Status::TooLarge, path, 0, Detail::FileSize);

  std::vector<uint8_t> read;
  try {
    read.resize(static_cast<size_t>(size));
  } catch (const std::bad_alloc&) {
    return Fail(Status::OutOfMemory, path);
  }
  size_t done = 0;
  while (done < read.size()) {
    const ssize_t got = ::read(file.Get(), read.data() + done, read.size() - done);
    if (got < 0) {
      if (errno == EINTR) continue;
      return Fail(Status::ReadFailed, path, errno);
    }
    if (got == 0) return Fail(Status::FileChanged, path);
    done += static_cast<size_t>(got);
  }
  // Bytes past the size fstat gave mean the file grew meanwhile.
  for (;;) {
    uint8_t more;
    const ssize_t got = ::read(file.Get(), &more, 1);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return Fail(Status::ReadFailed, path, errno);
    if (got > 0) return Fail(Status::FileChanged, path);
    break;
  }
  bytes = std::move(read);
  return {};
}

Problem ReplaceFile(const std::string& path, std::span<const uint8_t> bytes) {
  return ReplaceFileWith(path, [bytes](const ByteSink& sink) {
    return sink(bytes) ? Problem{} : Fail(Status::WriteFailed, {});
  });
}

Problem ReplaceFileWith(const std::string& path,
                        const std::function<Problem(const ByteSink& sink)>& produce, bool holes) {
  const std::string target = FinalTarget(path);

  struct stat info;
  const bool exists = ::stat(target.c_str(), &info) == 0;
  if (exists && S_ISDIR(info.st_mode))
    return Fail(Status::CannotCreate, path, EISDIR, Detail::Folder);
  // The first failing call's errno, which later clean-up calls would overwrite.
  int error = 0;
  const auto failed = [&error](bool ok) {
    if (!ok && error == 0) error = errno != 0 ? errno : EIO;
    return ok;
  };
  if (exists && !S_ISREG(info.st_mode)) {
    // A device or FIFO cannot be renamed over; it takes the bytes as they come.
    Fd out(::open(target.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (out.Get() < 0) return Fail(Status::CannotCreate, path, errno, KindOf(info.st_mode));
    const int flags = ::fcntl(out.Get(), F_GETFL);
    if (flags >= 0) ::fcntl(out.Get(), F_SETFL, flags & ~O_NONBLOCK);
    bool written = true;
    Problem made = Produce(produce, [&](std::span<const uint8_t> bytes) {
      written = written && failed(WriteAll(out.Get(), bytes));
      return written;
    });
    if (made) {
      if (made.file.empty()) made.file = path;
      if (made.status == Status::WriteFailed && made.error == 0) made.error = error;
      return made;
    }
    if (!written || !failed(out.Close())) return Fail(Status::WriteFailed, path, error);
    return {};
  }

  // Renaming over a file its owner made read-only would get round what the mode says.
  if (exists && ::access(target.c_str(), W_OK) != 0) return Fail(Status::CannotCreate, path, errno);

  const size_t slash = target.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : target.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
  std::string temporary =
      (slash == std::string::npos ? std::string() : folder) + "." + name + ".XXXXXX";
  Fd out(::mkostemp(temporary.data(), O_CLOEXEC));
  if (out.Get() < 0) return Fail(Status::CannotCreate, path, errno);

  const mode_t mode = exists ? (info.st_mode & 07777) : [] {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return static_cast<mode_t>(0666 & ~mask);
  }();
  // Only root can give the copy the old owner; anyone else's copy is their own. The mode comes
  // after, as a change of owner clears set-id bits.
  if (exists) (void)!::fchown(out.Get(), info.st_uid, info.st_gid);
  bool ok = failed(::fchmod(out.Get(), mode) == 0);
  Problem made;
  uint64_t written = 0;
  if (ok) {
    made = Produce(produce, [&](std::span<const uint8_t> bytes) {
      if (holes && IsAllZero(bytes)) {
        ok = ok && failed(::lseek(out.Get(), static_cast<off_t>(bytes.size()), SEEK_CUR) >= 0);
      } else {
        ok = ok && failed(WriteAll(out.Get(), bytes));
      }
      written += bytes.size();
      return ok;
    });
  }
  // A hole at the end is only a length.
  if (holes) ok = ok && failed(::ftruncate(out.Get(), static_cast<off_t>(written)) == 0);
  ok = ok && !made && failed(::fsync(out.Get()) == 0);
  ok = failed(out.Close()) && ok;
  ok = ok && failed(::rename(temporary.c_str(), target.c_str()) == 0);
  if (!ok) {
    ::unlink(temporary.c_str());
    if (made && made.status != Status::WriteFailed) {
      if (made.file.empty()) made.file = path;
      return made;
    }
    return Fail(Status::WriteFailed, path, made.error != 0 ? made.error : error);
  }
  // The rename is made lasting by syncing the folder; a folder that cannot be opened still holds
  // the complete file.
  Fd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.Get() >= 0) ::fsync(dir.Get());
  return {};
}

}  // namespace tesvirk
