// The finder's fuzz check, shared by the libFuzzer target and the test of kept inputs.
#pragma once

#include <cstddef>
#include <cstdint>

// Byte 0, when not 0, makes the source fail every read past byte 0 x 64 of the rest, as a file
// that shrinks while it is scanned; the rest is the file. Aborts on any broken rule.
int FuzzFind(const uint8_t* data, size_t size);
