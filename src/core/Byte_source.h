// Bytes of a file read a piece at a time, so that looking at a file of gigabytes never needs
// all of it in memory.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>

#include "Font_value.h"

namespace tesvirk {

struct ByteSource {
  uint64_t size = 0;
  // Fills `out` with the bytes at `offset`; false when they cannot be read (the file shrank
  // or failed). Never asked for bytes past `size`.
  std::function<bool(uint64_t offset, std::span<uint8_t> out)> read;

  // Bytes held in memory.
  static ByteSource Of(std::span<const uint8_t> bytes);
};

// A regular file opened for reading piece by piece; refuses folders, devices and FIFOs as
// ReadFileBytes does, but has no size limit. The source keeps the file open while it lives.
Problem OpenByteSource(const std::string& path, ByteSource& source);

}  // namespace tesvirk
