// A raw font of any layout read out of its file a step at a time, so that the first glyphs can
// be shown at once from a file of any size. The glyphs go into memory taken whole at the start
// and blank until read; besides them only one step's file bytes are held.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "File_io.h"
#include "Font_value.h"
#include "Raw_layout.h"

namespace tesvirk {

class RawLayoutReader {
 public:
  RawLayoutReader() = default;
  ~RawLayoutReader();
  RawLayoutReader(const RawLayoutReader&) = delete;
  RawLayoutReader& operator=(const RawLayoutReader&) = delete;

  // Opens `path`, fits `layout` to it and takes the memory for every glyph; none is read yet.
  Problem Open(const std::string& path, const RawLayout& layout);
  // Reads the glyphs that lie in about `bytes` more of the file, one glyph at least. A file that
  // is no longer the size it had when opened is FileChanged; the glyphs read so far stay.
  Problem ReadOn(size_t bytes);
  // Reads every glyph still to come.
  Problem ReadAll();

  bool Done() const { return read_ >= layout_.count; }
  // Glyphs read so far, from glyph 0.
  int64_t ReadCount() const { return read_; }
  // Every glyph of the layout; those not read yet are blank. The memory stays until the
  // reader is destroyed.
  GlyphView Glyphs() const { return {glyphs_, layout_.count, layout_.width, layout_.height}; }
  // The layout fitted to the file.
  const RawLayout& Layout() const { return layout_; }
  int64_t FileBytes() const { return fileBytes_; }

 private:
  int fd_ = -1;
  std::string path_;
  RawLayout layout_;
  int64_t fileBytes_ = 0;
  uint8_t* glyphs_ = nullptr;
  size_t mapped_ = 0;
  int64_t read_ = 0;
  std::vector<uint8_t> step_;
};

}  // namespace tesvirk
