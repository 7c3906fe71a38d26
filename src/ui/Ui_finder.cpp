/*
 * Searches chosen files for raw bitmap fonts on a worker thread, lists what it finds with a small
 * picture, and opens or exports the row picked. Scan starts the worker, which hands over one
 * result per file through the shared TScan. A timer calls Poll on the window's thread to move
 * those results into found_ and add rows, and Poll also ends the scan once the worker has
 * finished. Rows carry an index into found_, so the two are cleared together and found_ only grows
 * in between. Widgets and pixmaps are touched on the window's thread alone.
 */
#include "Ui_finder.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <atomic>
#include <filesystem>
#include <mutex>
#include <utility>

#include "Byte_source.h"
#include "File_io.h"
#include "Font_draw.h"
#include "Font_formats.h"
#include "Form_main.h"
#include "Png_sheet.h"
#include "Problem_text.h"
#include "Raw_file.h"
#include "Raw_layout.h"
#include "Src_quorvin.h"
#include "Ui_app.h"
#include "Ui_dialogs.h"
#include "_sys_system.h"

namespace {

// The order must match the header labels set in the constructor. FileColumn also carries, under
// Qt::UserRole, the row's index into found_.
enum TColumn { PictureColumn, FileColumn, LayoutColumn, CountColumn, ScoreColumn };

// The list's picture takes at most this many pixels across, glyphs at 1x.
constexpr int PictureWidth = 256;

QString BaseName(const std::string& path) {
  return QString::fromLocal8Bit(std::filesystem::path(path).filename().c_str());
}

// Draws the glyphs in a single row. An empty font, or an image Qt cannot make, gives a null pixmap
// and so a row without a picture. It is called from AddRows rather than the worker because QPixmap
// belongs to the GUI thread.
QPixmap Picture(const tesvirk::Font& font) {
  const tesvirk::GlyphView glyphs = tesvirk::GlyphView::Of(font);
  if (glyphs.count <= 0) return {};
  tesvirk::SheetLayout layout;
  layout.columns = static_cast<int32_t>(glyphs.count);
  QImage image(static_cast<int>(layout.Width(glyphs.cellWidth)),
               static_cast<int>(layout.Height(glyphs.count, glyphs.cellHeight)),
               QImage::Format_Grayscale8);
  if (image.isNull()) return {};
  // QImage pads each line to a multiple of four bytes, so the stride is passed apart from the
  // width: a picture 30 pixels wide has lines of 32 bytes.
  tesvirk::Surface surface{image.bits(), static_cast<size_t>(image.bytesPerLine()), image.width(),
                           image.height()};
  tesvirk::PaintSheet(glyphs, layout, 0, 0, surface);
  return QPixmap::fromImage(image);
}

// What stops a file from being looked into, in the words every notice uses.
QString Cause(const tesvirk::Problem& problem) {
  return QString::fromStdString(tesvirk::ProblemText(problem, tesvirk::Language::Korean));
}

}  // namespace

// What the worker shares with the window: the window reads it only under the lock, or through
// the atomics; the worker never touches a widget.
struct TFinderWindow::TScan {
  // Filled before the thread starts and not written afterwards, so the worker reads it without the
  // lock.
  std::vector<std::string> paths;
  // Set by the window and read by the worker; the two atomics after it go the other way.
  std::atomic<bool> cancel{false};
  std::atomic<uint64_t> bytesDone{0};
  std::atomic<bool> ended{false};
  struct TFile {
    std::vector<TFoundFont> found;
    // Ok once the file was looked into whole.
    tesvirk::Problem outcome;
  };
  std::mutex lock;
  // The files looked into and not yet taken by the window, in the order they were given.
  std::vector<TFile> done;
};

namespace {

// Looks into `path`, telling `going` the bytes done after `before`; the file's size, as opened,
// is added to `before`.
void LookInto(const std::string& path, uint64_t& before, const std::function<bool(uint64_t)>& going,
              std::vector<TFoundFont>& found, tesvirk::Problem& outcome) {
  tesvirk::ByteSource source;
  outcome = tesvirk::OpenByteSource(path, source);
  if (outcome) return;
  // Progress runs over all the files together: with 1000 bytes in the files before, 200 bytes done
  // in this one are told as 1200. `before` moves on as soon as the file is open, so a file that
  // then fails still counts in full.
  const uint64_t start = before;
  before += source.size;
  if (source.size == 0) {
    outcome.status = tesvirk::Status::LayoutDoesNotFit;
    outcome.about = tesvirk::Detail::LayoutEmptyFile;
    return;
  }
  std::vector<tesvirk::FontHit> hits;
  outcome = tesvirk::FindFonts(source, hits, [&](uint64_t done) { return going(start + done); });
  // A failed read is told as a changed file when the size on disk is no longer the one it was
  // opened with. If the size cannot be asked for, the read failure stands.
  std::error_code error;
  if (outcome.status == tesvirk::Status::ReadFailed &&
      std::filesystem::file_size(path, error) != source.size && !error)
    outcome.status = tesvirk::Status::FileChanged;
  // Runs even when the search ended in a problem, so hits made before the failure are kept beside
  // it.
  for (const tesvirk::FontHit& hit : hits) {
    if (hit.score < tesvirk::DefaultMinScore) continue;
    TFoundFont font{path, hit, {}};
    tesvirk::RawLayout first = hit.layout;
    // As many glyphs as fit across the picture, but at least one: cells 8 wide give 32, cells 16
    // wide give 16, and a cell wider than 256 still gives one. Only this copy of the layout is
    // cut; the hit keeps its full count for opening and exporting.
    first.count = std::min<int64_t>(first.count, std::max(1, PictureWidth / first.width));
    // Only the glyphs shown are read; a file that changed since leaves the picture empty.
    if (tesvirk::ReadRawGlyphs(source, first, font.first)) font.first = {};
    found.push_back(std::move(font));
  }
}

}  // namespace

TFinderWindow::TFinderWindow(TMainWin* owner) : QWidget(owner, Qt::Window), owner_(owner) {
  setObjectName(QStringLiteral("Form_Finder"));
  setWindowTitle(QStringLiteral("글꼴 찾기"));
  Dial_Files =
      new TFileDialog(this, QStringLiteral("Dial_Files"), TFileDialog::OpenMany,
                      QStringLiteral("글꼴을 찾을 파일"), QStringLiteral("모든 파일|*"), 1, {});
  Dial_Export = new TFileDialog(
      this, QStringLiteral("Dial_FoundExport"), TFileDialog::Save, QStringLiteral("내보내기"),
      QStringLiteral("PNG 그림 (1배)|*.png|PSF2 글꼴|*.psf|BDF 글꼴|*.bdf"), 1,
      QStringLiteral("png"));

  List_Hits = new QTreeWidget(this);
  List_Hits->setObjectName(QStringLiteral("List_Hits"));
  List_Hits->setHeaderLabels({QStringLiteral("글자"), QStringLiteral("파일"),
                              QStringLiteral("배치"), QStringLiteral("글자 수"),
                              QStringLiteral("점수")});
  List_Hits->setRootIsDecorated(false);
  // Heights differ from row to row, as the pictures have cells of different heights and the rows
  // of failed files have no picture.
  List_Hits->setUniformRowHeights(false);
  List_Hits->setIconSize(QSize(PictureWidth, tesvirk::MaxCellSide));
  List_Hits->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
  Bar_Progress = new QProgressBar(this);
  Bar_Progress->setObjectName(QStringLiteral("Bar_Progress"));
  // Thousandths of the total rather than bytes, since the bar counts in int and large files would
  // not fit.
  Bar_Progress->setRange(0, 1000);
  Btn_Cancel = new QPushButton(QStringLiteral("취소"), this);
  Btn_Cancel->setObjectName(QStringLiteral("Btn_Cancel"));
  Btn_Open = new QPushButton(QStringLiteral("열기"), this);
  Btn_Open->setObjectName(QStringLiteral("Btn_Open"));
  Btn_Export = new QPushButton(QStringLiteral("내보내기…"), this);
  Btn_Export->setObjectName(QStringLiteral("Btn_Export"));
  Label_Status = new QLabel(this);
  Label_Status->setObjectName(QStringLiteral("Label_Status"));
  auto* progress = new QHBoxLayout;
  progress->addWidget(Bar_Progress, 1);
  progress->addWidget(Btn_Cancel);
  auto* bottom = new QHBoxLayout;
  bottom->addWidget(Label_Status, 1);
  bottom->addWidget(Btn_Open);
  bottom->addWidget(Btn_Export);
  auto* column = new QVBoxLayout(this);
  column->addLayout(progress);
  column->addWidget(List_Hits, 1);
  column->addLayout(bottom);
  resize(720, 420);
  Btn_Cancel->setEnabled(false);

  poll_ = new QTimer(this);
  poll_->setInterval(30);
  connect(poll_, &QTimer::timeout, this, [this] { Shielded([this] { Poll(); }); });
  connect(Btn_Cancel, &QPushButton::clicked, this, [this] { Shielded([this] { Cancel(); }); });
  connect(Btn_Open, &QPushButton::clicked, this, [this] { Shielded([this] { OpenCurrent(); }); });
  connect(Btn_Export, &QPushButton::clicked, this,
          [this] { Shielded([this] { ExportCurrent(); }); });
  connect(List_Hits, &QTreeWidget::itemActivated, this,
          [this] { Shielded([this] { OpenCurrent(); }); });
}

// The thread must have ended before its QThread is destroyed. The wait lasts until the worker next
// looks at `cancel`.
TFinderWindow::~TFinderWindow() {
  if (scan_) scan_->cancel = true;
  if (thread_) thread_->wait();
}

// While a scan runs this only brings the window forward; otherwise it asks for files first, and
// refusing the dialog leaves the window as it was.
void TFinderWindow::Start() {
  if (!IsScanning()) {
    if (!Dial_Files->Execute()) return;
    Scan(Dial_Files->FileNames);
  }
  show();
  raise();
  activateWindow();
  List_Hits->setFocus();
}

void TFinderWindow::Scan(const std::vector<std::string>& paths) {
  if (IsScanning() || paths.empty()) return;
  List_Hits->clear();
  found_.clear();
  unreadable_.clear();
  filesDone_ = 0;
  // The sizes only weigh the progress bar; a FIFO or a device counts for nothing, and is never
  // opened here.
  uint64_t total = 0;
  for (const std::string& path : paths) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) continue;
    const uintmax_t size = std::filesystem::file_size(path, error);
    if (!error) total += size;
  }
  // Shared with the worker, whose lambda holds its own reference, so the state lives as long as
  // either side needs it. The worker gets every path, including those left out of the total above.
  auto scan = std::make_shared<TScan>();
  scan->paths = paths;
  scan_ = scan;
  // With nothing to measure against, a maximum of 0 makes Qt show a busy bar; Poll puts 1000 back
  // at the end.
  Bar_Progress->setMaximum(total == 0 ? 0 : 1000);
  Bar_Progress->setValue(0);
  totalBytes_ = total;
  Label_Status->setText(QStringLiteral("찾는 중…"));
  Btn_Cancel->setEnabled(true);

  thread_.reset(QThread::create([scan] {
    uint64_t before = 0;
    const auto going = [&scan](uint64_t done) {
      scan->bytesDone = done;
      return !scan->cancel;
    };
    for (const std::string& path : scan->paths) {
      if (scan->cancel) break;
      std::vector<TFoundFont> found;
      tesvirk::Problem outcome;
      // An exception must not leave the thread's function, as that would end the program. It
      // becomes this file's outcome, fonts already found are still handed over, and the loop goes
      // on to the next file.
      try {
        LookInto(path, before, going, found, outcome);
      } catch (const std::bad_alloc&) {
        outcome = {};
        outcome.status = tesvirk::Status::OutOfMemory;
      } catch (...) {
        outcome = {};
        outcome.status = tesvirk::Status::ReadFailed;
      }
      // The row and the notice both name the file from the outcome, so it needs a path.
      if (outcome && outcome.file.empty()) outcome.file = path;
      scan->bytesDone = before;
      std::lock_guard<std::mutex> held(scan->lock);
      scan->done.push_back({std::move(found), std::move(outcome)});
    }
    // Set only after the last file is in `done`; Poll relies on this order.
    scan->ended = true;
  }));
  thread_->start();
  poll_->start();
}

void TFinderWindow::Cancel() {
  if (scan_) scan_->cancel = true;
}

void TFinderWindow::Poll() {
  if (!scan_) return;
  // Read before the list is taken. If it is true here, every file is already in `done` and this
  // pass takes them all; read afterwards, it could hide a file added in between.
  const bool ended = scan_->ended;
  std::vector<TScan::TFile> done;
  {
    // Held just long enough to take the list, so that filling rows and drawing pictures does not
    // keep the worker waiting.
    std::lock_guard<std::mutex> held(scan_->lock);
    done = std::exchange(scan_->done, {});
  }
  // With 3,000,000 of 12,000,000 bytes done the bar stands at 250. The count is capped at the
  // total because a file may have grown, or been left out of the total, since the sizes were added
  // up.
  if (totalBytes_ > 0)
    Bar_Progress->setValue(
        static_cast<int>(std::min<uint64_t>(scan_->bytesDone, totalBytes_) * 1000 / totalBytes_));
  for (TScan::TFile& file : done) {
    ++filesDone_;
    const size_t before = found_.size();
    for (TFoundFont& font : file.found)
      found_.push_back(std::move(font));
    AddRows(before);
    // A file shortened while it was read keeps the fonts found before the cut.
    tesvirk::Problem& outcome = file.outcome;
    if (!outcome) continue;
    auto* row = new QTreeWidgetItem(List_Hits);
    row->setText(FileColumn, BaseName(outcome.file));
    row->setText(LayoutColumn, Cause(outcome));
    // Not selectable, and given no index, so Current returns null for it and neither opening nor
    // exporting does anything.
    row->setFlags(Qt::ItemIsEnabled);
    // An empty file gets its row but no place in the notice.
    if (outcome.about != tesvirk::Detail::LayoutEmptyFile)
      unreadable_.push_back(std::move(outcome));
  }
  if (!ended) return;

  // The worker has set `ended` as its last act, so the wait is short. `cancel` has to be read
  // before scan_ is let go.
  poll_->stop();
  thread_->wait();
  thread_.reset();
  const bool cancelled = scan_->cancel;
  scan_.reset();
  Btn_Cancel->setEnabled(false);
  if (Bar_Progress->maximum() == 0) Bar_Progress->setMaximum(1000);
  if (!cancelled) Bar_Progress->setValue(Bar_Progress->maximum());
  Label_Status->setText(
      (cancelled ? QStringLiteral("취소했습니다. ") : QString()) +
      QStringLiteral("파일 %1개에서 글꼴 %2개를 찾았습니다.").arg(filesDone_).arg(found_.size()));
  if (List_Hits->currentItem() == nullptr && !found_.empty())
    List_Hits->setCurrentItem(List_Hits->topLevelItem(0));
  if (!unreadable_.empty()) {
    // One notice for every file that could not be read, after the others are done.
    // Files read part-way (cut short or failing while they were read) did open.
    const bool partWay =
        std::all_of(unreadable_.begin(), unreadable_.end(), [](const tesvirk::Problem& problem) {
          return problem.status == tesvirk::Status::ReadFailed ||
                 problem.status == tesvirk::Status::FileChanged;
        });
    std::string text;
    // One heading serves the whole notice: the first text goes in whole, and later ones only from
    // their first line break on. If even one file failed in another way than part-way reading, all
    // stand under the cannot-open heading.
    for (const tesvirk::Problem& problem : unreadable_) {
      const std::string said = tesvirk::KoreanNotice(
          problem, partWay ? notice::NotReadToEnd : notice::CannotOpen, problem.file);
      text += text.empty() ? said : said.substr(said.find('\n'));
    }
    ShowNotice(notice::Caption, "%s", text.c_str());
  }
  emit ScanEnded();
}

// Adds rows for the fonts from index `from` on, those the current pass of Poll has just appended.
void TFinderWindow::AddRows(size_t from) {
  for (size_t n = from; n < found_.size(); ++n) {
    const TFoundFont& font = found_[n];
    auto* row = new QTreeWidgetItem(List_Hits);
    row->setData(PictureColumn, Qt::DecorationRole, Picture(font.first));
    row->setText(FileColumn, BaseName(font.file));
    row->setToolTip(FileColumn, QString::fromLocal8Bit(font.file.c_str()));
    row->setText(LayoutColumn, QString::fromStdString(tesvirk::LayoutText(font.hit.layout)));
    row->setText(CountColumn, QString::number(font.hit.layout.count));
    row->setText(ScoreColumn, QString::number(font.hit.score, 'f', 2));
    // The index, not the row number, leads back to the font, since rows of failed files stand in
    // between: after fonts 0 and 1 and one failed file, font 2 is in row 3.
    row->setData(FileColumn, Qt::UserRole, QVariant::fromValue<qulonglong>(n));
  }
}

const TFoundFont* TFinderWindow::Current() const {
  const QTreeWidgetItem* row = List_Hits->currentItem();
  if (row == nullptr) return nullptr;
  const QVariant index = row->data(FileColumn, Qt::UserRole);
  if (!index.isValid() || index.toULongLong() >= found_.size()) return nullptr;
  return &found_[index.toULongLong()];
}

void TFinderWindow::OpenCurrent() {
  const TFoundFont* font = Current();
  if (font == nullptr) return;
  // Copied: the list may change while the font opens.
  const TFoundFont chosen = *font;
  if (owner_->OpenHit(chosen.file, chosen.hit.layout)) owner_->activateWindow();
}

void TFinderWindow::ExportCurrent() {
  const TFoundFont* current = Current();
  if (current == nullptr) return;
  // Copied because Poll may go on adding to found_ while the dialog is up, which can move its
  // elements and leave `current` dangling.
  const TFoundFont chosen = *current;
  if (!Dial_Export->Execute()) return;
  const std::string& path = Dial_Export->FileName;
  const int entry = Dial_Export->FilterIndex;

  // The found entry holds only the glyphs of its picture, so the whole font is read again from the
  // file.
  tesvirk::Font font;
  tesvirk::ByteSource source;
  tesvirk::Problem problem = tesvirk::OpenByteSource(chosen.file, source);
  if (!problem) problem = tesvirk::ReadRawGlyphs(source, chosen.hit.layout, font);
  if (problem) {
    ShowNotice(notice::Caption, "%s",
               tesvirk::KoreanNotice(problem, notice::CannotOpen, chosen.file).c_str());
    return;
  }
  // The numbers follow the order of Dial_Export's filter entries: 1 is PNG, 2 PSF2 and 3 BDF. A
  // change to that list has to be made here too.
  if (entry <= 1) {
    problem = tesvirk::ReplaceFileWith(path, [&](const tesvirk::ByteSink& sink) {
      return tesvirk::WritePngSheet(tesvirk::GlyphView::Of(font), tesvirk::SheetLayout{}, sink);
    });
  } else {
    // The font is built in memory first, so a failure to encode it leaves the file at `path`
    // untouched.
    std::vector<uint8_t> bytes;
    tesvirk::Warnings warnings;
    problem = tesvirk::WriteFont(font, entry == 2 ? tesvirk::Format::Psf2 : tesvirk::Format::Bdf,
                                 {}, bytes, warnings);
    if (!problem) problem = tesvirk::ReplaceFile(path, bytes);
  }
  if (problem) TMainWin::TellWriteProblem(problem, path);
}
