/*
 * Reads, replaces and maps files in a temporary folder and checks both the reported Problem, which
 * tests true on failure, and what is left on disk. Reads start with a marker byte in the buffer to
 * show that a refusal does not touch it; replacements are followed by a listing of the folder to
 * show that no temporary file stays behind. Some tests need root and others need an ordinary user,
 * so no single run covers them all.
 */
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

#include "../common/files.h"
#include "../common/small_disk.h"
#include "File_io.h"
#include "File_map.h"

#include <gtest/gtest.h>

using tesvirk::Problem;
using tesvirk::Status;

namespace {

Problem Failure(Status status) {
  // Only the status is set. The file name is left out so that the tests can see ReplaceFileWith
  // add it.
  Problem problem;
  problem.status = status;
  return problem;
}

}  // namespace

// A mapping refuses what a read refuses and shows the same bytes.
TEST(ReadFileBytes, ReadsRegularFilesAndRefusesTheRestWithoutBlocking) {
  TempDir dir;
  WriteBytes(dir / "font.fnt", {1, 2, 3});
  WriteBytes(dir / "empty.fnt", {});
  fs::create_directory(dir / "folder.fnt");
  ASSERT_EQ(::mkfifo((dir / "fifo.fnt").c_str(), 0600), 0);
  // One byte more than a signed 32-bit size can hold.
  ASSERT_TRUE(MakeSparse(dir / "two_gib.fnt", off_t{1} << 31));
  fs::create_symlink(dir / "font.fnt", dir / "link.fnt");

  struct Case {
    std::string name;
    Status status;
    Bytes bytes;
  };
  // Refused files expect {9}, the marker the buffer starts with. The empty file expects {}: it is
  // a successful read and must clear the buffer.
  const Case cases[] = {
      {"font.fnt", Status::Ok, {1, 2, 3}},    {"empty.fnt", Status::Ok, {}},
      {"link.fnt", Status::Ok, {1, 2, 3}},    {"folder.fnt", Status::NotAFile, {9}},
      {"fifo.fnt", Status::NotAFile, {9}},    {"/dev/null", Status::NotAFile, {9}},
      {"/dev/zero", Status::NotAFile, {9}},   {"missing.fnt", Status::CannotOpen, {9}},
      {"two_gib.fnt", Status::TooLarge, {9}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = c.name[0] == '/' ? c.name : dir / c.name;
    Bytes bytes{9};
    // Nobody writes to the fifo, so an ordinary blocking open would hang here, and reading
    // /dev/zero to its end would never finish.
    const Problem problem = tesvirk::ReadFileBytes(path, bytes);
    EXPECT_EQ(problem.status, c.status);
    EXPECT_EQ(bytes, c.bytes);
    if (problem) {
      EXPECT_EQ(problem.file, path);
    }
  }
}

// A file that yields fewer or more bytes than its size said changed while it was read: what was
// read of it is not taken.
TEST(ReadFileBytes, AFileOfAnotherSizeThanItSaidChanged) {
  // /proc says 0 bytes and yields more; a sysfs attribute says 4096 and yields a few.
  std::vector<std::string> paths = {"/proc/self/status"};
  // Which of these attributes exist depends on the kernel, so the first that really says 4096 and
  // yields less is taken. If none does, only the /proc file, which yields too much, is tested.
  for (const char* path : {"/sys/kernel/mm/transparent_hugepage/enabled", "/sys/kernel/profiling",
                           "/sys/kernel/uevent_seqnum"}) {
    struct stat info;
    if (::stat(path, &info) == 0 && info.st_size == 4096 && ReadBytes(path).size() < 4096) {
      paths.push_back(path);
      break;
    }
  }
  for (const std::string& path : paths) {
    SCOPED_TRACE(path);
    Bytes bytes{9};
    const Problem problem = tesvirk::ReadFileBytes(path, bytes);
    EXPECT_EQ(problem.status, Status::FileChanged);
    EXPECT_EQ(problem.file, path);
    EXPECT_EQ(bytes, Bytes{9});
  }
}

TEST(ReadFileBytes, RefusesAFileItMayNotRead) {
  if (::geteuid() == 0) GTEST_SKIP() << "root reads every file";
  TempDir dir;
  WriteBytes(dir / "locked.fnt", {1});
  fs::permissions(dir / "locked.fnt", fs::perms::none);
  Bytes bytes;
  EXPECT_EQ(tesvirk::ReadFileBytes(dir / "locked.fnt", bytes).status, Status::CannotOpen);
}

TEST(ReplaceFile, WritesTheWholeFileAndLeavesNoTemporary) {
  TempDir dir;
  const Bytes bytes = RandomBytes(100000, 7);
  EXPECT_FALSE(tesvirk::ReplaceFile(dir / "new.fnt", bytes));
  EXPECT_EQ(ReadBytes(dir / "new.fnt"), bytes);

  // The old file is much longer than the new bytes, so a write over it that did not cut it would
  // leave a tail. Empty input is valid too and gives a file of 0 bytes.
  WriteBytes(dir / "old.fnt", Bytes(300000, 0xFF));
  EXPECT_FALSE(tesvirk::ReplaceFile(dir / "old.fnt", {bytes.data(), 16}));
  EXPECT_EQ(ReadBytes(dir / "old.fnt"), Bytes(bytes.begin(), bytes.begin() + 16));
  EXPECT_FALSE(tesvirk::ReplaceFile(dir / "old.fnt", {}));
  EXPECT_EQ(fs::file_size(dir / "old.fnt"), 0u);

  EXPECT_EQ(NamesIn(dir.Path()), (std::vector<std::string>{"new.fnt", "old.fnt"}));
}

TEST(ReplaceFile, TakesBytesAsTheyAreMadeAndKeepsTheOldFileWhenMakingFails) {
  TempDir dir;
  const std::string path = dir / "out.png";
  // The producer hands over ten pieces of 5000 bytes and stops as soon as the sink returns false,
  // passing the failure on.
  const auto inPieces = [](const tesvirk::ByteSink& sink) {
    const Bytes piece(5000, 0x5A);
    for (int i = 0; i < 10; ++i)
      if (!sink(piece)) return Failure(Status::WriteFailed);
    return Problem{};
  };
  EXPECT_FALSE(tesvirk::ReplaceFileWith(path, inPieces));
  EXPECT_EQ(ReadBytes(path), Bytes(50000, 0x5A));

  // Fails after the sink has already taken 100 bytes, so the check of the old contents below
  // proves that bytes handed over early do not reach the file before the producer succeeds.
  const auto failsHalfway = [](const tesvirk::ByteSink& sink) {
    sink(Bytes(100, 1));
    return Failure(Status::TooLarge);
  };
  const Problem failed = tesvirk::ReplaceFileWith(path, failsHalfway);
  EXPECT_EQ(failed.status, Status::TooLarge);
  EXPECT_EQ(failed.file, path);
  // An exception from the producer must not escape: bad_alloc comes back as a status. The return
  // type is spelled out because the body has no return to deduce it from.
  const auto throws = [](const tesvirk::ByteSink& sink) -> Problem {
    sink(Bytes(100, 1));
    throw std::bad_alloc();
  };
  EXPECT_EQ(tesvirk::ReplaceFileWith(path, throws).status, Status::OutOfMemory);
  EXPECT_EQ(ReadBytes(path), Bytes(50000, 0x5A));
  EXPECT_EQ(NamesIn(dir.Path()), (std::vector<std::string>{"out.png"}));
}

TEST(ReplaceFile, KeepsTheOldFilesPermissions) {
  TempDir dir;
  for (const mode_t mode : {mode_t{0600}, mode_t{0640}, mode_t{0755}, mode_t{0444}}) {
    SCOPED_TRACE(mode);
    const std::string path = dir / "font.fnt";
    WriteBytes(path, {1});
    // Set explicitly, since the mode a file is created with is cut down by the umask.
    ASSERT_EQ(::chmod(path.c_str(), mode), 0);
    EXPECT_FALSE(tesvirk::ReplaceFile(path, Bytes{2, 3}));
    struct stat info;
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    // The mask keeps the permission bits and drops the file type that st_mode also holds.
    EXPECT_EQ(info.st_mode & 07777, mode);
    EXPECT_EQ(ReadBytes(path), (Bytes{2, 3}));
    fs::remove(path);
  }
}

TEST(ReplaceFile, FollowsSymbolicLinksAndReplacesTheTarget) {
  TempDir dir;
  fs::create_directory(dir / "real");
  WriteBytes(dir / "real/font.fnt", {1});
  // A relative target counts from the link's own folder, not from the current one. The chain goes
  // through two links before it reaches the file, and both must still be links afterwards.
  fs::create_symlink("real/font.fnt", dir / "relative.fnt");
  fs::create_symlink(dir / "relative.fnt", dir / "chain.fnt");
  fs::create_symlink(dir / "real/later.fnt", dir / "dangling.fnt");

  EXPECT_FALSE(tesvirk::ReplaceFile(dir / "chain.fnt", Bytes{5, 6}));
  EXPECT_TRUE(fs::is_symlink(dir / "chain.fnt"));
  EXPECT_TRUE(fs::is_symlink(dir / "relative.fnt"));
  EXPECT_EQ(ReadBytes(dir / "real/font.fnt"), (Bytes{5, 6}));

  // A link to a file that does not exist yet creates that file where the link points.
  EXPECT_FALSE(tesvirk::ReplaceFile(dir / "dangling.fnt", Bytes{7}));
  EXPECT_TRUE(fs::is_symlink(dir / "dangling.fnt"));
  EXPECT_EQ(ReadBytes(dir / "real/later.fnt"), (Bytes{7}));

  EXPECT_EQ(NamesIn(dir.Path()),
            (std::vector<std::string>{"chain.fnt", "dangling.fnt", "real", "relative.fnt"}));
  EXPECT_EQ(NamesIn(dir.Path() / "real"), (std::vector<std::string>{"font.fnt", "later.fnt"}));
}

TEST(ReplaceFile, WritesDevicesAndFifosInPlace) {
  EXPECT_FALSE(tesvirk::ReplaceFile("/dev/null", Bytes{1, 2, 3}));
  // Renaming a temporary over the path would turn the device into a regular file, so this checks
  // that it is still a device.
  EXPECT_TRUE(fs::is_character_file("/dev/null"));

  TempDir dir;
  const std::string fifo = dir / "fifo.fnt";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // No reader: refused at once rather than waiting for one.
  EXPECT_EQ(tesvirk::ReplaceFile(fifo, Bytes{1}).status, Status::CannotCreate);

  // Opening for reading with O_NONBLOCK succeeds without a writer, and once a reader exists the
  // writer's open succeeds too. The three bytes then wait in the pipe, so one thread can do both
  // ends.
  const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  EXPECT_FALSE(tesvirk::ReplaceFile(fifo, Bytes{4, 5, 6}));
  uint8_t got[8] = {};
  EXPECT_EQ(::read(reader, got, sizeof got), 3);
  EXPECT_EQ(Bytes(got, got + 3), (Bytes{4, 5, 6}));
  ::close(reader);
  EXPECT_TRUE(fs::is_fifo(fifo));
}

TEST(ReplaceFile, RefusesAFolderAndAMissingFolder) {
  TempDir dir;
  fs::create_directory(dir / "folder.fnt");
  EXPECT_EQ(tesvirk::ReplaceFile(dir / "folder.fnt", Bytes{1}).status, Status::CannotCreate);
  // A missing parent folder is an error and is not created, as the listing below shows.
  EXPECT_EQ(tesvirk::ReplaceFile(dir / "nowhere/font.fnt", Bytes{1}).status, Status::CannotCreate);
  EXPECT_EQ(NamesIn(dir.Path()), (std::vector<std::string>{"folder.fnt"}));
}

TEST(ReplaceFile, AFullDiskLeavesTheOldFileAndNoTemporary) {
  if (::geteuid() != 0) GTEST_SKIP() << "mounting a small file system needs root";
  TempDir dir;
  const std::string disk = dir / "disk";
  const SmallDisk small(disk);
  if (!small.Failure().empty()) GTEST_SKIP() << "cannot mount a tmpfs here: " << small.Failure();

  const std::string path = disk + "/font.fnt";
  const Bytes old = RandomBytes(16 * 1024, 3);
  WriteBytes(path, old);
  ASSERT_EQ(ReadBytes(path), old);

  // The old 16 KiB fit on the disk and these 128 KiB do not, so the write fails partway. The old
  // bytes survive only if the new ones went somewhere else first.
  const Problem problem = tesvirk::ReplaceFile(path, RandomBytes(128 * 1024, 4));
  EXPECT_EQ(problem.status, Status::WriteFailed);
  EXPECT_EQ(problem.file, path);
  EXPECT_EQ(ReadBytes(path), old);
  EXPECT_EQ(NamesIn(disk), (std::vector<std::string>{"font.fnt"}));
}

TEST(ReplaceFile, AReadOnlyFileOrFolderIsRefusedAndKept) {
  if (::geteuid() == 0) GTEST_SKIP() << "root writes into every file and folder";
  TempDir dir;
  fs::create_directory(dir / "locked");
  WriteBytes(dir / "locked/font.fnt", {1});
  // Without write permission on the folder no temporary can be created beside the file.
  fs::permissions(dir / "locked", fs::perms::owner_read | fs::perms::owner_exec);
  EXPECT_EQ(tesvirk::ReplaceFile(dir / "locked/font.fnt", Bytes{2}).status, Status::CannotCreate);
  EXPECT_EQ(ReadBytes(dir / "locked/font.fnt"), (Bytes{1}));
  // Gives the permissions back so that the folder's contents can be deleted again.
  fs::permissions(dir / "locked", fs::perms::owner_all);

  // Here the folder is writable, so a rename over the file would succeed; the refusal has to come
  // from the file's own permissions.
  WriteBytes(dir / "readonly.fnt", {1});
  fs::permissions(dir / "readonly.fnt", fs::perms::owner_read);
  EXPECT_EQ(tesvirk::ReplaceFile(dir / "readonly.fnt", Bytes{2}).status, Status::CannotCreate);
  EXPECT_EQ(ReadBytes(dir / "readonly.fnt"), (Bytes{1}));
}

// A mapping made for a font reads blank where its file was cut away, and what it blanked is never
// copied as the file's bytes, not even once the file is as long as before; any other bus error
// still ends the program, as it would without the font's mapping.
TEST(MapFile, ReadsBlankPastACutAndLeavesOtherBusErrorsFatal) {
  TempDir dir;
  const std::string path = dir / "cut.fnt";
  constexpr size_t Size = 1 << 16;
  WriteBytes(path, Bytes(Size, 0x5A));
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  uint8_t* mapped = tesvirk::MapFile(fd, Size);
  ASSERT_NE(mapped, nullptr);
  EXPECT_EQ(mapped[0], 0x5A);
  // The rest of the page that holds the new end reads as zeros by itself. The last byte of the
  // mapping lies on a page with no file behind it (with 4 KiB pages), where a plain mapping would
  // raise SIGBUS.
  ASSERT_EQ(::truncate(path.c_str(), 100), 0);
  EXPECT_EQ(mapped[99], 0x5A);
  EXPECT_EQ(mapped[100], 0);
  EXPECT_EQ(mapped[Size - 1], 0);

  // Takes death by a signal or a nonzero exit, since a handler such as a sanitizer's may turn the
  // bus error into an exit code.
  const auto diedOfIt = [](int status) { return !WIFEXITED(status) || WEXITSTATUS(status) != 0; };
  // Runs in a child process, on a mapping made with mmap directly. Volatile keeps the read from
  // being dropped, and both outcomes exit with 0, so a child that survives the read fails the
  // test.
  EXPECT_EXIT(
      {
        const auto* other = static_cast<const volatile uint8_t*>(
            ::mmap(nullptr, Size, PROT_READ, MAP_PRIVATE, fd, 0));
        std::exit(other[Size - 1] == 0 ? 0 : 0);
      },
      diedOfIt, "");

  using tesvirk::CopyResult;
  // The file has its old length again, so its size alone no longer shows that it was cut; the
  // mapping must remember what it blanked.
  ASSERT_EQ(::truncate(path.c_str(), Size), 0);
  EXPECT_EQ(tesvirk::CopyMappedBytes(fd, Size, mapped, Size, 0, Size), CopyResult::Changed);
  tesvirk::UnmapFile(mapped, Size);
  // A mapping of the file as it is now copies it, and only at the size it was mapped at.
  for (const int64_t said : {int64_t{Size}, int64_t{Size} - 1}) {
    uint8_t* again = tesvirk::MapFile(fd, Size);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(tesvirk::CopyMappedBytes(fd, said, again, Size, 0, Size),
              said == Size ? CopyResult::Copied : CopyResult::Changed);
    if (said == Size) {
      // Lengthening a file fills it with zeros, so only its first 100 bytes still hold 0x5A.
      EXPECT_EQ(again[99], 0x5A);
      EXPECT_EQ(again[Size - 1], 0);
    }
    tesvirk::UnmapFile(again, Size);
  }
  ::close(fd);
}
