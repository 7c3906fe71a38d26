// Scratch files, captured notices and an off-screen sheet for the core tests.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "../common/files.h"
#include "../common/notice_log.h"

#include "Gfx_bitmap.h"
#include "Src_quorvin.h"
#include "_sys_system.h"

// Stands in for the window: the sheet is an off-screen image, and the layout calls are
// recorded with the sheet's size and whether it had a bitmap yet.
class MemoryHost : public TSheetHost {
 public:
  struct Layout {
    int32_t width;
    int32_t height;
    bool hadBitmap;
  };

  MemoryHost() { SetSheetHost(this); }
  ~MemoryHost() { SetSheetHost(nullptr); }
  TImage& SheetImage() override { return sheet; }
  void SheetResized() override {
    layouts.push_back({sheet.Width(), sheet.Height(), sheet.Picture().Peek() != nullptr});
  }

  TMemoryImage sheet;
  std::vector<Layout> layouts;
};

// Every test starts and ends with an empty store.
class StoreTest : public ::testing::Test {
 protected:
  void SetUp() override { FontStore.Clear(); }
  void TearDown() override { FontStore.Clear(); }

  TempDir dir;
  NoticeLog notices;
};

// The store's fields, for comparing states in one expectation.
struct StoreState {
  int32_t kind, count, cellWidth, cellHeight;
  bool loaded, has1, has2;
  bool operator==(const StoreState&) const = default;
};
inline StoreState StateOf(const TFontStore& store) {
  return {store.Kind,
          store.Count,
          store.CellWidth,
          store.CellHeight,
          store.IsLoaded(),
          store.Glyphs1Byte != nullptr,
          store.Glyphs2Byte != nullptr};
}
inline std::ostream& operator<<(std::ostream& out, const StoreState& s) {
  return out << "{kind " << s.kind << ", count " << s.count << ", cell " << s.cellWidth << "x"
             << s.cellHeight << ", loaded " << s.loaded << ", buffers " << s.has1 << s.has2 << "}";
}
inline const StoreState EmptyStore{0, 0, 0, 0, false, false, false};
