// A libFuzzer target for one reader, chosen when it is built (TESVIRK_FUZZ_FORMAT).
#include "format_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return FuzzFontFormat(FormatFuzzTarget::TESVIRK_FUZZ_FORMAT, data, size);
}
