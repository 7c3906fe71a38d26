// Scanning 64 MiB for fonts, next to md5sum over the same cached file in the same run, and the
// hits the finder reports at its default score in those font-free bytes.
//
// The file is made from programs and libraries of this system (taken in name order, every
// 23rd of 100 kB to 8 MB), text, gzip data and random bytes; none of it holds a raw font.
// Run an optimised build, e.g.
//   build/bench/find_bench --benchmark_repetitions=3 --benchmark_report_aggregates_only=true
// and compare Find's time with Md5sum's.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "Byte_source.h"
#include "Font_find.h"

namespace {

namespace fs = std::filesystem;

constexpr uint64_t FileBytes = uint64_t{64} << 20;

const std::string& FontFreeFile() {
  static const std::string path = [] {
    const std::string file = (fs::temp_directory_path() / "tesvirk-find-bench.bin").string();
    std::vector<std::string> sources;
    for (const char* folder : {"/usr/bin", "/usr/lib/x86_64-linux-gnu"}) {
      std::error_code error;
      for (const auto& entry : fs::directory_iterator(folder, error)) {
        if (!entry.is_regular_file(error) || entry.is_symlink(error)) continue;
        const auto size = entry.file_size(error);
        if (size > 100000 && size < 8000000) sources.push_back(entry.path().string());
      }
    }
    std::sort(sources.begin(), sources.end());
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    uint64_t written = 0;
    auto append = [&](const std::string& name) {
      std::ifstream in(name, std::ios::binary);
      std::vector<char> bytes((std::istreambuf_iterator<char>(in)),
                              std::istreambuf_iterator<char>());
      const size_t take =
          static_cast<size_t>(std::min<uint64_t>(bytes.size(), FileBytes - written));
      out.write(bytes.data(), static_cast<std::streamsize>(take));
      written += take;
    };
    append("/usr/share/common-licenses/GPL-3");
    append("/usr/share/doc/cmake/changelog.gz");
    std::mt19937 random(1);
    std::vector<char> noise(size_t{2} << 20);
    for (char& byte : noise)
      byte = static_cast<char>(random());
    out.write(noise.data(), static_cast<std::streamsize>(noise.size()));
    written += noise.size();
    for (size_t i = 0; written < FileBytes; i = (i + 23) % std::max<size_t>(1, sources.size()))
      append(sources[i]);
    return file;
  }();
  return path;
}

void Find(benchmark::State& state) {
  const std::string& file = FontFreeFile();
  int64_t shown = 0;
  for (auto _ : state) {
    tesvirk::ByteSource source;
    if (tesvirk::OpenByteSource(file, source)) {
      state.SkipWithError("cannot open the file");
      return;
    }
    std::vector<tesvirk::FontHit> hits;
    tesvirk::FindFonts(source, hits);
    shown = std::count_if(hits.begin(), hits.end(), [](const tesvirk::FontHit& hit) {
      return hit.score >= tesvirk::DefaultMinScore;
    });
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * FileBytes));
  state.counters["false_hits_per_100MiB"] = static_cast<double>(shown) * 100.0 / 64.0;
}
BENCHMARK(Find)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

// md5sum as its own process on the same file, cached by the scans before it.
void Md5sum(benchmark::State& state) {
  const std::string command = "md5sum '" + FontFreeFile() + "' > /dev/null";
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) {
      state.SkipWithError("md5sum failed");
      return;
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * FileBytes));
}
BENCHMARK(Md5sum)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
