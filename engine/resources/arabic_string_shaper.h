#pragma once

#include "engine/core/string_table.h"
#include "engine/resources/utf8_conversion.h"

#include <cstdint>

namespace ICU
{
// Options of shapeArabic. The direction says how the buffer is stored; the letters choice what is done.
enum : uint32_t
{
    U_SHAPE_TEXT_DIRECTION_VISUAL_LTR = 4,
    U_SHAPE_TEXT_DIRECTION_MASK = 4,
    U_SHAPE_LETTERS_NOOP = 0,
    U_SHAPE_LETTERS_SHAPE = 8,
    U_SHAPE_LETTERS_MASK = 0x18,
};

// Replaces Arabic letters by their contextual presentation forms (Forms-B, or Forms-A for the letters
// that have theirs only there), lam followed by an alef by the lam-alef ligature (the text shrinking by
// one unit per ligature) and harakat by their isolated or medial forms. Presentation forms already in the
// source are first turned back into base letters. The buffer is read as visual left-to-right text, so
// the logical order runs from its end to its start. Supported options: U_SHAPE_LETTERS_SHAPE or
// U_SHAPE_LETTERS_NOOP, each with U_SHAPE_TEXT_DIRECTION_VISUAL_LTR; anything else is an illegal
// argument, as are a destination overlapping the source and a null source. Returns the output length;
// when it exceeds the capacity nothing is written and the error is a buffer overflow. The destination is
// ended through TerminateChars. Keeps no state between calls.
int32_t shapeArabic(const uint32_t* source, int32_t sourceLength, uint32_t* dest, int32_t capacity,
                    uint32_t options, UErrorCode* error);
} // namespace ICU

namespace Plinth
{
// Prepares right-to-left text for renderers that draw one glyph per character from left to right: the
// text is put into display order by the Unicode bidirectional algorithm and its Arabic letters are joined
// into their presentation forms. Every call works on its own buffers, so shapings may run on several
// threads at once.
class ArabicStringShaper : public IRightToLeftShaper
{
public:
    static ArabicStringShaper* GetInstance();

    ~ArabicStringShaper() override = default;

    // On success *result receives a new zero-terminated UTF-8 text made with array new (a text it held
    // before is freed first); on failure it is left as it was. Empty text gives an empty text.
    bool ShapeString(const char* text, char** result) override;

private:
    ArabicStringShaper() = default;
};

namespace ArabicBidi
{
// Reorders code units (surrogate pairs kept together) from logical into visual left-to-right order by
// the Unicode bidirectional algorithm with its implicit rules, bracket pairs and mirroring; each line
// (split at paragraph separators such as line feed) takes its direction from its first strong
// character, right to left when it has none. Explicit embedding, override and isolate controls are kept
// in place but not applied.
void ReorderToVisual(uint32_t* units, int32_t length);
} // namespace ArabicBidi
} // namespace Plinth
