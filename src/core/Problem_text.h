// A Problem in words, English or Korean, for every front end: the tool's messages and the
// window's notices say the same things the same way.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "Font_value.h"

namespace tesvirk {

enum class Language { English, Korean };

// What `problem` says, without its file's name: where (line, glyph, code point) first, then what
// went wrong, what in particular, and the cause the system gave, each a whole sentence.
std::string ProblemText(const Problem& problem, Language language);

// The cause behind the system's error number in words ("it does not exist"); empty for 0.
std::string ErrorText(int32_t error, Language language);

// The window's notice for `problem`: `lead` first (one of the notice texts; the problem's own
// words when empty), then on a line of its own the base name of `file` (the problem's when
// empty) and what in particular went wrong and why. A Problem of Status::Ok only names the file.
std::string KoreanNotice(const Problem& problem, std::string_view lead = {},
                         std::string_view file = {});

}  // namespace tesvirk
