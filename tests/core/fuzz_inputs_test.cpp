#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>

#include "../common/files.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

// The fuzz target aborts on any broken expectation; the sanitizer build catches the rest.
TEST(FuzzInputs, EveryKeptInputPasses) {
  int inputs = 0;
  for (const auto& entry : fs::directory_iterator(TESVIRK_FUZZ_INPUTS)) {
    if (!entry.is_regular_file()) continue;  // the font readers' inputs, in folders of their own
    const Bytes input = ReadBytes(entry.path().string());
    SCOPED_TRACE(entry.path().filename().string());
    EXPECT_EQ(LLVMFuzzerTestOneInput(input.data(), input.size()), 0);
    ++inputs;
  }
  EXPECT_GT(inputs, 0);
}
