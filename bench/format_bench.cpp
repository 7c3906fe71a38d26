// Reading and writing each font format in memory, next to the least any of them can cost:
// copying the glyph bytes. 65,536 glyphs of 8 x 16 or 16 x 16, with the code points 0 to 65,535.
//
// Run an optimised build, e.g.
//   build/bench/format_bench --benchmark_min_time=0.5 --benchmark_repetitions=5
//   (add --benchmark_report_aggregates_only=true for medians alone)

#include <benchmark/benchmark.h>

#include <cstdint>
#include <map>
#include <random>
#include <vector>

#include "Font_convert.h"
#include "Font_formats.h"

namespace {

using tesvirk::Font;
using tesvirk::Format;

constexpr int64_t Glyphs = 65536;

// Builds the font for a width on the first call and returns the same one afterwards. References
// stay valid while other widths are added, because a std::map doesn't move its elements.
const Font& TestFont(int32_t cellWidth) {
  static std::map<int32_t, Font> fonts;
  auto [entry, isNew] = fonts.try_emplace(cellWidth);
  if (isNew) {
    Font& font = entry->second;
    font.cellWidth = cellWidth;
    // One byte per row for each 8 pixels of width, so the width must be a multiple of 8. At 16
    // rows that is 1 MiB for width 8 and 2 MiB for width 16.
    font.bits.resize(static_cast<size_t>(Glyphs) * tesvirk::GlyphRows * (cellWidth / 8));
    // Seeding with the width gives the same glyphs on every run, so timings of separate runs
    // compare.
    std::mt19937 random(static_cast<uint32_t>(cellWidth));
    // ANDing two random values leaves each bit set with a chance of 1 in 4, so there is less ink
    // than background.
    for (uint8_t& byte : font.bits)
      byte = static_cast<uint8_t>(random() & random());
  }
  return entry->second;
}

// The encoded test font, kept per format and width, so the read benchmarks can fetch their input
// before the timed loop and pay for encoding once.
const std::vector<uint8_t>& Written(Format format, int32_t cellWidth) {
  static std::map<std::pair<Format, int32_t>, std::vector<uint8_t>> files;
  auto [entry, isNew] = files.try_emplace({format, cellWidth});
  if (isNew) {
    tesvirk::Warnings warnings;
    // A true result means failure. Aborting here keeps an empty or partial file from being
    // returned and timed.
    if (tesvirk::WriteFont(TestFont(cellWidth), format, {}, entry->second, warnings)) std::abort();
  }
  return entry->second;
}

tesvirk::ReadOptions RawOf(int32_t cellWidth) {
  tesvirk::ReadOptions options;
  options.rawCellWidth = cellWidth;
  return options;
}

void SetCounters(benchmark::State& state, int32_t cellWidth) {
  const Font& font = TestFont(cellWidth);
  // Counts glyph bytes, not file bytes, so every format's rate compares directly with Floor's.
  // Call it after the timing loop, when iterations() holds the full count.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(font.bits.size()));
  state.counters["glyphs"] = static_cast<double>(font.Count());
}

void Floor(benchmark::State& state) {
  const int32_t cellWidth = static_cast<int32_t>(state.range(0));
  const Font& font = TestFont(cellWidth);
  for (auto _ : state) {
    // A new vector each time, so the floor includes the allocation that a reader or writer also
    // needs for its result.
    std::vector<uint8_t> copy(font.bits.begin(), font.bits.end());
    benchmark::DoNotOptimize(copy.data());
    benchmark::ClobberMemory();
  }
  SetCounters(state, cellWidth);
}

template <Format format>
void Read(benchmark::State& state) {
  const int32_t cellWidth = static_cast<int32_t>(state.range(0));
  const std::vector<uint8_t>& file = Written(format, cellWidth);
  for (auto _ : state) {
    // Declared inside the loop so that each pass starts with an empty font and pays for its own
    // allocations.
    Font font;
    tesvirk::Warnings warnings;
    if (tesvirk::ReadFont(file, format, RawOf(cellWidth), font, warnings)) std::abort();
    benchmark::DoNotOptimize(font.bits.data());
  }
  SetCounters(state, cellWidth);
  // Shows how large the encoded input is next to the glyph bytes that the rate is based on.
  state.counters["file_bytes"] = static_cast<double>(file.size());
}

template <Format format>
void Write(benchmark::State& state) {
  const int32_t cellWidth = static_cast<int32_t>(state.range(0));
  const Font& font = TestFont(cellWidth);
  for (auto _ : state) {
    std::vector<uint8_t> out;
    tesvirk::Warnings warnings;
    if (tesvirk::WriteFont(font, format, {}, out, warnings)) std::abort();
    benchmark::DoNotOptimize(out.data());
  }
  SetCounters(state, cellWidth);
}

// Reading hex or BDF gives glyphs by code point; making the raw font puts them in order.
template <Format format>
void ReadToRaw(benchmark::State& state) {
  const int32_t cellWidth = static_cast<int32_t>(state.range(0));
  const std::vector<uint8_t>& file = Written(format, cellWidth);
  for (auto _ : state) {
    // The time covers both steps; what it adds to ReadHex at the same width is roughly the cost of
    // MakeRaw.
    Font font, raw;
    tesvirk::Warnings warnings;
    tesvirk::RawReport report;
    if (tesvirk::ReadFont(file, format, RawOf(cellWidth), font, warnings) ||
        tesvirk::MakeRaw(font, {}, raw, report))
      std::abort();
    benchmark::DoNotOptimize(raw.bits.data());
  }
  SetCounters(state, cellWidth);
}

// Each Arg is a cell width in pixels, which the benchmark reads back through state.range(0).
BENCHMARK(Floor)->Arg(8)->Arg(16)->Unit(benchmark::kMicrosecond);
BENCHMARK(Read<Format::Psf2>)->Name("ReadPsf2")->Arg(8)->Arg(16)->Unit(benchmark::kMicrosecond);
BENCHMARK(Read<Format::Hex>)->Name("ReadHex")->Arg(8)->Arg(16)->Unit(benchmark::kMicrosecond);
BENCHMARK(Read<Format::Bdf>)->Name("ReadBdf")->Arg(8)->Arg(16)->Unit(benchmark::kMicrosecond);
BENCHMARK(ReadToRaw<Format::Hex>)
    ->Name("ReadHexToRaw")
    ->Arg(8)
    ->Arg(16)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(Write<Format::Psf2>)->Name("WritePsf2")->Arg(8)->Arg(16)->Unit(benchmark::kMicrosecond);
BENCHMARK(Write<Format::Hex>)->Name("WriteHex")->Arg(8)->Arg(16)->Unit(benchmark::kMicrosecond);
BENCHMARK(Write<Format::Bdf>)->Name("WriteBdf")->Arg(8)->Arg(16)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
