// Glyphs on the system clipboard: the three forms of a copy in one QMimeData, and the glyphs
// that whatever another program put there stands for.
#pragma once

#include <QString>
#include <cstdint>

#include "Font_value.h"
#include "Glyph_edit.h"

class QMimeData;

// The form a paste was read from.
enum class TClipForm { None, Own, Image, Text };

// `glyphs` (numbered in their font by `numbers`) as the program's own data, a PNG picture and
// text, together; the picture and the text are left out where they would be too large. Null,
// with `problem` set, when not even the own form can be made.
QMimeData* MakeGlyphsMime(const tesvirk::Font& glyphs, const tesvirk::GlyphSet& numbers,
                          tesvirk::Problem& problem);

// The glyphs `mime` (null for an empty clipboard) holds: the own data first, else a picture cut
// into cells of `cellWidth` x `cellHeight`, else text. `form` says which was read.
tesvirk::Problem ReadGlyphsMime(const QMimeData* mime, int32_t cellWidth, int32_t cellHeight,
                                tesvirk::Font& glyphs, TClipForm& form);

// The notice for a paste that found nothing it could take.
QString PasteProblemText(const tesvirk::Problem& problem, TClipForm form);
