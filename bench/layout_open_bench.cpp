// Raw fonts of any layout in the shown window, on Qt's offscreen platform: from the layout
// dialog's answer to the first screen painted for a 200 MiB file in four layouts, with the memory
// the window added against the glyph bytes it holds; a change in the layout dialog to its
// preview painted again, on the same file; and a save of a 4 KiB font inside a 64 MiB file over
// its own file, against `cp` of that file and `sync` of the copy, taken in turns in one run.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <QAbstractButton>
#include <QMessageBox>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "File_map.h"
#include "Form_main.h"
#include "Raw_layout.h"
#include "Ui_app.h"
#include "Ui_dialogs.h"
#include "Ui_layout.h"
#include "Ui_sheet.h"

namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

constexpr size_t Large = size_t{200} << 20;
constexpr size_t Medium = size_t{64} << 20;

fs::path Scratch(const std::string& name) {
  return fs::temp_directory_path() / ("tesvirk-" + std::to_string(::getpid()) + "-" + name);
}

// `size` bytes with about a quarter of the bits set, written once.
fs::path FontFile(const std::string& name, size_t size) {
  const fs::path path = Scratch(name);
  if (fs::exists(path) && fs::file_size(path) == size) return path;
  std::vector<uint32_t> words(size / 4);
  std::mt19937 random(7);
  for (uint32_t& word : words)
    word = random() & random();
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(words.data()), std::streamsize(size));
  return path;
}

double StatusMiB(const char* field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind(field, 0) == 0)
      return std::strtod(line.c_str() + std::strlen(field), nullptr) / 1024;
  return 0;
}

// Starts the peak of resident memory afresh from what is resident now.
void ResetPeak() {
  std::ofstream("/proc/self/clear_refs") << "5";
}

tesvirk::RawLayout Parsed(const char* text) {
  tesvirk::RawLayout layout;
  tesvirk::ParseLayout(text, layout);
  return layout;
}

const char* const Layouts[] = {"16x16", "16x16,lsb", "16x16,cols", "16x16,stride=40"};

void BM_LayoutToFirstScreen(benchmark::State& state) {
  const char* text = Layouts[state.range(0)];
  const tesvirk::RawLayout layout = Parsed(text);
  const fs::path path = FontFile("large.bin", Large);
  const fs::path small = FontFile("small.Fnt", 4096);
  TMainWin window;
  MainWin = &window;
  window.show();
  if (!QTest::qWaitForWindowExposed(&window)) state.SkipWithError("no window");
  Clock::time_point accepted;
  window.LayoutResponder = [&](TLayoutDialog& dialog) {
    dialog.SetLayout(layout);
    accepted = Clock::now();
    return dialog.Fits();
  };
  double firstScreen = 0;
  double peak = 0;
  double held = 0;
  for (auto _ : state) {
    window.OpenFont(small.string(), 1);
    QCoreApplication::processEvents();
    const double before = StatusMiB("VmRSS:");
    ResetPeak();
    window.OpenFont(path.string(), TMainWin::OtherLayoutEntry);
    window.Sb_Font->viewport()->repaint();
    const double seconds = std::chrono::duration<double>(Clock::now() - accepted).count();
    state.SetIterationTime(seconds);
    const tesvirk::GlyphView& glyphs = window.Sb_Font->Glyphs();
    if (glyphs.count <= 0) state.SkipWithError("not opened");
    firstScreen = std::max(firstScreen, StatusMiB("VmRSS:") - before);
    while (window.Timer_Read->isActive())
      QCoreApplication::processEvents();
    peak = std::max(peak, StatusMiB("VmHWM:") - before);
    held = double(glyphs.count) * double(glyphs.GlyphBytes()) / (1 << 20);
  }
  state.SetLabel(text);
  state.counters["added_MiB_first_screen"] = firstScreen;
  state.counters["added_MiB_peak"] = peak;
  state.counters["glyph_MiB"] = held;
  state.counters["peak_less_glyphs_MiB"] = peak - held;
  MainWin = nullptr;
}
BENCHMARK(BM_LayoutToFirstScreen)
    ->ArgName("layout")
    ->DenseRange(0, 3)
    ->Iterations(5)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// A field of the layout dialog changed (the height one up and down, or the offset a byte on and
// back) to its preview painted again.
void BM_DialogChangeToPreview(benchmark::State& state) {
  const bool height = state.range(0) == 0;
  const fs::path path = FontFile("large.bin", Large);
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  uint8_t* bytes = tesvirk::MapFile(fd, Large);
  ::close(fd);
  const tesvirk::RawLayout initial = Parsed("8x16");
  {
    TLayoutDialog dialog(nullptr, path.string(), {bytes, Large}, 1, &initial);
    dialog.show();
    if (!QTest::qWaitForWindowExposed(&dialog)) state.SkipWithError("no dialog");
    int step = 0;
    for (auto _ : state) {
      const int sign = step++ % 2 == 0 ? 1 : -1;
      if (height)
        dialog.Spin_Height->setValue(dialog.Spin_Height->value() + sign);
      else
        dialog.MoveOffset(sign);
      dialog.Sb_Preview->viewport()->repaint();
    }
    state.SetLabel(height ? "height" : "offset");
  }
  tesvirk::UnmapFile(bytes, Large);
}
BENCHMARK(BM_DialogChangeToPreview)
    ->ArgName("field")
    ->DenseRange(0, 1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Answers the question about the data that is not font with 예, once it comes up.
void AnswerYes() {
  QTimer::singleShot(10, [] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (box == nullptr) return AnswerYes();
    for (QAbstractButton* button : box->buttons())
      if (button->text() == QStringLiteral("예")) button->click();
  });
}

// A 4 KiB font 1 MiB into a 64 MiB file saved over its file, and the file copied by `cp` with
// `sync` of the copy, in turns; the time is the save's, the ratio the save's over the copy's.
void BM_SaveOverOwnFile(benchmark::State& state) {
  const fs::path path = Scratch("medium.bin");
  fs::copy_file(FontFile("medium-source.bin", Medium), path, fs::copy_options::overwrite_existing);
  const fs::path copy = Scratch("medium-copy.bin");
  const std::string cp = "cp " + path.string() + " " + copy.string() + " && sync " + copy.string();
  TMainWin window;
  MainWin = &window;
  window.show();
  if (!QTest::qWaitForWindowExposed(&window)) state.SkipWithError("no window");
  window.LayoutResponder = [](TLayoutDialog& dialog) {
    dialog.SetLayout(Parsed("8x16,offset=0x100000,count=256"));
    return dialog.Fits();
  };
  window.OpenFont(path.string(), TMainWin::OtherLayoutEntry);
  if (window.Document->Glyphs().count != 256) state.SkipWithError("not opened");
  window.Dial_Save->Responder = [&](TFileDialog& dialog) {
    dialog.FileName = path.string();
    return true;
  };
  // The first save over the file asks once.
  AnswerYes();
  window.Btn_SaveClick(nullptr);
  double saves = 0;
  double copies = 0;
  for (auto _ : state) {
    const Clock::time_point start = Clock::now();
    window.Btn_SaveClick(nullptr);
    const double save = std::chrono::duration<double>(Clock::now() - start).count();
    const Clock::time_point copyStart = Clock::now();
    if (std::system(cp.c_str()) != 0) state.SkipWithError("cp failed");
    copies += std::chrono::duration<double>(Clock::now() - copyStart).count();
    saves += save;
    state.SetIterationTime(save);
  }
  state.counters["cp_sync_ms"] = copies * 1000 / double(state.iterations());
  state.counters["save_over_cp_sync"] = saves / copies;
  MainWin = nullptr;
  fs::remove(path);
  fs::remove(copy);
}
BENCHMARK(BM_SaveOverOwnFile)->Iterations(10)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  TApplication application(argc, argv);
  application.Initialize();
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  for (const char* name : {"large.bin", "small.Fnt", "medium-source.bin"})
    fs::remove(Scratch(name));
  return 0;
}
