/*
 * Turns Arabic text into joined letter shapes that can be drawn one glyph at a time. ShapeString
 * decodes the UTF-8 text, puts its units into display order, passes them to shapeArabic and
 * encodes the result again. Since joining depends on the neighbours a reader meets, shapeArabic
 * reverses display order into reading order, lets ToLetters undo existing shapes and ShapeLogical
 * choose new ones, then reverses the result back. The tables are constant and each call has its
 * own buffers. Reordering must come before shaping, because shapeArabic accepts only display-order
 * input.
 */
#include "engine/resources/arabic_string_shaper.h"

#include "engine/core/type_info.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

PLINTH_SOURCE_FILE_TYPE_IDS()

namespace ICU
{
namespace
{
// Joining types of the Unicode character database for U+0622 to U+06D3: dual joining (joins on both
// sides), right joining (only to the character before it in reading order), join causing (the
// tatweel), transparent (marks, skipped when neighbours are looked for) and non joining. Alef maksura
// is right joining, as in ICU's table: in Arabic it ends words; its initial and medial forms serve other
// languages.
enum Joining : uint8_t
{
    // LinkOf turns these kinds into flags. It treats JC like JD, so a tatweel offers a stroke to
    // both of its neighbours.
    JD,
    JR,
    JC,
    JT,
    JU,
};

// Code point of entry 0. Subtracting it gives the index, so U+0628 is found at index 6 and is dual
// joining.
constexpr uint32_t c_firstJoiningLetter = 0x0622;
// Entries carry no key, only their position, so adding or leaving out one shifts the kind of every
// letter behind it. That is why code points that never join, such as the digits U+0660 to U+0669,
// have JU entries of their own.
const Joining c_joining[] = {
    JR, JR, JR, JR, JD, JR, JD, JR, JD, JD, JD, JD, JD, JR, JR, JR, JR, JD, JD, JD, JD, JD, JD, JD, JD, JD,
    JD, JD, JD, JD, JC, JD, JD, JD, JD, JD, JD, JD, JR, JR, JD, JT, JT, JT, JT, JT, JT, JT, JT, JT, JT, JT,
    JT, JT, JT, JT, JT, JT, JT, JT, JT, JT, JU, JU, JU, JU, JU, JU, JU, JU, JU, JU, JU, JU, JU, JU, JD, JD,
    JT, JR, JR, JR, JU, JR, JR, JR, JD, JD, JD, JD, JD, JD, JD, JD, JD, JD, JD, JD, JD, JD, JD, JD, JR, JR,
    JR, JR, JR, JR, JR, JR, JR, JR, JR, JR, JR, JR, JR, JR, JR, JR, JD, JD, JD, JD, JD, JD, JD, JD, JD, JD,
    JD, JD, JD, JD, JD, JD, JD, JD, JD, JD, JD, JD, JD, JD, JD, JD, JD, JD, JD, JD, JD, JD, JD, JD, JD, JD,
    JD, JD, JR, JD, JD, JR, JR, JR, JR, JR, JR, JR, JR, JR, JD, JR, JD, JR, JD, JD, JR, JR,
};
// Follows from the table's size: 178 entries starting at U+0622 end at U+06D3. The range check in
// LinkOf therefore stays right when the table grows at its end.
constexpr uint32_t c_lastJoiningLetter = c_firstJoiningLetter + sizeof(c_joining) / sizeof(c_joining[0]) - 1;

// Serves as the index into LetterForms::forms, so the order here must match the column order of
// c_letterForms.
enum Form
{
    Isolated,
    Final,
    Initial,
    Medial,
};

// The presentation forms of each letter that has them: Forms-B where the letter has its forms there,
// else Forms-A; 0 where Unicode has no such form (the letter then stays as it is).
struct LetterForms
{
    uint16_t letter;
    // In the order of Form: isolated, final, initial, medial. Right joining letters fill the first
    // two at most, as U+0627 does with 0xFE8D and 0xFE8E.
    uint16_t forms[4];
};

// Must stay sorted by letter, because Find halves the range at each step; a row out of place can
// make letters look absent and leave them unshaped. Characters without a row, such as the tatweel,
// pass through shaping unchanged.
const LetterForms c_letterForms[] = {
    {0x0622, {0xFE81, 0xFE82, 0x0000, 0x0000}}, {0x0623, {0xFE83, 0xFE84, 0x0000, 0x0000}},
    {0x0624, {0xFE85, 0xFE86, 0x0000, 0x0000}}, {0x0625, {0xFE87, 0xFE88, 0x0000, 0x0000}},
    {0x0626, {0xFE89, 0xFE8A, 0xFE8B, 0xFE8C}}, {0x0627, {0xFE8D, 0xFE8E, 0x0000, 0x0000}},
    {0x0628, {0xFE8F, 0xFE90, 0xFE91, 0xFE92}}, {0x0629, {0xFE93, 0xFE94, 0x0000, 0x0000}},
    {0x062A, {0xFE95, 0xFE96, 0xFE97, 0xFE98}}, {0x062B, {0xFE99, 0xFE9A, 0xFE9B, 0xFE9C}},
    {0x062C, {0xFE9D, 0xFE9E, 0xFE9F, 0xFEA0}}, {0x062D, {0xFEA1, 0xFEA2, 0xFEA3, 0xFEA4}},
    {0x062E, {0xFEA5, 0xFEA6, 0xFEA7, 0xFEA8}}, {0x062F, {0xFEA9, 0xFEAA, 0x0000, 0x0000}},
    {0x0630, {0xFEAB, 0xFEAC, 0x0000, 0x0000}}, {0x0631, {0xFEAD, 0xFEAE, 0x0000, 0x0000}},
    {0x0632, {0xFEAF, 0xFEB0, 0x0000, 0x0000}}, {0x0633, {0xFEB1, 0xFEB2, 0xFEB3, 0xFEB4}},
    {0x0634, {0xFEB5, 0xFEB6, 0xFEB7, 0xFEB8}}, {0x0635, {0xFEB9, 0xFEBA, 0xFEBB, 0xFEBC}},
    {0x0636, {0xFEBD, 0xFEBE, 0xFEBF, 0xFEC0}}, {0x0637, {0xFEC1, 0xFEC2, 0xFEC3, 0xFEC4}},
    {0x0638, {0xFEC5, 0xFEC6, 0xFEC7, 0xFEC8}}, {0x0639, {0xFEC9, 0xFECA, 0xFECB, 0xFECC}},
    {0x063A, {0xFECD, 0xFECE, 0xFECF, 0xFED0}}, {0x0641, {0xFED1, 0xFED2, 0xFED3, 0xFED4}},
    {0x0642, {0xFED5, 0xFED6, 0xFED7, 0xFED8}}, {0x0643, {0xFED9, 0xFEDA, 0xFEDB, 0xFEDC}},
    {0x0644, {0xFEDD, 0xFEDE, 0xFEDF, 0xFEE0}}, {0x0645, {0xFEE1, 0xFEE2, 0xFEE3, 0xFEE4}},
    {0x0646, {0xFEE5, 0xFEE6, 0xFEE7, 0xFEE8}}, {0x0647, {0xFEE9, 0xFEEA, 0xFEEB, 0xFEEC}},
    {0x0648, {0xFEED, 0xFEEE, 0x0000, 0x0000}}, {0x0649, {0xFEEF, 0xFEF0, 0x0000, 0x0000}},
    {0x064A, {0xFEF1, 0xFEF2, 0xFEF3, 0xFEF4}}, {0x0671, {0xFB50, 0xFB51, 0x0000, 0x0000}},
    {0x0677, {0xFBDD, 0x0000, 0x0000, 0x0000}}, {0x0679, {0xFB66, 0xFB67, 0xFB68, 0xFB69}},
    {0x067A, {0xFB5E, 0xFB5F, 0xFB60, 0xFB61}}, {0x067B, {0xFB52, 0xFB53, 0xFB54, 0xFB55}},
    {0x067E, {0xFB56, 0xFB57, 0xFB58, 0xFB59}}, {0x067F, {0xFB62, 0xFB63, 0xFB64, 0xFB65}},
    {0x0680, {0xFB5A, 0xFB5B, 0xFB5C, 0xFB5D}}, {0x0683, {0xFB76, 0xFB77, 0xFB78, 0xFB79}},
    {0x0684, {0xFB72, 0xFB73, 0xFB74, 0xFB75}}, {0x0686, {0xFB7A, 0xFB7B, 0xFB7C, 0xFB7D}},
    {0x0687, {0xFB7E, 0xFB7F, 0xFB80, 0xFB81}}, {0x0688, {0xFB88, 0xFB89, 0x0000, 0x0000}},
    {0x068C, {0xFB84, 0xFB85, 0x0000, 0x0000}}, {0x068D, {0xFB82, 0xFB83, 0x0000, 0x0000}},
    {0x068E, {0xFB86, 0xFB87, 0x0000, 0x0000}}, {0x0691, {0xFB8C, 0xFB8D, 0x0000, 0x0000}},
    {0x0698, {0xFB8A, 0xFB8B, 0x0000, 0x0000}}, {0x06A4, {0xFB6A, 0xFB6B, 0xFB6C, 0xFB6D}},
    {0x06A6, {0xFB6E, 0xFB6F, 0xFB70, 0xFB71}}, {0x06A9, {0xFB8E, 0xFB8F, 0xFB90, 0xFB91}},
    {0x06AD, {0xFBD3, 0xFBD4, 0xFBD5, 0xFBD6}}, {0x06AF, {0xFB92, 0xFB93, 0xFB94, 0xFB95}},
    {0x06B1, {0xFB9A, 0xFB9B, 0xFB9C, 0xFB9D}}, {0x06B3, {0xFB96, 0xFB97, 0xFB98, 0xFB99}},
    {0x06BA, {0xFB9E, 0xFB9F, 0x0000, 0x0000}}, {0x06BB, {0xFBA0, 0xFBA1, 0xFBA2, 0xFBA3}},
    {0x06BE, {0xFBAA, 0xFBAB, 0xFBAC, 0xFBAD}}, {0x06C0, {0xFBA4, 0xFBA5, 0x0000, 0x0000}},
    {0x06C1, {0xFBA6, 0xFBA7, 0xFBA8, 0xFBA9}}, {0x06C5, {0xFBE0, 0xFBE1, 0x0000, 0x0000}},
    {0x06C6, {0xFBD9, 0xFBDA, 0x0000, 0x0000}}, {0x06C7, {0xFBD7, 0xFBD8, 0x0000, 0x0000}},
    {0x06C8, {0xFBDB, 0xFBDC, 0x0000, 0x0000}}, {0x06C9, {0xFBE2, 0xFBE3, 0x0000, 0x0000}},
    {0x06CB, {0xFBDE, 0xFBDF, 0x0000, 0x0000}}, {0x06CC, {0xFBFC, 0xFBFD, 0xFBFE, 0xFBFF}},
    {0x06D0, {0xFBE4, 0xFBE5, 0xFBE6, 0xFBE7}}, {0x06D2, {0xFBAE, 0xFBAF, 0x0000, 0x0000}},
    {0x06D3, {0xFBB0, 0xFBB1, 0x0000, 0x0000}},
};

// Every single-letter presentation form of Forms-A and Forms-B, with its letter: text that arrives
// already shaped is shaped again from its letters.
struct PresentationForm
{
    uint16_t form;
    uint16_t letter;
};

// Must stay sorted by form, for the same search. Several forms lead to one letter: 0xFE8F to
// 0xFE92 all give U+0628. The table is not just c_letterForms read backwards: 0xFBE8 and 0xFBE9
// give U+0649, which is then shaped to 0xFEEF or 0xFEF0.
const PresentationForm c_presentationForms[] = {
    {0xFB50, 0x0671}, {0xFB51, 0x0671}, {0xFB52, 0x067B}, {0xFB53, 0x067B}, {0xFB54, 0x067B},
    {0xFB55, 0x067B}, {0xFB56, 0x067E}, {0xFB57, 0x067E}, {0xFB58, 0x067E}, {0xFB59, 0x067E},
    {0xFB5A, 0x0680}, {0xFB5B, 0x0680}, {0xFB5C, 0x0680}, {0xFB5D, 0x0680}, {0xFB5E, 0x067A},
    {0xFB5F, 0x067A}, {0xFB60, 0x067A}, {0xFB61, 0x067A}, {0xFB62, 0x067F}, {0xFB63, 0x067F},
    {0xFB64, 0x067F}, {0xFB65, 0x067F}, {0xFB66, 0x0679}, {0xFB67, 0x0679}, {0xFB68, 0x0679},
    {0xFB69, 0x0679}, {0xFB6A, 0x06A4}, {0xFB6B, 0x06A4}, {0xFB6C, 0x06A4}, {0xFB6D, 0x06A4},
    {0xFB6E, 0x06A6}, {0xFB6F, 0x06A6}, {0xFB70, 0x06A6}, {0xFB71, 0x06A6}, {0xFB72, 0x0684},
    {0xFB73, 0x0684}, {0xFB74, 0x0684}, {0xFB75, 0x0684}, {0xFB76, 0x0683}, {0xFB77, 0x0683},
    {0xFB78, 0x0683}, {0xFB79, 0x0683}, {0xFB7A, 0x0686}, {0xFB7B, 0x0686}, {0xFB7C, 0x0686},
    {0xFB7D, 0x0686}, {0xFB7E, 0x0687}, {0xFB7F, 0x0687}, {0xFB80, 0x0687}, {0xFB81, 0x0687},
    {0xFB82, 0x068D}, {0xFB83, 0x068D}, {0xFB84, 0x068C}, {0xFB85, 0x068C}, {0xFB86, 0x068E},
    {0xFB87, 0x068E}, {0xFB88, 0x0688}, {0xFB89, 0x0688}, {0xFB8A, 0x0698}, {0xFB8B, 0x0698},
    {0xFB8C, 0x0691}, {0xFB8D, 0x0691}, {0xFB8E, 0x06A9}, {0xFB8F, 0x06A9}, {0xFB90, 0x06A9},
    {0xFB91, 0x06A9}, {0xFB92, 0x06AF}, {0xFB93, 0x06AF}, {0xFB94, 0x06AF}, {0xFB95, 0x06AF},
    {0xFB96, 0x06B3}, {0xFB97, 0x06B3}, {0xFB98, 0x06B3}, {0xFB99, 0x06B3}, {0xFB9A, 0x06B1},
    {0xFB9B, 0x06B1}, {0xFB9C, 0x06B1}, {0xFB9D, 0x06B1}, {0xFB9E, 0x06BA}, {0xFB9F, 0x06BA},
    {0xFBA0, 0x06BB}, {0xFBA1, 0x06BB}, {0xFBA2, 0x06BB}, {0xFBA3, 0x06BB}, {0xFBA4, 0x06C0},
    {0xFBA5, 0x06C0}, {0xFBA6, 0x06C1}, {0xFBA7, 0x06C1}, {0xFBA8, 0x06C1}, {0xFBA9, 0x06C1},
    {0xFBAA, 0x06BE}, {0xFBAB, 0x06BE}, {0xFBAC, 0x06BE}, {0xFBAD, 0x06BE}, {0xFBAE, 0x06D2},
    {0xFBAF, 0x06D2}, {0xFBB0, 0x06D3}, {0xFBB1, 0x06D3}, {0xFBD3, 0x06AD}, {0xFBD4, 0x06AD},
    {0xFBD5, 0x06AD}, {0xFBD6, 0x06AD}, {0xFBD7, 0x06C7}, {0xFBD8, 0x06C7}, {0xFBD9, 0x06C6},
    {0xFBDA, 0x06C6}, {0xFBDB, 0x06C8}, {0xFBDC, 0x06C8}, {0xFBDD, 0x0677}, {0xFBDE, 0x06CB},
    {0xFBDF, 0x06CB}, {0xFBE0, 0x06C5}, {0xFBE1, 0x06C5}, {0xFBE2, 0x06C9}, {0xFBE3, 0x06C9},
    {0xFBE4, 0x06D0}, {0xFBE5, 0x06D0}, {0xFBE6, 0x06D0}, {0xFBE7, 0x06D0}, {0xFBE8, 0x0649},
    {0xFBE9, 0x0649}, {0xFBFC, 0x06CC}, {0xFBFD, 0x06CC}, {0xFBFE, 0x06CC}, {0xFBFF, 0x06CC},
    {0xFE80, 0x0621}, {0xFE81, 0x0622}, {0xFE82, 0x0622}, {0xFE83, 0x0623}, {0xFE84, 0x0623},
    {0xFE85, 0x0624}, {0xFE86, 0x0624}, {0xFE87, 0x0625}, {0xFE88, 0x0625}, {0xFE89, 0x0626},
    {0xFE8A, 0x0626}, {0xFE8B, 0x0626}, {0xFE8C, 0x0626}, {0xFE8D, 0x0627}, {0xFE8E, 0x0627},
    {0xFE8F, 0x0628}, {0xFE90, 0x0628}, {0xFE91, 0x0628}, {0xFE92, 0x0628}, {0xFE93, 0x0629},
    {0xFE94, 0x0629}, {0xFE95, 0x062A}, {0xFE96, 0x062A}, {0xFE97, 0x062A}, {0xFE98, 0x062A},
    {0xFE99, 0x062B}, {0xFE9A, 0x062B}, {0xFE9B, 0x062B}, {0xFE9C, 0x062B}, {0xFE9D, 0x062C},
    {0xFE9E, 0x062C}, {0xFE9F, 0x062C}, {0xFEA0, 0x062C}, {0xFEA1, 0x062D}, {0xFEA2, 0x062D},
    {0xFEA3, 0x062D}, {0xFEA4, 0x062D}, {0xFEA5, 0x062E}, {0xFEA6, 0x062E}, {0xFEA7, 0x062E},
    {0xFEA8, 0x062E}, {0xFEA9, 0x062F}, {0xFEAA, 0x062F}, {0xFEAB, 0x0630}, {0xFEAC, 0x0630},
    {0xFEAD, 0x0631}, {0xFEAE, 0x0631}, {0xFEAF, 0x0632}, {0xFEB0, 0x0632}, {0xFEB1, 0x0633},
    {0xFEB2, 0x0633}, {0xFEB3, 0x0633}, {0xFEB4, 0x0633}, {0xFEB5, 0x0634}, {0xFEB6, 0x0634},
    {0xFEB7, 0x0634}, {0xFEB8, 0x0634}, {0xFEB9, 0x0635}, {0xFEBA, 0x0635}, {0xFEBB, 0x0635},
    {0xFEBC, 0x0635}, {0xFEBD, 0x0636}, {0xFEBE, 0x0636}, {0xFEBF, 0x0636}, {0xFEC0, 0x0636},
    {0xFEC1, 0x0637}, {0xFEC2, 0x0637}, {0xFEC3, 0x0637}, {0xFEC4, 0x0637}, {0xFEC5, 0x0638},
    {0xFEC6, 0x0638}, {0xFEC7, 0x0638}, {0xFEC8, 0x0638}, {0xFEC9, 0x0639}, {0xFECA, 0x0639},
    {0xFECB, 0x0639}, {0xFECC, 0x0639}, {0xFECD, 0x063A}, {0xFECE, 0x063A}, {0xFECF, 0x063A},
    {0xFED0, 0x063A}, {0xFED1, 0x0641}, {0xFED2, 0x0641}, {0xFED3, 0x0641}, {0xFED4, 0x0641},
    {0xFED5, 0x0642}, {0xFED6, 0x0642}, {0xFED7, 0x0642}, {0xFED8, 0x0642}, {0xFED9, 0x0643},
    {0xFEDA, 0x0643}, {0xFEDB, 0x0643}, {0xFEDC, 0x0643}, {0xFEDD, 0x0644}, {0xFEDE, 0x0644},
    {0xFEDF, 0x0644}, {0xFEE0, 0x0644}, {0xFEE1, 0x0645}, {0xFEE2, 0x0645}, {0xFEE3, 0x0645},
    {0xFEE4, 0x0645}, {0xFEE5, 0x0646}, {0xFEE6, 0x0646}, {0xFEE7, 0x0646}, {0xFEE8, 0x0646},
    {0xFEE9, 0x0647}, {0xFEEA, 0x0647}, {0xFEEB, 0x0647}, {0xFEEC, 0x0647}, {0xFEED, 0x0648},
    {0xFEEE, 0x0648}, {0xFEEF, 0x0649}, {0xFEF0, 0x0649}, {0xFEF1, 0x064A}, {0xFEF2, 0x064A},
    {0xFEF3, 0x064A}, {0xFEF4, 0x064A},
};

constexpr uint32_t c_lam = 0x0644;
// The eight marks from here to c_lastHarakah are the ones ShapeLogical gives a presentation form.
// Other transparent marks are copied as they are.
constexpr uint32_t c_firstHarakah = 0x064B;
constexpr uint32_t c_lastHarakah = 0x0652;
// Has no entry in the joining table, so LinkOf tests for it separately. It joins on both sides,
// which makes a letter beside it take a joining shape even with no other letter there.
constexpr uint32_t c_zeroWidthJoiner = 0x200D;

// Binary search for the first entry whose key is not below the value, followed by one comparison
// that tells a hit from a miss. The table must ascend by the key. Passing the key as a function
// lets the same search serve c_letterForms by letter and c_presentationForms by form.
template <typename Table, typename Key>
const Table* Find(const Table* begin, const Table* end, uint32_t value, Key key)
{
    size_t low = 0;
    size_t high = static_cast<size_t>(end - begin);
    while (low < high)
    {
        const size_t middle = (low + high) / 2;
        if (key(begin[middle]) < value)
            low = middle + 1;
        else
            high = middle;
    }
    // When the value lies above every key, low equals the table's size, so the range has to be
    // checked before the entry is read.
    return low < static_cast<size_t>(end - begin) && key(begin[low]) == value ? begin + low : nullptr;
}

// How a character joins: to the one before it in reading order, to the one after it, or not at all
// because it is skipped (transparent).
struct Link
{
    // Previous and next follow reading order; in right-to-left text the previous character stands
    // to the right on the screen.
    bool joinsPrevious = false;
    bool joinsNext = false;
    bool transparent = false;
};

// A character this function does not recognise joins nothing and is not skipped either, so it
// breaks the chain: a space between two Arabic letters leaves both unjoined on that side.
Link LinkOf(uint32_t unit)
{
    Link link;
    if (unit >= c_firstJoiningLetter && unit <= c_lastJoiningLetter)
    {
        switch (c_joining[unit - c_firstJoiningLetter])
        {
        case JD:
        case JC:
            link.joinsPrevious = link.joinsNext = true;
            break;
        case JR:
            link.joinsPrevious = true;
            break;
        case JT:
            link.transparent = true;
            break;
        case JU:
            break;
        }
    }
    else if (unit == c_zeroWidthJoiner)
        link.joinsPrevious = link.joinsNext = true;
    else if (unit >= 0x206D && unit <= 0x206F)
        link.transparent = true;
    return link;
}

// Also guards the index into c_offsets, which has exactly one entry for each mark in this range.
bool IsHarakah(uint32_t unit)
{
    return unit >= c_firstHarakah && unit <= c_lastHarakah;
}

// The isolated lam-alef ligature for the alef a lam is followed by, or 0; the final form follows it.
uint32_t LamAlefLigature(uint32_t alef)
{
    // The codes come in pairs, isolated then final, so the caller adds 1 for a ligature that is
    // joined to the letter before it: 0xFEFB becomes 0xFEFC.
    switch (alef)
    {
    case 0x0622:
        return 0xFEF5;
    case 0x0623:
        return 0xFEF7;
    case 0x0625:
        return 0xFEF9;
    case 0x0627:
        return 0xFEFB;
    default:
        // Zero is also the answer to whether the two letters merge at all; ShapeLogical tests for
        // it before it treats a lam specially.
        return 0;
    }
}

// Presentation forms back to letters, in reading order. A lam-alef ligature becomes its two letters
// (shaping joins them again), the harakat forms on a space or a tatweel their harakah.
void ToLetters(const uint32_t* logical, int32_t length, std::vector<uint32_t>& out)
{
    // Two ligature codes share each alef: for 0xFEF8 the index is (0xFEF8 - 0xFEF5) / 2 = 1, which
    // gives U+0623.
    static const uint32_t c_ligatureAlefs[] = {0x0622, 0x0623, 0x0625, 0x0627};
    // Indexed by the distance from 0xFE70. The entries for 0xFE73 and 0xFE75 hold those codes
    // themselves, so these two pass through unchanged.
    static const uint32_t c_harakatForms[16] = {0x064B, 0x064B, 0x064C, 0xFE73, 0x064D, 0xFE75,
                                                0x064E, 0x064E, 0x064F, 0x064F, 0x0650, 0x0650,
                                                0x0651, 0x0651, 0x0652, 0x0652};
    const PresentationForm* formsEnd =
        c_presentationForms + sizeof(c_presentationForms) / sizeof(c_presentationForms[0]);
    out.clear();
    // Each ligature adds one unit, so up to eight fit without growing the vector; with more it
    // simply grows.
    out.reserve(static_cast<size_t>(length) + 8);
    for (int32_t i = 0; i < length; ++i)
    {
        const uint32_t unit = logical[i];
        // Handled apart from the table search, since a ligature yields two letters and a
        // PresentationForm has room for only one.
        if (unit >= 0xFEF5 && unit <= 0xFEFC)
        {
            out.push_back(c_lam);
            out.push_back(c_ligatureAlefs[(unit - 0xFEF5) / 2]);
        }
        else if (unit >= 0xFE70 && unit <= 0xFE7F)
            out.push_back(c_harakatForms[unit - 0xFE70]);
        else if (const PresentationForm* form = Find(c_presentationForms, formsEnd, unit,
                                                     [](const PresentationForm& f) { return f.form; }))
            out.push_back(form->letter);
        else
            out.push_back(unit);
    }
}

// Shapes letters in reading order.
void ShapeLogical(const std::vector<uint32_t>& letters, std::vector<uint32_t>& out)
{
    const LetterForms* formsEnd = c_letterForms + sizeof(c_letterForms) / sizeof(c_letterForms[0]);
    const size_t count = letters.size();
    // The next character that is not transparent, for every position.
    std::vector<size_t> next(count + 1, count);
    // Runs from the end so that each position can reuse the answer of the one behind it, which
    // keeps the pass linear however many marks stand in a row. The extra slot means no next
    // character: letter, mark, letter gives 2, 2, 3.
    for (size_t i = count; i-- > 0;)
        next[i] = (i + 1 < count && !LinkOf(letters[i + 1]).transparent) ? i + 1 : next[i + 1];
    // Past the end this is a Link without joins, so a last letter takes no initial or medial
    // shape.
    const auto nextLink = [&](size_t i) { return next[i] < count ? LinkOf(letters[next[i]]) : Link(); };

    out.clear();
    out.reserve(count);
    // Starts without joins, so a first letter takes no final or medial shape. Marks leave it
    // untouched, which is what lets two letters join across them.
    Link previous; // the last non-transparent character as it was shaped
    // Marks between a lam and its alef still have to be written, so the loop cannot jump past the
    // alef; it is flagged here and skipped when its turn comes.
    std::vector<bool> swallowed(count, false);
    for (size_t i = 0; i < count; ++i)
    {
        if (swallowed[i])
            continue;
        const uint32_t unit = letters[i];
        const Link link = LinkOf(unit);
        const Link after = nextLink(i);
        if (link.transparent)
        {
            uint32_t shaped = unit;
            if (IsHarakah(unit))
            {
                // A harakah between two letters that can join takes its form on a tatweel, so the joining
                // stroke runs on under it; not after a lam-alef ligature, which joins nothing after it,
                // and not for the two harakat whose tatweel forms Unicode lacks.
                static const uint8_t c_offsets[] = {0, 2, 4, 6, 8, 10, 12, 14};
                const bool medial =
                    previous.joinsNext && after.joinsPrevious && unit != 0x064C && unit != 0x064D;
                // U+064E between two joined letters becomes 0xFE70 + 6 + 1 = 0xFE77, and 0xFE76
                // elsewhere. For the two excluded marks, adding 1 would land on 0xFE73 and 0xFE75.
                shaped = 0xFE70 + c_offsets[unit - c_firstHarakah] + (medial ? 1 : 0);
            }
            out.push_back(shaped);
            continue;
        }

        // A join needs both sides: the earlier character must reach forward and this one must
        // reach back. An alef reaches only back, so the letter after it starts a new group.
        const bool joinsPrevious = link.joinsPrevious && previous.joinsNext;
        // Uses the next character that is not a mark, so a lam, a harakah and an alef still form a
        // ligature.
        if (unit == c_lam && next[i] < count && LamAlefLigature(letters[next[i]]) != 0)
        {
            // The ligature takes the lam's place; marks between the two letters follow it.
            swallowed[next[i]] = true;
            out.push_back(LamAlefLigature(letters[next[i]]) + (joinsPrevious ? 1 : 0));
            // The ligature ends in an alef, so nothing joins after it and the following letter
            // takes an isolated or initial shape.
            previous = Link{true, false, false};
            continue;
        }

        const bool joinsNext = link.joinsNext && after.joinsPrevious;
        // For U+0628, U+0627, U+0628 the first letter is initial (0xFE91), the alef final
        // (0xFE8E), and the last one isolated (0xFE8F), because the alef does not join forward.
        const Form form = joinsPrevious ? (joinsNext ? Medial : Final) : (joinsNext ? Initial : Isolated);
        uint32_t shaped = unit;
        if (const LetterForms* forms =
                Find(c_letterForms, formsEnd, unit, [](const LetterForms& f) { return f.letter; }))
        {
            // An empty slot keeps the plain letter. U+0677 after a joining letter asks for its
            // final form, which is 0 in the table, so it stays U+0677.
            if (forms->forms[form] != 0)
                shaped = forms->forms[form];
        }
        out.push_back(shaped);
        previous = link;
    }
}
} // namespace

// Works on copies and writes to dest only after the result is complete and known to fit, so every
// error set in this function is set before dest is touched.
int32_t shapeArabic(const uint32_t* source, int32_t sourceLength, uint32_t* dest, int32_t capacity,
                    uint32_t options, UErrorCode* error)
{
    // An error left by an earlier call turns this one into a no-op, so the first failure is still
    // there to be seen by the caller.
    if (error == nullptr || U_FAILURE(*error))
        return 0;
    const uint32_t letters = options & U_SHAPE_LETTERS_MASK;
    // The letters mask covers more values than the two supported ones, so the last test refuses
    // the others instead of letting them pass as no shaping.
    if (source == nullptr || sourceLength < -1 || (dest == nullptr && capacity != 0) || capacity < 0 ||
        (options & ~(U_SHAPE_LETTERS_MASK | U_SHAPE_TEXT_DIRECTION_MASK)) != 0 ||
        (options & U_SHAPE_TEXT_DIRECTION_MASK) != U_SHAPE_TEXT_DIRECTION_VISUAL_LTR ||
        (letters != U_SHAPE_LETTERS_SHAPE && letters != U_SHAPE_LETTERS_NOOP))
    {
        *error = U_ILLEGAL_ARGUMENT_ERROR;
        return 0;
    }
    // A length of -1 means that the source is ended by a zero unit, which must then exist.
    if (sourceLength == -1)
    {
        sourceLength = 0;
        while (source[sourceLength] != 0)
            ++sourceLength;
    }
    if (sourceLength == 0)
        return TerminateChars(dest, capacity, 0, error);
    // Both ranges are half open, so dest may begin exactly where the source ends. The whole
    // capacity counts, not just the part that will be written, because the output length is not
    // known yet.
    if (dest != nullptr &&
        ((source <= dest && dest < source + sourceLength) || (dest <= source && source < dest + capacity)))
    {
        *error = U_ILLEGAL_ARGUMENT_ERROR;
        return 0;
    }

    std::vector<uint32_t> output;
    if (letters == U_SHAPE_LETTERS_NOOP)
        output.assign(source, source + sourceLength);
    else
    {
        // The buffer holds display order; reading order runs from its end to its start.
        std::vector<uint32_t> logical(source, source + sourceLength);
        // The halves of a surrogate pair change places here and change back in the second
        // reversal; neither pass between them alters or skips them.
        std::reverse(logical.begin(), logical.end());
        std::vector<uint32_t> unshaped;
        ToLetters(logical.data(), sourceLength, unshaped);
        ShapeLogical(unshaped, output);
        std::reverse(output.begin(), output.end());
    }

    const int32_t length = static_cast<int32_t>(output.size());
    // A null dest with capacity 0 ends here for any non-empty text, so a caller can ask for the
    // length first.
    if (length > capacity)
    {
        *error = U_BUFFER_OVERFLOW_ERROR;
        return length;
    }
    std::copy(output.begin(), output.end(), dest);
    return TerminateChars(dest, capacity, length, error);
}
} // namespace ICU

namespace Plinth
{
// The object is made on the first call, and the language has other threads wait until that is
// done. It holds no data of its own.
ArabicStringShaper* ArabicStringShaper::GetInstance()
{
    static ArabicStringShaper s_instance;
    return &s_instance;
}

bool ArabicStringShaper::ShapeString(const char* text, char** result)
{
    using namespace ICU;
    if (text == nullptr || result == nullptr)
        return false;
    // Every buffer below is sized from the text; beyond this their sizes would not fit the conversions'
    // 32-bit lengths.
    const size_t bytes = std::strlen(text);
    // At this limit, 268435456 bytes, the largest size below is 3 * 2 * 268435456 + 1 =
    // 1610612737, which is still under the 32-bit maximum of 2147483647.
    if (bytes > 0x10000000)
        return false;

    // No sequence decodes to more units than it has bytes.
    const int32_t unitCapacity = static_cast<int32_t>(bytes) + 1;
    std::vector<uint32_t> units(static_cast<size_t>(unitCapacity));
    UErrorCode error = U_ZERO_ERROR;
    int32_t unitCount = 0;
    StrFromUTF8Lenient(units.data(), unitCapacity, &unitCount, text, -1, &error);
    if (U_FAILURE(error) || unitCount > unitCapacity)
        return false;

    // Changes the units in place, and has to run before shapeArabic, which is told that its input
    // is in display order.
    ArabicBidi::ReorderToVisual(units.data(), unitCount);

    // ToLetters at most doubles the text, when every unit is a lam-alef ligature, and ShapeLogical
    // writes no more than one unit per letter, so the result fits.
    const int32_t shapedCapacity = 2 * unitCount;
    // The extra unit is not offered as capacity; it keeps the buffer from being empty when the
    // text is.
    std::vector<uint32_t> shaped(static_cast<size_t>(shapedCapacity) + 1);
    const int32_t shapedLength =
        shapeArabic(units.data(), unitCount, shaped.data(), shapedCapacity,
                    U_SHAPE_LETTERS_SHAPE | U_SHAPE_TEXT_DIRECTION_VISUAL_LTR, &error);
    // An overflow reports the length it needed, not what the buffer holds: never convert from it.
    if (U_FAILURE(error))
        return false;

    // Three bytes cover any unit, and a surrogate pair's four bytes are fewer than its two units' six.
    const int32_t byteCapacity = 3 * shapedLength + 1;
    // Owned here until the conversion has succeeded, so the early return below frees it.
    std::unique_ptr<char[]> out(new char[static_cast<size_t>(byteCapacity)]);
    int32_t length = 0;
    int32_t substitutions = 0;
    StrToUTF8WithSub(out.get(), byteCapacity, &length, shaped.data(), shapedLength, 0xFFFD, &substitutions,
                     &error);
    if (U_FAILURE(error))
        return false;
    // The old text is freed only after everything has worked. By now text is no longer read, so it
    // may be the very buffer that *result points to. *result must be null or come from array new.
    delete[] * result;
    *result = out.release();
    return true;
}
} // namespace Plinth
