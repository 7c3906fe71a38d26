// Feeds arbitrary bytes to everything a font file's bytes reach: loading either kind (and
// kinds that do not exist), the sheet, single glyphs anywhere, and saving back.
//
// Input layout: byte 0 picks the kind, bytes 1-4 a glyph number, bytes 5-8 a position; the
// rest is the font file.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Gfx_bitmap.h"
#include "Src_quorvin.h"
#include "_sys_system.h"

namespace {

class Sheet : public TSheetHost {
 public:
  TImage& SheetImage() override { return image; }
  void SheetResized() override {}
  TMemoryImage image;
};

int32_t Int32At(const uint8_t* data) {
  uint32_t value;
  std::memcpy(&value, data, sizeof value);
  return static_cast<int32_t>(value);
}

// A folder of this process's own for the files each input is written to and saved as;
// removed when the process ends.
class ScratchDir {
 public:
  ScratchDir() {
    char pattern[] = "/tmp/tesvirk-fuzz-XXXXXX";
    if (::mkdtemp(pattern) == nullptr) std::abort();
    path_ = pattern;
  }
  ~ScratchDir() {
    ::unlink(In().c_str());
    ::unlink(Out().c_str());
    ::rmdir(path_.c_str());
  }
  std::string In() const { return path_ + "/in.fnt"; }
  std::string Out() const { return path_ + "/out.fnt"; }

 private:
  std::string path_;
};

const ScratchDir& Scratch() {
  static const ScratchDir dir;
  return dir;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 9) return 0;
  static const bool quiet = [] {
    SetNoticeSink([](const char*, const char*) { return IDOK; });
    return true;
  }();
  (void)quiet;

  const int32_t kind = static_cast<int8_t>(data[0]) % 4;  // -3 to 3: mostly 1 and 2
  const int32_t glyph = Int32At(data + 1);
  const int32_t position = Int32At(data + 5);
  const uint8_t* font = data + 9;
  const size_t fontSize = size - 9;

  const std::string input = Scratch().In();
  const std::string output = Scratch().Out();
  if (std::FILE* file = std::fopen(input.c_str(), "wb")) {
    std::fwrite(font, 1, fontSize, file);
    std::fclose(file);
  }

  Sheet sheet;
  SetSheetHost(&sheet);
  const bool loaded = FontStore.Load(input.c_str(), kind);
  const bool kindExists = kind == 1 || kind == 2;
  if (loaded != (kindExists && fontSize >= (kind == 1 ? 16u : 32u))) std::abort();

  // A glyph anywhere, by any number, into a small image: nothing may be read or written
  // outside the glyph data and the surface.
  TMemoryImage preview(16, 16);
  FontStore.DrawGlyph(preview, position % 24 - 8, (position >> 8) % 24 - 8, glyph);
  FontStore.DrawGlyph(sheet.image, position % 800, (position >> 12) % 4000, glyph % 4096);

  if (loaded) {
    const size_t glyphBytes = kind == 1 ? 16 : 32;
    const size_t whole = fontSize / glyphBytes * glyphBytes;
    ::unlink(output.c_str());
    if (!FontStore.Save(output.c_str())) std::abort();
    {
      std::vector<uint8_t> back(whole + 1);
      std::FILE* file = std::fopen(output.c_str(), "rb");
      if (file == nullptr) std::abort();
      const size_t read = std::fread(back.data(), 1, back.size(), file);
      std::fclose(file);
      if (read != whole || std::memcmp(back.data(), font, whole) != 0) std::abort();
    }
  }
  FontStore.Clear();
  SetSheetHost(nullptr);
  return 0;
}
