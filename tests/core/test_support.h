// Scratch files, captured notices and an off-screen sheet for the core tests.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "Gfx_bitmap.h"
#include "Src_quorvin.h"
#include "_sys_system.h"

namespace fs = std::filesystem;

using Bytes = std::vector<uint8_t>;

// A folder of its own for each test, removed afterwards.
class TempDir {
 public:
  TempDir() {
    std::string pattern = (fs::temp_directory_path() / "tesvirk-XXXXXX").string();
    path_ = ::mkdtemp(pattern.data());
  }
  ~TempDir() {
    std::error_code ignored;
    fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ignored);
    fs::remove_all(path_, ignored);
  }
  std::string operator/(const std::string& name) const { return (path_ / name).string(); }
  const fs::path& Path() const { return path_; }

 private:
  fs::path path_;
};

inline void WriteBytes(const std::string& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline Bytes ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Glyph bytes with about a third of the bits set, the same for the same seed.
inline Bytes RandomBytes(size_t count, uint32_t seed) {
  std::mt19937 random(seed);
  Bytes bytes(count);
  for (uint8_t& byte : bytes) byte = static_cast<uint8_t>(random() & random());
  return bytes;
}

// Every notice shown while it lives, as "caption|text".
class NoticeLog {
 public:
  NoticeLog() {
    previous_ = SetNoticeSink([this](const char* caption, const char* text) {
      seen.push_back(std::string(caption) + "|" + text);
      return IDOK;
    });
  }
  ~NoticeLog() { SetNoticeSink(previous_); }
  std::vector<std::string> seen;

 private:
  TNoticeSink previous_;
};

inline std::string Notice(const char* text) { return std::string(notice::Caption) + "|" + text; }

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
  return {store.Kind,     store.Count,         store.CellWidth,          store.CellHeight,
          store.IsLoaded(), store.Glyphs1Byte != nullptr, store.Glyphs2Byte != nullptr};
}
inline std::ostream& operator<<(std::ostream& out, const StoreState& s) {
  return out << "{kind " << s.kind << ", count " << s.count << ", cell " << s.cellWidth << "x"
             << s.cellHeight << ", loaded " << s.loaded << ", buffers " << s.has1 << s.has2 << "}";
}
inline const StoreState EmptyStore{0, 0, 0, 0, false, false, false};
