// Reading a command's input font and telling the user what the core reported on the way.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "File_io.h"
#include "Font_draw.h"
#include "Font_formats.h"
#include "Tool_cli.h"

namespace tesvirk::tool {

// The cell width "-k"/"--kind" names (1, 8x16: 8; 2, 16x16: 16), 0 when absent; false after a
// usage error.
bool KindOption(const Args& args, int32_t& cellWidth);

// How a raw input is read: "-k"/"--kind" for the design's two kinds, or "--raw LAYOUT".
struct RawChoice {
  std::optional<RawLayout> layout;
  // --raw: the input is raw, whatever its name or content says.
  bool given = false;
  // The cell width -k names, for making a font of another format raw; 0 without -k.
  int32_t kindWidth = 0;
};
// Reads -k and --raw; false after a usage error, malformed layout text included.
bool RawOption(const Args& args, RawChoice& raw);
// Reads layout text given to `option`; false after telling the user it is malformed.
bool LayoutOption(std::string_view option, const std::string& text, RawLayout& layout);
// The format "--from"/"--to" names, if given; false after a usage error. `writing` allows png.
bool FormatOption(const Args& args, std::string_view name, bool writing,
                  std::optional<Format>& format);

// A command's input font. A raw font's glyphs are drawn from the file's bytes as read.
struct Input {
  // Read rather than mapped: another program cutting the file short while a mapping is read
  // would kill the tool instead of letting it tell the user.
  std::vector<uint8_t> bytes;
  Format format = Format::Raw;
  Font font;         // a raw font's only when Take() is called, unless its layout needed reading
  GlyphView glyphs;  // the glyphs of a raw font
  size_t rawOffset = 0;  // where a raw font's glyphs start in `bytes`

  // The font as a value; a raw font takes over the bytes read.
  Font& Take();
};

// Reads `path` in the format given, else its name's, else its content's; raw with --raw. A raw
// font needs a layout. Returns ExitOk, or the exit status after telling the user why not.
int LoadInput(const std::string& path, std::optional<Format> format, const RawChoice& raw,
              Input& input);

void WarnAll(const Warnings& warnings, const std::string& file);

// Changes a font between reading and writing; returns an exit status, ExitOk to write it.
using FontEditor = std::function<int(Font& font, const std::string& in)>;

// convert's work; with `edit`, edit's: the font is edited as read, convert's code point options
// are not taken, and an output whose format neither --to nor its name tells gets the input's
// format; a raw input written as raw keeps its layout and every byte of its file that is no glyph.
int ConvertFont(std::span<const std::string> args, const FontEditor* edit);

// Writes `font` as `format` to the output `out`, telling the user of warnings and failures.
// Returns the exit status.
int WriteFontOutput(const Font& font, Format format, const std::string& out);

}  // namespace tesvirk::tool
