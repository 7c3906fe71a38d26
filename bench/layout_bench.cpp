// Reading 65,536 glyphs out of a raw file in each kind of layout, next to the least it can
// cost: copying the glyph bytes into fresh memory.
//
// Run an optimised build, e.g.
//   build/bench/layout_bench --benchmark_repetitions=5 --benchmark_report_aggregates_only=true

#include <benchmark/benchmark.h>

#include <cstdint>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "Raw_layout.h"

namespace {

using tesvirk::Font;
using tesvirk::RawLayout;

constexpr int64_t Glyphs = 65536;

const char* const Layouts[] = {"16x16",         "16x16,lsb",  "16x16,stride=40",
                               "16x16,inverse", "16x16,cols", "16x16,cols,pages,msb",
                               "8x16,lsb",      "8x16,cols"};

RawLayout LayoutOf(int64_t index) {
  RawLayout layout;
  if (tesvirk::ParseLayout(Layouts[index], layout)) std::abort();
  layout.count = Glyphs;
  return layout;
}

// A file of the layout, random bytes throughout.
const std::vector<uint8_t>& FileOf(int64_t index) {
  static std::map<int64_t, std::vector<uint8_t>> files;
  auto [entry, isNew] = files.try_emplace(index);
  if (isNew) {
    const RawLayout layout = LayoutOf(index);
    entry->second.resize(static_cast<size_t>(Glyphs * layout.Stride()));
    std::mt19937 random(static_cast<uint32_t>(index));
    for (uint8_t& byte : entry->second)
      byte = static_cast<uint8_t>(random() & random());
  }
  return entry->second;
}

void Count(benchmark::State& state, const RawLayout& layout) {
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * Glyphs *
                          static_cast<int64_t>(layout.GlyphBytes()));
  state.SetLabel(Layouts[state.range(0)]);
}

// The glyph bytes copied into a new vector.
void Floor(benchmark::State& state) {
  const RawLayout layout = LayoutOf(state.range(0));
  const std::vector<uint8_t>& file = FileOf(state.range(0));
  const size_t bytes = static_cast<size_t>(Glyphs) * layout.GlyphBytes();
  for (auto _ : state) {
    std::vector<uint8_t> copy(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(bytes));
    benchmark::DoNotOptimize(copy.data());
    benchmark::ClobberMemory();
  }
  Count(state, layout);
}

void Read(benchmark::State& state) {
  const RawLayout layout = LayoutOf(state.range(0));
  const std::vector<uint8_t>& file = FileOf(state.range(0));
  for (auto _ : state) {
    Font font;
    if (tesvirk::ReadRawLayout(file, layout, font)) std::abort();
    benchmark::DoNotOptimize(font.bits.data());
    benchmark::ClobberMemory();
  }
  Count(state, layout);
}

BENCHMARK(Floor)->DenseRange(0, std::size(Layouts) - 1)->Unit(benchmark::kMicrosecond);
BENCHMARK(Read)->DenseRange(0, std::size(Layouts) - 1)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
