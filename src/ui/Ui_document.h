// The font the window shows, and where it came from: the one model every view reads. Views
// hear of a new font or of changed glyphs through its signals, never by looking for themselves.
#pragma once

#include <QObject>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>

#include "Font_formats.h"
#include "Font_value.h"
#include "Glyph_edit.h"
#include "Glyph_splice.h"
#include "Raw_layout.h"

class QUndoStack;

// Where a font came from, as it was when it was opened.
struct TFontOrigin {
  // The file, as it was named; empty for no font.
  std::string file;
  tesvirk::Format format = tesvirk::Format::Raw;
  // How the glyphs sit in a raw file; for a standard format, the cell it was read at.
  tesvirk::RawLayout layout;
  // What the glyphs do not keep of a PSF, BDF or hex font: its code points and glyph widths
  // (bits left empty), for writing it out again. Empty for raw.
  tesvirk::Font codes;
  // The file's size and modification time when it was opened, so that a save can tell whether
  // the bytes around the glyphs are still the ones it was opened with. -1: not known.
  int64_t fileBytes = -1;
  std::filesystem::file_time_type modified{};
  // Bytes of a raw file past its last whole glyph.
  int64_t tailBytes = 0;

  bool IsRaw() const { return format == tesvirk::Format::Raw; }
  // `file` read as `format` in `layout`, its size and time taken now.
  static TFontOrigin Of(const std::string& file, tesvirk::Format format,
                        const tesvirk::RawLayout& layout);
};

class TFontDocument : public QObject {
  Q_OBJECT

 public:
  explicit TFontDocument(QObject* parent);

  // The glyphs shown, of any cell size; no bits when no font is held. The memory is the
  // holder's, and stays until the next Replace has been told to every view.
  const tesvirk::GlyphView& Glyphs() const { return glyphs_; }
  bool HasFont() const { return glyphs_.bits != nullptr && glyphs_.count > 0; }
  const TFontOrigin& Origin() const { return origin_; }
  // Counts the fonts taken, so that a caller can tell whether one came while it waited.
  uint64_t Generation() const { return generation_; }

  // The glyphs are the document's own (a font no store holds), not a view of memory elsewhere.
  bool OwnsFont() const { return !own_.bits.empty(); }

  // Takes a new font, glyphs held elsewhere (an empty view for none), and tells every view,
  // which take their glyphs from here again before this returns. A font the document owned is
  // given back once no view shows it any more.
  tesvirk::Font Replace(const tesvirk::GlyphView& glyphs, TFontOrigin origin);
  // The same for a font the document keeps itself.
  tesvirk::Font Hold(tesvirk::Font font, TFontOrigin origin);
  // The file was written with the font: `origin` (its new size and time) replaces the old one,
  // the tail told as before. The views are not told: their font has not changed.
  void KeepOrigin(TFontOrigin origin, int64_t tailBytes) {
    origin.codes = std::move(origin_.codes);
    origin.tailBytes = tailBytes;
    origin_ = std::move(origin);
  }
  // The code points and widths a standard file was just written with, in place of the ones held.
  void KeepCodes(tesvirk::Font codes) {
    origin_.codes = std::move(codes);
    TellRead(0, glyphs_.count);
  }
  // Tells the views that glyphs first to first + count - 1 have new bits.
  void TellChanged(int64_t first, int64_t count);
  // The same without marking them as changed: glyphs read in from the file, which are its own,
  // or glyphs marked already.
  void TellRead(int64_t first, int64_t count);

  // Every edit of the font held, to undo and redo; it starts anew with each font.
  QUndoStack* History() const { return history_; }
  // How the window reads in the rest of a font still coming in, before anything writes to it.
  void SetReadIn(std::function<bool()> readIn) { readIn_ = std::move(readIn); }
  // The glyphs as an edit may write them: the program's own memory, wholly read. No bits when no
  // font is held or the rest could not be read (the window has said why).
  tesvirk::GlyphSpan Writable();
  // Records an edit already made to Writable()'s glyphs as one step of the history named `name`
  // (what the 편집 menu shows after "실행 취소: "), and tells the views of the glyphs it touched.
  // An empty change records nothing.
  void Push(const QString& name, tesvirk::GlyphChange change);
  // Records new code points and glyph widths (as Origin().codes holds them) as one step named
  // `name`, the old ones kept for undo; `touched` the glyphs whose code or width changed.
  void PushCodes(const QString& name, std::vector<tesvirk::Mapping> unicode,
                 std::vector<uint8_t> widths, tesvirk::GlyphRange touched);
  // Takes the glyphs, wholly read, into the document's own memory, so that their count may
  // change; the views are told through FontReplaced, the generation kept. False when they could
  // not be read or there is no memory for them (nothing changed). The window lets the store's
  // copy go afterwards.
  bool HoldWhole();
  // Edits that change the glyph count or order, on the font the document holds (HoldWhole
  // first): blank glyphs inserted before `at`, the glyphs of `which` deleted, or moved to the
  // place before `before`. Each is one step named `name`, code points and widths going with the
  // glyphs; `splice` tells what was done. A Problem changes nothing.
  tesvirk::Problem InsertBlank(const QString& name, int64_t at, int64_t count,
                               tesvirk::GlyphSplice& splice);
  tesvirk::Problem Delete(const QString& name, const tesvirk::GlyphSet& which,
                          tesvirk::GlyphSplice& splice);
  tesvirk::Problem Move(const QString& name, const tesvirk::GlyphSet& which, int64_t before,
                        tesvirk::GlyphSplice& splice);
  // The font differs from the one opened or last saved.
  bool IsModified() const;
  // The font held is now what its file holds.
  void MarkSaved();
  // Glyphs changed since the font was opened or last saved, as ranges. An undo back to the
  // saved font leaves them marked: they were changed, and changed back.
  const tesvirk::GlyphSet& Changed() const { return changed_; }

  // While a large font comes in, the font before may yet come back (its read can fail): its
  // history waits aside, an empty one standing in. BringHistoryBack when that font is back;
  // DropHistoryAside once the new font is wholly read. Either way History() is the stack it
  // was before SetHistoryAside, so what watches it goes on watching the right one.
  void SetHistoryAside();
  void BringHistoryBack();
  void DropHistoryAside();
  // The next font taken sets the history aside instead of clearing it, so that an open that
  // fails before it replaces anything leaves the history alone.
  void SetHistoryAsideAtNextFont(bool aside) { asideAtNext_ = aside; }

 signals:
  void FontReplaced();
  void GlyphsChanged(int64_t first, int64_t count);
  // The font has come to differ from its file, or to agree with it again.
  void ModifiedChanged(bool modified);
  // History() stands for another font's steps now (set aside or brought back).
  void HistorySwapped();
  // Changed() has been emptied.
  void ChangedCleared();

 private:
  friend class TCodesEdit;
  friend class TSpliceEdit;
  friend class TGlyphEdit;

  // Marks the glyphs a change's patches hold and tells the views of them.
  void TellChange(const tesvirk::GlyphChange& change);
  // Marks the glyphs bytes at to at + length - 1 of the font lie in as changed.
  void MarkBytes(size_t at, size_t length);

  // Runs `edit` on the font held with its code points and widths, then tells the views and
  // marks the glyphs from `first` on as changed.
  template <typename TEdit>
  tesvirk::Problem Reshape(TEdit edit);
  // Records a splice already made as a step, and marks and tells what it changed; `splice`
  // keeps what was done, not the bytes it holds.
  void PushSplice(const QString& name, tesvirk::GlyphSplice& splice);
  // Undoes or redoes a splice.
  tesvirk::Problem SwapSplice(tesvirk::GlyphSplice& splice);
  void TellReshaped(const tesvirk::GlyphSplice& splice);

  tesvirk::GlyphView glyphs_{nullptr, 0, 8, tesvirk::GlyphRows};
  TFontOrigin origin_;
  tesvirk::Font own_;
  uint64_t generation_ = 0;
  // Tells ModifiedChanged for `stack` while it is the history.
  void Watch(QUndoStack* stack);
  void EndAside(bool keep);

  QUndoStack* history_;
  QUndoStack* aside_ = nullptr;
  // The marks of the font whose history is aside, back with it.
  tesvirk::GlyphSet changedAside_;
  bool asideAtNext_ = false;
  std::function<bool()> readIn_;
  tesvirk::GlyphSet changed_;
};
