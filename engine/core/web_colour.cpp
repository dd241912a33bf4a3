/*
 * Maps web colour names to enum values, and those values to 32-bit ARGB numbers, through one
 * constant table. Parse searches the table by name, ignoring ASCII case, and hands back a Type;
 * ToARGB uses that Type directly as an index. Two compile-time checks keep the index valid: one
 * ties the number of rows to Invalid, the other ties each row's position to its enum value. The
 * table never changes, so threads can share it without locking.
 */
#include "engine/core/web_colour.h"

namespace Plinth
{
namespace WebColour
{

namespace
{

struct Entry
{
    const char* m_name;
    Type m_type;
    // Alpha in the top byte, then red, green and blue: Tomato, 0xFFFF6347, is alpha FF, red FF,
    // green 63, blue 47.
    uint32_t m_argb;
};

// Row n must hold the enum value n, so a new colour goes into the enum and this table at the same
// place. Two names may share a number, as Aqua and Cyan do with 0xFF00FFFF, but they stay separate
// types.
constexpr Entry c_table[] = {
    {"AliceBlue", AliceBlue, 0xFFF0F8FF},
    {"AntiqueWhite", AntiqueWhite, 0xFFFAEBD7},
    {"Aqua", Aqua, 0xFF00FFFF},
    {"Aquamarine", Aquamarine, 0xFF7FFFD4},
    {"Azure", Azure, 0xFFF0FFFF},
    {"Beige", Beige, 0xFFF5F5DC},
    {"Bisque", Bisque, 0xFFFFE4C4},
    {"Black", Black, 0xFF000000},
    {"BlanchedAlmond", BlanchedAlmond, 0xFFFFEBCD},
    {"Blue", Blue, 0xFF0000FF},
    {"BlueViolet", BlueViolet, 0xFF8A2BE2},
    {"Brown", Brown, 0xFFA52A2A},
    {"BurlyWood", BurlyWood, 0xFFDEB887},
    {"CadetBlue", CadetBlue, 0xFF5F9EA0},
    {"Chartreuse", Chartreuse, 0xFF7FFF00},
    {"Chocolate", Chocolate, 0xFFD2691E},
    {"Coral", Coral, 0xFFFF7F50},
    {"CornflowerBlue", CornflowerBlue, 0xFF6495ED},
    {"Cornsilk", Cornsilk, 0xFFFFF8DC},
    {"Crimson", Crimson, 0xFFDC143C},
    {"Cyan", Cyan, 0xFF00FFFF},
    {"DarkBlue", DarkBlue, 0xFF00008B},
    {"DarkCyan", DarkCyan, 0xFF008B8B},
    {"DarkGoldenrod", DarkGoldenrod, 0xFFB8860B},
    {"DarkGray", DarkGray, 0xFFA9A9A9},
    {"DarkGreen", DarkGreen, 0xFF006400},
    {"DarkKhaki", DarkKhaki, 0xFFBDB76B},
    {"DarkMagenta", DarkMagenta, 0xFF8B008B},
    {"DarkOliveGreen", DarkOliveGreen, 0xFF556B2F},
    {"DarkOrange", DarkOrange, 0xFFFF8C00},
    {"DarkOrchid", DarkOrchid, 0xFF9932CC},
    {"DarkRed", DarkRed, 0xFF8B0000},
    {"DarkSalmon", DarkSalmon, 0xFFE9967A},
    {"DarkSeaGreen", DarkSeaGreen, 0xFF8FBC8F},
    {"DarkSlateBlue", DarkSlateBlue, 0xFF483D8B},
    {"DarkSlateGray", DarkSlateGray, 0xFF2F4F4F},
    {"DarkTurquoise", DarkTurquoise, 0xFF00CED1},
    {"DarkViolet", DarkViolet, 0xFF9400D3},
    {"DeepPink", DeepPink, 0xFFFF1493},
    {"DeepSkyBlue", DeepSkyBlue, 0xFF00BFFF},
    {"DimGray", DimGray, 0xFF696969},
    {"DodgerBlue", DodgerBlue, 0xFF1E90FF},
    {"FireBrick", FireBrick, 0xFFB22222},
    {"FloralWhite", FloralWhite, 0xFFFFFAF0},
    {"ForestGreen", ForestGreen, 0xFF228B22},
    {"Fuchsia", Fuchsia, 0xFFFF00FF},
    {"Gainsboro", Gainsboro, 0xFFDCDCDC},
    {"GhostWhite", GhostWhite, 0xFFF8F8FF},
    {"Gold", Gold, 0xFFFFD700},
    {"Goldenrod", Goldenrod, 0xFFDAA520},
    {"Gray", Gray, 0xFF808080},
    {"Green", Green, 0xFF008000},
    {"GreenYellow", GreenYellow, 0xFFADFF2F},
    {"Honeydew", Honeydew, 0xFFF0FFF0},
    {"HotPink", HotPink, 0xFFFF69B4},
    {"IndianRed", IndianRed, 0xFFCD5C5C},
    {"Indigo", Indigo, 0xFF4B0082},
    {"Ivory", Ivory, 0xFFFFFFF0},
    {"Khaki", Khaki, 0xFFF0E68C},
    {"Lavender", Lavender, 0xFFE6E6FA},
    {"LavenderBlush", LavenderBlush, 0xFFFFF0F5},
    {"LawnGreen", LawnGreen, 0xFF7CFC00},
    {"LemonChiffon", LemonChiffon, 0xFFFFFACD},
    {"LightBlue", LightBlue, 0xFFADD8E6},
    {"LightCoral", LightCoral, 0xFFF08080},
    {"LightCyan", LightCyan, 0xFFE0FFFF},
    {"LightGoldenrodYellow", LightGoldenrodYellow, 0xFFFAFAD2},
    {"LightGray", LightGray, 0xFFD3D3D3},
    {"LightGreen", LightGreen, 0xFF90EE90},
    {"LightPink", LightPink, 0xFFFFB6C1},
    {"LightSalmon", LightSalmon, 0xFFFFA07A},
    {"LightSeaGreen", LightSeaGreen, 0xFF20B2AA},
    {"LightSkyBlue", LightSkyBlue, 0xFF87CEFA},
    {"LightSlateGray", LightSlateGray, 0xFF778899},
    {"LightSteelBlue", LightSteelBlue, 0xFFB0C4DE},
    {"LightYellow", LightYellow, 0xFFFFFFE0},
    {"Lime", Lime, 0xFF00FF00},
    {"LimeGreen", LimeGreen, 0xFF32CD32},
    {"Linen", Linen, 0xFFFAF0E6},
    {"Magenta", Magenta, 0xFFFF00FF},
    {"Maroon", Maroon, 0xFF800000},
    {"MediumAquamarine", MediumAquamarine, 0xFF66CDAA},
    {"MediumBlue", MediumBlue, 0xFF0000CD},
    {"MediumOrchid", MediumOrchid, 0xFFBA55D3},
    {"MediumPurple", MediumPurple, 0xFF9370DB},
    {"MediumSeaGreen", MediumSeaGreen, 0xFF3CB371},
    {"MediumSlateBlue", MediumSlateBlue, 0xFF7B68EE},
    {"MediumSpringGreen", MediumSpringGreen, 0xFF00FA9A},
    {"MediumTurquoise", MediumTurquoise, 0xFF48D1CC},
    {"MediumVioletRed", MediumVioletRed, 0xFFC71585},
    {"MidnightBlue", MidnightBlue, 0xFF191970},
    {"MintCream", MintCream, 0xFFF5FFFA},
    {"MistyRose", MistyRose, 0xFFFFE4E1},
    {"Moccasin", Moccasin, 0xFFFFE4B5},
    {"NavajoWhite", NavajoWhite, 0xFFFFDEAD},
    {"Navy", Navy, 0xFF000080},
    {"OldLace", OldLace, 0xFFFDF5E6},
    {"Olive", Olive, 0xFF808000},
    {"OliveDrab", OliveDrab, 0xFF6B8E23},
    {"Orange", Orange, 0xFFFFA500},
    {"OrangeRed", OrangeRed, 0xFFFF4500},
    {"Orchid", Orchid, 0xFFDA70D6},
    {"PaleGoldenrod", PaleGoldenrod, 0xFFEEE8AA},
    {"PaleGreen", PaleGreen, 0xFF98FB98},
    {"PaleTurquoise", PaleTurquoise, 0xFFAFEEEE},
    {"PaleVioletRed", PaleVioletRed, 0xFFDB7093},
    {"PapayaWhip", PapayaWhip, 0xFFFFEFD5},
    {"PeachPuff", PeachPuff, 0xFFFFDAB9},
    {"Peru", Peru, 0xFFCD853F},
    {"Pink", Pink, 0xFFFFC0CB},
    {"Plum", Plum, 0xFFDDA0DD},
    {"PowderBlue", PowderBlue, 0xFFB0E0E6},
    {"Purple", Purple, 0xFF800080},
    {"Red", Red, 0xFFFF0000},
    {"RosyBrown", RosyBrown, 0xFFBC8F8F},
    {"RoyalBlue", RoyalBlue, 0xFF4169E1},
    {"SaddleBrown", SaddleBrown, 0xFF8B4513},
    {"Salmon", Salmon, 0xFFFA8072},
    {"SandyBrown", SandyBrown, 0xFFF4A460},
    {"SeaGreen", SeaGreen, 0xFF2E8B57},
    {"Seashell", Seashell, 0xFFFFF5EE},
    {"Sienna", Sienna, 0xFFA0522D},
    {"Silver", Silver, 0xFFC0C0C0},
    {"SkyBlue", SkyBlue, 0xFF87CEEB},
    {"SlateBlue", SlateBlue, 0xFF6A5ACD},
    {"SlateGray", SlateGray, 0xFF708090},
    {"Snow", Snow, 0xFFFFFAFA},
    {"SpringGreen", SpringGreen, 0xFF00FF7F},
    {"SteelBlue", SteelBlue, 0xFF4682B4},
    {"Tan", Tan, 0xFFD2B48C},
    {"Teal", Teal, 0xFF008080},
    {"Thistle", Thistle, 0xFFD8BFD8},
    {"Tomato", Tomato, 0xFFFF6347},
    {"Turquoise", Turquoise, 0xFF40E0D0},
    {"Violet", Violet, 0xFFEE82EE},
    {"Wheat", Wheat, 0xFFF5DEB3},
    {"White", White, 0xFFFFFFFF},
    {"WhiteSmoke", WhiteSmoke, 0xFFF5F5F5},
    {"Yellow", Yellow, 0xFFFFFF00},
    {"YellowGreen", YellowGreen, 0xFF9ACD32},
};

// Invalid doubles as the row count and as the upper bound in ToARGB, so it has to come right after
// the last colour in the enum.
static_assert(sizeof(c_table) / sizeof(c_table[0]) == Invalid, "one entry per web colour");

// Compares each row's type with its index. Swapping the rows of Aqua (2) and Aquamarine (3), for
// example, gives false at i = 2; unchecked, ToARGB would return the neighbour's colour.
constexpr bool TableIsInTypeOrder()
{
    for (int i = 0; i < Invalid; ++i)
    {
        if (c_table[i].m_type != i)
        {
            return false;
        }
    }
    return true;
}
static_assert(TableIsInTypeOrder(), "entries are indexed by their type");

// Lowers only A to Z, by offset: 'G' becomes 'a' + 6, which is 'g'. Other bytes pass through
// unchanged, and the locale plays no part.
char FoldCase(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// Neither pointer may be null; Parse checks its text before coming here.
bool EqualIgnoringCase(const char* a, const char* b)
{
    for (; *a && *b; ++a, ++b)
    {
        if (FoldCase(*a) != FoldCase(*b))
        {
            return false;
        }
    }
    // The loop stops when either string ends, so equality here means both ended together. "Gold"
    // against "Goldenrod" compares the terminator with 'e' and gives false, so a mere prefix does
    // not match.
    return *a == *b;
}

} // namespace

// The whole text has to match a name: an empty string, surrounding spaces, a form like "#FF0000"
// or the spelling "DarkGrey" all yield Invalid, as null does.
Type Parse(const char* text)
{
    if (!text)
    {
        return Invalid;
    }
    for (const Entry& entry : c_table)
    {
        if (EqualIgnoringCase(text, entry.m_name))
        {
            return entry.m_type;
        }
    }
    return Invalid;
}

uint32_t ToARGB(Type type)
{
    // Invalid itself is caught here, as is a number outside the range cast to Type; either would
    // index beyond the table.
    if (type < 0 || type >= Invalid)
    {
        // Opaque white, the same number as White, so a caller that must tell a failed Parse from a
        // real white has to compare with Invalid first.
        return 0xFFFFFFFF;
    }
    return c_table[type].m_argb;
}

} // namespace WebColour
} // namespace Plinth
