// Moving bytes between files and memory without blocking on odd files or losing old ones.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "Font_value.h"

namespace tesvirk {

// The largest file a font is read from: 2 GiB - 1.
constexpr int64_t MaxFileBytes = 0x7FFFFFFF;

// Reads the whole of a regular file, refusing folders, devices and FIFOs without blocking, and
// anything past MaxFileBytes.
Problem ReadFileBytes(const std::string& path, std::vector<uint8_t>& bytes);

// Replaces `path` with `bytes` safely: a temporary file beside it, flushed, renamed over it.
// A symbolic link is followed, a regular file's permissions are kept; a target that is not a
// regular file (a device, a FIFO) is written in place. On failure the old file is untouched and
// no temporary is left.
Problem ReplaceFile(const std::string& path, std::span<const uint8_t> bytes);

}  // namespace tesvirk
