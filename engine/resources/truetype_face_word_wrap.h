#pragma once

#include "engine/core/utf8_string.h"

#include <cstdint>

namespace Plinth
{
// The line-breaking rule shared by baked TrueType strings and bitmap fonts.
namespace WordWrap
{
// Option bits: 1 (the default) applies the kinsoku rules (characters that may not start or end a
// line); 4 stops Hangul from breaking like CJK ideographs.
extern uint32_t g_uOption;

constexpr uint32_t c_optionKinsoku = 1u;
constexpr uint32_t c_optionHangulIsNotCJK = 4u;

// May a line break be placed immediately before the code point at pos? start is the first code
// point of the same text. Newlines are the caller's business.
bool CanBreakLineAt(Utf8StringIterator pos, Utf8StringIterator start);

// The classes the rule is made of, for callers that fit lines themselves.
bool IsBreakSpace(uint32_t codePoint);
bool IsCJK(uint32_t codePoint);
bool IsNoStart(uint32_t codePoint);
bool IsNoEnd(uint32_t codePoint);
} // namespace WordWrap
} // namespace Plinth
