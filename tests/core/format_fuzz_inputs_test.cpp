/*
 * Replays stored files as ordinary tests: the target's name picks a subfolder, the bytes of each
 * entry in it go to the fuzz entry point, and the same name labels the test case, so a target
 * needs a folder under its own name.
 */
#include <gtest/gtest.h>

#include "../../fuzz/format_fuzz.h"
#include "../common/files.h"

// Each reader's kept inputs (tests/fixtures/fuzz/<format>/) through its fuzz check, which
// aborts on any broken rule; the sanitizer build catches the rest.
class FormatFuzzInputs : public ::testing::TestWithParam<FormatFuzzTarget> {};

TEST_P(FormatFuzzInputs, EveryKeptInputPasses) {
  const fs::path folder = fs::path(TESVIRK_FUZZ_INPUTS) / std::string(FormatFuzzName(GetParam()));
  int inputs = 0;
  for (const auto& entry : fs::directory_iterator(folder)) {
    const Bytes input = ReadBytes(entry.path().string());
    SCOPED_TRACE(entry.path().filename().string());
    EXPECT_EQ(FuzzFontFormat(GetParam(), input.data(), input.size()), 0);
    ++inputs;
  }
  // An empty folder would otherwise pass without checking anything; a missing one already throws
  // from directory_iterator.
  EXPECT_GT(inputs, 0);
}

INSTANTIATE_TEST_SUITE_P(Readers, FormatFuzzInputs,
                         ::testing::Values(FormatFuzzTarget::Psf1, FormatFuzzTarget::Psf2,
                                           FormatFuzzTarget::Gzip, FormatFuzzTarget::Bdf,
                                           FormatFuzzTarget::Hex, FormatFuzzTarget::Layout),
                         [](const auto& info) { return std::string(FormatFuzzName(info.param)); });
