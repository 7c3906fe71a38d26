// Saving an edited 200 MiB raw font over its own file, through the window's 저장하기 with the
// name it offers, next to `cp` of the same file and `sync` in the same run: each iteration does
// both, so the ratio is taken under the same load. Run an optimised build, e.g.
//   build/bench/save_bench --benchmark_repetitions=3 --benchmark_report_aggregates_only=true
// The files go to the system's temporary folder (TMPDIR), which must be on a disk for the
// figures to mean anything.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTest>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "Form_main.h"
#include "Ui_dialogs.h"

namespace {

namespace fs = std::filesystem;

constexpr size_t FontBytes = size_t{200} << 20;

TMainWin* Window = nullptr;
std::string FontPath;

void BM_SaveOverOwnFile(benchmark::State& state) {
  const std::string copy = FontPath + ".copy";
  const std::string command = "cp '" + FontPath + "' '" + copy + "' && sync";
  std::string offered;
  Window->Dial_Save->Responder = [&](TFileDialog& dialog) {
    offered = dialog.FileName;
    return true;
  };
  double saving = 0;
  double copying = 0;
  int64_t glyph = 0;
  for (auto _ : state) {
    // An edit of one glyph, as a pencil stroke makes it.
    const tesvirk::GlyphSpan glyphs = Window->Document->Writable();
    tesvirk::GlyphChange change = tesvirk::KeepGlyphs(glyphs, {glyph, 1});
    glyphs.Glyph(glyph)[0] ^= 0x80;
    Window->Document->Push(QStringLiteral("연필"), std::move(change));
    glyph = (glyph + 4099) % glyphs.count;
    ::sync();

    QElapsedTimer clock;
    clock.start();
    const bool saved = Window->SaveFont();
    const double save = static_cast<double>(clock.nsecsElapsed()) / 1e9;
    clock.restart();
    const bool copied = std::system(command.c_str()) == 0;
    const double cp = static_cast<double>(clock.nsecsElapsed()) / 1e9;
    if (!saved || offered != FontPath || Window->Document->IsModified() || !copied) {
      state.SkipWithError("the save or the copy failed");
      break;
    }
    saving += save;
    copying += cp;
    state.SetIterationTime(save);
  }
  fs::remove(copy);
  state.counters["cp_sync_ms"] = copying * 1e3 / static_cast<double>(state.iterations());
  state.counters["save_per_cp_sync"] = copying > 0 ? saving / copying : 0;
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * FontBytes));
}
BENCHMARK(BM_SaveOverOwnFile)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication application(argc, argv);
  FontPath =
      (fs::temp_directory_path() / ("tesvirk-save-" + std::to_string(getpid()) + ".Fnt")).string();
  {
    std::vector<uint32_t> words(FontBytes / 4);
    std::mt19937 random(5);
    for (uint32_t& word : words)
      word = random() & random();
    std::ofstream(FontPath, std::ios::binary)
        .write(reinterpret_cast<const char*>(words.data()),
               static_cast<std::streamsize>(FontBytes));
  }
  TMainWin window;
  Window = &window;
  MainWin = &window;
  window.show();
  (void)QTest::qWaitForWindowExposed(&window);
  if (!window.OpenFont(FontPath, 2)) return 1;
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  fs::remove(FontPath);
  return 0;
}
