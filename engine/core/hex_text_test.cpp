/*
 * Runs the hexadecimal conversion over a table of accepted and rejected texts, then over null.
 */
#include "engine/core/hex_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
TEST(HexText, EvenRunsOfDigitsInEitherCaseAreBytesAndAnythingElseIsNone)
{
    struct Case
    {
        const char* text;
        bool ok;
        std::vector<unsigned char> bytes;
    };
    const Case cases[] = {
        {"", true, {}},
        {"00ff7A", true, {0x00, 0xFF, 0x7A}},
        {"0", false, {}},
        {"0g", false, {}},
        {"12 4", false, {}},
        {"-1", false, {}},
    };
    for (const Case& c : cases)
    {
        // Starts non-empty so that a rejected text must clear old content and an accepted one must
        // replace it, not append to it.
        std::vector<unsigned char> out = {0xEE};
        EXPECT_EQ(Plinth::HexToBytes(c.text, out), c.ok) << c.text;
        EXPECT_EQ(out, c.bytes) << c.text;
    }
    std::vector<unsigned char> out = {1};
    EXPECT_TRUE(Plinth::HexToBytes(nullptr, out));
    EXPECT_TRUE(out.empty());
}
} // namespace
