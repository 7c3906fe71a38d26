// The image control: shows its picture's 8-bit bitmap unscaled from its top-left corner.
#pragma once

#include <QWidget>

#include "Gfx_bitmap.h"

class TImageWidget : public QWidget, public TImage {
  Q_OBJECT

 public:
  TImageWidget(QWidget* parent, const QString& name, int width, int height);

 signals:
  void MouseMove(Qt::KeyboardModifiers shift, int x, int y);
  // A press and release of the left button on the image.
  void Click();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void OnSizeChanged() override;
  void OnPictureChanged() override;

 private:
  bool pressed_ = false;
};
