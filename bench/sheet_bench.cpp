// How long a font takes to load and draw as a sheet, next to the least any sheet of that size
// can cost (a blank surface), and how long showing a window-sized part of a sheet takes for a
// small and a very large font.
//
// Run an optimised build, e.g.
//   build/bench/tesvirk_bench --benchmark_min_time=0.5

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <QApplication>
#include <QEvent>
#include <QImage>
#include <QPaintEvent>
#include <QRegion>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "Gfx_bitmap.h"
#include "Src_quorvin.h"
#include "Ui_image.h"

namespace {

constexpr int32_t GlyphRows = 16;
constexpr int64_t SmallFont = 256;
constexpr int64_t HangulFont = 11172;
constexpr int64_t FullFont = 65536;
// The fewest two-byte glyphs whose sheet (32 rows of cells, 768 x 512) is as tall as the view.
constexpr int64_t ViewFillingFont = 1536;
constexpr int ViewWidth = 800;
constexpr int ViewHeight = 500;

int32_t CellWidthOf(int64_t kind) {
  return kind == 1 ? 8 : 16;
}
int32_t SheetWidthOf(int64_t kind) {
  return SheetColumns * CellWidthOf(kind);
}
int32_t SheetHeightOf(int64_t glyphs) {
  return static_cast<int32_t>((glyphs + SheetColumns - 1) / SheetColumns * GlyphRows);
}

std::string SheetLabel(int64_t kind, int64_t glyphs) {
  return "sheet " + std::to_string(SheetWidthOf(kind)) + "x" +
         std::to_string(SheetHeightOf(glyphs));
}

// Font files are written once, on first use, into a directory of their own that main removes.
class FontFiles {
 public:
  const std::string& Path(int64_t kind, int64_t glyphs) {
    auto [entry, isNew] = paths_.try_emplace({kind, glyphs});
    if (isNew) entry->second = Write(kind, glyphs);
    return entry->second;
  }

  void Remove() {
    if (!dir_.empty()) std::filesystem::remove_all(dir_);
    dir_.clear();
    paths_.clear();
  }

 private:
  std::string Write(int64_t kind, int64_t glyphs) {
    if (dir_.empty()) {
      std::string pattern = (std::filesystem::temp_directory_path() / "tesvirk-bench-XXXXXX");
      if (::mkdtemp(pattern.data()) == nullptr) return {};
      dir_ = pattern;
    }
    // Real glyphs are neither empty nor solid. Each bit is set when a & (b | c) has it, 3 in 8
    // on average, so the drawing takes the same paths as on real type; the fixed seed keeps
    // the work the same from run to run.
    std::mt19937 random(static_cast<uint32_t>(kind * 1000003 + glyphs));
    std::vector<char> bytes(static_cast<size_t>(glyphs) * GlyphRows * static_cast<size_t>(kind));
    for (size_t i = 0; i < bytes.size(); i += 4) {
      const uint32_t a = random(), b = random(), c = random();
      const uint32_t word = a & (b | c);
      for (size_t k = 0; k < 4 && i + k < bytes.size(); ++k)
        bytes[i + k] = static_cast<char>(word >> (8 * k));
    }
    const std::filesystem::path path =
        std::filesystem::path(dir_) /
        ("kind" + std::to_string(kind) + "-" + std::to_string(glyphs) + ".fnt");
    std::ofstream(path, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
    return path;
  }

  std::string dir_;
  std::map<std::pair<int64_t, int64_t>, std::string> paths_;
};
FontFiles fontFiles;

// Stands in for the main window: the store draws into whatever image it is given, and the
// relayout a real window does after sizing the sheet is no part of what is measured.
class BenchHost final : public TSheetHost {
 public:
  explicit BenchHost(TImage& image) : image_(image) {}
  ~BenchHost() { SetSheetHost(nullptr); }
  TImage& SheetImage() override { return image_; }
  void SheetResized() override {}

 private:
  TImage& image_;
};

// Everything the program does on opening a font: read the file and draw the whole sheet.
void BM_Load(benchmark::State& state) {
  const int64_t kind = state.range(0), glyphs = state.range(1);
  const std::string& path = fontFiles.Path(kind, glyphs);
  TMemoryImage image;
  BenchHost host(image);
  SetSheetHost(&host);
  for (auto _ : state) {
    if (!FontStore.Load(path.c_str(), static_cast<int32_t>(kind))) {
      state.SkipWithError("Load failed");
      break;
    }
    benchmark::DoNotOptimize(image.Picture().Peek()->ScanLine(0));
    benchmark::ClobberMemory();
  }
  FontStore.Clear();
  state.SetItemsProcessed(state.iterations() * glyphs);
  state.SetLabel(SheetLabel(kind, glyphs));
}

// The drawing part of Load on its own, for a font already held: each time, the old surface
// is released and a new one made and drawn on, as Load does.
void BM_DrawSheet(benchmark::State& state) {
  const int64_t kind = state.range(0), glyphs = state.range(1);
  TMemoryImage image;
  BenchHost host(image);
  SetSheetHost(&host);
  if (!FontStore.Load(fontFiles.Path(kind, glyphs).c_str(), static_cast<int32_t>(kind)) ||
      FontStore.GetCount() != glyphs) {
    state.SkipWithError("Load failed");
    return;
  }
  for (auto _ : state) {
    if (!FontStore.DrawSheet(image)) {
      state.SkipWithError("DrawSheet failed");
      break;
    }
    benchmark::DoNotOptimize(image.Picture().Peek()->ScanLine(0));
    benchmark::ClobberMemory();
  }
  FontStore.Clear();
  state.SetItemsProcessed(state.iterations() * glyphs);
  state.SetLabel(SheetLabel(kind, glyphs));
}

// The floor under DrawSheet: a new white surface of the sheet's size, made and released,
// with nothing drawn on it.
void BM_BlankSheet(benchmark::State& state) {
  const int64_t kind = state.range(0), glyphs = state.range(1);
  for (auto _ : state) {
    TBitmap bitmap;
    if (!bitmap.SetWidth(SheetWidthOf(kind)) || !bitmap.SetHeight(SheetHeightOf(glyphs))) {
      state.SkipWithError("no surface");
      break;
    }
    benchmark::DoNotOptimize(bitmap.ScanLine(0));
    benchmark::ClobberMemory();
  }
  state.SetLabel(SheetLabel(kind, glyphs));
}

// Notes the area each paint event asks the widget to paint.
class PaintSpy final : public QObject {
 public:
  QRegion painted;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint) painted += static_cast<QPaintEvent*>(event)->region();
    return QObject::eventFilter(watched, event);
  }
};

// Showing a window's worth of a two-byte font's sheet, from the middle of the sheet. The
// cost should follow the area shown, whatever the length of the sheet.
void BM_PaintView(benchmark::State& state) {
  const int64_t glyphs = state.range(0);
  TImageWidget widget(nullptr, "sheet", 0, 0);
  BenchHost host(widget);
  SetSheetHost(&host);
  if (!FontStore.Load(fontFiles.Path(2, glyphs).c_str(), 2)) {
    state.SkipWithError("Load failed");
    return;
  }
  const TBitmap* sheet = widget.Picture().Peek();
  const int top = (sheet->Height() - ViewHeight) / 2;
  const QRegion source(QRect(0, top, ViewWidth, ViewHeight));
  QImage target(ViewWidth, ViewHeight, QImage::Format_ARGB32_Premultiplied);

  // Before timing, make sure the widget is asked for the view alone, not its whole sheet,
  // and that the view shows the right rows of the sheet. Qt 6.4 passes the asked region on
  // without clipping it to the widget, which leaves that to paintEvent; either is fine.
  PaintSpy spy;
  widget.installEventFilter(&spy);
  widget.render(&target, QPoint(), source);
  widget.removeEventFilter(&spy);
  const QRect shown = source.boundingRect() & widget.rect();
  if (!spy.painted.subtracted(source).isEmpty() ||
      !QRegion(shown).subtracted(spy.painted).isEmpty()) {
    state.SkipWithError("the widget was asked to paint more or less than the view");
    return;
  }
  for (int y = 0; y < shown.height(); ++y) {
    for (int x = 0; x < shown.width(); ++x) {
      if (qGray(target.pixel(x, y)) != sheet->ScanLine(top + y)[x]) {
        state.SkipWithError("the view does not show the sheet");
        return;
      }
    }
  }

  for (auto _ : state) {
    widget.render(&target, QPoint(), source);
    benchmark::DoNotOptimize(target.constBits());
    benchmark::ClobberMemory();
  }
  FontStore.Clear();
  state.SetLabel(SheetLabel(2, glyphs) + ", view " + std::to_string(shown.width()) + "x" +
                 std::to_string(shown.height()) + " at y " + std::to_string(top));
}

void SheetSizes(benchmark::internal::Benchmark* bench) {
  bench->ArgNames({"kind", "glyphs"})
      ->ArgsProduct({{1, 2}, {SmallFont, HangulFont, FullFont}})
      ->Unit(benchmark::kMicrosecond);
}

BENCHMARK(BM_Load)->Apply(SheetSizes);
BENCHMARK(BM_DrawSheet)->Apply(SheetSizes);
BENCHMARK(BM_BlankSheet)->Apply(SheetSizes);
// Qt hands parts of a large image conversion to worker threads, so the calling thread's CPU
// time undercounts; the wall clock is what the user waits for.
BENCHMARK(BM_PaintView)
    ->ArgName("glyphs")
    ->Arg(ViewFillingFont)
    ->Arg(FullFont)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  // The widget needs an application, not a screen.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  fontFiles.Remove();
  return 0;
}
