#include "Ui_sheet.h"

#include <QCursor>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <utility>

#include "Glyph_set.h"
#include "Ui_app.h"
#include "Ui_controls.h"

namespace {

// At start, and while nothing is held, the sheet keeps the size the window was designed with.
constexpr int DesignSheetWidth = 768;
constexpr int DesignSheetHeight = 472;

struct Axis {
  int position;  // of the panel in the view
  int length;    // of the panel
  int64_t origin;
};

// One axis of the framed sheet, `size` long, wanted at `offset` in a view `view` long.
Axis ArrangeAxis(int64_t offset, int64_t size, int view, int step, QScrollBar* bar) {
  view = std::max(view, 0);
  if (size <= view) {
    bar->setRange(0, 0);
    return {static_cast<int>(std::clamp<int64_t>(offset, 0, view - size)), static_cast<int>(size),
            0};
  }
  bar->setRange(0, static_cast<int>(std::min<int64_t>(size - view, INT32_MAX)));
  bar->setPageStep(std::max(view - step, step));
  bar->setSingleStep(step);
  return {0, view, bar->value()};
}

// Calls `paint(first, last)` for each run of glyphs of `set` on one row of the sheet that the
// sheet rectangle from (left, top) to (right, bottom) shows, in sheet pixels; the work grows
// with the cells in view, not with the font or the set.
template <typename TPaint>
void ForRunsShown(const tesvirk::GlyphSet& set, int64_t count, int64_t cellWidth,
                  int64_t cellHeight, int64_t left, int64_t top, int64_t right, int64_t bottom,
                  TPaint paint) {
  const int64_t columns = tesvirk::SheetLayout{}.columns;
  if (set.empty() || count <= 0 || right < 0 || bottom < 0) return;
  const int64_t firstColumn = std::clamp<int64_t>(left / cellWidth, 0, columns - 1);
  const int64_t lastColumn = std::clamp<int64_t>(right / cellWidth, 0, columns - 1);
  const int64_t lastRow = std::min(bottom / cellHeight, (count - 1) / columns);
  for (int64_t row = std::max<int64_t>(top / cellHeight, 0); row <= lastRow; ++row) {
    const int64_t from = row * columns + firstColumn;
    const int64_t to = std::min(row * columns + lastColumn, count - 1);
    for (auto at = tesvirk::FirstFrom(set, from); at != set.end() && at->first <= to; ++at)
      paint(std::max(at->first, from), std::min(at->first + at->count - 1, to));
  }
}

}  // namespace

TSheetImage::TSheetImage(QWidget* parent, const QString& name) : QWidget(parent) {
  setObjectName(name);
  setCursor(Qt::PointingHandCursor);
  setMouseTracking(true);
}

void TSheetImage::Show(const tesvirk::GlyphView& glyphs, int zoom, int64_t left, int64_t top) {
  if (glyphs.bits == glyphs_.bits && glyphs.count == glyphs_.count &&
      glyphs.cellWidth == glyphs_.cellWidth && zoom == zoom_ && left == left_ && top == top_)
    return;
  glyphs_ = glyphs;
  zoom_ = zoom;
  left_ = left;
  top_ = top;
  update();
}

void TSheetImage::SetMarks(std::vector<TSheetMark> marks) {
  marks_ = std::move(marks);
  update();
}

void TSheetImage::SetDropGap(int64_t gap) {
  if (gap == dropGap_) return;
  dropGap_ = gap;
  update();
}

void TSheetImage::paintEvent(QPaintEvent* event) {
  if (glyphs_.bits == nullptr) return;
  QPainter painter(this);
  // Enlarged on a scaled screen, every font pixel must stay a crisp square.
  painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
  tesvirk::SheetLayout layout;
  layout.scale = zoom_;
  for (const QRect& exposed : event->region()) {
    const QRect r = exposed & rect();
    if (r.isEmpty()) continue;
    // Rows on a four-byte boundary, as QImage wants them.
    const size_t stride = (static_cast<size_t>(r.width()) + 3) & ~size_t{3};
    pixels_.resize(stride * static_cast<size_t>(r.height()));
    tesvirk::Surface surface{pixels_.data(), stride, r.width(), r.height()};
    tesvirk::PaintSheet(glyphs_, layout, left_ + r.x(), top_ + r.y(), surface);
    const QImage view(pixels_.data(), r.width(), r.height(), static_cast<qsizetype>(stride),
                      QImage::Format_Grayscale8);
    painter.drawImage(r.topLeft(), view);
  }
  const int64_t cellWidth = int64_t{glyphs_.cellWidth} * zoom_;
  const int64_t cellHeight = int64_t{glyphs_.cellHeight} * zoom_;
  const QRect shown = event->rect() & rect();
  const auto cellX = [&](int64_t glyph) { return glyph % layout.columns * cellWidth - left_; };
  const auto cellY = [&](int64_t glyph) { return glyph / layout.columns * cellHeight - top_; };
  const int64_t sheetLeft = left_ + shown.left();
  const int64_t sheetTop = top_ + shown.top();
  const int64_t sheetRight = left_ + shown.right();
  const int64_t sheetBottom = top_ + shown.bottom();
  if (chosen_ != nullptr)
    ForRunsShown(*chosen_, glyphs_.count, cellWidth, cellHeight, sheetLeft, sheetTop, sheetRight,
                 sheetBottom, [&](int64_t first, int64_t last) {
                   painter.fillRect(QRectF(cellX(first), cellY(first),
                                           (last - first + 1) * cellWidth, cellHeight),
                                    QColor(0, 90, 255, 80));
                 });
  if (changed_ != nullptr) {
    // A square in the top right corner of each changed cell, a quarter of its smaller side, at
    // least 3 pixels where the cell has them; it colours paper only, so that no ink is hidden.
    const int64_t side = std::min(cellWidth, cellHeight);
    const int64_t tick = std::min(std::max<int64_t>(3, side / 4), side);
    painter.setCompositionMode(QPainter::CompositionMode_Darken);
    ForRunsShown(*changed_, glyphs_.count, cellWidth, cellHeight, sheetLeft, sheetTop, sheetRight,
                 sheetBottom, [&](int64_t first, int64_t last) {
                   for (int64_t glyph = first; glyph <= last; ++glyph)
                     painter.fillRect(
                         QRectF(cellX(glyph) + cellWidth - tick, cellY(glyph), tick, tick),
                         QColor(255, 128, 0));
                 });
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
  }
  if (dropGap_ >= 0 && dropGap_ <= glyphs_.count) {
    // The gap after the last glyph of a row is drawn at that glyph's right edge.
    const bool after = dropGap_ == glyphs_.count && dropGap_ % layout.columns != 0;
    const int64_t cell = after ? dropGap_ - 1 : dropGap_;
    const int64_t x = cellX(cell) + (after ? cellWidth : 0);
    painter.fillRect(QRectF(x - 1, cellY(cell), 2, cellHeight), QColor(0, 90, 255));
  }
  for (const TSheetMark& mark : marks_) {
    if (mark.glyph < 0 || mark.glyph >= glyphs_.count) continue;
    const int64_t x = mark.glyph % layout.columns * cellWidth - left_;
    const int64_t y = mark.glyph / layout.columns * cellHeight - top_;
    if (x + cellWidth <= 0 || y + cellHeight <= 0 || x >= width() || y >= height()) continue;
    const QRect cell(static_cast<int>(x), static_cast<int>(y), static_cast<int>(cellWidth),
                     static_cast<int>(cellHeight));
    painter.fillRect(cell.left(), cell.top(), cell.width(), 1, mark.colour);
    painter.fillRect(cell.left(), cell.bottom(), cell.width(), 1, mark.colour);
    painter.fillRect(cell.left(), cell.top(), 1, cell.height(), mark.colour);
    painter.fillRect(cell.right(), cell.top(), 1, cell.height(), mark.colour);
  }
}

void TSheetImage::mouseMoveEvent(QMouseEvent* event) {
  // Floored, not rounded: a pointer in the right half of a pixel is still on that pixel.
  const QPointF at = event->position();
  emit MouseMove(event->modifiers(), static_cast<int>(std::floor(at.x())),
                 static_cast<int>(std::floor(at.y())));
}

TSheetArea::TSheetArea(QWidget* parent, const QString& name, const QRect& geometry)
    : QAbstractScrollArea(parent) {
  setObjectName(name);
  setGeometry(geometry);
  setFrameStyle(QFrame::Panel | QFrame::Sunken);
  setLineWidth(1);
  setFocusPolicy(Qt::StrongFocus);
  viewport()->setBackgroundRole(QPalette::Window);
  viewport()->setAutoFillBackground(true);

  panel_ = new TPanel(viewport(), QStringLiteral("Panel_Font"),
                      QRect(0, 0, DesignSheetWidth + 2, DesignSheetHeight + 2));
  image_ = new TSheetImage(panel_, QStringLiteral("Image_Font"));
  image_->setGeometry(1, 1, DesignSheetWidth, DesignSheetHeight);
  frame_ = new TShape(panel_, QStringLiteral("Shape_Box"), QRect(280, 208, 65, 65));
  frame_->hide();
  frame_->installEventFilter(this);
  image_->SetChoice(&chosen_);
  dragScroll_ = new QTimer(this);
  dragScroll_->setInterval(80);
  connect(dragScroll_, &QTimer::timeout, this, [this] {
    Shielded([this] {
      QScrollBar* bar = verticalScrollBar();
      bar->setValue(bar->value() + dragStep_ * CellHeight());
    });
  });
}

int64_t TSheetArea::SheetWidth() const {
  if (!HasGlyphs()) return DesignSheetWidth;
  tesvirk::SheetLayout layout;
  layout.scale = zoom_;
  return layout.Width(glyphs_.cellWidth);
}

int64_t TSheetArea::SheetHeight() const {
  if (!HasGlyphs()) return DesignSheetHeight;
  tesvirk::SheetLayout layout;
  layout.scale = zoom_;
  return layout.Height(glyphs_.count, glyphs_.cellHeight);
}

void TSheetArea::SetGlyphs(const tesvirk::GlyphView& glyphs, bool keepView) {
  glyphs_ = glyphs;
  // The frame stays on the glyph number it marked, where the new font has one.
  if (marked_ >= glyphs_.count) marked_ = NoGlyph;
  if (anchor_ >= glyphs_.count) anchor_ = NoGlyph;
  pressed_ = NoGlyph;
  dragging_ = false;
  dragScroll_->stop();
  image_->SetDropGap(-1);
  if (!keepView) {
    horizontalScrollBar()->setValue(0);
    verticalScrollBar()->setValue(0);
  }
  Arrange();
}

void TSheetArea::Choose(tesvirk::GlyphSet chosen) {
  // Nothing past the font's last glyph is chosen.
  tesvirk::RemoveRange(chosen, {glyphs_.count, INT64_MAX - glyphs_.count});
  if (chosen == chosen_) return;
  chosen_ = std::move(chosen);
  image_->update();
  emit ChoiceChanged();
}

void TSheetArea::ChooseOnly(int64_t glyph) {
  if (glyph < 0 || glyph >= glyphs_.count) return;
  anchor_ = glyph;
  Choose({{glyph, 1}});
}

void TSheetArea::ChooseTo(int64_t glyph) {
  if (glyph < 0 || glyph >= glyphs_.count) return;
  if (anchor_ == NoGlyph) anchor_ = marked_ != NoGlyph ? marked_ : glyph;
  const int64_t first = std::min(anchor_, glyph);
  Choose({{first, std::max(anchor_, glyph) - first + 1}});
}

void TSheetArea::ToggleChosen(int64_t glyph) {
  if (glyph < 0 || glyph >= glyphs_.count) return;
  tesvirk::GlyphSet chosen = chosen_;
  tesvirk::ToggleGlyph(chosen, glyph);
  anchor_ = glyph;
  Choose(std::move(chosen));
}

void TSheetArea::ChooseAll() {
  if (!HasGlyphs() || glyphs_.count <= 0) return;
  Choose({{0, glyphs_.count}});
}

void TSheetArea::PressOn(int64_t glyph) {
  if (glyph < 0 || glyph >= glyphs_.count) return;
  dragging_ = false;
  // Only a glyph chosen before the press drags: pressing and sweeping over jamo while stamping
  // them, as the design has it, never moves glyphs.
  if (!tesvirk::Contains(chosen_, glyph)) {
    ChooseOnly(glyph);
    pressed_ = NoGlyph;
    return;
  }
  pressed_ = glyph;
}

int64_t TSheetArea::GapAt(QPoint imagePoint) const {
  if (!HasGlyphs()) return NoGlyph;
  const int64_t columns = tesvirk::SheetLayout{}.columns;
  const int64_t x = std::max<int64_t>(image_->Left() + imagePoint.x(), 0);
  const int64_t y = std::max<int64_t>(image_->Top() + imagePoint.y(), 0);
  const int64_t column = std::min(x / CellWidth(), columns - 1);
  const int64_t glyph = y / CellHeight() * columns + column;
  if (glyph >= glyphs_.count) return glyphs_.count;
  const bool rightHalf = x - column * CellWidth() >= CellWidth() / 2 || x >= columns * CellWidth();
  return glyph + (rightHalf ? 1 : 0);
}

bool TSheetArea::eventFilter(QObject* watched, QEvent* event) {
  if (watched != frame_ || pressed_ == NoGlyph)
    return QAbstractScrollArea::eventFilter(watched, event);
  if (event->type() == QEvent::MouseMove) {
    const auto* move = static_cast<QMouseEvent*>(event);
    if (!(move->buttons() & Qt::LeftButton)) return false;
    const QPoint at = image_->mapFrom(panel_, frame_->mapToParent(move->position().toPoint()));
    const int64_t over = GlyphAt(at);
    if (!dragging_ && over == pressed_) return false;
    dragging_ = true;
    // Let go off the sheet, the glyphs stay where they are.
    image_->SetDropGap(image_->rect().contains(at) ? GapAt(at) : -1);
    dragStep_ = at.y() < 0 ? -1 : at.y() >= image_->height() ? 1 : 0;
    if (dragStep_ != 0 && verticalScrollBar()->maximum() > 0)
      dragScroll_->start();
    else
      dragScroll_->stop();
    return false;
  }
  if (event->type() == QEvent::MouseButtonRelease &&
      static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
    const int64_t pressed = std::exchange(pressed_, NoGlyph);
    dragScroll_->stop();
    const int64_t gap = image_->DropGap();
    image_->SetDropGap(-1);
    if (std::exchange(dragging_, false)) {
      if (gap >= 0) emit DropChoice(gap);
    } else {
      ChooseOnly(pressed);
    }
  }
  return false;
}

void TSheetArea::PlaceContent(int64_t left, int64_t top) {
  left_ = left;
  top_ = top;
  Arrange();
  // Only now is the sheet where it will be seen: a new font, or a window of a new size, puts
  // another glyph under a pointer at rest.
  FollowPointer();
}

void TSheetArea::Arrange() {
  const QSize view = viewport()->size();
  const Axis x = ArrangeAxis(left_, SheetWidth() + 2, view.width(), HasGlyphs() ? CellWidth() : 16,
                             horizontalScrollBar());
  const Axis y = ArrangeAxis(top_, SheetHeight() + 2, view.height(),
                             HasGlyphs() ? CellHeight() : 16, verticalScrollBar());
  panel_->setGeometry(x.position, y.position, x.length, y.length);
  image_->setGeometry(1, 1, std::max(x.length - 2, 0), std::max(y.length - 2, 0));
  image_->Show(glyphs_, zoom_, x.origin, y.origin);
  PlaceFrame();
}

void TSheetArea::PlaceFrame() {
  if (marked_ == NoGlyph || !HasGlyphs()) {
    frame_->hide();
    return;
  }
  const int64_t x = (marked_ % tesvirk::SheetLayout{}.columns) * CellWidth() - image_->Left() + 1;
  const int64_t y = (marked_ / tesvirk::SheetLayout{}.columns) * CellHeight() - image_->Top() + 1;
  // A cell scrolled out of sight keeps its mark; the frame is only shown where it can be seen.
  // While glyphs are dragged from it, it stays, out of sight, holding the pointer.
  if (pressed_ == NoGlyph && (x + CellWidth() <= 0 || x >= panel_->width() ||
                              y + CellHeight() <= 0 || y >= panel_->height())) {
    frame_->hide();
    return;
  }
  frame_->setGeometry(static_cast<int>(x), static_cast<int>(y), CellWidth(), CellHeight());
  frame_->show();
  frame_->raise();
}

void TSheetArea::SetZoom(int zoom, QPoint anchor) {
  zoom = std::clamp(zoom, MinZoom, MaxZoom);
  if (zoom == zoom_) return;
  const QPoint before = image_->mapFrom(viewport(), anchor);
  const double sheetX = static_cast<double>(image_->Left() + before.x()) * zoom / zoom_;
  const double sheetY = static_cast<double>(image_->Top() + before.y()) * zoom / zoom_;
  zoom_ = zoom;
  // The window's layout rule places the framed sheet of its new size.
  emit ZoomChanged(zoom_);
  Arrange();
  const QPoint after = image_->mapFrom(viewport(), anchor);
  horizontalScrollBar()->setValue(static_cast<int>(std::lround(sheetX - after.x())));
  verticalScrollBar()->setValue(
      static_cast<int>(std::clamp<double>(std::round(sheetY - after.y()), 0, INT32_MAX)));
  Arrange();
  FollowPointer();
}

void TSheetArea::SetZoom(int zoom) {
  SetZoom(zoom, viewport()->rect().center());
}

int64_t TSheetArea::GlyphAt(QPoint imagePoint) const {
  if (!HasGlyphs() || !image_->rect().contains(imagePoint)) return NoGlyph;
  const int64_t x = image_->Left() + imagePoint.x();
  const int64_t y = image_->Top() + imagePoint.y();
  const int64_t column = x / CellWidth();
  const int64_t columns = tesvirk::SheetLayout{}.columns;
  if (x < 0 || y < 0 || column >= columns) return NoGlyph;
  const int64_t glyph = y / CellHeight() * columns + column;
  return glyph < glyphs_.count ? glyph : NoGlyph;
}

void TSheetArea::Mark(int64_t glyph) {
  const bool changed = glyph != marked_;
  marked_ = glyph;
  PlaceFrame();
  if (changed) emit MarkedChanged(marked_);
}

void TSheetArea::ScrollTo(int64_t glyph) {
  if (!HasGlyphs() || glyph < 0 || glyph >= glyphs_.count) return;
  const int64_t columns = tesvirk::SheetLayout{}.columns;
  const auto reveal = [](QScrollBar* bar, int64_t first, int64_t length, int64_t origin,
                         int64_t view) {
    if (bar->maximum() == 0) return;
    if (first < origin)
      bar->setValue(static_cast<int>(first));
    else if (first + length > origin + view)
      bar->setValue(static_cast<int>(first + length - view));
  };
  reveal(horizontalScrollBar(), glyph % columns * CellWidth(), CellWidth(), image_->Left(),
         image_->width());
  reveal(verticalScrollBar(), glyph / columns * CellHeight(), CellHeight(), image_->Top(),
         image_->height());
}

int64_t TSheetArea::RowsInView() const {
  return std::max(1, image_->height() / CellHeight());
}

void TSheetArea::FollowPointer() {
  // Over the frame the pointer is still over the sheet: the frame lies on top of it.
  if (keyboardScroll_ || !(image_->underMouse() || frame_->underMouse())) return;
  const QPoint at = image_->mapFromGlobal(QCursor::pos());
  if (image_->rect().contains(at)) Mark(GlyphAt(at));
}

void TSheetArea::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  Arrange();
}

void TSheetArea::scrollContentsBy(int, int) {
  Arrange();
  FollowPointer();
}

void TSheetArea::keyPressEvent(QKeyEvent* event) {
  const int key = event->key();
  if (key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter) {
    emit StampKey();
    return;
  }
  if (key == Qt::Key_Escape || key == Qt::Key_Delete) {
    emit EmptyKey();
    return;
  }

  const int64_t columns = tesvirk::SheetLayout{}.columns;
  const int64_t last = glyphs_.count - 1;
  int64_t from = marked_;
  if (from == NoGlyph) {
    // Nothing marked yet: the first key marks the first glyph in view.
    from = std::min((image_->Top() + CellHeight() - 1) / CellHeight() * columns, last);
  }
  int64_t to;
  switch (key) {
    case Qt::Key_Left:
      to = marked_ == NoGlyph ? from : from - 1;
      break;
    case Qt::Key_Right:
      to = marked_ == NoGlyph ? from : from + 1;
      break;
    case Qt::Key_Up:
      to = marked_ == NoGlyph || from < columns ? from : from - columns;
      break;
    case Qt::Key_Down:
      to = marked_ == NoGlyph || from + columns > last ? from : from + columns;
      break;
    case Qt::Key_PageUp:
      to = from - RowsInView() * columns;
      break;
    case Qt::Key_PageDown:
      to = from + RowsInView() * columns;
      break;
    case Qt::Key_Home:
      to = 0;
      break;
    case Qt::Key_End:
      to = last;
      break;
    default:
      QAbstractScrollArea::keyPressEvent(event);
      return;
  }
  if (!HasGlyphs() || last < 0) return;
  if (key == Qt::Key_PageUp && to < 0) to = from % columns;
  if (key == Qt::Key_PageDown && to > last) to = from + (last - from) / columns * columns;
  to = std::clamp<int64_t>(to, 0, last);
  keyboardScroll_ = true;
  ScrollTo(to);
  keyboardScroll_ = false;
  if (event->modifiers() & Qt::ShiftModifier) {
    // A range grows from its anchor; with nothing chosen, from the glyph framed before the key.
    if (chosen_.empty() || anchor_ == NoGlyph) anchor_ = from;
    ChooseTo(to);
  }
  Mark(to);
}

void TSheetArea::wheelEvent(QWheelEvent* event) {
  if (!(event->modifiers() & Qt::ControlModifier)) {
    QAbstractScrollArea::wheelEvent(event);
    return;
  }
  const int delta = event->angleDelta().y();
  if (delta != 0) SetZoom(zoom_ + (delta > 0 ? 1 : -1), event->position().toPoint());
  event->accept();
}
