#include <gtest/gtest.h>

#include "../../fuzz/find_fuzz.h"
#include "../common/files.h"

// The finder's kept inputs (tests/fixtures/fuzz/find/) through its fuzz check, which aborts on
// any broken rule; the sanitizer build catches the rest.
TEST(FindFuzzInputs, EveryKeptInputPasses) {
  int inputs = 0;
  for (const auto& entry : fs::directory_iterator(fs::path(TESVIRK_FUZZ_INPUTS) / "find")) {
    const Bytes input = ReadBytes(entry.path().string());
    SCOPED_TRACE(entry.path().filename().string());
    EXPECT_EQ(FuzzFind(input.data(), input.size()), 0);
    ++inputs;
  }
  EXPECT_GT(inputs, 0);
}
