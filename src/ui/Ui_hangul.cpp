/*
 * Composes Hangul from the loaded jamo font and shows it in two places: a dock that sets a typed
 * line of text, and a window that lays out the composed syllables. Both share one THangulSource,
 * which reads the main window through a host object, settles which jamo layout fits the font and
 * emits Changed when it has decided. On that signal the views fetch the font and the message again
 * instead of keeping their own copies. Pointing at a syllable names its pieces, and in the dock it
 * also marks them on the main sheet.
 */
#include "Ui_hangul.h"

#include <QAction>
#include <QBuffer>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "File_io.h"
#include "Font_draw.h"
#include "Font_formats.h"
#include "Form_main.h"
#include "Problem_text.h"
#include "Ui_app.h"
#include "Ui_controls.h"
#include "Ui_dialogs.h"
#include "Ui_image.h"
#include "Ui_sheet.h"

using tesvirk::HangulLayout;
using tesvirk::HangulPieces;
using tesvirk::JamoPiece;
using tesvirk::JamoRole;

namespace {

// The three tables are indexed by a piece's jamo number, one character per jamo, so their order
// must stay that of the Unicode syllable blocks. Inserting or moving a letter would misname the
// ones after it.
const QString InitialNames = QStringLiteral("ㄱㄲㄴㄷㄸㄹㅁㅂㅃㅅㅆㅇㅈㅉㅊㅋㅌㅍㅎ");
const QString MedialNames = QStringLiteral("ㅏㅐㅑㅒㅓㅔㅕㅖㅗㅘㅙㅚㅛㅜㅝㅞㅟㅠㅡㅢㅣ");
// The leading space holds index 0, the place of a syllable with no final, so ㄱ is index 1 and ㄴ is
// index 4.
const QString FinalNames =
    QStringLiteral(" ㄱㄲㄳㄴㄵㄶㄷㄹㄺㄻㄼㄽㄾㄿㅀㅁㅂㅄㅅㅆㅇㅈㅊㅋㅌㅍㅎ");

// "8×4×4" as the layouts are written for people.
QString LayoutCaption(const HangulLayout& layout) {
  return QString::fromLatin1(layout.name).replace(QLatin1Char('x'), QChar(0x00D7));
}

// Pads to at least four digits without cutting longer codes: 0x41 gives U+0041, 0xD55C gives
// U+D55C and 0x1F600 gives U+1F600.
QString CodeText(uint32_t code) {
  return QStringLiteral("U+") +
         QString::number(code, 16).toUpper().rightJustified(4, QLatin1Char('0'));
}

// The paper, and the ink of an 8-bit surface wrapped for painting.
QImage WrapGrey(const uint8_t* pixels, int width, int height, qsizetype stride) {
  // QImage uses this memory without copying it, so the pixels must outlive the returned image. The
  // stride is passed explicitly because rows may be wider than the part shown.
  return QImage(pixels, width, height, stride, QImage::Format_Grayscale8);
}

// The main window as the Hangul features see it.
class TMainWinHost : public THangulHost {
 public:
  explicit TMainWinHost(TMainWin* window) : window_(window) {}

  tesvirk::GlyphView Glyphs() const override { return window_->Document->Glyphs(); }

  QString FontFile() const override {
    // A font opened at an offset has skipped its header already: no file bytes are offered.
    const TFontOrigin& origin = window_->Document->Origin();
    // With an empty name the source finds no file, takes its size as -1 and works from the glyph
    // bytes alone.
    if (origin.IsRaw() && origin.layout.offset > 0) return {};
    return QFile::decodeName(QByteArray::fromStdString(origin.file));
  }

  int Zoom() const override { return window_->Sb_Font->Zoom(); }

  // An empty list clears the marks and leaves the sheet where it is scrolled; otherwise the sheet
  // scrolls to the first mark, so the order of the list matters.
  void MarkPieces(std::span<const TPieceMark> marks) override {
    std::vector<TSheetMark> sheetMarks;
    for (const TPieceMark& mark : marks)
      sheetMarks.push_back({mark.glyph, mark.colour});
    window_->Image_Font->SetMarks(std::move(sheetMarks));
    if (!marks.empty()) window_->Sb_Font->ScrollTo(marks.front().glyph);
  }

 private:
  TMainWin* window_;
};

// Finds the source by the object name its constructor sets, or makes it on the first call. The
// panel and the proof sheet thus share one layout choice and one accepted skip, in whatever order
// they are added. The window owns the source as its parent.
THangulSource* SourceOf(TMainWin* window) {
  auto* source =
      window->findChild<THangulSource*>(QStringLiteral("HangulSource"), Qt::FindDirectChildrenOnly);
  if (source == nullptr) {
    source = new THangulSource(window, std::make_unique<TMainWinHost>(window));
    QObject::connect(window->Document, &TFontDocument::FontReplaced, source,
                     [source] { Shielded([source] { source->FontReplaced(); }); });
    QObject::connect(window->Document, &TFontDocument::GlyphsChanged, source,
                     [source] { Shielded([source] { source->GlyphsChanged(); }); });
  }
  return source;
}

// A problem told in a status line: the notice's words on one line.
QString StatusNotice(const tesvirk::Problem& problem, const char* lead, const QString& file) {
  return QString::fromStdString(
             tesvirk::KoreanNotice(problem, lead, QFile::encodeName(file).toStdString()))
      .replace(QLatin1Char('\n'), QLatin1Char(' '));
}

}  // namespace

QColor PieceColour(JamoRole role) {
  switch (role) {
    case JamoRole::Initial:
      return QColor(230, 0, 0);
    case JamoRole::Medial:
      return QColor(0, 150, 0);
    case JamoRole::Final:
      return QColor(0, 70, 255);
  }
  // Reached only by a value outside the three roles, since each named role returns above.
  return Qt::red;
}

// Builds one line such as "한 U+D55C — 초성 ㅎ …벌 …번 · 중성 ㅏ …". 한 has the jamo numbers 18, 0 and 4,
// which pick ㅎ, ㅏ and ㄴ from the name tables. Sets are shown counted from 1, glyph numbers as they
// are in the font.
QString DescribePieces(uint32_t code, const HangulPieces& pieces) {
  QString text = QString::fromUcs4(reinterpret_cast<const char32_t*>(&code), 1) +
                 QStringLiteral(" ") + CodeText(code);
  for (const JamoPiece& piece : pieces.Pieces()) {
    const QString* names = piece.role == JamoRole::Initial  ? &InitialNames
                           : piece.role == JamoRole::Medial ? &MedialNames
                                                            : &FinalNames;
    const QString role = piece.role == JamoRole::Initial  ? QStringLiteral("초성")
                         : piece.role == JamoRole::Medial ? QStringLiteral("중성")
                                                          : QStringLiteral("종성");
    // The first piece finds no dash in the text yet and adds one; later pieces find it and are
    // joined with a dot.
    text += (text.contains(QStringLiteral(" — ")) ? QStringLiteral(" · ") : QStringLiteral(" — ")) +
            QStringLiteral("%1 %2 %3벌 %4번")
                .arg(role, names->mid(piece.jamo, 1))
                .arg(piece.set + 1)
                .arg(piece.glyph);
  }
  return text;
}

// Resolves at once, before anything can be connected to Changed, so a view made later has to ask
// for the state itself.
THangulSource::THangulSource(QObject* parent, std::unique_ptr<THangulHost> host)
    : QObject(parent), host_(std::move(host)) {
  setObjectName(QStringLiteral("HangulSource"));
  Resolve();
}

// Null unless the last Resolve opened a font. The pointer leads to a member that the next Resolve
// overwrites, so callers fetch it afresh each time they draw or describe.
const tesvirk::JamoFont* THangulSource::Jamo() {
  return haveJamo_ ? &jamo_ : nullptr;
}

// The file name is taken here and kept, so later edits are resolved against the file this font
// came from. An accepted skip is dropped, as it belonged to the former font, while a layout chosen
// by hand stays in force.
void THangulSource::FontReplaced() {
  seenFile_ = host_->FontFile();
  skipAccepted_ = false;
  Resolve();
}

// Keeps both the chosen layout and an accepted skip, so that editing a pixel does not bring the
// question back.
void THangulSource::GlyphsChanged() {
  Resolve();
}

// Null returns to recognising the layout by size. The pointer itself is kept, so the layout must
// outlive the source; the panel passes elements of the HangulLayouts() table.
void THangulSource::Choose(const HangulLayout* layout) {
  chosen_ = layout;
  Resolve();
}

// Holds until the next FontReplaced; Resolve reads it only when it has a skip to offer.
void THangulSource::AcceptSkip() {
  skipAccepted_ = true;
  Resolve();
}

// Clears the former result, then tries in order: a layout chosen by hand, an exact match of the
// glyph bytes, and a match of the file size with some leading bytes skipped. If none applies it
// asks for a choice. Each path leaves a message for the views and ends in a single Changed.
void THangulSource::Resolve() {
  haveJamo_ = false;
  needsChoice_ = false;
  offer_ = {};
  fileBytes_.clear();
  const tesvirk::GlyphView glyphs = host_->Glyphs();
  // A 16×16 glyph takes 32 bytes, so 360 glyphs make the 11520 bytes of 8×4×4. The figure is used
  // only in the branch where the cell is known to be 16×16.
  const auto byteCount = glyphs.bits == nullptr ? 0 : static_cast<size_t>(glyphs.count) * 32;
  if (glyphs.bits == nullptr || glyphs.count == 0) {
    message_ = QStringLiteral("글꼴이 없습니다. 2 Byte 한글 자모 글꼴을 먼저 불러오십시오.");
  } else if (glyphs.cellWidth == 8 && glyphs.cellHeight == 16) {
    message_ = QStringLiteral(
        "1 Byte 글꼴로는 한글을 조합할 수 없습니다. 2 Byte 글꼴(16×16)로 "
        "불러오십시오.");
  } else if (glyphs.cellWidth != 16 || glyphs.cellHeight != 16) {
    message_ = QStringLiteral("%1×%2 글꼴로는 한글을 조합할 수 없습니다. 16×16 글꼴이어야 합니다.")
                   .arg(glyphs.cellWidth)
                   .arg(glyphs.cellHeight);
  } else {
    const std::span<const uint8_t> bytes(glyphs.bits, byteCount);
    // -1 stands for a font with no file on disk, which also keeps rawWithTail false.
    const int64_t fileSize = QFileInfo(seenFile_).exists() ? QFileInfo(seenFile_).size() : -1;
    // A raw file's tail is not in the store, but it may be a header the layout should skip.
    const bool rawWithTail = fileSize > static_cast<int64_t>(byteCount) &&
                             fileSize - static_cast<int64_t>(byteCount) < 32;
    tesvirk::Problem problem;
    // A choice by hand outranks the guesses and starts at byte 0, so no skip is offered while it
    // is in force.
    if (chosen_ != nullptr) {
      problem = tesvirk::JamoFont::Open(bytes, *chosen_, 0, true, jamo_);
    } else if (const tesvirk::LayoutGuess guess =
                   tesvirk::GuessHangulLayout(static_cast<int64_t>(byteCount));
               guess.exact() && !rawWithTail) {
      // Reached only without a tail. If a file of 11530 bytes is held as 360 glyphs, those 11520
      // bytes alone would match exactly, but the 10 left over send it on to the guess by file
      // size.
      problem = tesvirk::JamoFont::Open(bytes, *guess.layout, 0, false, jamo_);
    } else if (const tesvirk::LayoutGuess withHeader = tesvirk::GuessHangulLayout(fileSize);
               withHeader.layout != nullptr && withHeader.skip > 0) {
      // Stored before it is accepted, because the panel shows its skip button from this offer.
      offer_ = withHeader;
      if (skipAccepted_) {
        // The file is read again for the tail that the glyphs do not cover. With 11530 bytes and a
        // skip of 10, the held glyphs replace bytes 0 to 11519, the last 10 come from the file,
        // and the layout reads from byte 10 to the end.
        problem = tesvirk::ReadFileBytes(seenFile_.toStdString(), fileBytes_);
        // The glyphs held are the file's first bytes, edits and all: they are what composes.
        if (!problem)
          std::copy_n(glyphs.bits, std::min(byteCount, fileBytes_.size()), fileBytes_.begin());
        if (!problem)
          problem = tesvirk::JamoFont::Open(fileBytes_, *offer_.layout, offer_.skip, false, jamo_);
      } else {
        message_ = QStringLiteral(
                       "파일이 %1 배열보다 %2바이트 깁니다. 앞의 %2바이트를 건너뛰면 "
                       "조합할 수 있습니다.")
                       .arg(LayoutCaption(*offer_.layout))
                       .arg(offer_.skip);
        // Returns here because no font was opened: the code below would take the untouched problem
        // for a success and set haveJamo_.
        emit Changed();
        return;
      }
    } else {
      needsChoice_ = true;
      // Names the file's size where there is a file, since that is the number the user can check,
      // and otherwise the size of the glyphs held.
      message_ = QStringLiteral(
                     "글꼴 크기(%1바이트)가 어느 한글 자모 배열(8×4×4: 11520바이트, "
                     "10×4×4: 12800바이트)에도 맞지 않습니다. 배열을 고르십시오.")
                     .arg(fileSize >= 0 ? fileSize : static_cast<int64_t>(byteCount));
      emit Changed();
      return;
    }
    if (problem.status == tesvirk::Status::Truncated) {
      message_ = QStringLiteral("글꼴이 %1 배열(%2바이트)보다 작습니다.")
                     .arg(LayoutCaption(chosen_ != nullptr ? *chosen_ : *offer_.layout))
                     .arg((chosen_ != nullptr ? chosen_ : offer_.layout)->Bytes());
      needsChoice_ = true;
    } else if (problem) {
      message_ = StatusNotice(problem, "글꼴 파일을 다시 읽을 수 없습니다.", seenFile_);
    } else {
      haveJamo_ = true;
      message_ = QStringLiteral("%1 배열로 조합합니다.").arg(LayoutCaption(jamo_.Layout()));
      // offer_ has a layout here only if the skip was accepted, so the other ways of opening a
      // font leave this note out.
      if (offer_.layout != nullptr)
        message_ += QStringLiteral(" (앞의 %1바이트는 건너뜀)").arg(offer_.skip);
    }
  }
  emit Changed();
}

// ---- The text line ----

THangulTextView::THangulTextView(QWidget* parent, const QString& name) : QWidget(parent) {
  setObjectName(name);
  setMouseTracking(true);
  setFixedSize(1, tesvirk::GlyphRows);
}

// Takes one byte per pixel at the original size, width × GlyphRows of them; zoom is applied only
// when painting. An empty line still gets a widget one pixel wide. The cell starts must describe
// the same line, so Redraw sets both together.
void THangulTextView::SetLine(std::vector<uint8_t> pixels, int64_t width, int zoom) {
  pixels_ = std::move(pixels);
  width_ = width;
  zoom_ = zoom;
  setFixedSize(static_cast<int>(std::max<int64_t>(width_ * zoom_, 1)), tesvirk::GlyphRows * zoom_);
  update();
}

// Turns a widget position into a cell number, or -1 outside the line. It looks for the first start
// beyond the column and steps back one: with starts 0, 16, 24 at zoom 2, x = 37 is column 18, the
// first start beyond it is number 2, so the cell is 1.
int THangulTextView::CellAt(int x) const {
  if (x < 0 || zoom_ <= 0) return -1;
  const int64_t column = x / zoom_;
  if (column >= width_) return -1;
  const auto it = std::upper_bound(starts_.begin(), starts_.end(), column);
  return static_cast<int>(it - starts_.begin()) - 1;
}

void THangulTextView::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  painter.fillRect(event->rect(), Qt::white);
  if (width_ == 0) return;
  // Only the exposed columns are scaled, whatever the length of the line.
  const QRect exposed = event->rect() & rect();
  // Rounds outwards to whole font pixels, and the painter clips the rest. At zoom 3, an exposed
  // strip from x = 10 to 20 takes columns 3 to 6 and is drawn from 9 to 20.
  const int64_t first = exposed.left() / zoom_;
  const int64_t last = std::min<int64_t>(width_ - 1, exposed.right() / zoom_);
  if (last < first) return;
  // Starts at the first exposed column but keeps the full line width as stride, so each row begins
  // at that same column.
  const QImage part = WrapGrey(pixels_.data() + first, static_cast<int>(last - first + 1),
                               tesvirk::GlyphRows, static_cast<qsizetype>(width_));
  // Enlarged pixels must keep hard edges, not be blended.
  painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
  painter.drawImage(QRect(static_cast<int>(first * zoom_), 0,
                          static_cast<int>((last - first + 1) * zoom_), tesvirk::GlyphRows * zoom_),
                    part);
}

void THangulTextView::mouseMoveEvent(QMouseEvent* event) {
  // Rounds down because a plain cast would turn -0.5 into 0 and report the first cell for a point
  // left of the line.
  const int cell = CellAt(static_cast<int>(std::floor(event->position().x())));
  Shielded([&] { emit Pointed(cell); });
}

// ---- The panel ----

THangulPanel::THangulPanel(QWidget* parent, THangulSource& source)
    : QDockWidget(QStringLiteral("한글 조합"), parent), source_(source) {
  setObjectName(QStringLiteral("Dock_Hangul"));
  // Leaving out DockWidgetFloatable keeps the panel docked; it can be moved between dock areas and
  // closed.
  setFeatures(QDockWidget::DockWidgetClosable | QDockWidget::DockWidgetMovable);
  auto* body = new QWidget(this);
  body->setObjectName(QStringLiteral("Panel_Hangul"));

  Edit_HangulText = new QLineEdit(body);
  Edit_HangulText->setObjectName(QStringLiteral("Edit_HangulText"));
  Edit_HangulText->setPlaceholderText(QStringLiteral("조합할 글을 입력하십시오"));
  Combo_HangulLayout = new QComboBox(body);
  Combo_HangulLayout->setObjectName(QStringLiteral("Combo_HangulLayout"));
  // Item 0 means recognition by size, so layout i of the table is item i + 1. The handler below
  // subtracts 1 again and relies on both using the same order.
  Combo_HangulLayout->addItem(QStringLiteral("크기로 알아보기"));
  for (const HangulLayout& layout : tesvirk::HangulLayouts())
    Combo_HangulLayout->addItem(LayoutCaption(layout));
  Btn_HangulSkip = new QPushButton(QStringLiteral("건너뛰고 조합"), body);
  Btn_HangulSkip->setObjectName(QStringLiteral("Btn_HangulSkip"));
  Btn_HangulSkip->hide();
  Btn_HangulLatin = new QPushButton(QStringLiteral("라틴 글꼴…"), body);
  Btn_HangulLatin->setObjectName(QStringLiteral("Btn_HangulLatin"));
  Btn_HangulLatin->setToolTip(
      QStringLiteral("한글이 아닌 글자를 그릴 1 Byte 글꼴(8×16, 코드 페이지 437 순서)"));

  Sa_HangulText = new QScrollArea(body);
  Sa_HangulText->setObjectName(QStringLiteral("Sa_HangulText"));
  // The view sets its own fixed size from line and zoom; a resizable scroll area would stretch it
  // to the viewport instead.
  Sa_HangulText->setWidgetResizable(false);
  Sa_HangulText->setBackgroundRole(QPalette::Base);
  View_HangulText = new THangulTextView(nullptr, QStringLiteral("View_HangulText"));
  Sa_HangulText->setWidget(View_HangulText);
  Label_HangulStatus = new QLabel(body);
  Label_HangulStatus->setObjectName(QStringLiteral("Label_HangulStatus"));
  Label_HangulStatus->setWordWrap(true);
  Label_HangulPieces = new QLabel(body);
  Label_HangulPieces->setObjectName(QStringLiteral("Label_HangulPieces"));
  Label_HangulPieces->setTextInteractionFlags(Qt::TextSelectableByMouse);

  auto* top = new QHBoxLayout;
  top->addWidget(Edit_HangulText, 1);
  top->addWidget(Combo_HangulLayout);
  top->addWidget(Btn_HangulSkip);
  top->addWidget(Btn_HangulLatin);
  auto* column = new QVBoxLayout(body);
  column->addLayout(top);
  column->addWidget(Sa_HangulText);
  column->addWidget(Label_HangulStatus);
  column->addWidget(Label_HangulPieces);
  setWidget(body);

  connect(Edit_HangulText, &QLineEdit::textChanged, this,
          [this] { Shielded([this] { Redraw(); }); });
  // Uses activated, which fires for the user's choice and not when code sets the index.
  connect(Combo_HangulLayout, &QComboBox::activated, this, [this](int index) {
    Shielded([this, index] {
      source_.Choose(index <= 0 ? nullptr
                                : &tesvirk::HangulLayouts()[static_cast<size_t>(index - 1)]);
    });
  });
  connect(Btn_HangulSkip, &QPushButton::clicked, this,
          [this] { Shielded([this] { source_.AcceptSkip(); }); });
  connect(Btn_HangulLatin, &QPushButton::clicked, this,
          [this] { Shielded([this] { LoadLatin(); }); });
  connect(View_HangulText, &THangulTextView::Pointed, this,
          [this](int cell) { Shielded([this, cell] { Point(cell); }); });
  connect(&source_, &THangulSource::Changed, this, [this] {
    Shielded([this] {
      // Marks go first because they hold glyph numbers worked out for the former font or layout.
      source_.Host().MarkPieces({});
      Label_HangulPieces->clear();
      Redraw();
    });
  });
}

// The source resolved before this panel was connected, so showing the panel is what first brings
// in its message if nothing has changed since.
void THangulPanel::showEvent(QShowEvent* event) {
  QDockWidget::showEvent(event);
  Shielded([this] { Redraw(); });
}

void THangulPanel::closeEvent(QCloseEvent* event) {
  QDockWidget::closeEvent(event);
  // Not on hiding: a window being destroyed hides its children, and its sheet is going too.
  Shielded([this] { source_.Host().MarkPieces({}); });
}

// Lays the text out anew and hands it to the view. line_ is kept because Point looks up the
// pointed cell in it, so the line and the starts given to the view must come from the same run. It
// also runs without a jamo font, so that the message and the notes stay current.
void THangulPanel::Redraw() {
  const tesvirk::JamoFont* jamo = source_.Jamo();
  // The offer stays set once it has been accepted, so the button must also hide when a font is
  // open.
  Btn_HangulSkip->setVisible(source_.OfferedSkip() > 0 && jamo == nullptr);
  const std::u16string text = Edit_HangulText->text().toStdU16String();
  const std::vector<uint32_t> codes = tesvirk::CodesOfUtf16(text);
  line_ = tesvirk::LayOutText(codes, latin_);
  std::vector<int64_t> starts;
  starts.reserve(line_.cells.size());
  // Running sum of the widths: cells of 16, 8 and 16 pixels start at 0, 16 and 24.
  int64_t x = 0;
  for (const tesvirk::TextCell& cell : line_.cells) {
    starts.push_back(x);
    x += cell.width;
  }
  View_HangulText->SetCellStarts(std::move(starts));
  // Follows the main sheet's zoom, held between 1 and 8.
  View_HangulText->SetLine(tesvirk::DrawTextLine(line_, jamo, latin_), line_.width,
                           std::clamp(source_.Host().Zoom(), 1, 8));

  QStringList notes{source_.Message()};
  if (line_.cut > 0)
    notes << QStringLiteral("글이 너무 길어 처음 %1자만 그립니다.").arg(tesvirk::MaxTextCodes);
  if (line_.unpaired > 0)
    notes << QStringLiteral("짝이 없는 서로게이트 %1개는 빈칸으로 그립니다.").arg(line_.unpaired);
  if (line_.outsideBmp > 0)
    notes << QStringLiteral("기본 다국어 평면(BMP) 밖의 글자 %1개는 빈칸으로 그립니다.")
                 .arg(line_.outsideBmp);
  if (line_.withoutGlyph > 0)
    notes << (latin_.Empty()
                  ? QStringLiteral("한글이 아닌 글자 %1개는 라틴 글꼴이 없어 빈칸입니다.")
                  : QStringLiteral("라틴 글꼴에 없는 글자 %1개는 빈칸입니다."))
                 .arg(line_.withoutGlyph);
  Label_HangulStatus->setText(notes.join(QLatin1Char(' ')));
}

// Marks and describes the pieces of one cell. -1, a number past the line, a cell that is not
// Hangul or the lack of a jamo font clears both the text and the marks, so that nothing stays from
// the cell before.
void THangulPanel::Point(int cell) {
  const tesvirk::JamoFont* jamo = source_.Jamo();
  if (cell < 0 || static_cast<size_t>(cell) >= line_.cells.size() || jamo == nullptr ||
      line_.cells[static_cast<size_t>(cell)].source != tesvirk::CellSource::Hangul) {
    Label_HangulPieces->clear();
    source_.Host().MarkPieces({});
    return;
  }
  const uint32_t code = line_.cells[static_cast<size_t>(cell)].code;
  const HangulPieces pieces = tesvirk::PiecesOf(jamo->Layout(), code);
  std::vector<TPieceMark> marks;
  for (const JamoPiece& piece : pieces.Pieces())
    marks.push_back({piece.glyph, PieceColour(piece.role)});
  source_.Host().MarkPieces(marks);
  Label_HangulPieces->setText(DescribePieces(code, pieces));
}

// Uses the responder for the file name when one is set, and otherwise asks with a dialog. An empty
// name leaves everything as it is; a failure is told in the status label, and the button's caption
// changes only after success.
void THangulPanel::LoadLatin() {
  QString file;
  if (LatinFileResponder) {
    file = LatinFileResponder();
  } else {
    file = QFileDialog::getOpenFileName(
        this, QStringLiteral("라틴 글꼴 불러오기"), QString(),
        QStringLiteral("1 Byte 글꼴 (*.Fnt *.fnt *.psf *.psf.gz *.bdf *.hex);;모든 파일 (*)"),
        nullptr, QFileDialog::DontUseNativeDialog);
  }
  if (file.isEmpty()) return;
  tesvirk::Font font;
  tesvirk::Warnings warnings;
  tesvirk::ReadOptions options;
  options.rawCellWidth = 8;
  tesvirk::Problem problem = tesvirk::LoadFont(QFile::encodeName(file).toStdString(), std::nullopt,
                                               options, font, warnings);
  // Opened only if the file loaded, so the problem tested below is the first one met.
  if (!problem) problem = tesvirk::LatinFont::Open(font, latin_);
  // Tested before the general case because a font of the wrong shape gets a message stating the
  // required size.
  if (problem.about == tesvirk::Detail::Latin) {
    Label_HangulStatus->setText(
        QStringLiteral("라틴 글꼴은 8×16 글자 256개(4096바이트)여야 합니다: %1").arg(file));
    return;
  }
  if (problem) {
    Label_HangulStatus->setText(StatusNotice(problem, "라틴 글꼴을 불러오지 못했습니다.", file));
    return;
  }
  Btn_HangulLatin->setText(QStringLiteral("라틴 글꼴: %1").arg(QFileInfo(file).fileName()));
  // Characters that were blank for want of a Latin glyph can now be drawn.
  Redraw();
}

// ---- The proof sheet ----

THangulSheetView::THangulSheetView(QWidget* parent, const QString& name) : QWidget(parent) {
  setObjectName(name);
  setMouseTracking(true);
  // Qt will not clear the background, so paintEvent has to cover the whole exposed area itself,
  // also when there is no font.
  setAttribute(Qt::WA_OpaquePaintEvent);
}

// Keeps the pointer, not a copy, so the font must stay alive and in place until the next call. The
// mark is dropped without a signal, and the caller sets the info text where it needs to.
void THangulSheetView::SetGlyphs(const tesvirk::Font* font, int zoom) {
  font_ = font;
  zoom_ = zoom;
  marked_ = -1;
  const tesvirk::SheetLayout layout{tesvirk::SheetLayout{}.columns, zoom_, false};
  const int64_t count = font_ != nullptr ? font_->Count() : 0;
  setFixedSize(static_cast<int>(layout.Width(16)),
               static_cast<int>(std::max<int64_t>(layout.Height(count), 1)));
  update();
}

// The 48 must equal SheetLayout's default columns, which the painting uses, or mark and glyph
// would part. At zoom 2, cell 100 is column 4 of row 2, a 32-pixel square at (128, 64).
QRect THangulSheetView::CellRect(int64_t n) const {
  const int cell = 16 * zoom_;
  return QRect(static_cast<int>(n % 48) * cell, static_cast<int>(n / 48) * cell, cell, cell);
}

void THangulSheetView::paintEvent(QPaintEvent* event) {
  ++paints_;
  QPainter painter(this);
  const QRect exposed = event->rect() & rect();
  if (exposed.isEmpty()) return;
  if (font_ == nullptr) {
    painter.fillRect(exposed, Qt::white);
    return;
  }
  // Rounds the row length up to a multiple of 4: a width of 769 gives 772.
  const qsizetype stride = (exposed.width() + 3) & ~3;
  pixels_.resize(static_cast<size_t>(stride) * static_cast<size_t>(exposed.height()));
  tesvirk::Surface surface{pixels_.data(), static_cast<size_t>(stride), exposed.width(),
                           exposed.height()};
  tesvirk::SheetLayout layout;
  layout.scale = zoom_;
  // Draws only the exposed part, giving its corner as the offset into the sheet, so the cost
  // follows the visible area and not the number of syllables.
  tesvirk::PaintSheet(tesvirk::GlyphView::Of(*font_), layout, exposed.left(), exposed.top(),
                      surface);
  painter.drawImage(exposed.topLeft(),
                    WrapGrey(pixels_.data(), exposed.width(), exposed.height(), stride));
  if (marked_ >= 0) {
    // The frame lies inside the cell, as right() and bottom() are its last pixels, so repainting
    // that one cell is enough to remove it.
    const QRect r = CellRect(marked_);
    painter.fillRect(r.left(), r.top(), r.width(), 1, Qt::red);
    painter.fillRect(r.left(), r.bottom(), r.width(), 1, Qt::red);
    painter.fillRect(r.left(), r.top(), 1, r.height(), Qt::red);
    painter.fillRect(r.right(), r.top(), 1, r.height(), Qt::red);
  }
}

void THangulSheetView::mouseMoveEvent(QMouseEvent* event) {
  if (font_ == nullptr) return;
  const QPoint at = event->position().toPoint();
  const int cell = 16 * zoom_;
  int64_t n = -1;
  // Without the limit on x, a point right of the last column would count as a cell of the next
  // row.
  if (at.x() >= 0 && at.y() >= 0 && at.x() < 48 * cell)
    n = int64_t{at.y() / cell} * 48 + at.x() / cell;
  // The last row may be part empty: 11172 syllables fill 232 rows and 36 cells of the next.
  if (n >= font_->Count()) n = -1;
  if (n == marked_) return;
  // The old cell must be queued before marked_ changes, or its frame would stay on the screen.
  if (marked_ >= 0) update(CellRect(marked_));
  marked_ = n;
  if (marked_ >= 0) update(CellRect(marked_));
  Shielded([&] { emit MarkedChanged(marked_); });
}

// The Qt::Window flag gives it a frame of its own, while the main window still owns it as parent.
THangulSheet::THangulSheet(QWidget* owner, THangulSource& source)
    : QWidget(owner, Qt::Window), source_(source) {
  setObjectName(QStringLiteral("Form_HangulSheet"));
  setWindowTitle(QStringLiteral("조합표"));
  // Closing only hides the window, because the menu action keeps a pointer to it and shows it
  // again.
  setAttribute(Qt::WA_DeleteOnClose, false);
  Sa_HangulSheet = new QScrollArea(this);
  Sa_HangulSheet->setObjectName(QStringLiteral("Sa_HangulSheet"));
  Image_HangulSheet = new THangulSheetView(nullptr, QStringLiteral("Image_HangulSheet"));
  Sa_HangulSheet->setWidget(Image_HangulSheet);
  Label_HangulSheetInfo = new QLabel(this);
  Label_HangulSheetInfo->setObjectName(QStringLiteral("Label_HangulSheetInfo"));
  Label_HangulSheetInfo->setTextInteractionFlags(Qt::TextSelectableByMouse);
  Btn_HangulSheetExport = new QPushButton(QStringLiteral("PNG로 내보내기…"), this);
  Btn_HangulSheetExport->setObjectName(QStringLiteral("Btn_HangulSheetExport"));
  auto* bottom = new QHBoxLayout;
  bottom->addWidget(Label_HangulSheetInfo, 1);
  bottom->addWidget(Btn_HangulSheetExport);
  auto* column = new QVBoxLayout(this);
  column->addWidget(Sa_HangulSheet, 1);
  column->addLayout(bottom);

  connect(Image_HangulSheet, &THangulSheetView::MarkedChanged, this, [this](int64_t n) {
    Shielded([this, n] {
      const tesvirk::JamoFont* jamo = source_.Jamo();
      if (n < 0 || jamo == nullptr) {
        Label_HangulSheetInfo->setText(source_.Message());
        return;
      }
      // Cells follow code order from the first syllable, so cell 10588 is U+D55C, 한.
      const uint32_t code = tesvirk::FirstSyllable + static_cast<uint32_t>(n);
      Label_HangulSheetInfo->setText(DescribePieces(code, tesvirk::PiecesOf(jamo->Layout(), code)));
    });
  });
  connect(Btn_HangulSheetExport, &QPushButton::clicked, this,
          [this] { Shielded([this] { Export(); }); });
  connect(&source_, &THangulSource::Changed, this, [this] {
    Shielded([this] {
      // A hidden sheet skips the work; the menu action composes it afresh before showing it.
      if (isVisible()) Recompose();
    });
  });
  resize(48 * 16 + 40, 600);
}

// Fills syllables_ and points the view at it, or empties both when there is no jamo font. Empty
// bits are what FollowZoom and Export take as nothing to show.
void THangulSheet::Recompose() {
  const tesvirk::JamoFont* jamo = source_.Jamo();
  if (jamo == nullptr) {
    syllables_ = {};
    Image_HangulSheet->SetGlyphs(nullptr, 1);
  } else {
    syllables_ = tesvirk::ComposeSyllables(*jamo);
    Image_HangulSheet->SetGlyphs(&syllables_, std::clamp(source_.Host().Zoom(), 1, 8));
  }
  Btn_HangulSheetExport->setEnabled(jamo != nullptr);
  Label_HangulSheetInfo->setText(source_.Message());
  // Widens the window if the grid needs it, but does not narrow one the user has made larger.
  resize(std::max(width(), Image_HangulSheet->width() + 40), height());
}

// Only the scale changes, so the syllables already composed are used again.
void THangulSheet::FollowZoom(int zoom) {
  if (syllables_.bits.empty()) return;
  Image_HangulSheet->SetGlyphs(&syllables_, std::clamp(zoom, 1, 8));
  resize(std::max(width(), Image_HangulSheet->width() + 40), height());
}

// Draws the whole sheet at SheetLayout's default scale, whatever the zoom on screen, and writes it
// as a one-bit PNG.
void THangulSheet::Export() {
  if (syllables_.bits.empty()) return;
  QString file;
  if (ExportFileResponder) {
    file = ExportFileResponder();
  } else {
    file = QFileDialog::getSaveFileName(this, QStringLiteral("조합표 내보내기"), QString(),
                                        QStringLiteral("PNG 그림 (*.png)"), nullptr,
                                        QFileDialog::DontUseNativeDialog);
  }
  if (file.isEmpty()) return;
  const tesvirk::SheetLayout layout;
  const auto width = static_cast<int>(layout.Width(16));
  const auto height = static_cast<int>(layout.Height(syllables_.Count()));
  QImage image(width, height, QImage::Format_Grayscale8);
  // Takes the stride from the image, as QImage pads its rows to 32 bits.
  tesvirk::Surface surface{image.bits(), static_cast<size_t>(image.bytesPerLine()), width, height};
  tesvirk::PaintSheet(tesvirk::GlyphView::Of(syllables_), layout, 0, 0, surface);
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  // Encoded in memory first, so that a failed encoding leaves the target file untouched.
  const bool encoded = image.convertToFormat(QImage::Format_Mono).save(&buffer, "PNG");
  tesvirk::Problem problem;
  // Set in advance so that a failed encoding is reported like a failed write; the result of
  // ReplaceFile overwrites it otherwise.
  problem.status = tesvirk::Status::WriteFailed;
  if (encoded) {
    problem = tesvirk::ReplaceFile(QFile::encodeName(file).toStdString(),
                                   std::span(reinterpret_cast<const uint8_t*>(png.constData()),
                                             static_cast<size_t>(png.size())));
  }
  Label_HangulSheetInfo->setText(problem
                                     ? StatusNotice(problem, "조합표를 저장하지 못했습니다.", file)
                                     : QStringLiteral("조합표를 저장했습니다: %1").arg(file));
}

// Adds the panel hidden, with a menu action that shows it. Zoom needs its own connection, since
// the source's Changed does not cover it.
void AddHangulPanel(TMainWin* window) {
  THangulSource* source = SourceOf(window);
  auto* panel = new THangulPanel(window, *source);
  window->addDockWidget(Qt::BottomDockWidgetArea, panel);
  panel->hide();
  QObject::connect(window->Sb_Font, &TSheetArea::ZoomChanged, panel,
                   [panel] { Shielded([panel] { panel->Redraw(); }); });
  QAction* action = window->N2->addAction(QStringLiteral("한글 조합"));
  action->setObjectName(QStringLiteral("Menu_Hangul"));
  action->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_J));
  QObject::connect(action, &QAction::triggered, panel, [panel] {
    Shielded([panel] {
      panel->show();
      panel->raise();
      // Comes after show, as a hidden field cannot take the focus.
      panel->Edit_HangulText->setFocus();
    });
  });
}

void AddHangulSheet(TMainWin* window) {
  THangulSource* source = SourceOf(window);
  auto* sheet = new THangulSheet(window, *source);
  QObject::connect(window->Sb_Font, &TSheetArea::ZoomChanged, sheet,
                   [sheet](int zoom) { Shielded([sheet, zoom] { sheet->FollowZoom(zoom); }); });
  QAction* action = window->N2->addAction(QStringLiteral("조합표"));
  action->setObjectName(QStringLiteral("Menu_HangulSheet"));
  action->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_J));
  QObject::connect(action, &QAction::triggered, sheet, [sheet] {
    Shielded([sheet] {
      // Composed before showing, since changes made while the sheet was hidden were passed over.
      sheet->Recompose();
      sheet->show();
      sheet->raise();
    });
  });
}
