#include <gtest/gtest.h>

#include "../../fuzz/clip_fuzz.h"
#include "../common/files.h"

// Each clipboard reader's kept inputs (tests/fixtures/fuzz/clip_*/) through its fuzz check,
// which aborts on any broken rule; the sanitizer build catches the rest.
class ClipFuzzInputs : public ::testing::TestWithParam<ClipFuzzTarget> {};

TEST_P(ClipFuzzInputs, EveryKeptInputPasses) {
  const fs::path folder = fs::path(TESVIRK_FUZZ_INPUTS) / std::string(ClipFuzzName(GetParam()));
  int inputs = 0;
  for (const auto& entry : fs::directory_iterator(folder)) {
    const Bytes input = ReadBytes(entry.path().string());
    SCOPED_TRACE(entry.path().filename().string());
    EXPECT_EQ(FuzzClipboard(GetParam(), input.data(), input.size()), 0);
    ++inputs;
  }
  EXPECT_GT(inputs, 0);
}

INSTANTIATE_TEST_SUITE_P(Readers, ClipFuzzInputs,
                         ::testing::Values(ClipFuzzTarget::Text, ClipFuzzTarget::Image,
                                           ClipFuzzTarget::Data),
                         [](const auto& info) { return std::string(ClipFuzzName(info.param)); });
