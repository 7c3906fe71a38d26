// A libFuzzer target for one clipboard reader, chosen when it is built (TESVIRK_CLIP_FUZZ).
#include "clip_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return FuzzClipboard(ClipFuzzTarget::TESVIRK_CLIP_FUZZ, data, size);
}
