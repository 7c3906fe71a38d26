// A disk that fills up, or takes nothing, for tests of writes that must fail and keep what was
// there; and what a folder holds, to see that no temporary was left behind.
#pragma once

#include <sys/mount.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

// A 64 KiB tmpfs mounted at a new folder for one test and taken away after it. Mounting needs
// root; Failure() says why it did not happen.
class SmallDisk {
 public:
  explicit SmallDisk(const std::filesystem::path& where) : path_(where) {
    std::filesystem::create_directory(where);
    if (::mount("tesvirk", where.c_str(), "tmpfs", 0, "size=64k") != 0)
      failure_ = std::strerror(errno);
  }
  ~SmallDisk() {
    if (failure_.empty()) ::umount2(path_.c_str(), MNT_DETACH);
  }
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;

  // Empty once mounted.
  const std::string& Failure() const { return failure_; }
  // Takes up all the room that is left.
  void Fill() const {
    std::ofstream filler(path_ / "filler", std::ios::binary);
    const std::string block(4096, '\x55');
    while (filler.write(block.data(), static_cast<std::streamsize>(block.size())) && filler.flush())
      ;
  }
  // From now on nothing can be written to it; false with errno when that fails.
  bool MakeReadOnly() const {
    return ::mount(nullptr, path_.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, "size=64k") == 0;
  }

 private:
  std::filesystem::path path_;
  std::string failure_;
};

// The names of what `folder` holds, sorted.
inline std::vector<std::string> NamesIn(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}
