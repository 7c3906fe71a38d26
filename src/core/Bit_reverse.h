// Bytes with their bits in the other order, as a run: what reading a font stored with its
// leftmost pixel in bit 0, and mirroring a glyph's rows, both come down to.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tesvirk {

// Reverses the bits of each of the eight bytes at once.
inline uint64_t ReverseBitsOfBytes(uint64_t x) {
  x = ((x >> 1) & 0x5555555555555555u) | ((x & 0x5555555555555555u) << 1);
  x = ((x >> 2) & 0x3333333333333333u) | ((x & 0x3333333333333333u) << 2);
  return ((x >> 4) & 0x0F0F0F0F0F0F0F0Fu) | ((x & 0x0F0F0F0F0F0F0F0Fu) << 4);
}

// Writes `length` bytes of `in` to `out` (the same place allowed) with the bits of each byte
// reversed and then xored with `flip`; with `swapPairs` the two bytes of each pair change
// places too, which mirrors rows of 16 pixels. 16 bytes a step where the processor can.
void ReverseByteBits(const uint8_t* in, uint8_t* out, size_t length, uint8_t flip, bool swapPairs);

}  // namespace tesvirk
