// The clipboard readers' fuzz check, shared by the libFuzzer targets and the test of kept inputs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

enum class ClipFuzzTarget { Text, Image, Data };

// The name of a target's folder of kept inputs: "clip_text", "clip_image", "clip_data".
std::string_view ClipFuzzName(ClipFuzzTarget target);

// Reads `data` as the target's form and aborts when what was read breaks a font's rules, when a
// refusal changed the font, or when the glyphs do not come back from being written again. A text
// input is the text. An image input is three bytes, the picture's width less 1, the cell's width
// and height (each taken modulo 64, plus 1), then RGBA pixels, as many whole rows as there are;
// its glyphs are checked pixel by pixel. A data input is the program's own clipboard data.
int FuzzClipboard(ClipFuzzTarget target, const uint8_t* data, size_t size);
