#include "engine/core/string_hash.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>

namespace
{

// Straightforward byte-at-a-time lookup2, kept independent of the word-at-a-time production code.
// `signedBytes` false gives the textbook algorithm, which checks the reference itself.
uint32_t ReferenceHash(const std::string& bytes, bool fileNames, bool signedBytes = true)
{
    auto mix = [](uint32_t& a, uint32_t& b, uint32_t& c)
    {
        a -= b;
        a -= c;
        a ^= (c >> 13);
        b -= c;
        b -= a;
        b ^= (a << 8);
        c -= a;
        c -= b;
        c ^= (b >> 13);
        a -= b;
        a -= c;
        a ^= (c >> 12);
        b -= c;
        b -= a;
        b ^= (a << 16);
        c -= a;
        c -= b;
        c ^= (b >> 5);
        a -= b;
        a -= c;
        a ^= (c >> 3);
        b -= c;
        b -= a;
        b ^= (a << 10);
        c -= a;
        c -= b;
        c ^= (b >> 15);
    };
    auto byteAt = [&](size_t i)
    {
        unsigned char ch = static_cast<unsigned char>(bytes[i]);
        if (fileNames && ch == '\\')
        {
            ch = '/';
        }
        if (ch >= 'A' && ch <= 'Z')
        {
            ch = static_cast<unsigned char>(ch + 32);
        }
        return signedBytes ? static_cast<uint32_t>(static_cast<int32_t>(static_cast<int8_t>(ch)))
                           : uint32_t{ch};
    };
    uint32_t a = 0x9e3779b9u, b = 0x9e3779b9u, c = 2053u;
    size_t k = 0;
    size_t len = bytes.size();
    while (len >= 12)
    {
        a += byteAt(k) + (byteAt(k + 1) << 8) + (byteAt(k + 2) << 16) + (byteAt(k + 3) << 24);
        b += byteAt(k + 4) + (byteAt(k + 5) << 8) + (byteAt(k + 6) << 16) + (byteAt(k + 7) << 24);
        c += byteAt(k + 8) + (byteAt(k + 9) << 8) + (byteAt(k + 10) << 16) + (byteAt(k + 11) << 24);
        mix(a, b, c);
        k += 12;
        len -= 12;
    }
    c += static_cast<uint32_t>(bytes.size());
    for (size_t i = 0; i < len; ++i)
    {
        const uint32_t v = byteAt(k + i);
        if (i < 4)
        {
            a += v << (8 * i);
        }
        else if (i < 8)
        {
            b += v << (8 * (i - 4));
        }
        else
        {
            c += v << (8 * (i - 8 + 1));
        }
    }
    mix(a, b, c);
    return c;
}

TEST(StringHash, KnownValues)
{
    struct Case
    {
        std::string text;
        bool filePath;
        uint32_t expected;
    };
    const Case cases[] = {
        {"abc", false, 0x41356ec8u},
        {"ABC", false, 0x41356ec8u},
        {"", true, 0x6185e088u},
        {"textures/Foo.png", true, 0xd9faeb81u},
        {"textures\\foo.PNG", true, 0xd9faeb81u},
        {std::string("Hello World!\xC3\xA9", 14), false, 0xaff37122u},
    };
    for (const Case& c : cases)
    {
        const uint32_t actual = c.filePath ? FileStringHash(c.text.c_str())
                                           : StringHash(c.text.data(), static_cast<int>(c.text.size()));
        EXPECT_EQ(actual, c.expected) << "text \"" << c.text << "\"";
    }
    // The signed reading of bytes above 0x7F is deliberate and differs from textbook lookup2.
    EXPECT_EQ(ReferenceHash(std::string("Hello World!\xC3\xA9", 14), false, false), 0x2a911913u);
}

TEST(StringHash, EmptyOrNullTextIsZeroWhateverTheLength)
{
    EXPECT_EQ(StringHash(nullptr, 0), 0u);
    EXPECT_EQ(StringHash(nullptr, 12), 0u);
    EXPECT_EQ(StringHash("", 0), 0u);
    EXPECT_EQ(StringHash("\0abc", 4), 0u);
    // Only the first byte decides; an embedded zero later on is hashed like any byte.
    EXPECT_NE(StringHash("a\0c", 3), StringHash("a", 1));
    EXPECT_EQ(StringHash("a\0c", 3), ReferenceHash(std::string("a\0c", 3), false));
}

TEST(StringHash, FilePathHashFoldsSlashesOnlyForFilePaths)
{
    EXPECT_NE(StringHash("textures/Foo.png", 16), StringHash("textures\\foo.PNG", 16));
    EXPECT_EQ(StringHash("textures/Foo.png", 16), FileStringHash("textures/Foo.png"));
    // 0xDC shares its low seven bits with '\' and must not be taken for one.
    EXPECT_NE(FileStringHash("a\xDC"
                             "b"),
              FileStringHash("a/b"));
}

// Every length around the 12-byte blocks and the 4-byte lanes, with bytes chosen at the edges of the
// letter range, the slashes and the sign bit, must match the byte-at-a-time reference.
TEST(StringHash, MatchesReferenceAcrossLengthsAndEdgeBytes)
{
    const unsigned char alphabet[] = {'A', 'Z', '@',  '[',  'a',  'z',  '`',  '{',  '\\', '/',
                                      '0', ' ', 0x80, 0xC1, 0xDA, 0xDC, 0xFF, 0x7F, 0x01, 0xE1};
    std::mt19937 random(12345);
    for (int length = 1; length <= 100; ++length)
    {
        for (int round = 0; round < 24; ++round)
        {
            std::string text;
            for (int i = 0; i < length; ++i)
            {
                unsigned char ch = alphabet[random() % sizeof(alphabet)];
                if (round % 4 == 3)
                {
                    ch = static_cast<unsigned char>(random() % 256);
                }
                if (ch == 0)
                {
                    ch = 'q';
                }
                text.push_back(static_cast<char>(ch));
            }
            ASSERT_EQ(StringHash(text.data(), length), ReferenceHash(text, false)) << "length " << length;
            ASSERT_EQ(FileStringHash(text.c_str()), ReferenceHash(text, true)) << "length " << length;
        }
    }
}

} // namespace
