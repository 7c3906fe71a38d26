// 글꼴 찾기: the fonts inside any files, looked for in a worker thread while the window goes on
// answering, listed with a picture of their first glyphs, opened or exported from the list.
#pragma once

#include <QWidget>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Font_find.h"
#include "Font_value.h"

class QLabel;
class QProgressBar;
class QPushButton;
class QThread;
class QTimer;
class QTreeWidget;
class TFileDialog;
class TMainWin;

// A font found, with the first of its glyphs for the list's picture.
struct TFoundFont {
  std::string file;
  tesvirk::FontHit hit;
  tesvirk::Font first;
};

class TFinderWindow : public QWidget {
  Q_OBJECT

 public:
  explicit TFinderWindow(TMainWin* owner);
  ~TFinderWindow() override;

  TFileDialog* Dial_Files;
  TFileDialog* Dial_Export;
  QTreeWidget* List_Hits;
  QProgressBar* Bar_Progress;
  QPushButton* Btn_Cancel;
  QPushButton* Btn_Open;
  QPushButton* Btn_Export;
  QLabel* Label_Status;

  // Asks for the files and looks into them; while a search runs, only shows the window.
  void Start();
  // Looks into `paths`, the list emptied first.
  void Scan(const std::vector<std::string>& paths);
  bool IsScanning() const { return thread_ != nullptr; }
  // Stops the search; the fonts found so far stay listed.
  void Cancel();
  // The hit of the list's current row opened in the window, or exported.
  void OpenCurrent();
  void ExportCurrent();
  const std::vector<TFoundFont>& Found() const { return found_; }

 signals:
  // The search has ended, finished or cancelled, and its notice has been shown.
  void ScanEnded();

 private:
  struct TScan;
  // Takes in what the worker has found so far and moves the progress bar; ends the search
  // once the worker has.
  void Poll();
  void AddRows(size_t from);
  const TFoundFont* Current() const;

  TMainWin* owner_;
  QTimer* poll_;
  std::shared_ptr<TScan> scan_;
  std::unique_ptr<QThread> thread_;
  std::vector<TFoundFont> found_;
  // Files that could not be read, in the order they were given, with why.
  std::vector<tesvirk::Problem> unreadable_;
  size_t filesDone_ = 0;
  // The regular files' bytes, which the progress bar counts; 0 shows it busy.
  uint64_t totalBytes_ = 0;
};
