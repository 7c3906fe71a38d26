// Hangul composed from the jamo sets of the loaded font: the 한글 조합 panel docked below the
// sheet, and the 조합표 window of all 11,172 syllables.
#pragma once

#include <QColor>
#include <QDockWidget>
#include <QString>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

#include "Font_value.h"
#include "Hangul_compose.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class TMainWin;

// A glyph of the sheet to mark, in its own colour.
struct TPieceMark {
  int64_t glyph;
  QColor colour;
};

// What the Hangul features need of the window they sit in.
class THangulHost {
 public:
  virtual ~THangulHost() = default;
  // The loaded font's glyphs; no bits when none is loaded.
  virtual tesvirk::GlyphView Glyphs() const = 0;
  // The file the font came from, for a layout that skips a header; empty when unknown, or
  // when the font was read from past a header already.
  virtual QString FontFile() const = 0;
  virtual int Zoom() const = 0;
  // Marks these glyphs on the sheet, replacing earlier marks, and scrolls to the first.
  virtual void MarkPieces(std::span<const TPieceMark> marks) = 0;
};

// The layout the loaded font is read with: recognised by its size, a few header bytes skipped
// when the person agrees, or chosen by hand. Shared by the panel and the proof sheet.
class THangulSource : public QObject {
  Q_OBJECT

 public:
  THangulSource(QObject* parent, std::unique_ptr<THangulHost> host);

  THangulHost& Host() const { return *host_; }
  // The jamo font, or nullptr with Message() saying why.
  const tesvirk::JamoFont* Jamo();
  // The host holds a new font: its layout is found again, and an accepted skip forgotten.
  void FontReplaced();
  // Glyphs of the font held have new bits.
  void GlyphsChanged();
  QString Message() const { return message_; }
  // The size fits no layout: the person may choose one.
  bool NeedsChoice() const { return needsChoice_; }
  // A layout fits once this many leading bytes are skipped; 0 when no such offer stands.
  int64_t OfferedSkip() const { return offer_.layout != nullptr ? offer_.skip : 0; }

  // nullptr goes back to recognising the layout by size.
  void Choose(const tesvirk::HangulLayout* layout);
  const tesvirk::HangulLayout* Chosen() const { return chosen_; }
  void AcceptSkip();

 signals:
  void Changed();

 private:
  void Resolve();

  std::unique_ptr<THangulHost> host_;
  const tesvirk::HangulLayout* chosen_ = nullptr;
  tesvirk::LayoutGuess offer_;
  bool skipAccepted_ = false;
  bool needsChoice_ = false;
  // The file of the font held, for a layout that skips its header.
  QString seenFile_;
  std::vector<uint8_t> fileBytes_;
  tesvirk::JamoFont jamo_;
  bool haveJamo_ = false;
  QString message_;
};

// Words for a character's pieces: "각 U+AC01 — 초성 ㄱ 6벌 106 · 중성 ㅏ 3벌 226 · ...".
QString DescribePieces(uint32_t code, const tesvirk::HangulPieces& pieces);
QColor PieceColour(tesvirk::JamoRole role);

// The line of text, drawn at the window's zoom.
class THangulTextView : public QWidget {
  Q_OBJECT

 public:
  THangulTextView(QWidget* parent, const QString& name);
  void SetLine(std::vector<uint8_t> pixels, int64_t width, int zoom);
  // The character under an x in widget pixels, or -1.
  int CellAt(int x) const;
  void SetCellStarts(std::vector<int64_t> starts) { starts_ = std::move(starts); }

 signals:
  void Pointed(int cell);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;

 private:
  std::vector<uint8_t> pixels_;
  int64_t width_ = 0;
  int zoom_ = 1;
  std::vector<int64_t> starts_;  // the font-pixel column each character starts at
};

class THangulPanel : public QDockWidget {
  Q_OBJECT

 public:
  THangulPanel(QWidget* parent, THangulSource& source);

  QLineEdit* Edit_HangulText;
  QComboBox* Combo_HangulLayout;
  QPushButton* Btn_HangulSkip;
  QPushButton* Btn_HangulLatin;
  QScrollArea* Sa_HangulText;
  THangulTextView* View_HangulText;
  QLabel* Label_HangulStatus;
  QLabel* Label_HangulPieces;

  // Asks for the Latin companion's file; tests fill it in. Empty: cancelled.
  std::function<QString()> LatinFileResponder;

  // Draws the text again from the font and the companion as they are now.
  void Redraw();
  // What pointing at the text's character `cell` does.
  void Point(int cell);
  const tesvirk::LatinFont& Latin() const { return latin_; }

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void LoadLatin();

  THangulSource& source_;
  tesvirk::LatinFont latin_;
  tesvirk::TextLine line_;
};

// The sheet of all syllables, 48 a row, with the red frame following the pointer.
class THangulSheetView : public QWidget {
  Q_OBJECT

 public:
  THangulSheetView(QWidget* parent, const QString& name);
  void SetGlyphs(const tesvirk::Font* font, int zoom);
  int64_t Marked() const { return marked_; }
  int Paints() const { return paints_; }
  int Zoom() const { return zoom_; }

 signals:
  void MarkedChanged(int64_t syllable);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;

 private:
  QRect CellRect(int64_t n) const;

  const tesvirk::Font* font_ = nullptr;
  int zoom_ = 1;
  int64_t marked_ = -1;
  int paints_ = 0;
  std::vector<uint8_t> pixels_;
};

class THangulSheet : public QWidget {
  Q_OBJECT

 public:
  THangulSheet(QWidget* owner, THangulSource& source);

  QScrollArea* Sa_HangulSheet;
  THangulSheetView* Image_HangulSheet;
  QLabel* Label_HangulSheetInfo;
  QPushButton* Btn_HangulSheetExport;

  // Asks where to export; tests fill it in. Empty: cancelled.
  std::function<QString()> ExportFileResponder;

  // Composes the sheet again from the font as it is now.
  void Recompose();
  // Shows the syllables at the main window's new zoom.
  void FollowZoom(int zoom);
  void Export();
  const tesvirk::Font& Syllables() const { return syllables_; }

 private:
  THangulSource& source_;
  tesvirk::Font syllables_;
};

// Adds 기능 → 한글 조합 and its panel (hidden until asked for) to the window.
void AddHangulPanel(TMainWin* window);
// Adds 기능 → 조합표, which opens the proof sheet in a window of its own.
void AddHangulSheet(TMainWin* window);
