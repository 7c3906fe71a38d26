// A libFuzzer target for the font finder.
#include "find_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return FuzzFind(data, size);
}
