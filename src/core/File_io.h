// Moving bytes between files and memory without blocking on odd files or losing old ones.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "Font_value.h"

namespace tesvirk {

// The largest file a font is read from: 2 GiB - 1.
constexpr int64_t MaxFileBytes = 0x7FFFFFFF;

// Opens a regular file for reading into `fd` (the caller closes it), its size in `size`;
// folders, devices and FIFOs are refused without blocking, each said as what it is.
Problem OpenRegularFile(const std::string& path, int& fd, int64_t& size);

// Reads the whole of a regular file, refusing folders, devices and FIFOs without blocking, and
// anything past MaxFileBytes. A file that holds fewer or more bytes than its size said when it was
// opened changed while it was read: FileChanged, and `bytes` is left as it was.
Problem ReadFileBytes(const std::string& path, std::vector<uint8_t>& bytes);

// Replaces `path` with `bytes` safely: a temporary file beside it, flushed, renamed over it.
// A symbolic link is followed, a regular file's permissions are kept; a target that is not a
// regular file (a device, a FIFO) is written in place. On failure the old file is untouched and
// no temporary is left.
Problem ReplaceFile(const std::string& path, std::span<const uint8_t> bytes);

// Takes the next bytes of a file being written; false when they could not be written.
using ByteSink = std::function<bool(std::span<const uint8_t> bytes)>;
// ReplaceFile for bytes made while they are written, so that a large output is never held
// whole: `produce` hands them to the sink it is given. A Problem it returns, or a sink that
// fails, leaves the old file as it was; the Problem is then returned. With `holes`, pieces of
// nothing but zeros are skipped over rather than written, so that a copy of a sparse file of
// gigabytes takes no more disk than the file did.
Problem ReplaceFileWith(const std::string& path,
                        const std::function<Problem(const ByteSink& sink)>& produce,
                        bool holes = false);

}  // namespace tesvirk
