// The font store: the one open font, its file format, and the drawing of its glyphs.
//
// A font file is a bare array of glyph bitmaps with no header. Each glyph has 16 rows from the
// top; a row is one byte (kind 1, cells 8 x 16) or two bytes, left half first (kind 2, cells
// 16 x 16). Bit 0x80 is the leftmost pixel and a set bit is ink. A tail shorter than a glyph
// belongs to no glyph.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

class TImage;

// Cells in every row of the glyph sheet.
constexpr int32_t SheetColumns = 48;

// The window the store draws its sheet into. The window registers itself when it is made;
// this is the store's only way back to it.
class TSheetHost {
 public:
  // The image that shows the whole font.
  virtual TImage& SheetImage() = 0;
  // Lays the window out again around a sheet that has just been sized.
  virtual void SheetResized() = 0;

 protected:
  ~TSheetHost() = default;
};
void SetSheetHost(TSheetHost* host);
TSheetHost* SheetHost();

// Told when a store gives up glyphs that may be shown, once it holds what comes instead and
// before their memory is given back: whatever shows glyphs takes them from the store again here,
// as the old ones are gone when it returns. Each telling means the store holds another font (or
// none): glyphs never shown (a font refused part-way, the font to go back to) and glyphs already
// given up (a read that failed, after it went back) go without one. `wentBack` when what comes
// instead is the font held before a large one that could not be read to the end; any notice about
// it comes after.
using TGlyphsWatcher = std::function<void(bool wentBack)>;
void SetGlyphsWatcher(TGlyphsWatcher watcher);

// A plain record: every field starts in the empty state, so the global and any local one
// start empty, and it stays an aggregate with no destructor.
struct TFontStore {
  uint8_t* Glyphs1Byte = nullptr;  // Count x 16 bytes in file layout, present only while Kind is 1
  uint8_t* Glyphs2Byte = nullptr;  // Count x 32 bytes in file layout, present only while Kind is 2
  int32_t Kind = 0;                // 0 nothing held, 1 one-byte font, 2 two-byte font
  int32_t Count = 0;
  int32_t CellWidth = 0;
  int32_t CellHeight = 0;
  int32_t TailBytes = 0;  // bytes of the file past its last whole glyph, not held
  // A large font is shown from a mapping of its file before it is read; the mapping is made
  // the program's own copy in steps (ReadOn), and the font held before stays until then.
  size_t MappedBytes = 0;          // length of the mapping the glyphs lie in; 0 on the heap
  size_t ReadBytes = 0;            // how much of the mapping is the program's own so far
  int32_t MappedFile = -1;         // the file, open while the mapping is being read
  TFontStore* Previous = nullptr;  // the font held before, until this one is wholly read
  char MappedName[256] = {};       // the file's base name, for the notice if its read fails

  // Reads `fileName` as kind `filterIndex` (1 or 2), replacing the font held, and draws the
  // sheet. Every failure, a file without a whole glyph included, is told to the user before
  // false is returned; the font held before is then still held and shown.
  // A file of MapAtBytes or more is mapped and returns at once, still reading (IsReading):
  // its glyphs can be drawn, and ReadOn or ReadAll take in the rest. A font still reading when
  // another loads is dropped, and the font to go back to stays the last one wholly read.
  bool Load(const char* fileName, int32_t filterIndex);
  static constexpr size_t MapAtBytes = size_t{8} << 20;
  bool IsReading() const { return MappedFile >= 0; }
  // Takes in about `bytes` more of a font that is still reading. False when the file could not
  // be read to the end, or changed size meanwhile (cut short, grown): the font held before the
  // load is back (or nothing, if none was), the watcher has been told, and then a notice says
  // so, naming the file.
  bool ReadOn(size_t bytes);
  bool ReadAll();
  // Drops a font still reading, once no view shows it any more, and holds the font before it
  // again (or nothing, if none was); the watcher is not told.
  void DropReading();
  // Writes the held glyphs, unchanged, as the whole of `fileName`, replacing a regular file
  // only once the new one is complete; a font still reading is read in first. False without a
  // notice when no glyph is held; false after a notice when the file cannot be written, and the old
  // file is then untouched.
  bool Save(const char* fileName);
  // Holds a copy of `count` glyphs of `kind` (1 or 2) in file layout, replacing the font held.
  // False after a notice when the memory cannot be had; the font held then stays.
  bool Hold(const uint8_t* glyphs, int32_t count, int32_t kind);
  void Clear();
  bool IsLoaded() const;

  int32_t GetKind() const { return Kind; }
  int32_t GetCount() const { return Count; }
  int32_t GetCellWidth() const { return CellWidth; }
  int32_t GetCellHeight() const { return CellHeight; }
  int32_t GetTailBytes() const { return TailBytes; }
  void SetKind(int32_t value) { Kind = value; }
  void SetCount(int32_t value) { Count = value; }
  void SetCellWidth(int32_t value) { CellWidth = value; }
  void SetCellHeight(int32_t value) { CellHeight = value; }

  // Adds the ink of glyph `index` to `image` with the cell's top-left corner at (x, y), after
  // fitting the picture's bitmap to the image's size. Clear bits leave pixels as they are.
  // A glyph that does not exist paints nothing; pixels outside the bitmap are never written.
  void DrawGlyph(TImage& image, int32_t x, int32_t y, int32_t index);
  // Empties `image`, sizes it to hold every glyph at SheetColumns a row, has the window laid
  // out again and draws every glyph. False when the sheet is too large to be had; the image
  // is then left empty and 0 pixels high.
  bool DrawSheet(TImage& image);
};

extern TFontStore FontStore;

// Notice texts of the store, shown under notice::Caption.
namespace notice {
inline constexpr char Caption[] = "알림";
inline constexpr char CannotOpen[] = "파일을 열 수 없습니다.";
inline constexpr char WrongFormat[] = "파일 포맷이 맞지 않습니다.";
inline constexpr char CannotCreate[] = "파일을 생성할 수 없습니다.";
inline constexpr char CannotWrite[] = "파일을 저장하지 못했습니다.";
inline constexpr char TooLarge[] = "파일이 너무 커서 열 수 없습니다.";
inline constexpr char OutOfMemory[] = "메모리가 부족하여 글꼴을 열 수 없습니다.";
inline constexpr char SheetTooLarge[] = "글꼴이 너무 커서 한 장에 나타낼 수 없습니다.";
inline constexpr char NoWholeGlyph[] = "파일에 온전한 글꼴이 하나도 없습니다.";
inline constexpr char NothingToSave[] = "저장할 글꼴이 없습니다.";
// The first words of the notice for a file whose read stopped part-way; its cause follows.
inline constexpr char NotReadToEnd[] = "파일을 끝까지 읽지 못했습니다.";
}  // namespace notice
