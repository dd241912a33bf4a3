/*
 * Decides whether a line of text may be broken immediately before a given code point.
 * CanBreakLineAt gathers the code point at that position, the one after it and up to two before
 * it, and passes them through tests built on three kinds of class: spaces, CJK ranges and the
 * kinsoku flags. The flags come from one sorted table that is searched on demand. The option word
 * is read at each query, so a change to it shows in the next answer, and nothing is cached between
 * calls.
 */
#include "engine/resources/truetype_face_word_wrap.h"

#include "engine/core/type_info.h"

#include <algorithm>
#include <cstddef>

PLINTH_SOURCE_FILE_TYPE_IDS()

namespace Plinth
{
namespace WordWrap
{
// The default leaves bit 4 clear, so Hangul breaks like ideographs until a caller sets it.
uint32_t g_uOption = c_optionKinsoku;

namespace
{
// Separate bits, because one character can carry both: 0x0027 and 0xFFE0 are stored with the value
// 3.
constexpr uint8_t c_noStart = 1;
constexpr uint8_t c_noEnd = 2;

struct KinsokuEntry
{
    uint32_t m_codePoint;
    uint8_t m_flags;
};

// Sorted by code point for the binary search.
constexpr KinsokuEntry c_kinsoku[] = {
    {0x0021, c_noStart},
    {0x0024, c_noEnd},
    {0x0025, c_noStart},
    {0x0027, c_noStart | c_noEnd},
    {0x0028, c_noEnd},
    {0x0029, c_noStart},
    {0x002C, c_noStart},
    {0x002E, c_noStart},
    {0x002F, c_noStart | c_noEnd},
    {0x003A, c_noStart},
    {0x003B, c_noStart},
    {0x003F, c_noStart},
    {0x005B, c_noEnd},
    {0x005C, c_noEnd},
    {0x005D, c_noStart},
    {0x007B, c_noEnd},
    {0x007D, c_noStart},
    {0x00A2, c_noStart},
    {0x00A3, c_noEnd},
    {0x00A5, c_noEnd},
    {0x00A7, c_noEnd},
    {0x00A8, c_noStart},
    {0x00A9, c_noStart},
    {0x00AE, c_noStart},
    {0x00B0, c_noStart},
    {0x00B7, c_noStart | c_noEnd},
    {0x02C7, c_noStart},
    {0x02C9, c_noStart},
    {0x200B, c_noStart},
    {0x2013, c_noStart},
    {0x2014, c_noStart},
    {0x2015, c_noStart},
    {0x2016, c_noStart},
    {0x2018, c_noEnd},
    {0x2019, c_noStart},
    {0x201C, c_noEnd},
    {0x201D, c_noStart},
    {0x2022, c_noStart},
    {0x2025, c_noStart},
    {0x2026, c_noStart},
    {0x2027, c_noStart},
    {0x2032, c_noStart},
    {0x2033, c_noStart},
    {0x2035, c_noEnd},
    {0x2103, c_noStart},
    {0x2122, c_noStart},
    {0x2236, c_noStart},
    {0x2574, c_noStart},
    {0x266F, c_noEnd},
    {0x3001, c_noStart},
    {0x3002, c_noStart},
    {0x3003, c_noStart},
    {0x3005, c_noStart},
    {0x3008, c_noEnd},
    {0x3009, c_noStart},
    {0x300A, c_noEnd},
    {0x300B, c_noStart},
    {0x300C, c_noEnd},
    {0x300D, c_noStart},
    {0x300E, c_noEnd},
    {0x300F, c_noStart},
    {0x3010, c_noEnd},
    {0x3011, c_noStart},
    {0x3012, c_noEnd},
    {0x3014, c_noEnd},
    {0x3015, c_noStart},
    {0x3016, c_noEnd},
    {0x3017, c_noStart},
    {0x301D, c_noEnd},
    {0x301E, c_noStart},
    {0x301F, c_noStart},
    {0x3041, c_noStart},
    {0x3043, c_noStart},
    {0x3045, c_noStart},
    {0x3047, c_noStart},
    {0x3049, c_noStart},
    {0x3063, c_noStart},
    {0x3083, c_noStart},
    {0x3085, c_noStart},
    {0x3087, c_noStart},
    {0x308E, c_noStart},
    {0x3099, c_noStart},
    {0x309A, c_noStart},
    {0x309B, c_noStart},
    {0x309C, c_noStart},
    {0x309D, c_noStart},
    {0x309E, c_noStart},
    {0x30A1, c_noStart},
    {0x30A3, c_noStart},
    {0x30A5, c_noStart},
    {0x30A7, c_noStart},
    {0x30A9, c_noStart},
    {0x30C3, c_noStart},
    {0x30E3, c_noStart},
    {0x30E5, c_noStart},
    {0x30E7, c_noStart},
    {0x30EE, c_noStart},
    {0x30F5, c_noStart},
    {0x30F6, c_noStart},
    {0x30FB, c_noStart},
    {0x30FC, c_noStart},
    {0x30FD, c_noStart},
    {0x30FE, c_noStart},
    {0xFE30, c_noStart},
    {0xFE50, c_noStart},
    {0xFE51, c_noStart},
    {0xFE52, c_noStart},
    {0xFE54, c_noStart},
    {0xFE55, c_noStart},
    {0xFE56, c_noStart},
    {0xFE57, c_noStart},
    {0xFE59, c_noEnd},
    {0xFE5A, c_noStart},
    {0xFE5B, c_noEnd},
    {0xFE5C, c_noStart},
    {0xFE5D, c_noEnd},
    {0xFE5E, c_noStart},
    {0xFF01, c_noStart},
    {0xFF02, c_noStart},
    {0xFF04, c_noEnd},
    {0xFF05, c_noStart},
    {0xFF07, c_noStart},
    {0xFF08, c_noEnd},
    {0xFF09, c_noStart},
    {0xFF0C, c_noStart},
    {0xFF0E, c_noStart},
    {0xFF1A, c_noStart},
    {0xFF1B, c_noStart},
    {0xFF1F, c_noStart},
    {0xFF20, c_noEnd},
    {0xFF3B, c_noEnd},
    {0xFF3D, c_noStart},
    {0xFF40, c_noStart},
    {0xFF5B, c_noEnd},
    {0xFF5C, c_noStart},
    {0xFF5D, c_noStart},
    {0xFF5E, c_noStart},
    {0xFF61, c_noStart},
    {0xFF64, c_noStart},
    {0xFF70, c_noStart},
    {0xFF9E, c_noStart},
    {0xFF9F, c_noStart},
    {0xFFE0, c_noStart | c_noEnd},
    {0xFFE1, c_noEnd},
    {0xFFE5, c_noEnd},
    {0xFFE6, c_noEnd},
};
// Pins the number of rows, so a row lost or added by accident stops the build. It does not check
// the order, which the binary search also depends on.
static_assert(sizeof(c_kinsoku) / sizeof(c_kinsoku[0]) == 146);

uint8_t KinsokuFlags(uint32_t codePoint)
{
    // With the option off, IsNoStart and IsNoEnd are false for every character, which also
    // disables the test on a space in CanBreakLineAt.
    if ((g_uOption & c_optionKinsoku) == 0)
        return 0;
    const KinsokuEntry* end = c_kinsoku + sizeof(c_kinsoku) / sizeof(c_kinsoku[0]);
    const KinsokuEntry* found =
        std::lower_bound(c_kinsoku, end, codePoint,
                         [](const KinsokuEntry& entry, uint32_t value) { return entry.m_codePoint < value; });
    // The search stops at the first entry not below the code point, so a missing one lands on its
    // larger neighbour: 0x0022 finds 0x0024 and gives 0. Anything above 0xFFE6 gives end, which
    // must be ruled out before it is read.
    return (found != end && found->m_codePoint == codePoint) ? found->m_flags : 0;
}

bool IsContinuationByte(char c)
{
    return (static_cast<unsigned char>(c) & 0xC0u) == 0x80u;
}

// The code point before the one starting at `position`, not looking before `first`; `position` moves
// to its first byte. UTF-8 resynchronises on lead bytes, so stepping back over at most three
// continuation bytes finds it; a malformed run gives U+FFFD one byte back.
uint32_t PreviousCodePoint(const char*& position, const char* first)
{
    // Needs position > first, since the byte before position is read at once. CanBreakLineAt
    // checks this before both of its calls.
    const char* lead = position - 1;
    int steps = 0;
    while (lead > first && IsContinuationByte(*lead) && steps < 3)
    {
        --lead;
        ++steps;
    }
    const char* cursor = lead;
    const int32_t decoded = utf8::decode_next_unicode_character(&cursor);
    // The decoded sequence has to end exactly where we started. With the bytes 41 82 before
    // position, the walk stops at 41, which decodes as one byte, so the stray 82 is reported alone
    // and 41 is left for the next call.
    if (cursor != position)
    {
        position = position - 1;
        return 0xFFFDu;
    }
    position = lead;
    return static_cast<uint32_t>(decoded);
}
} // namespace

bool IsBreakSpace(uint32_t codePoint)
{
    // U+000A is not in the set, so a line feed counts as an ordinary character here; U+00A0 is
    // absent too and offers no break of its own.
    return codePoint == 0x0009u || codePoint == 0x000Du || codePoint == 0x0020u || codePoint == 0x3000u;
}

bool IsCJK(uint32_t codePoint)
{
    const bool hangulIsNotCJK = (g_uOption & c_optionHangulIsNotCJK) != 0;
    if (codePoint >= 0x1100u && codePoint <= 0x11FFu)
        return !hangulIsNotCJK;
    if (codePoint >= 0x3000u && codePoint <= 0xD7AFu)
    {
        // The option cuts two Hangul blocks out of the wide range: U+AC00 changes from true to
        // false, while U+4E00 is true either way.
        if (hangulIsNotCJK && ((codePoint >= 0x3130u && codePoint <= 0x318Fu) ||
                               (codePoint >= 0xAC00u && codePoint <= 0xD7A3u)))
            return false;
        return true;
    }
    // No range reaches past U+FFFF, so a code point such as U+20000 answers false.
    return (codePoint >= 0xF900u && codePoint <= 0xFAFFu) || (codePoint >= 0xFF00u && codePoint <= 0xFFDCu);
}

bool IsNoStart(uint32_t codePoint)
{
    return (KinsokuFlags(codePoint) & c_noStart) != 0;
}

bool IsNoEnd(uint32_t codePoint)
{
    return (KinsokuFlags(codePoint) & c_noEnd) != 0;
}

// Each test below can only refuse, so a break has to pass all six and their order does not affect
// the answer.
bool CanBreakLineAt(Utf8StringIterator pos, Utf8StringIterator start)
{
    const char* first = start.GetCurrentPosition();
    const char* here = pos.GetCurrentPosition();
    // There is no break before the first character, and the same test guarantees PreviousCodePoint
    // at least one byte to step over.
    if (here == nullptr || first == nullptr || here <= first)
        return false;

    const uint32_t c = static_cast<uint32_t>(pos.GetCurrent());
    Utf8StringIterator next = pos;
    next.Advance(1);
    const uint32_t n = static_cast<uint32_t>(next.GetCurrent());

    const char* back = here;
    // This call moves back to the first byte of p1, which is where the search for p2 starts.
    const uint32_t p1 = PreviousCodePoint(back, first);
    // With nothing two before, the start of the text stands in as a space: an opening quote that
    // begins the text stays with its word as it would after a space.
    const uint32_t p2 = back > first ? PreviousCodePoint(back, first) : 0x0020u;

    const bool cSpace = IsBreakSpace(c);
    // Keeps "a !" whole: the break before the space is refused here, and the one before the mark
    // by the general test below.
    if (cSpace && IsNoStart(n))
        return false;
    // Holds an opening quote to its word. It matters when c is CJK, since the general test would
    // let that pass and 0x0022 has no kinsoku entry.
    if (IsBreakSpace(p2) && p1 == 0x0022u && !cSpace)
        return false;
    // The mirror case, a closing quote followed by a space, which would otherwise come loose after
    // a CJK character.
    if (!IsBreakSpace(p1) && c == 0x0022u && IsBreakSpace(n))
        return false;
    // A break needs a space here, CJK on either side, or a hyphen before. In "ab cd" it falls
    // before the space and not before the c; in "re-do" it falls before the d.
    if (!cSpace && !IsCJK(c) && !IsCJK(p1) && p1 != 0x002Du)
        return false;
    if (IsNoStart(c))
        return false;
    if (IsNoEnd(p1))
        return false;
    return true;
}
} // namespace WordWrap
} // namespace Plinth
