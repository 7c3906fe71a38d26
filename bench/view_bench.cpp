// The window's view of the sheet: an 800 x 500 view painted straight from the glyph bytes at
// 1x and 8x, for a sheet that just fills the view and for the 65,536-glyph sheet, and one zoom
// step of the real window from the key press to the repainted view. Built with tesvirk_bench,
// whose main runs it.

#include <benchmark/benchmark.h>

#include <QAction>
#include <QImage>
#include <QScrollBar>
#include <QTest>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "Form_main.h"
#include "Ui_dialogs.h"
#include "Ui_sheet.h"

namespace {

constexpr int ViewWidth = 800;
constexpr int ViewHeight = 500;

// Glyph bytes with about three bits in eight set, the same on every run.
std::vector<uint8_t> GlyphBytes(int64_t glyphs) {
  std::mt19937 random(static_cast<uint32_t>(glyphs));
  std::vector<uint8_t> bytes(static_cast<size_t>(glyphs) * 32);
  for (uint8_t& byte : bytes)
    byte = static_cast<uint8_t>(random() & (random() | random()));
  return bytes;
}

// An 800 x 500 view from the middle of a two-byte sheet at the zoom given.
void BM_ViewAtZoom(benchmark::State& state) {
  const int64_t glyphs = state.range(0);
  const int zoom = static_cast<int>(state.range(1));
  const std::vector<uint8_t> bytes = GlyphBytes(glyphs);
  const tesvirk::GlyphView view{bytes.data(), glyphs, 16};
  tesvirk::SheetLayout layout;
  layout.scale = zoom;
  const int64_t top = std::max<int64_t>(0, (layout.Height(glyphs) - ViewHeight) / 2);

  TSheetImage image(nullptr, QStringLiteral("sheet"));
  image.resize(ViewWidth, ViewHeight);
  image.Show(view, zoom, 0, top);
  QImage target(ViewWidth, ViewHeight, QImage::Format_ARGB32_Premultiplied);
  for (auto _ : state) {
    image.render(&target);
    benchmark::DoNotOptimize(target.constBits());
    benchmark::ClobberMemory();
  }
  state.SetLabel("sheet " + std::to_string(layout.Width(16)) + "x" +
                 std::to_string(layout.Height(glyphs)) + ", view from y " + std::to_string(top));
}

// One zoom step of the shown window on the 65,536-glyph font, from Ctrl+plus or Ctrl+minus to
// the sheet area painted again, going up to 8x and back down in turn.
void BM_ZoomStep(benchmark::State& state) {
  const std::filesystem::path path = std::filesystem::temp_directory_path() / "tesvirk-zoom.fnt";
  const std::vector<uint8_t> bytes = GlyphBytes(65536);
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));

  TMainWin window;
  MainWin = &window;
  window.show();
  window.activateWindow();
  if (!QTest::qWaitForWindowExposed(&window)) state.SkipWithError("no window");
  window.Dial_Open->Responder = [&](TFileDialog& dialog) {
    dialog.FileName = path.string();
    dialog.FilterIndex = 2;
    return true;
  };
  window.Btn_LoadClick(nullptr);
  std::filesystem::remove(path);
  if (window.Sb_Font->Glyphs().count != 65536) state.SkipWithError("load failed");
  window.Sb_Font->verticalScrollBar()->setValue(window.Sb_Font->verticalScrollBar()->maximum() / 2);
  window.Sb_Font->setFocus();

  int direction = 1;
  for (auto _ : state) {
    if (window.Sb_Font->Zoom() == TSheetArea::MaxZoom) direction = -1;
    if (window.Sb_Font->Zoom() == TSheetArea::MinZoom) direction = 1;
    QTest::keyClick(window.Sb_Font, direction > 0 ? Qt::Key_Plus : Qt::Key_Minus,
                    Qt::ControlModifier);
    window.Sb_Font->viewport()->repaint();
  }
  MainWin = nullptr;
}

BENCHMARK(BM_ViewAtZoom)
    ->ArgNames({"glyphs", "zoom"})
    ->ArgsProduct({{1536, 65536}, {1, 8}})
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();
BENCHMARK(BM_ZoomStep)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
