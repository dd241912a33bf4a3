/*
 * Checks version parsing and comparison through tables of cases plus a few limits. Text turns a
 * Version into dotted form, so one string comparison covers its four parts and a failure prints
 * readably. The parsing table runs each text through TryParse, Parse and Deserialize, which must
 * agree.
 */
#include "engine/core/version.h"

#include <gtest/gtest.h>

#include <string>

using Plinth::Version;
using Plinth::VersionParser;

namespace
{

std::string Text(const Version& v)
{
    return std::to_string(v.m_major) + "." + std::to_string(v.m_minor) + "." + std::to_string(v.m_third) +
           "." + std::to_string(v.m_fourth);
}

} // namespace

TEST(VersionParser, AcceptsAndRefusesWithThePartialResult)
{
    const struct
    {
        const char* text;
        bool ok;
        const char* version;
    } cases[] = {
        {"1.2.3.4", true, "1.2.3.4"},
        {"1.2.3.4.5", true, "1.2.3.4"},
        {"1.2.3.4.x", true, "1.2.3.4"}, // text after the fourth component is never read
        {"1.2.3.4x", false, "1.2.3.0"}, // a number is only stored at its end
        {"2.1", true, "2.1.0.0"},
        {" 1.5", true, "1.5.0.0"},
        {"\t7", true, "7.0.0.0"},
        {"1..2", true, "1.2.0.0"},
        {".3", true, "3.0.0.0"},
        {"1.", true, "1.0.0.0"},
        {"1 .2", true, "1.2.0.0"},
        {"1.2 ", true, "1.2.0.0"},
        {"1.2.3 (45)", true, "1.2.3.45"},
        {"1.2.3(45)", true, "1.2.3.45"},
        {"1.2.3(45) trailing", true, "1.2.3.45"},
        {"010.002", true, "10.2.0.0"},
        {"", false, "0.0.0.0"},
        {"v1.2", false, "0.0.0.0"},
        {"1.2a", false, "1.0.0.0"},
        {"1.2(3)", false, "1.0.0.0"},
        {"1.2.3.(4)", false, "1.2.3.0"},
        {"1.2.3(4", false, "1.2.3.0"},
        {"1.2.3(4.5)", false, "1.2.3.0"},
        {"1.2.3( 4)", false, "1.2.3.0"},
        {"1 2", false, "0.0.0.0"},
        {"-1.2", false, "0.0.0.0"},
        {"99999999999.1", true, "2147483647.1.0.0"}, // held at the largest int
    };
    for (const auto& c : cases)
    {
        // Starting from nines shows that the parser overwrites every part; any part left alone
        // would appear as 9 in the text.
        Version v(9, 9, 9, 9);
        EXPECT_EQ(VersionParser::TryParse(c.text, v), c.ok) << c.text;
        EXPECT_EQ(Text(v), c.version) << c.text;
        Version p(9, 9, 9, 9);
        EXPECT_EQ(VersionParser::Parse(c.text, p), c.ok) << c.text;
        // Deserialize does not report acceptance, so only its value is compared, including the
        // partial results of refused texts.
        EXPECT_EQ(Text(Plinth::Deserialize<Version>(c.text)), c.version) << c.text;
    }

    Version v(9, 9, 9, 9);
    // A null pointer is refused like empty text, yet the output is still cleared from its nines.
    EXPECT_FALSE(VersionParser::TryParse(nullptr, v));
    EXPECT_EQ(Text(v), "0.0.0.0");
    EXPECT_EQ(Text(Plinth::Deserialize<Version>(nullptr)), "0.0.0.0");
}

TEST(VersionParser, ReadsAtMost512Characters)
{
    // 509 blanks, then "1.2": the '2' is the 512th character and ends the text.
    std::string text = std::string(509, ' ') + "1.23";
    Version v;
    EXPECT_TRUE(VersionParser::TryParse(text.c_str(), v));
    EXPECT_EQ(Text(v), "1.2.0.0");

    // A parenthesised part cut by the limit is incomplete.
    text = std::string(505, ' ') + "1.2.3(4)";
    EXPECT_FALSE(VersionParser::TryParse(text.c_str(), v));
    EXPECT_EQ(Text(v), "1.2.3.0");

    // Only blanks up to the limit: nothing read, and nothing past the limit is looked at.
    text = std::string(512, ' ') + "x";
    // The refused character 'x' would make this fail if it were read.
    EXPECT_TRUE(VersionParser::TryParse(text.c_str(), v));
    EXPECT_EQ(Text(v), "0.0.0.0");
}

TEST(Version, CompareIsNumericPerComponentInOrder)
{
    // The pair 1.10 and 1.9 separates numeric order from text order, in which "10" would sort
    // before "9". The pair with 99s shows that later parts cannot outweigh the first.
    const struct
    {
        Version a, b;
        int result;
    } cases[] = {
        {Version(1, 10, 0, 0), Version(1, 9, 0, 0), 1},  {Version(1, 9, 0, 0), Version(1, 10, 0, 0), -1},
        {Version(1, 2, 3, 4), Version(1, 2, 3, 4), 0},   {Version(2, 0, 0, 0), Version(1, 99, 99, 99), 1},
        {Version(1, 2, 3, 4), Version(1, 2, 3, 5), -1},  {Version(1, 2, 4, 0), Version(1, 2, 3, 9), 1},
        {Version(-1, 0, 0, 0), Version(0, 0, 0, 0), -1}, {Version(), Version(0, 0, 0, 0), 0},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(Version::Compare(c.a, c.b), c.result) << Text(c.a) << " vs " << Text(c.b);
        // The operator is derived from Compare, so the expected result of each row serves both
        // checks.
        EXPECT_EQ(c.a <= c.b, c.result < 1) << Text(c.a) << " vs " << Text(c.b);
    }
    EXPECT_EQ(Version(5, 1, 2, 3).GetMajor(), 5);
}
