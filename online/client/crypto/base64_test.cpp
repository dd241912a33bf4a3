/*
 * Tests the decoder and the URL encoder on small tables of known texts, at the exact edge of the
 * output capacity, and against OpenSSL on random bytes. OpenSSL supplies the standard text, which
 * serves both as input for the decoder and, with three characters swapped, as the expected result
 * of the encoder.
 */
#include "online/client/crypto/base64.h"

#include <openssl/evp.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace
{

int32_t Decode(const char* text, uint32_t capacity, std::string* out = nullptr)
{
    // The extra byte keeps the buffer from being empty when the capacity is 0.
    std::vector<uint8_t> buffer(capacity + 1, 0xEE);
    const int32_t count = Aerie::Base64Decode(text, buffer.data(), capacity);
    // After a refusal the caller's string is left as it was.
    if (out != nullptr && count >= 0)
        out->assign(buffer.begin(), buffer.begin() + count);
    return count;
}

TEST(Base64, DecodesGroupsAndStopsAtTheFirstShortOne)
{
    struct Case
    {
        const char* m_text;
        int32_t m_count;
        const char* m_bytes;
    };
    // A lone "Y" carries only 6 bits, less than a byte, so it decodes to nothing without being an
    // error.
    const Case cases[] = {
        {"YWJj", 3, "abc"},
        {"YWI=", 2, "ab"},
        {"YQ==", 1, "a"},
        {"YW=J", 0, ""},          // a pad character before a valid one
        {"YWJj\r\nZGVm", 6, "abcdef"}, // line breaks are skipped
        {"YW Jj", 3, "abc"},
        {"YQ==ZGVm", 1, "a"},     // nothing after the first short group
        {"", 0, ""},
        {"Y", 0, ""},
    };
    for (const Case& c : cases)
    {
        std::string bytes;
        EXPECT_EQ(Decode(c.m_text, 64, &bytes), c.m_count) << c.m_text;
        EXPECT_EQ(bytes, c.m_bytes) << c.m_text;
    }
}

TEST(Base64, RefusesAnOutputOneByteShort)
{
    EXPECT_EQ(Decode("YWJj", 3), 3);
    EXPECT_EQ(Decode("YWJj", 2), -1);
    // The first group fits in three bytes, but the "d" of the second makes four, and the whole
    // call reports -1.
    EXPECT_EQ(Decode("YWJjZA==", 3), -1);
    EXPECT_EQ(Decode("YWJjZA==", 4), 4);
}

TEST(Base64, UrlEncodingUsesItsOwnAlphabetAndPad)
{
    struct Case
    {
        std::string m_bytes;
        const char* m_text;
    };
    // The last case reaches both characters that differ from the standard alphabet: 0xFB 0xFF
    // splits into 62, 63 and 60, written "-", "_" and "8".
    const Case cases[] = {{"abc", "YWJj"}, {"ab", "YWI."}, {"a", "YQ.."}, {"", ""}, {"\xfb\xff", "-_8."}};
    for (const Case& c : cases)
    {
        // Empty input still needs one character for the NUL, so a capacity of 0 must be refused
        // for it too.
        const uint32_t needed = 4 * ((static_cast<uint32_t>(c.m_bytes.size()) + 2) / 3) + 1;
        std::vector<char> out(needed, 'z');
        ASSERT_TRUE(Aerie::Base64UrlEncode(c.m_bytes.data(), static_cast<uint32_t>(c.m_bytes.size()), out.data(), needed));
        EXPECT_STREQ(out.data(), c.m_text);
        EXPECT_FALSE(Aerie::Base64UrlEncode(c.m_bytes.data(), static_cast<uint32_t>(c.m_bytes.size()), out.data(),
                                            needed - 1));
    }
}

TEST(Base64, AgreesWithOpenSslOnRandomData)
{
    // A fixed seed gives the same data on each run, so a failure can be repeated.
    std::mt19937 random(68);
    for (int round = 0; round < 500; ++round)
    {
        std::vector<uint8_t> bytes(random() % 300);
        for (uint8_t& byte : bytes)
            byte = static_cast<uint8_t>(random());
        // EVP_EncodeBlock also writes a NUL, which its returned length leaves out; hence the extra
        // character here and the resize after the call.
        std::string text(4 * ((bytes.size() + 2) / 3) + 1, '\0');
        const int length = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(text.data()), bytes.data(),
                                           static_cast<int>(bytes.size()));
        text.resize(static_cast<size_t>(length));
        std::vector<uint8_t> decoded(bytes.size() + 3);
        ASSERT_EQ(Aerie::Base64Decode(text.c_str(), decoded.data(), static_cast<uint32_t>(decoded.size())),
                  static_cast<int32_t>(bytes.size()));
        ASSERT_TRUE(std::equal(bytes.begin(), bytes.end(), decoded.begin()));

        // The URL form is the standard text with "+/=" spelt "-_.".
        std::string url(text.size() + 1, '\0');
        ASSERT_TRUE(Aerie::Base64UrlEncode(bytes.data(), static_cast<uint32_t>(bytes.size()), url.data(),
                                           static_cast<uint32_t>(url.size())));
        // Drops the terminating NUL so that the comparison covers the encoded characters alone.
        url.resize(text.size());
        // The standard text is rewritten in place, which is possible only now that the decoder has
        // used it.
        for (char& c : text)
            c = c == '+' ? '-' : c == '/' ? '_' : c == '=' ? '.' : c;
        ASSERT_EQ(url, text);
    }
}

} // namespace
