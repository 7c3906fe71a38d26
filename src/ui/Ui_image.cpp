#include "Ui_image.h"

#include <QImage>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <cmath>

TImageWidget::TImageWidget(QWidget* parent, const QString& name, int width, int height)
    : QWidget(parent), TImage(width, height) {
  setObjectName(name);
  resize(width, height);
}

void TImageWidget::paintEvent(QPaintEvent* event) {
  const TBitmap* bitmap = Picture().Peek();
  if (bitmap == nullptr) return;
  const QRect exposed = event->rect() & QRect(0, 0, bitmap->Width(), bitmap->Height());
  if (exposed.isEmpty()) return;

  // Wrap only the exposed rows in place, from a four-byte boundary as QImage wants its
  // rows: the cost follows the exposed area, never the size of the sheet.
  const int left = exposed.left() & ~3;
  const QImage view(bitmap->ScanLine(exposed.top()) + left, exposed.right() + 1 - left,
                    exposed.height(), static_cast<qsizetype>(bitmap->BytesPerLine()),
                    QImage::Format_Grayscale8);
  QPainter painter(this);
  // Enlarged on a scaled screen, every font pixel must stay a crisp square.
  painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
  painter.drawImage(QPoint(left, exposed.top()), view);
}

void TImageWidget::mouseMoveEvent(QMouseEvent* event) {
  // Floored, not rounded: a pointer in the right half of a pixel is still on that pixel.
  const QPointF at = event->position();
  emit MouseMove(event->modifiers(), static_cast<int>(std::floor(at.x())),
                 static_cast<int>(std::floor(at.y())));
}

void TImageWidget::mousePressEvent(QMouseEvent* event) {
  pressed_ = event->button() == Qt::LeftButton;
}

void TImageWidget::mouseReleaseEvent(QMouseEvent* event) {
  const bool click =
      pressed_ && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
  pressed_ = false;
  if (click) emit Click();
}

void TImageWidget::OnSizeChanged() {
  resize(Width(), Height());
}

void TImageWidget::OnPictureChanged() {
  update();
}
