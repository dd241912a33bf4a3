/*
 * Table-driven checks of the string functions, run against small buffers filled with 'z' so that
 * stray or missing writes show up. The path cases pin the exact buffer size at which a join stops
 * fitting.
 */
#include "engine/core/os_string.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace
{

TEST(OsString, ComparisonsReturnMinusOneZeroOrOneOverSignedBytes)
{
    struct Case
    {
        const char* a;
        const char* b;
        int cmp;
        int icmp;
    };
    const Case cases[] = {
        {"a", "b", -1, -1}, {"ABC", "abc", -1, 0}, {"abc", "ab", 1, 1},
        {"", "", 0, 0},     {"z", "a", 1, 1},      {"\x80", "a", -1, -1}, // bytes above 0x7F are negative
        {"[", "A", 1, -1}, // '[' sits between the cases: folding decides the order
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(OS_strcmp(c.a, c.b), c.cmp) << c.a << " vs " << c.b;
        // Folding turns 'A' (0x41) into 'a' (0x61), which moves it from below '[' (0x5B) to above
        // it.
        EXPECT_EQ(OS_stricmp(c.a, c.b), c.icmp) << c.a << " vs " << c.b;
    }
}

TEST(OsString, SPrintfIsBoundedAndTerminated)
{
    char buffer[8];
    std::memset(buffer, 'z', sizeof(buffer));
    // The full text "42-abcdef" has 9 characters, and 9 is returned although only four and the
    // terminator fit in 5 bytes.
    EXPECT_EQ(OS_SPrintf(buffer, 5, "%d-%s", 42, "abcdef"), 9);
    EXPECT_STREQ(buffer, "42-a");
    // Index 5 is the first byte past the given size and must keep its fill.
    EXPECT_EQ(buffer[5], 'z');
    char copy[8];
    EXPECT_EQ(OS_strcpy(copy, "copy"), copy);
    EXPECT_EQ(OS_strlen(copy), 4u);
    OS_PutString("ignored");
}

TEST(CombineFilePathsSized, JoinsComponentsWithSingleSlashes)
{
    struct Case
    {
        const char* first;
        const char* second;
        unsigned long size;
        const char* expected;
    };
    // In the first three cases "d.txt" arrives at position 5 and the check computes 5 + 1 + 5 =
    // 11, which passes for size 12 and fails for 11. "." and ".." are copied like other names, not
    // resolved.
    const Case cases[] = {
        {"/a//b/", "\\c\\d.txt", 64, "a/b/c/d.txt"},
        {"/a//b/", "\\c\\d.txt", 12, "a/b/c/d.txt"},
        {"/a//b/", "\\c\\d.txt", 11, ""},
        {"/root", "", 64, "root"},
        {"", "//", 64, ""},
        {"docs/./x", "../y", 64, "docs/./x/../y"},
        {"\\\\server\\share", "file", 64, "server/share/file"},
        {"abc", "", 5, "abc"},
        {"abc", "", 4, ""}, // every component is checked with room for a separator
        {"a", "b", 1, ""},
    };
    for (const Case& c : cases)
    {
        char out[64];
        std::memset(out, 'z', sizeof(out));
        CombineFilePathsSized(c.first, c.second, out, c.size);
        EXPECT_STREQ(out, c.expected) << c.first << " + " << c.second << " in " << c.size;
        // The terminator must lie within the size passed in, not merely within the 64-byte array.
        EXPECT_LT(std::strlen(out), c.size);
    }
}

} // namespace
