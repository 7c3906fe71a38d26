// Composing every Hangul syllable from a jamo font, next to the least it can cost: copying the
// same 357,504 bytes of glyphs.
//
// Run an optimised build, e.g.
//   build/bench/hangul_bench --benchmark_min_time=0.5

#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <vector>

#include "Hangul_compose.h"

namespace {

std::vector<uint8_t> RandomJamo(const tesvirk::HangulLayout& layout) {
  std::vector<uint8_t> bytes(static_cast<size_t>(layout.Bytes()));
  std::mt19937 random(7);
  for (uint8_t& byte : bytes)
    byte = static_cast<uint8_t>(random());
  return bytes;
}

void BM_ComposeAllSyllables(benchmark::State& state) {
  const tesvirk::HangulLayout& layout =
      tesvirk::HangulLayouts()[static_cast<size_t>(state.range(0))];
  const std::vector<uint8_t> bytes = RandomJamo(layout);
  tesvirk::JamoFont jamo;
  if (tesvirk::JamoFont::Open(bytes, layout, 0, false, jamo)) state.SkipWithError("layout");
  for (auto _ : state) {
    tesvirk::Font font = tesvirk::ComposeSyllables(jamo);
    benchmark::DoNotOptimize(font.bits.data());
    benchmark::ClobberMemory();
  }
  state.SetLabel(layout.name);
  state.SetBytesProcessed(state.iterations() * tesvirk::SyllableCount * 32);
}
BENCHMARK(BM_ComposeAllSyllables)->Arg(0)->Arg(1);

// The floor: a fresh vector of the syllables' size filled from bytes already at hand.
void BM_CopySyllableBytes(benchmark::State& state) {
  const size_t size = static_cast<size_t>(tesvirk::SyllableCount) * 32;
  std::vector<uint8_t> source(size, 0x5A);
  for (auto _ : state) {
    std::vector<uint8_t> copy(source.begin(), source.end());
    benchmark::DoNotOptimize(copy.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(size));
}
BENCHMARK(BM_CopySyllableBytes);

}  // namespace

BENCHMARK_MAIN();
