// The main window: tool bar, information bar and the scrolling glyph sheet with its frame.
#pragma once

#include <QMainWindow>
#include <QMargins>

#include "Font_formats.h"
#include "Font_value.h"
#include "Raw_reader.h"
#include "Src_quorvin.h"
#include "Ui_document.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QAction;
class QKeySequence;
class QLabel;
class QMenu;
class QMenuBar;
class TFileDialog;
class TFinderWindow;
class TLayoutDialog;
class TNewFontDialog;
class TImageWidget;
class QTimer;
class TPanel;
class TSheetArea;
class TSheetImage;
class TShape;
class TSpeedButton;
class TGlyphEditor;

// What closing a window does, as its close handler may change it.
enum class TCloseAction { None, Hide };

class TMainWin : public QMainWindow {
  Q_OBJECT

 public:
  explicit TMainWin(QWidget* owner = nullptr);
  ~TMainWin() override;

  // The window's client area below its menu bar.
  QWidget* Client() const { return client_; }

  QMenuBar* MainMenu1;
  QMenu* N1;
  // "기능": the window's functions beyond the file commands.
  QMenu* N2;
  // "편집": undo, redo and the commands that change glyphs.
  QMenu* N3;
  QAction* Menu_Undo;
  QAction* Menu_Redo;
  QAction* Menu_SelectAll;
  QAction* Menu_RotateCw;
  QAction* Menu_RotateCcw;
  QAction* Menu_InsertBlank;
  QAction* Menu_DeleteGlyphs;
  // The clipboard: 잘라내기, 복사, 붙여넣기 and 겹쳐 붙이기, on the chosen glyphs.
  QAction* Menu_Cut;
  QAction* Menu_Copy;
  QAction* Menu_Paste;
  QAction* Menu_PasteOver;
  QAction* Menu_Load;
  QAction* Menu_Save;
  QAction* Menu_Exit;
  // "새 글꼴": a blank font of a chosen cell and count.
  QAction* Menu_New;
  // "되돌리기": the font as its file holds it, the changes since dropped.
  QAction* Menu_Revert;
  TPanel* Panel_BtnBox;
  TSpeedButton* Btn_Load;
  TSpeedButton* Btn_Save;
  TSpeedButton* Btn_Exit;
  TFileDialog* Dial_Open;
  TFileDialog* Dial_Save;
  TSheetArea* Sb_Font;
  TPanel* Panel_Font;
  TSheetImage* Image_Font;
  TShape* Shape_Box;
  TPanel* Panel_Info;
  TPanel* Panel_Char;
  TImageWidget* Image_Char;
  QLabel* Label1;
  QLabel* Panel_FontNumber;
  QLabel* Panel_CurrNumber;
  QLabel* Label2;
  QAction* Menu_ZoomIn;
  QAction* Menu_ZoomOut;
  QAction* Menu_ZoomReset;
  QAction* Menu_GoTo;
  QAction* Menu_Hex;
  QAction* Menu_Export;
  // "다른 배치로 다시 열기": the open font's file again, through the layout dialog.
  QAction* Menu_Reopen;
  // "글꼴 찾기…": the fonts inside any files, in a window of their own.
  QAction* Menu_Find;
  TFinderWindow* Finder;
  TFileDialog* Dial_Export;
  // Says how many bytes past the last whole glyph the open font's file has; empty when none.
  QLabel* Label_Tail;
  // The open font's layout in its text form, and the file offset of the glyph framed.
  QLabel* Label_Layout;
  // What the window says without a notice box, right of the buttons: a file left unopened by
  // the user's own choice. Emptied when another font is opened.
  QLabel* Label_Status;
  // Takes in the rest of a large font, shown before it was read, a step at a time between
  // events, so that the window answers meanwhile.
  QTimer* Timer_Read;
  // The font shown and where it came from: what every view reads.
  TFontDocument* Document;
  // "글자 편집": the framed or chosen glyph drawn large, to draw on; hidden at start.
  TGlyphEditor* Dock_GlyphEditor = nullptr;

  void Menu_LoadClick(QObject* Sender);
  void Menu_SaveClick(QObject* Sender);
  void Menu_ExitClick(QObject* Sender);
  void Btn_LoadClick(QObject* Sender);
  void Btn_SaveClick(QObject* Sender);
  void Btn_ExitClick(QObject* Sender);
  void FormResize(QObject* Sender);
  void FormClose(QObject* Sender, TCloseAction& Action);
  void Image_FontMouseMove(QObject* Sender, Qt::KeyboardModifiers Shift, int X, int Y);
  void Image_CharClick(QObject* Sender);
  void Shape_BoxMouseDown(QObject* Sender, Qt::MouseButton Button, Qt::KeyboardModifiers Shift,
                          int X, int Y);
  void Menu_ZoomInClick(QObject* Sender);
  void Menu_ZoomOutClick(QObject* Sender);
  void Menu_ZoomResetClick(QObject* Sender);
  void Menu_GoToClick(QObject* Sender);
  void Menu_HexClick(QObject* Sender);
  void Menu_ExportClick(QObject* Sender);
  void Menu_ReopenClick(QObject* Sender);
  void Menu_FindClick(QObject* Sender);
  void Menu_NewClick(QObject* Sender);
  void Menu_RevertClick(QObject* Sender);
  void Menu_SelectAllClick(QObject* Sender);
  void Menu_InsertBlankClick(QObject* Sender);
  void Menu_DeleteGlyphsClick(QObject* Sender);
  void Menu_CutClick(QObject* Sender);
  void Menu_CopyClick(QObject* Sender);
  void Menu_PasteClick(QObject* Sender);
  void Menu_PasteOverClick(QObject* Sender);
  // A step of Timer_Read; a read that fails has the store's watcher show the font before.
  void Timer_ReadTimer(QObject* Sender);

  // The open dialog's entry for a raw file of any layout, asked in the layout dialog.
  static constexpr int OtherLayoutEntry = 6;
  // Opens `path` as a load does: kind `filterIndex` of the open dialog (1 and 2 raw, 3 to 5 a
  // standard format, OtherLayoutEntry any layout), or 0 to go by the name and the content,
  // asking the layout of a raw file. True when the font is held.
  // The glyphs a command of the 편집 menu acts on: those chosen on the sheet, or else the one
  // framed; none without a font.
  tesvirk::GlyphSet ChosenGlyphs() const;
  bool OpenFont(const std::string& path, int filterIndex);
  // Opens the font found in `path` in `layout`, as the layout dialog accepted would; true when
  // it is held.
  bool OpenHit(const std::string& path, const tesvirk::RawLayout& layout);
  // The file the held font was read from, however it was opened; empty before any.
  const std::string& FontFileName() const { return Document->Origin().file; }
  // Opens files named on the command line or dropped: the first one, saying so when there
  // were more.
  void OpenNamed(const std::vector<std::string>& paths);

  // When set, the layout dialog, filled in, is answered by this instead of a person: true
  // accepts the layout it shows, false leaves it as Escape does.
  std::function<bool(TLayoutDialog& dialog)> LayoutResponder;
  // When set, go-to asks this for the number instead of a person; nothing means cancelled.
  std::function<std::optional<QString>()> GoToResponder;
  // When set, the new font dialog is answered by this instead of a person: true makes the font
  // its fields say.
  std::function<bool(TNewFontDialog& dialog)> NewFontResponder;

  // Saves the font as 저장하기 does, its own file's name offered: true once it is written.
  bool SaveFont();
  // Asks "바뀐 내용을 저장할까요?" when the font has unsaved changes: true when they may go
  // (saved, or not wanted), false to stay.
  bool MayLetChangesGo();

  // Tells, in a notice, why `path` could not be written.
  static void TellWriteProblem(const tesvirk::Problem& problem, const std::string& path);

 protected:
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  bool event(QEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  // Gives the document the font the store holds, from `origin` (nothing when none is held).
  void ShowHeldFont(TFontOrigin origin);
  // What the views do with a new font.
  void FontReplaced();
  // Enables the 편집 commands that apply to the font and the glyphs chosen.
  void UpdateEditCommands();
  // The glyph operations of 편집, each with its key.
  void AddGlyphCommands();
  // Applies `op` to the chosen glyphs as one step of the history named `name`.
  void ApplyGlyphOp(tesvirk::GlyphOp op, const QString& name);
  // Whether the font's file lets the glyph count change: not with other data around the glyphs,
  // which would move (after a notice naming the file and why).
  bool CountMayChange();
  // Has the document hold the font in its own memory, for edits that change the glyph count.
  bool HoldFontWhole();
  void TellSpliceProblem(const tesvirk::Problem& problem);
  // Moves the chosen glyphs to gap `gap`, as dragged there.
  void MoveChosen(int64_t gap);
  // Writes the two numbers, in the base chosen, widening their panels when they need it.
  void ShowNumbers();
  QString NumberText(int64_t number) const;
  // Reads a PSF, BDF or hex font and holds it, its format, code points and widths left in
  // `origin`; false after a notice.
  bool OpenStandard(const std::string& path, TFontOrigin& origin);
  // The layout of the raw file `path`, asked in the layout dialog starting from `initial` (the
  // best suggestion when null); nothing when it was left, or the file could not be read (after
  // a notice).
  std::optional<tesvirk::RawLayout> AskLayout(const std::string& path,
                                              const tesvirk::RawLayout* initial);
  // Opens `path` in the store as kind `filterIndex`, as a standard format, or in `layout`.
  // `askFirst`: unsaved changes are asked about before they go.
  bool OpenAs(const std::string& path, int filterIndex,
              const std::optional<tesvirk::RawLayout>& layout, bool askFirst = true);
  // Reads a raw font in a layout the store has no kind for and has the document keep it;
  // false after a notice.
  bool OpenLayout(const std::string& path, const tesvirk::RawLayout& layout, TFontOrigin& origin);
  // Reads a raw font of `layout` from a large file a step at a time: its first glyphs are shown
  // at once, the rest come in from Timer_Read. False after a notice.
  bool OpenLarge(const std::string& path, const tesvirk::RawLayout& layout, TFontOrigin& origin);
  // The document shows the glyphs of reading_, read in whole or still coming in.
  bool ShowsReader() const;
  // A font, the store's or reading_, still comes in.
  bool StillReading() const;
  // Reads the next step of reading_ (or all of the rest) and repaints what came; a read that
  // fails brings back the font before, then tells why. False when it failed.
  bool ReadLayoutOn(bool all);
  // Shows the kind, the count and the tail of the font held, after a load or a way back.
  void ShowFontDetails();
  // Reads in the whole of a font that is still reading, before a command that needs it all.
  // False when the read failed (after its notice, with the font before shown again).
  bool ReadFontIn();
  // The font held before a large one whose read failed, shown again with its file's details.
  void ShowFormerFont();
  // Writes the font shown to `path` as `format`, as export does (PNG: the sheet at `scale`);
  // a notice tells a failure.
  // False after the notice. A name ending in ".gz" gets the font packed.
  bool WriteAs(const std::string& path, tesvirk::Format format, int scale);
  // Saves the raw font over the file it came from: only its glyph bits change, after checking
  // the file is as it was opened; a notice tells why not.
  bool SaveInPlace(const std::string& path);
  // Writes the raw font as the whole of a new file `path`, in its layout from byte 0.
  bool SaveRawAs(const std::string& path);
  // The font shown, as a value.
  tesvirk::Font HeldFont() const;
  // Stamps the framed glyph into the preview.
  void Stamp();
  // Adds the ink of `glyph` of a font the document keeps to the preview, scaled down as the
  // preview is.
  void StampOwn(int64_t glyph);
  // Puts the chosen glyphs on the clipboard in every form; false after a notice. `chosen`
  // receives them.
  bool CopyChosen(tesvirk::GlyphSet& chosen);
  // Pastes what the clipboard holds from the first chosen glyph on, replacing the glyphs or with
  // `over` laying the ink over them, as one step; a notice says what did not fit or was cropped.
  void PasteClipboard(bool over);
  // Says the layout and the framed glyph's offset in the information bar.
  void ShowLayout();
  // Names the step the 편집 menu's undo and redo would take.
  void NameHistorySteps();
  // Places the window at its own position and size, or as near as the screen allows, its
  // frame included once the window manager has put one around it.
  void PlaceOnScreen();
  // The window manager's frame around the window; none before it has taken the window.
  QMargins FrameMargins() const;

  using THandler = void (TMainWin::*)(QObject* Sender);
  // Runs `handler` with `sender` whenever `signal` fires, shielded from Qt's frames.
  template <typename TSender, typename TSignal>
  void Wire(TSender* sender, TSignal signal, THandler handler);
  // Adds a command to `menu` under `name` and `caption`, run by `handler`.
  QAction* AddCommand(QMenu* menu, const QString& name, const QString& caption,
                      const QKeySequence& shortcut, THandler handler);

  QWidget* client_;
  // The frame PlaceOnScreen fitted the window with: when the window manager's comes to differ,
  // the window is fitted again.
  QMargins placedFrame_;
  // Where the font being opened comes from, while the store takes it in.
  TFontOrigin incoming_;
  bool opening_ = false;
  // The question about keeping the bytes that are not glyphs was answered for this font.
  bool keepAsked_ = false;
  // Where the font held before a large one still reading came from, and its glyphs when the
  // document kept them itself.
  TFontOrigin formerSource_;
  tesvirk::Font formerFont_;
  // A font the document kept itself, given back by the open that replaced it.
  tesvirk::Font goneFont_;
  // A raw font of any layout read from a large file in steps, while the document shows it; the
  // one held before a font still coming in; and one an open replaced, until every view has let
  // go of it.
  std::unique_ptr<tesvirk::RawLayoutReader> reading_;
  std::unique_ptr<tesvirk::RawLayoutReader> formerReader_;
  std::unique_ptr<tesvirk::RawLayoutReader> goneReader_;
  // The document's generation the views last showed: the same one again is the font reshaped.
  uint64_t shownGeneration_ = 0;
  // The commands that change glyphs, enabled while a font is held.
  std::vector<QAction*> glyphCommands_;
};

// The one main window, once start-up has made it.
extern TMainWin* MainWin;
