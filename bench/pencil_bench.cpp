// The glyph editor in the shown window (offscreen): a pencil step, from the press on the
// editor's canvas to the sheet and the editor repainted, on a small font and on one of
// 2 GiB - 1 bytes (a sparse file, read in whole first); and the memory the history holds after
// 10,000 single-pixel strokes on a 200 MiB font, counted by the allocator.

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <unistd.h>

#include <QApplication>
#include <QMouseEvent>
#include <QTest>
#include <QUndoStack>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <new>
#include <string>

#include "Form_main.h"
#include "Src_quorvin.h"
#include "Ui_app.h"
#include "Ui_glyph_editor.h"
#include "Ui_sheet.h"

namespace {

// Bytes the program holds from operator new, live.
std::atomic<int64_t> liveBytes{0};

}  // namespace

void* operator new(size_t size) {
  void* block = std::malloc(size == 0 ? 1 : size);
  if (block == nullptr) throw std::bad_alloc();
  liveBytes.fetch_add(static_cast<int64_t>(malloc_usable_size(block)), std::memory_order_relaxed);
  return block;
}
void operator delete(void* block) noexcept {
  if (block == nullptr) return;
  liveBytes.fetch_sub(static_cast<int64_t>(malloc_usable_size(block)), std::memory_order_relaxed);
  std::free(block);
}
void operator delete(void* block, size_t) noexcept {
  operator delete(block);
}

namespace {

std::filesystem::path SparseFont(int64_t size, const std::string& name) {
  const std::filesystem::path path = std::filesystem::temp_directory_path() / name;
  std::ofstream(path, std::ios::binary).close();
  std::filesystem::resize_file(path, static_cast<uintmax_t>(size));
  return path;
}

void Press(QWidget* canvas, QPoint at, QEvent::Type type) {
  const Qt::MouseButtons held = type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton;
  QMouseEvent event(type, at, canvas->mapToGlobal(at), Qt::LeftButton, held, Qt::NoModifier);
  QApplication::sendEvent(canvas, &event);
}

// Counts the paints of the widgets it watches, to show that each step repaints both views.
class PaintCounter : public QObject {
 public:
  int paints = 0;
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++paints;
    return false;
  }
};

// A window showing `path` as kind `kind`, wholly read, the editor open on a glyph in view.
struct EditingWindow {
  TMainWin window;
  TGlyphCanvas* canvas = nullptr;

  bool Open(const std::filesystem::path& path, int kind) {
    MainWin = &window;
    window.show();
    if (!QTest::qWaitForWindowExposed(&window)) return false;
    if (!window.OpenFont(path.string(), kind)) return false;
    FontStore.ReadAll();
    QCoreApplication::processEvents();
    window.findChild<QAction*>(QStringLiteral("Menu_GlyphEditor"))->trigger();
    window.Dock_GlyphEditor->SetGlyph(5);
    canvas = window.Dock_GlyphEditor->Canvas();
    QCoreApplication::processEvents();
    return canvas->Glyph() == 5;
  }
  ~EditingWindow() {
    window.close();
    MainWin = nullptr;
  }
};

// One pencil step as a user makes it: a press that turns a pixel over, and the release that
// records it; then every pending paint is done, the sheet's and the editor's.
void BM_PencilStep(benchmark::State& state) {
  const int64_t size = state.range(0);
  const std::filesystem::path path = SparseFont(size, "tesvirk-edit-bench.fnt");
  {
    EditingWindow editing;
    if (!editing.Open(path, 1)) {
      state.SkipWithError("the font did not open");
    } else {
      const QPoint at = editing.canvas->PixelRect(3, 7).center();
      PaintCounter sheet;
      PaintCounter canvas;
      editing.window.Image_Font->installEventFilter(&sheet);
      editing.canvas->installEventFilter(&canvas);
      for (auto _ : state) {
        Press(editing.canvas, at, QEvent::MouseButtonPress);
        Press(editing.canvas, at, QEvent::MouseButtonRelease);
        QCoreApplication::processEvents();
      }
      state.counters["glyphs"] = static_cast<double>(editing.window.Document->Glyphs().count);
      const auto steps = static_cast<double>(state.iterations());
      state.counters["sheet_paints"] = sheet.paints / steps;
      state.counters["editor_paints"] = canvas.paints / steps;
      editing.window.Image_Font->removeEventFilter(&sheet);
      editing.canvas->removeEventFilter(&canvas);
      editing.window.Document->History()->clear();
    }
  }
  std::filesystem::remove(path);
}

// What the history holds after 10,000 strokes of one pixel each on glyphs all over the font:
// the bytes still allocated once they are made, less those left once the history is emptied.
void BM_HistoryMemory(benchmark::State& state) {
  const std::filesystem::path path = SparseFont(int64_t{200} << 20, "tesvirk-history-bench.fnt");
  {
    EditingWindow editing;
    if (!editing.Open(path, 2)) {
      state.SkipWithError("the font did not open");
    } else {
      QUndoStack* history = editing.window.Document->History();
      const int64_t count = editing.window.Document->Glyphs().count;
      const QPoint at = editing.canvas->PixelRect(9, 4).center();
      double held = 0;
      for (auto _ : state) {
        for (int64_t stroke = 0; stroke < 10000; ++stroke) {
          editing.window.Dock_GlyphEditor->SetGlyph(stroke * 104729 % count);
          Press(editing.canvas, at, QEvent::MouseButtonPress);
          Press(editing.canvas, at, QEvent::MouseButtonRelease);
        }
        QCoreApplication::processEvents();
        state.PauseTiming();
        if (history->count() != 10000) state.SkipWithError("not one step a stroke");
        const int64_t full = liveBytes.load();
        history->clear();
        QCoreApplication::processEvents();
        held = static_cast<double>(full - liveBytes.load());
        state.ResumeTiming();
      }
      state.counters["history_KiB"] = held / 1024;
      state.counters["per_stroke_B"] = held / 10000;
    }
  }
  std::filesystem::remove(path);
}

BENCHMARK(BM_PencilStep)
    ->ArgName("bytes")
    ->Arg(4096)
    ->Arg(int64_t{0x7fffffff})
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();
BENCHMARK(BM_HistoryMemory)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  TApplication application(argc, argv);
  application.Initialize();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
