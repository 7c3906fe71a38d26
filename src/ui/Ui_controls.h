// The window's small controls: picture buttons, the cell frame and the scrolling sheet area.
#pragma once

#include <QAbstractScrollArea>
#include <QFrame>
#include <QToolButton>

// A push button with a picture and a hint; it never takes the keyboard focus. The picture
// file holds two 16 x 16 images side by side, normal and disabled, and the colour of its
// bottom-left pixel is transparent.
class TSpeedButton : public QToolButton {
  Q_OBJECT

 public:
  TSpeedButton(QWidget* parent, const QString& name, const QRect& geometry,
               const QString& pictureFile, const QString& hint);
};

// A one-pixel red frame, open inside, that still takes the pointer over its whole rectangle.
class TShape : public QWidget {
  Q_OBJECT

 public:
  TShape(QWidget* parent, const QString& name, const QRect& geometry);

 signals:
  void MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
};

// A panel with a one-pixel lowered bevel.
class TPanel : public QFrame {
  Q_OBJECT

 public:
  TPanel(QWidget* parent, const QString& name, const QRect& geometry);
};

// A sunken area that scrolls one content widget. The window places the content by its own
// rule, which may put it at negative offsets; the area keeps every pixel reachable: content
// that fits is shown where it was placed (pulled in where it would stick out), and content
// larger than the view scrolls from its first pixel to its last.
class TScrollBox : public QAbstractScrollArea {
  Q_OBJECT

 public:
  TScrollBox(QWidget* parent, const QString& name, const QRect& geometry);

  void SetContent(QWidget* content);
  // Places the content at (left, top) of the area, as seen with the view at its origin.
  // A content of a new size is shown from its top-left corner.
  void PlaceContent(int left, int top);
  int ContentLeft() const { return left_; }
  int ContentTop() const { return top_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;

 private:
  void Arrange();

  QWidget* content_ = nullptr;
  QSize placedSize_;
  int left_ = 0;
  int top_ = 0;
};
