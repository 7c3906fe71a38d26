// Notices and file sizes: the two services the font store asks of the system.
#pragma once

#include <cstdint>
#include <functional>

// Button code a notice box returns when it was closed with OK.
constexpr int32_t IDOK = 1;

// FileSizeOf's answer for a file too large to be told in 32 bits.
constexpr int32_t FileSizeTooLarge = -1;

// Shows a modal notice under `caption` with the printf-style `format`, and returns the code
// of the button that closed it. The text is cut at 255 bytes.
int32_t ShowNotice(const char* caption, const char* format, ...)
    __attribute__((format(printf, 2, 3)));

// The size the directory records for `fileName`, without opening the file: 0 when there is no
// such entry, FileSizeTooLarge when the size does not fit a signed 32-bit number.
int32_t FileSizeOf(const char* fileName);

// The machine's physical memory in bytes, or 0 when it cannot be told.
uint64_t PhysicalMemory();

// Where notices go. The window installs its message box here; without one, notices are
// written to standard error so that a tool built on the core still tells its user.
using TNoticeSink = std::function<int32_t(const char* caption, const char* text)>;
TNoticeSink SetNoticeSink(TNoticeSink sink);
