/*
 * Pins the exact text that StringFormat and ConvertFormatting produce, mostly through tables of
 * inputs and expected results. The formatting tests move from placeholder parsing to argument
 * types, float options and the kinds of output, then to bounded windows and arguments that alias
 * the output. StringFormat appends to growing outputs, so a test that reuses a string clears it
 * between checks. The last test covers the printf converter separately, comparing both the
 * rewritten text and the argument count.
 */
#include "engine/core/string_format.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>

using Plinth::AsciiString;
using Plinth::StringFormat;
using Plinth::StringFormatHelper::CharBuffer;

namespace
{

// Braces have no escape form: in "{{0}}" the outer pair is plain text around a placeholder. An
// index too large for 32 bits is pinned to 4294967295, where wrapping 99999999999999 would have
// printed {276447231}.
TEST(StringFormat, PlaceholdersAndLiteralBraces)
{
    struct Case
    {
        const char* format;
        const char* expected;
    };
    // Arguments: 7, 8.
    const Case cases[] = {
        {"{1}-{0}-{2}", "8-7-{2}"},
        {"{} and {x}", "{} and {x}"},
        {"{0", "{0"},
        {"{:}", "7"},         // no digits means index 0
        {"{1:ignored}", "8"}, // integers ignore the placeholder options
        {"{00}{001}", "78"},
        {"{12:.3}", "{12}"}, // the options are dropped when written back
        {"{{0}}", "{7}"},
        {"}{", "}{"},
        {"{99999999999999}", "{4294967295}"},
        {"", ""},
    };
    for (const Case& c : cases)
    {
        std::string out;
        StringFormat(out, c.format, 7, 8);
        EXPECT_EQ(out, c.expected) << c.format;
    }
}

TEST(StringFormat, ArgumentTypes)
{
    std::string out;
    // The null needs a variable of pointer type: a bare nullptr decays to a type that
    // StoredArgument's static_assert rejects.
    const char* nullText = nullptr;
    // An unsigned char prints as a number and a bool as 1 or 0, and the limits show that no value
    // passes through a narrower type.
    StringFormat(out, "{0}|{1}|{2}|{3}|{4}|{5}|{6}", INT_MIN, -5LL, 4294967295u, 18446744073709551615ul,
                 static_cast<unsigned char>(200), true, false);
    EXPECT_EQ(out, "-2147483648|-5|4294967295|18446744073709551615|200|1|0");

    out.clear();
    StringFormat(out, "{0}|{1}|{2}|{3}|{4}", "text", nullText, std::string("std"), AsciiString("plinth"),
                 LLONG_MIN);
    EXPECT_EQ(out, "text|<NULL>|std|plinth|-9223372036854775808");

    out.clear();
    // 2.25 is an exact tie, so one decimal rounds to the even digit: "08.1" gives 2.2 padded with
    // zeros to eight characters, and "-6.0" gives 2 followed by five spaces.
    StringFormat(out, "{0:.3}|{0}|{1:.2}|{1:08.1}|{1:-6.0}|", 1.5f, 2.25);
    EXPECT_EQ(out, "1.500|1.500000|2.25|000002.2|2     |");

    out.clear();
    int object = 0;
    StringFormat(out, "{0} {1} {2}", static_cast<const void*>(nullptr), reinterpret_cast<void*>(0xABCDEFull),
                 &object);
    char expectedAddress[32];
    std::snprintf(expectedAddress, sizeof(expectedAddress), "0x%016llX",
                  static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(&object)));
    EXPECT_EQ(out, std::string("0x0000000000000000 0x0000000000ABCDEF ") + expectedAddress);
}

// Options reach printf as part of the conversion, so any that are not flags, width and precision
// must never be handed over: "s" would make printf read a text pointer that was never passed.
TEST(StringFormat, FloatOptionsThatAreNotFlagsWidthAndPrecisionFail)
{
    // "10.2e" begins with a legal width and precision, so the check has to cover the options to
    // their end. Float and double have separate formatters, hence both runs.
    const char* optionList[] = {"s", "*", ".*", "n", "lf", "L", "10.2e", "+d%"};
    for (const char* options : optionList)
    {
        const std::string format = std::string("{0:") + options + "}";
        std::string out;
        StringFormat(out, format.c_str(), 1.0f);
        EXPECT_EQ(out, "<Error printing float>") << options;
        out.clear();
        StringFormat(out, format.c_str(), 1.0);
        EXPECT_EQ(out, "<Error printing double>") << options;
    }
    // Longer options are cut to 13 characters and the text to 63.
    std::string out;
    // Eleven plus signs and ".2" make exactly 13 characters and survive; with twelve the "2" is
    // cut, and the bare "." that remains means precision zero.
    StringFormat(out, "{0:+++++++++++.2}|{0:++++++++++++.2}", 1.0f);
    EXPECT_EQ(out, "+1.00|+1");
    out.clear();
    StringFormat(out, "{0:100}", 1.0f);
    EXPECT_EQ(out.size(), 63u);
}

TEST(StringFormat, OutputKinds)
{
    AsciiString ascii("pre:");
    const unsigned int hashBefore = ascii.Hash();
    StringFormat(ascii, "{0}/{1}", "a", 2u);
    EXPECT_STREQ(ascii._GetPtr(), "pre:a/2");
    EXPECT_NE(ascii.Hash(), hashBefore);
    // Comparing with a freshly built string shows that the hash follows the new text and not
    // merely that it changed.
    EXPECT_EQ(ascii.Hash(), AsciiString("pre:a/2").Hash());

    Plinth::AsciiStringBuilder builder;
    StringFormat(builder, "{0}_{1}", "base", 3);
    StringFormat(builder, "!");
    EXPECT_STREQ(builder.c_str(), "base_3!");

    std::string std("x=");
    EXPECT_EQ(&StringFormat(std, "{0}", 1), &std);
    EXPECT_EQ(std, "x=1");

    char array[8];
    // The filler is nonzero, so the terminator after the seventh character can only come from the
    // format.
    std::memset(array, 'z', sizeof(array));
    StringFormat(array, "{0}{0}{0}", "abc");
    EXPECT_STREQ(array, "abcabca");
}

TEST(StringFormat, CharBufferWindowKeepsRoomForTheTerminator)
{
    char storage[8];
    std::memset(storage, 'z', sizeof(storage));
    // The window covers four of the eight bytes: three characters and the terminator, so
    // storage[4] must keep its filler.
    CharBuffer window(storage, 4);
    StringFormat(window, "{0}", "abcdef");
    EXPECT_STREQ(storage, "abc");
    EXPECT_EQ(storage[4], 'z');
    EXPECT_EQ(window.m_free, 1u);

    // A further format continues on the terminator; a full window stays terminated.
    char text[16];
    CharBuffer more(text, sizeof(text));
    StringFormat(more, "{0}-", 12);
    StringFormat(more, "{0}", "end");
    EXPECT_STREQ(text, "12-end");
    // Six of the 16 bytes hold "12-end", which leaves ten: nine characters and the terminator.
    StringFormat(more, "{0}", "0123456789abcdef");
    EXPECT_STREQ(text, "12-end012345678");

    // With no room at all not even the terminator may be written.
    char untouched = 'q';
    CharBuffer none(&untouched, 0);
    StringFormat(none, "{0}", 1);
    EXPECT_EQ(untouched, 'q');
}

// The text is complete before the output grows, so arguments and formats taken from the output
// itself stay valid.
TEST(StringFormat, ArgumentsMayPointIntoTheOutput)
{
    AsciiString s("a string that already lives on the heap");
    StringFormat(s, " [{0}]", s);
    EXPECT_STREQ(s._GetPtr(),
                 "a string that already lives on the heap [a string that already lives on the heap]");

    Plinth::AsciiStringBuilder builder;
    builder.Append("{0}{0}");
    // The builder supplies both the format and the argument. Inserted text is not scanned again,
    // so the result is the original two placeholders plus two copies of them.
    StringFormat(builder, builder.c_str(), builder.c_str());
    EXPECT_STREQ(builder.c_str(), "{0}{0}{0}{0}{0}{0}");

    std::string longText(400, 'q');
    std::string out;
    StringFormat(out, "{0}{0}", longText);
    EXPECT_EQ(out, longText + longText);
}

TEST(ConvertFormatting, RewritesPrintfConversions)
{
    struct Case
    {
        const char* format;
        const char* expected;
        int arguments;
    };
    // A '*' takes an argument number of its own, so in "%*d" the width is 0 and the value 1.
    // Flags, widths and length modifiers are dropped, while an unknown conversion is copied
    // unchanged and consumes no number.
    const Case cases[] = {
        {"%s has %d%%", "{0} has {1}%", 2},
        {"%*d", "{1}", 2},
        {"%*.*f|%s", "{2}|{3}", 4},
        {"%q", "%q", 0},
        {"%-08.3lf %llu %hhx %zu %Lg %p", "{0} {1} {2} {3} {4} {5}", 6},
        {"%5.2q%d", "%5.2q{0}", 1},
        {"100%", "100%", 0},
        {"plain", "plain", 0},
    };
    for (const Case& c : cases)
    {
        // The leading ">" shows that the result is appended and does not replace what was there.
        std::string out = ">";
        EXPECT_EQ(ConvertFormatting(c.format, out), c.arguments) << c.format;
        EXPECT_EQ(out, std::string(">") + c.expected) << c.format;
    }
}

} // namespace
