// A large file shown before it is read: its bytes mapped copy-on-write, so the first of them can
// be drawn at once, then made the program's own copy a step at a time.
//
// Another program may cut the file short while it is mapped. Touching a page past the file's
// new end would kill the program with SIGBUS; a mapping made here has a blank page put in its
// place instead, and is marked as cut: what it shows is no longer the file, and no copy of it is
// taken as the file's bytes.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tesvirk {

// The first `length` bytes of the open file `fd`, mapped privately; nullptr when the mapping
// cannot be had. `length` must be more than 0 and may reach past the file's end.
uint8_t* MapFile(int fd, size_t length);

// Ends a mapping made by MapFile.
void UnmapFile(uint8_t* bytes, size_t length);

enum class CopyResult {
  Copied,   // the bytes asked for are now the program's own
  Changed,  // the file is not `fileSize` bytes long any more, or was cut short meanwhile
  Failed,   // the file could not be read, or there was no memory for the copy; errno says why
};

// Makes bytes [from, from + count) of a mapping the program's own copy, so that later changes to
// the file no longer reach them. `fd` is the mapped file, `fileSize` its size when it was mapped.
// Only Copied leaves bytes that are the file's; after anything else the mapping is fit only to
// be ended. After Failed, errno says why.
CopyResult CopyMappedBytes(int fd, int64_t fileSize, uint8_t* bytes, size_t length, size_t from,
                           size_t count);

}  // namespace tesvirk
