/*
 * Pins the helpers' exact results: a table runs each pair through both comparisons, and a second
 * test covers formatting, truncation, length and copying.
 */
#include "online/client/crypto/string_utils.h"

#include <gtest/gtest.h>

namespace
{

TEST(StringUtils, CompareReturnsExactlyMinusOneZeroOrOne)
{
    struct Case
    {
        const char* a;
        const char* b;
        int plain;
        int noCase;
    };
    // The last row shows why folding changes order: 'Z' (90) is below '[' (91), but its folded
    // form 'z' (122) is above it.
    const Case cases[] = {
        {"abc", "abd", -1, -1},
        {"abc", "ab", 1, 1},
        {"ab", "abc", -1, -1},
        {"abc", "abc", 0, 0},
        {"", "", 0, 0},
        {"a", "z", -1, -1}, // far apart bytes still give -1, not their difference
        {"application/JSON", "application/json", -1, 0},
        {"PNG", "png", -1, 0},
        {"\x80", "a", -1, -1}, // bytes of 0x80 and above order before ASCII
        {"[", "a", -1, -1},    // only A-Z fold: '[' stays below 'a'
        {"Z", "[", -1, 1},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(Aerie::StringCompare(c.a, c.b), c.plain) << c.a << " vs " << c.b;
        EXPECT_EQ(Aerie::StringCompareNoCase(c.a, c.b), c.noCase) << c.a << " vs " << c.b;
    }
}

TEST(StringUtils, FormatLengthAndCopy)
{
    // Two hex digits and the terminating zero fill the buffer exactly.
    char pair[3];
    Aerie::StringFormat(pair, sizeof(pair), "%02x", 0xAB);
    EXPECT_STREQ(pair, "ab");
    // Three characters fit before the terminating zero, so the text is cut to "tru".
    char small[4];
    Aerie::StringFormat(small, sizeof(small), "%s", "truncated");
    EXPECT_STREQ(small, "tru");
    EXPECT_EQ(Aerie::StringLength("hello"), 5u);
    char copy[8];
    EXPECT_EQ(Aerie::StringCopy(copy, "abc"), copy);
    EXPECT_STREQ(copy, "abc");
}

} // namespace
