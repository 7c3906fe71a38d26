/*
 * Draws and lays out the small widgets, of which only the scroll area keeps changing state. It
 * stores the requested offset and the last content size, and Arrange derives the content's
 * position from these and the scroll bars. Placing, resizing and scrolling all end in Arrange, so
 * the position is worked out in one place.
 */
#include "Ui_controls.h"

#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QScrollBar>
#include <algorithm>

namespace {

// Half 0 covers columns 0 to 15 and half 1 columns 16 to 31. The copy is converted to a format
// with alpha before matching pixels are cleared.
QPixmap HalfOf(const QImage& picture, int half, QRgb transparent) {
  QImage image = picture.copy(half * 16, 0, 16, 16).convertToFormat(QImage::Format_ARGB32);
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (image.pixel(x, y) == transparent) image.setPixel(x, y, qRgba(0, 0, 0, 0));
  return QPixmap::fromImage(image);
}

// Where one axis of the content is shown, for a content of `size` placed at `offset` in a
// view `view` long, and the scroll range that axis needs.
int ArrangeAxis(int offset, int size, int view, QScrollBar* bar) {
  if (size <= view) {
    bar->setRange(0, 0);
    // With a view of 200 and a size of 150 the offset is held within 0 to 50, so -30 becomes 0 and
    // 80 becomes 50.
    return std::clamp(offset, 0, view - size);
  }
  // With a size of 500 and a view of 200 the bar runs from 0 to 300; at 300 the content sits at
  // -300 and its last pixel is the view's last. The offset asked for plays no part here.
  bar->setRange(0, size - view);
  bar->setPageStep(view);
  bar->setSingleStep(16);
  return -bar->value();
}

}  // namespace

TSpeedButton::TSpeedButton(QWidget* parent, const QString& name, const QRect& geometry,
                           const QString& pictureFile, const QString& hint)
    : QToolButton(parent) {
  setObjectName(name);
  setGeometry(geometry);
  setFocusPolicy(Qt::NoFocus);
  setCursor(Qt::PointingHandCursor);
  setToolTip(hint);

  const QImage picture(pictureFile);
  if (!picture.isNull()) {
    const QRgb transparent = picture.pixel(0, picture.height() - 1);
    QIcon icon;
    icon.addPixmap(HalfOf(picture, 0, transparent), QIcon::Normal);
    icon.addPixmap(HalfOf(picture, 1, transparent), QIcon::Disabled);
    setIcon(icon);
    setIconSize(QSize(16, 16));
  }
}

TShape::TShape(QWidget* parent, const QString& name, const QRect& geometry) : QWidget(parent) {
  setObjectName(name);
  setGeometry(geometry);
  setCursor(Qt::PointingHandCursor);
}

void TShape::paintEvent(QPaintEvent*) {
  // Filled edges rather than a stroked rectangle: on a scaled screen they stay exactly the
  // outermost pixels of the cell.
  QPainter painter(this);
  const int w = width();
  const int h = height();
  painter.fillRect(0, 0, w, 1, Qt::red);
  painter.fillRect(0, h - 1, w, 1, Qt::red);
  painter.fillRect(0, 0, 1, h, Qt::red);
  painter.fillRect(w - 1, 0, 1, h, Qt::red);
}

void TShape::mousePressEvent(QMouseEvent* event) {
  const QPoint at = event->position().toPoint();
  // The base handler is not called, since it would ignore the press and let it travel on to the
  // parent.
  emit MouseDown(event->button(), event->modifiers(), at.x(), at.y());
}

TPanel::TPanel(QWidget* parent, const QString& name, const QRect& geometry) : QFrame(parent) {
  setObjectName(name);
  setGeometry(geometry);
  setFrameStyle(QFrame::Panel | QFrame::Sunken);
  setLineWidth(1);
}

TScrollBox::TScrollBox(QWidget* parent, const QString& name, const QRect& geometry)
    : QAbstractScrollArea(parent) {
  setObjectName(name);
  setGeometry(geometry);
  setFrameStyle(QFrame::Panel | QFrame::Sunken);
  setLineWidth(1);
  viewport()->setBackgroundRole(QPalette::Window);
  viewport()->setAutoFillBackground(true);
}

void TScrollBox::SetContent(QWidget* content) {
  content_ = content;
  content_->setParent(viewport());
  placedSize_ = content_->size();
  Arrange();
}

void TScrollBox::PlaceContent(int left, int top) {
  // Stored before the bars are reset, because changing a bar's value calls scrollContentsBy, and
  // Arrange must already see the new offsets.
  left_ = left;
  top_ = top;
  if (content_ != nullptr && content_->size() != placedSize_) {
    placedSize_ = content_->size();
    horizontalScrollBar()->setValue(0);
    verticalScrollBar()->setValue(0);
  }
  Arrange();
}

void TScrollBox::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  Arrange();
}

void TScrollBox::scrollContentsBy(int, int) {
  // The deltas are not needed: Arrange reads the bars' current values.
  Arrange();
}

void TScrollBox::Arrange() {
  // A resize can arrive before SetContent has been called.
  if (content_ == nullptr) return;
  const QSize view = viewport()->size();
  const int x = ArrangeAxis(left_, content_->width(), view.width(), horizontalScrollBar());
  const int y = ArrangeAxis(top_, content_->height(), view.height(), verticalScrollBar());
  content_->move(x, y);
}
