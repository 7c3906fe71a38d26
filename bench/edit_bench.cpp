// The glyph operations on every glyph of a 65,536-glyph 16 x 16 font (2 MiB), and undoing them,
// next to the least such a change can cost: copying the font's bytes, as the change must keep
// them to be undone.
//
// Run an optimised build, e.g.
//   build/bench/edit_bench --benchmark_min_time=0.5 --benchmark_repetitions=5
//   --benchmark_enable_random_interleaving=true --benchmark_report_aggregates_only=true

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "Glyph_edit.h"

namespace {

using tesvirk::GlyphOp;

constexpr int64_t Glyphs = 65536;

tesvirk::Font& TestFont() {
  static tesvirk::Font font = [] {
    tesvirk::Font made;
    made.cellWidth = 16;
    made.bits.resize(static_cast<size_t>(Glyphs) * made.GlyphBytes());
    std::mt19937 random(16);
    for (uint8_t& byte : made.bits)
      byte = static_cast<uint8_t>(random() & random());
    return made;
  }();
  return font;
}

void SetCounters(benchmark::State& state) {
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(TestFont().bits.size()));
}

// The font's bytes into fresh memory, as an edit's record of them is.
void BM_CopyFloor(benchmark::State& state) {
  const std::vector<uint8_t>& bits = TestFont().bits;
  for (auto _ : state) {
    std::vector<uint8_t> copy(bits);
    benchmark::DoNotOptimize(copy.data());
    benchmark::ClobberMemory();
  }
  SetCounters(state);
}

// The font's bytes into memory had already: the copy alone.
void BM_CopyInPlace(benchmark::State& state) {
  const std::vector<uint8_t>& bits = TestFont().bits;
  std::vector<uint8_t> copy(bits.size());
  for (auto _ : state) {
    std::memcpy(copy.data(), bits.data(), bits.size());
    benchmark::DoNotOptimize(copy.data());
    benchmark::ClobberMemory();
  }
  SetCounters(state);
}

void BM_Apply(benchmark::State& state, GlyphOp op) {
  const tesvirk::GlyphSpan span = tesvirk::GlyphSpan::Of(TestFont());
  for (auto _ : state) {
    tesvirk::GlyphChange change;
    if (tesvirk::ApplyOp(span, {{0, Glyphs}}, op, change)) state.SkipWithError("refused");
    benchmark::DoNotOptimize(change.patches.data());
    benchmark::ClobberMemory();
  }
  SetCounters(state);
}

// Undoing and redoing cost the same: one change swapped back and forth.
void BM_Undo(benchmark::State& state, GlyphOp op) {
  const tesvirk::GlyphSpan span = tesvirk::GlyphSpan::Of(TestFont());
  tesvirk::GlyphChange change;
  if (tesvirk::ApplyOp(span, {{0, Glyphs}}, op, change)) state.SkipWithError("refused");
  for (auto _ : state) {
    tesvirk::SwapChange(span, change);
    benchmark::ClobberMemory();
  }
  SetCounters(state);
}

BENCHMARK(BM_CopyFloor)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CopyInPlace)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Apply, Invert, GlyphOp::Invert)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Apply, FlipH, GlyphOp::FlipH)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Undo, Invert, GlyphOp::Invert)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Undo, FlipH, GlyphOp::FlipH)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
