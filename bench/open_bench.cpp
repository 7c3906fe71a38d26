// Opening a font in the shown window, from the open dialog's answer to the first screen painted,
// for the 65,536-glyph font and for a 200 MiB one already in the page cache; next to the floor
// of copying the same bytes into fresh memory. The memory the window added is reported with
// each: at the first screen, and once the whole font has come in. Built with tesvirk_bench.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QTest>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "Form_main.h"
#include "Ui_dialogs.h"
#include "Ui_sheet.h"

namespace {

std::vector<uint8_t> FontBytes(size_t size) {
  std::mt19937 random(static_cast<uint32_t>(size));
  std::vector<uint8_t> bytes(size);
  for (uint8_t& byte : bytes)
    byte = static_cast<uint8_t>(random() & random());
  return bytes;
}

std::filesystem::path WriteFont(const std::vector<uint8_t>& bytes, const std::string& name) {
  const std::filesystem::path path = std::filesystem::temp_directory_path() / name;
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  return path;
}

double ResidentMiB() {
  long pages = 0;
  long resident = 0;
  std::ifstream("/proc/self/statm") >> pages >> resident;
  return double(resident) * double(::sysconf(_SC_PAGESIZE)) / (1 << 20);
}

void BM_OpenToFirstScreen(benchmark::State& state) {
  const size_t size = size_t(state.range(0));
  const std::filesystem::path path = WriteFont(FontBytes(size), "tesvirk-open.fnt");
  const std::filesystem::path small = WriteFont(FontBytes(4096), "tesvirk-open-small.fnt");

  TMainWin window;
  MainWin = &window;
  window.show();
  if (!QTest::qWaitForWindowExposed(&window)) state.SkipWithError("no window");
  double firstScreen = 0;
  double whole = 0;
  for (auto _ : state) {
    state.PauseTiming();
    window.OpenFont(small.string(), 1);
    QCoreApplication::processEvents();
    const double before = ResidentMiB();
    window.Dial_Open->Responder = [&](TFileDialog& dialog) {
      dialog.FileName = path.string();
      dialog.FilterIndex = 2;
      return true;
    };
    state.ResumeTiming();

    window.Btn_LoadClick(nullptr);
    window.Sb_Font->viewport()->repaint();

    state.PauseTiming();
    if (window.Sb_Font->Glyphs().count != int64_t(size / 32)) state.SkipWithError("not opened");
    firstScreen = std::max(firstScreen, ResidentMiB() - before);
    FontStore.ReadAll();
    QCoreApplication::processEvents();
    whole = std::max(whole, ResidentMiB() - before);
    state.ResumeTiming();
  }
  state.counters["added_MiB_first_screen"] = firstScreen;
  state.counters["added_MiB_whole"] = whole;
  MainWin = nullptr;
  std::filesystem::remove(path);
  std::filesystem::remove(small);
}

// The floor: the same bytes copied into memory of the program's own, as reading the file
// does at the least.
void BM_CopyFloor(benchmark::State& state) {
  const size_t size = size_t(state.range(0));
  const std::vector<uint8_t> bytes = FontBytes(size);
  for (auto _ : state) {
    std::unique_ptr<uint8_t[]> copy(new uint8_t[size]);
    std::memcpy(copy.get(), bytes.data(), size);
    benchmark::DoNotOptimize(copy.get());
    benchmark::ClobberMemory();
  }
}

constexpr int64_t Plane = 65536 * 32;
constexpr int64_t Large = int64_t{200} << 20;

// Fixed rounds: reading the whole font in between is not timed, and would otherwise be
// repeated for as long as the timed part needs to fill the benchmark's minimum time.
BENCHMARK(BM_OpenToFirstScreen)
    ->ArgName("bytes")
    ->Arg(Plane)
    ->Arg(Large)
    ->Iterations(10)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_CopyFloor)
    ->ArgName("bytes")
    ->Arg(Plane)
    ->Arg(Large)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
