// Ranking the layouts a raw file could be in: a PC font of 4 KiB, a 16 x 16 plane of 2 MiB, and
// a file of 2 GiB - 1 bytes that no usual count fits, so every cell is looked at. Only a sample
// of a large file is read, so the last should cost about what the first does.
//
// Run an optimised build, e.g.
//   build/bench/suggest_bench --benchmark_repetitions=5 --benchmark_report_aggregates_only=true

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "Layout_suggest.h"

namespace {

// The byte at `offset` of a font of 8 x 16 glyphs with blank edges: ink from a hash of the
// offset, kept off the top and bottom two rows and the outer columns.
uint8_t FontByte(uint64_t offset) {
  const uint64_t row = offset % 16;
  if (row < 2 || row > 13) return 0;
  uint64_t x = offset * 0x9E3779B97F4A7C15ull;
  x ^= x >> 29;
  return static_cast<uint8_t>(x & 0x7E);
}

tesvirk::ByteSource Generated(uint64_t size) {
  tesvirk::ByteSource source;
  source.size = size;
  source.read = [](uint64_t offset, std::span<uint8_t> out) {
    for (size_t i = 0; i < out.size(); ++i)
      out[i] = FontByte(offset + i);
    return true;
  };
  return source;
}

void Suggest(benchmark::State& state) {
  const tesvirk::ByteSource source = Generated(static_cast<uint64_t>(state.range(0)));
  std::vector<tesvirk::LayoutSuggestion> suggestions;
  for (auto _ : state) {
    if (tesvirk::SuggestLayouts(source, suggestions)) state.SkipWithError("read failed");
    benchmark::DoNotOptimize(suggestions.data());
  }
  state.counters["suggestions"] = static_cast<double>(suggestions.size());
}
BENCHMARK(Suggest)
    ->Arg(4096)
    ->Arg(2 << 20)
    ->Arg((int64_t{1} << 31) - 1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The same through the file reader: a sparse file of 2 GiB - 1 bytes in the temporary folder,
// its first 64 KiB a font and the rest holes.
void SuggestFile(benchmark::State& state) {
  const char* folder = std::getenv("TMPDIR");
  std::string path = std::string(folder != nullptr ? folder : "/tmp") + "/suggest-bench-XXXXXX";
  const int fd = ::mkstemp(path.data());
  if (fd < 0) {
    state.SkipWithError("cannot make the file");
    return;
  }
  std::vector<uint8_t> head(64 << 10);
  for (size_t i = 0; i < head.size(); ++i)
    head[i] = FontByte(i);
  const bool made = ::write(fd, head.data(), head.size()) == static_cast<ssize_t>(head.size()) &&
                    ::ftruncate(fd, (off_t{1} << 31) - 1) == 0;
  ::close(fd);
  tesvirk::ByteSource source;
  if (!made || tesvirk::OpenByteSource(path, source)) {
    ::unlink(path.c_str());
    state.SkipWithError("cannot make the file");
    return;
  }
  std::vector<tesvirk::LayoutSuggestion> suggestions;
  for (auto _ : state) {
    if (tesvirk::SuggestLayouts(source, suggestions)) state.SkipWithError("read failed");
    benchmark::DoNotOptimize(suggestions.data());
  }
  ::unlink(path.c_str());
}
BENCHMARK(SuggestFile)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
