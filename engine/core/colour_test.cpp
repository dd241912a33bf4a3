/*
 * Pins down the exact bits of the packed colour and of the web colour table behind it. Expected
 * values are written as 0xAARRGGBB words and compared exactly, so a change in rounding, channel
 * order or clamping shows up at once. The web colour half runs keyword text through Parse to an
 * enumerator, and enumerators through ToARGB to a colour, with Invalid as the answer for unknown
 * text and opaque white as its colour.
 */
#include "engine/core/colour.h"
#include "engine/core/web_colour.h"

#include <gtest/gtest.h>

#include <cstring>

namespace WebColour = Plinth::WebColour;

namespace
{

// Takes one channel out of the packed word by shift: 24 is alpha, 16 red, 8 green and 0 blue. Lets
// a test name the channel that went wrong.
uint32_t Channel(Colour colour, int shift)
{
    return (colour.PlatformColour() >> shift) & 0xFF;
}

} // namespace

TEST(Colour, PacksAsArgbAndLiesInMemoryAsBgra)
{
    const Colour colour(0x80102030);
    unsigned char bytes[4];
    // Copies the object's own bytes, so the check sees the memory layout and not the numeric
    // value. The expected order holds on a little-endian machine, where the lowest byte of
    // 0x80102030, 0x30, comes first.
    std::memcpy(bytes, &colour, sizeof(bytes));
    EXPECT_EQ(bytes[0], 0x30); // blue
    EXPECT_EQ(bytes[1], 0x20); // green
    EXPECT_EQ(bytes[2], 0x10); // red
    EXPECT_EQ(bytes[3], 0x80); // alpha

    // The vector runs red, green, blue, alpha, unlike the bytes above, and its values are not
    // scaled to 0..1: 0x10 becomes 16.0 and alpha 0x80 becomes 128.0.
    const _Vector4<float> v = colour.AsVector4();
    EXPECT_EQ(v.x, 16.0f);
    EXPECT_EQ(v.y, 32.0f);
    EXPECT_EQ(v.z, 48.0f);
    EXPECT_EQ(v.w, 128.0f);
}

TEST(Colour, NamedConstants)
{
    const struct
    {
        // A reference, so the table reads the static constants themselves and makes no copies.
        const Colour& colour;
        uint32_t value;
    } cases[] = {
        {Colour::Black, 0xFF000000},   {Colour::White, 0xFFFFFFFF}, {Colour::Red, 0xFFFF0000},
        {Colour::Green, 0xFF00FF00},   {Colour::Blue, 0xFF0000FF},  {Colour::Yellow, 0xFFFFFF00},
        {Colour::Magenta, 0xFFFF00FF}, {Colour::Cyan, 0xFF00FFFF},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(c.colour.PlatformColour(), c.value);
    }
}

// The engine's convention: a.Lerp(b, t) is b at t = 0 and a at t = 1.
TEST(Colour, LerpRunsFromOtherToThis)
{
    EXPECT_EQ(Colour::White.Lerp(Colour::Black, 0.0f).PlatformColour(), 0xFF000000u);
    EXPECT_EQ(Colour::White.Lerp(Colour::Black, 1.0f).PlatformColour(), 0xFFFFFFFFu);
    // Colour channels go from 0 to 255, so halfway is 127.5, truncated to 127 or 0x7F; rounding
    // would give 0x80. Alpha is 255 at both ends and stays there.
    EXPECT_EQ(Colour::White.Lerp(Colour::Black, 0.5f).PlatformColour(), 0xFF7F7F7Fu);
    // The static form takes the end colour first and the start colour second, matching the member
    // form with the first argument as this.
    EXPECT_EQ(Colour::Lerp(Colour::White, Colour::Black, 0.5f).PlatformColour(), 0xFF7F7F7Fu);

    // Each channel on its own, alpha included, truncated toward zero: 10 + (200 - 10) * 0.25 = 57.5.
    const Colour a(0xC8C8C8C8);
    const Colour b(0x0A0A0A0A);
    // 0xC8 is 200 and 0x0A is 10. The result 57.5 is cut to 57, which is 0x39, and the same byte
    // in all four places shows that alpha is treated like the others.
    EXPECT_EQ(a.Lerp(b, 0.25f).PlatformColour(), 0x39393939u);
    // Falling channels: 200 - (200 - 10) * 0.25 = 152.5.
    EXPECT_EQ(b.Lerp(a, 0.25f).PlatformColour(), 0x98989898u);
    // Mixed channels move independently.
    EXPECT_EQ(Colour(0xFF00FF00).Lerp(Colour(0x00FF00FF), 0.5f).PlatformColour(), 0x7F7F7F7Fu);
}

TEST(Colour, LerpOutsideTheUnitRangeStaysWithinChannels)
{
    // Going past the end gives 0 - (0 - 255) * 2 = 510 per colour channel, held to 255. Without
    // the limit the extra bits would spill into the next channel.
    EXPECT_EQ(Colour::White.Lerp(Colour::Black, 2.0f).PlatformColour(), 0xFFFFFFFFu);
    // Going before the start gives -255 per colour channel, held to 0. Alpha has no difference to
    // scale, so it stays 255.
    EXPECT_EQ(Colour::White.Lerp(Colour::Black, -1.0f).PlatformColour(), 0xFF000000u);
}

TEST(Colour, DarkerRoundsThreeQuartersAndKeepsAlpha)
{
    // 0x64 is 100, and 100 * 0.75 + 0.5 = 75.5 is cut to 75, which is 0x4B.
    EXPECT_EQ(Colour(0xFF646464).GetDarker().PlatformColour(), 0xFF4B4B4Bu);
    // 255 * 0.75 = 191.25 -> 191; 1 * 0.75 = 0.75 -> 1; 2 * 0.75 = 1.5 -> 2.
    const Colour darker = Colour(0x40FF0102).GetDarker();
    // Alpha is not scaled: three quarters of 0x40 would be 0x30.
    EXPECT_EQ(Channel(darker, 24), 0x40u);
    EXPECT_EQ(Channel(darker, 16), 191u);
    EXPECT_EQ(Channel(darker, 8), 1u);
    EXPECT_EQ(Channel(darker, 0), 2u);
}

TEST(Colour, FromWebColour)
{
    EXPECT_EQ(Colour(WebColour::AliceBlue).PlatformColour(), 0xFFF0F8FFu);
    // Invalid is accepted and turns into opaque white, so a colour built from unknown text is
    // still visible.
    EXPECT_EQ(Colour(WebColour::Invalid).PlatformColour(), 0xFFFFFFFFu);
}

// ---- Web colours ----

// The CSS Color Level 3 extended keywords in their published order, "grey" spellings included; the
// grey spellings are not web colours here, every other keyword takes the next value.
TEST(WebColour, KeywordsMapToConsecutiveValuesInAlphabeticalOrder)
{
    // The order is part of the test, since the position of a keyword, with the "grey" spellings
    // left out, is the value it must parse to. Names that share a colour, such as "aqua" and
    // "cyan", still take separate values.
    const char* const keywords[] = {"aliceblue",
                                    "antiquewhite",
                                    "aqua",
                                    "aquamarine",
                                    "azure",
                                    "beige",
                                    "bisque",
                                    "black",
                                    "blanchedalmond",
                                    "blue",
                                    "blueviolet",
                                    "brown",
                                    "burlywood",
                                    "cadetblue",
                                    "chartreuse",
                                    "chocolate",
                                    "coral",
                                    "cornflowerblue",
                                    "cornsilk",
                                    "crimson",
                                    "cyan",
                                    "darkblue",
                                    "darkcyan",
                                    "darkgoldenrod",
                                    "darkgray",
                                    "darkgreen",
                                    "darkgrey",
                                    "darkkhaki",
                                    "darkmagenta",
                                    "darkolivegreen",
                                    "darkorange",
                                    "darkorchid",
                                    "darkred",
                                    "darksalmon",
                                    "darkseagreen",
                                    "darkslateblue",
                                    "darkslategray",
                                    "darkslategrey",
                                    "darkturquoise",
                                    "darkviolet",
                                    "deeppink",
                                    "deepskyblue",
                                    "dimgray",
                                    "dimgrey",
                                    "dodgerblue",
                                    "firebrick",
                                    "floralwhite",
                                    "forestgreen",
                                    "fuchsia",
                                    "gainsboro",
                                    "ghostwhite",
                                    "gold",
                                    "goldenrod",
                                    "gray",
                                    "grey",
                                    "green",
                                    "greenyellow",
                                    "honeydew",
                                    "hotpink",
                                    "indianred",
                                    "indigo",
                                    "ivory",
                                    "khaki",
                                    "lavender",
                                    "lavenderblush",
                                    "lawngreen",
                                    "lemonchiffon",
                                    "lightblue",
                                    "lightcoral",
                                    "lightcyan",
                                    "lightgoldenrodyellow",
                                    "lightgray",
                                    "lightgreen",
                                    "lightgrey",
                                    "lightpink",
                                    "lightsalmon",
                                    "lightseagreen",
                                    "lightskyblue",
                                    "lightslategray",
                                    "lightslategrey",
                                    "lightsteelblue",
                                    "lightyellow",
                                    "lime",
                                    "limegreen",
                                    "linen",
                                    "magenta",
                                    "maroon",
                                    "mediumaquamarine",
                                    "mediumblue",
                                    "mediumorchid",
                                    "mediumpurple",
                                    "mediumseagreen",
                                    "mediumslateblue",
                                    "mediumspringgreen",
                                    "mediumturquoise",
                                    "mediumvioletred",
                                    "midnightblue",
                                    "mintcream",
                                    "mistyrose",
                                    "moccasin",
                                    "navajowhite",
                                    "navy",
                                    "oldlace",
                                    "olive",
                                    "olivedrab",
                                    "orange",
                                    "orangered",
                                    "orchid",
                                    "palegoldenrod",
                                    "palegreen",
                                    "paleturquoise",
                                    "palevioletred",
                                    "papayawhip",
                                    "peachpuff",
                                    "peru",
                                    "pink",
                                    "plum",
                                    "powderblue",
                                    "purple",
                                    "red",
                                    "rosybrown",
                                    "royalblue",
                                    "saddlebrown",
                                    "salmon",
                                    "sandybrown",
                                    "seagreen",
                                    "seashell",
                                    "sienna",
                                    "silver",
                                    "skyblue",
                                    "slateblue",
                                    "slategray",
                                    "slategrey",
                                    "snow",
                                    "springgreen",
                                    "steelblue",
                                    "tan",
                                    "teal",
                                    "thistle",
                                    "tomato",
                                    "turquoise",
                                    "violet",
                                    "wheat",
                                    "white",
                                    "whitesmoke",
                                    "yellow",
                                    "yellowgreen"};
    // Counts only the accepted keywords. "darkgray" is 24 and "darkgreen" 25; "darkgrey" comes
    // next but must be Invalid and uses up no value, so "darkkhaki" is 26.
    int expected = 0;
    for (const char* keyword : keywords)
    {
        // Finds the spelling anywhere in the word, so "lightslategrey" is caught as well as
        // "grey".
        const bool grey = std::strstr(keyword, "grey") != nullptr;
        EXPECT_EQ(WebColour::Parse(keyword), grey ? WebColour::Invalid : expected) << keyword;
        if (!grey)
        {
            // Shifting by 24 leaves alpha alone: each accepted keyword must be fully opaque. The
            // colour itself is not checked here, only in the table of values further down.
            EXPECT_EQ(WebColour::ToARGB(static_cast<WebColour::Type>(expected)) >> 24, 0xFFu) << keyword;
            ++expected;
        }
    }
    // The list holds 147 keywords, 7 of them with the "grey" spelling, which leaves 140 values
    // from 0 to 139.
    EXPECT_EQ(expected, 140);
    // Invalid sits directly after the last colour, so its value is also the number of colours. A
    // new enumerator before it would move both this figure and the one above.
    EXPECT_EQ(WebColour::Invalid, 140);
}

TEST(WebColour, ParseIgnoresLetterCaseOnly)
{
    // Besides letter case, the table covers near misses that must fail: a keyword cut short, one
    // with an extra letter, one with a leading space, and empty or null text. "rebeccapurple" is a
    // later CSS keyword that is not in the list above.
    const struct
    {
        const char* text;
        WebColour::Type type;
    } cases[] = {
        {"AliceBlue", WebColour::AliceBlue},
        {"aliceblue", WebColour::AliceBlue},
        {"ALICEBLUE", WebColour::AliceBlue},
        {"aLiCeBlUe", WebColour::AliceBlue},
        {"YellowGreen", WebColour::YellowGreen},
        {"Gray", WebColour::Gray},
        {"grey", WebColour::Invalid},
        {"", WebColour::Invalid},
        {nullptr, WebColour::Invalid},
        {"AliceBlu", WebColour::Invalid},
        {"AliceBlueX", WebColour::Invalid},
        {" Red", WebColour::Invalid},
        {"rebeccapurple", WebColour::Invalid},
    };
    for (const auto& c : cases)
    {
        // The message puts "(null)" in place of a null pointer, so a failure of that case still
        // prints readable text.
        EXPECT_EQ(WebColour::Parse(c.text), c.type) << (c.text ? c.text : "(null)");
    }
}

// A spread of entries, including the keywords whose CSS values differ from the older X11 colours.
TEST(WebColour, ValuesAreTheCssColours)
{
    // Expected values are spelled out as full words, so these cases check the colour channels as
    // well as alpha. Green and Lime are easy to mix up: Green is the half-bright 0x008000, and
    // Lime is the full 0x00FF00.
    const struct
    {
        WebColour::Type type;
        uint32_t argb;
    } cases[] = {
        {WebColour::AliceBlue, 0xFFF0F8FF},     {WebColour::Black, 0xFF000000},
        {WebColour::YellowGreen, 0xFF9ACD32},   {WebColour::Gray, 0xFF808080},
        {WebColour::Green, 0xFF008000},         {WebColour::Lime, 0xFF00FF00},
        {WebColour::Maroon, 0xFF800000},        {WebColour::Purple, 0xFF800080},
        {WebColour::Aqua, 0xFF00FFFF},          {WebColour::Fuchsia, 0xFFFF00FF},
        {WebColour::DarkSlateGray, 0xFF2F4F4F}, {WebColour::LightGoldenrodYellow, 0xFFFAFAD2},
    };
    for (const auto& c : cases)
    {
        // The enumerator's number is printed on failure; it is the position counted in the keyword
        // test.
        EXPECT_EQ(WebColour::ToARGB(c.type), c.argb) << c.type;
    }
    EXPECT_EQ(WebColour::ToARGB(WebColour::Invalid), 0xFFFFFFFFu);
    // Values outside the table give the same white as Invalid. -1 tests the lower end and 1000 the
    // upper: a signed check against the upper end alone would let -1 through to a read before the
    // table.
    EXPECT_EQ(WebColour::ToARGB(static_cast<WebColour::Type>(-1)), 0xFFFFFFFFu);
    EXPECT_EQ(WebColour::ToARGB(static_cast<WebColour::Type>(1000)), 0xFFFFFFFFu);
}
