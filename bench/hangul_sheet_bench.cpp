// Opening the 조합표 window, from the menu command to its first painted screen, on Qt's
// offscreen platform, next to the floor of composing the syllables alone.
//
// Run an optimised build, e.g.
//   QT_QPA_PLATFORM=offscreen build/bench/hangul_sheet_bench --benchmark_min_time=0.5

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QMenu>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "Form_main.h"
#include "Hangul_compose.h"
#include "Ui_dialogs.h"
#include "Ui_hangul.h"

namespace {

TMainWin* Window = nullptr;

void BM_ProofSheetToFirstScreen(benchmark::State& state) {
  QAction* open = Window->N2->findChild<QAction*>("Menu_HangulSheet");
  auto* sheet = Window->findChild<THangulSheet*>("Form_HangulSheet");
  for (auto _ : state) {
    sheet->hide();
    QApplication::processEvents();
    const int paints = sheet->Image_HangulSheet->Paints();
    QElapsedTimer clock;
    clock.start();
    open->trigger();
    while (sheet->Image_HangulSheet->Paints() == paints)
      QApplication::processEvents();
    state.SetIterationTime(static_cast<double>(clock.nsecsElapsed()) / 1e9);
  }
  if (sheet->Syllables().Count() != tesvirk::SyllableCount) state.SkipWithError("no syllables");
}
BENCHMARK(BM_ProofSheetToFirstScreen)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication application(argc, argv);
  const std::string path =
      (std::filesystem::temp_directory_path() / ("tesvirk-jamo-" + std::to_string(getpid())))
          .string();
  {
    std::vector<char> bytes(11520);
    std::mt19937 random(3);
    for (char& byte : bytes)
      byte = static_cast<char>(random());
    std::ofstream(path, std::ios::binary)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  TMainWin window;
  Window = &window;
  window.show();
  window.Dial_Open->Responder = [&](TFileDialog& dialog) {
    dialog.FileName = path;
    dialog.FilterIndex = 2;
    return true;
  };
  window.Menu_LoadClick(nullptr);
  QApplication::processEvents();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::filesystem::remove(path);
  return 0;
}
