// The font store: the one open font, its file format, and the drawing of its glyphs.
//
// A font file is a bare array of glyph bitmaps with no header. Each glyph has 16 rows from the
// top; a row is one byte (kind 1, cells 8 x 16) or two bytes, left half first (kind 2, cells
// 16 x 16). Bit 0x80 is the leftmost pixel and a set bit is ink. A tail shorter than a glyph
// belongs to no glyph.
#pragma once

#include <cstdint>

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

// A plain record without constructor or destructor: the global instance starts zero-filled,
// which is the empty state.
struct TFontStore {
  uint8_t* Glyphs1Byte;  // Count x 16 bytes in file layout, present only while Kind is 1
  uint8_t* Glyphs2Byte;  // Count x 32 bytes in file layout, present only while Kind is 2
  int32_t Kind;          // 0 nothing held, 1 one-byte font, 2 two-byte font
  int32_t Count;
  int32_t CellWidth;
  int32_t CellHeight;

  // Reads `fileName` as kind `filterIndex` (1 or 2), replacing the font held, and draws the
  // sheet. Every failure is told to the user before false is returned; the store is then
  // empty.
  bool Load(const char* fileName, int32_t filterIndex);
  // Writes the held glyphs, unchanged, as the whole of `fileName`. False without a notice
  // when no glyph is held; false after a notice when the file cannot be written.
  bool Save(const char* fileName);
  void Clear();
  bool IsLoaded() const;

  int32_t GetKind() const { return Kind; }
  int32_t GetCount() const { return Count; }
  int32_t GetCellWidth() const { return CellWidth; }
  int32_t GetCellHeight() const { return CellHeight; }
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
}  // namespace notice
