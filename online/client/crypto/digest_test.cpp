/*
 * Checks the digest classes against fixed known results and against OpenSSL as a second
 * implementation. The helpers hash a whole string and return lowercase hex, so a failed comparison
 * prints readable text. The cases aim at the places where a digest can go wrong: empty input,
 * lengths around the padding limits, input split over several updates, and an object used again
 * after Final.
 */
#include "online/client/crypto/digest.h"

#include <openssl/evp.h>

#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace
{

std::string ToHex(const uint8_t* bytes, size_t length)
{
    std::string text;
    // Two hex digits and the terminator that snprintf writes.
    char pair[3];
    for (size_t i = 0; i < length; ++i)
    {
        std::snprintf(pair, sizeof(pair), "%02x", bytes[i]);
        text += pair;
    }
    return text;
}

std::string Sha1Of(const std::string& data)
{
    uint8_t out[20];
    Aerie::Sha1 sha;
    sha.Init();
    sha.Update(data.data(), static_cast<uint32_t>(data.size()));
    sha.Final(out);
    return ToHex(out, 20);
}

std::string Sha256Of(const std::string& data)
{
    uint8_t out[32];
    Aerie::Sha256 sha;
    sha.Init();
    sha.Update(data.data(), static_cast<uint32_t>(data.size()));
    sha.Final(out);
    return ToHex(out, 32);
}

std::string Sha512Of(const std::string& data)
{
    uint8_t out[64];
    Aerie::Sha512::GetHash(data.data(), static_cast<uint32_t>(data.size()), out);
    return ToHex(out, 64);
}

std::string Reference(const EVP_MD* md, const std::string& data)
{
    uint8_t out[EVP_MAX_MD_SIZE];
    // EVP_Digest reports the real digest size here, so one buffer of the maximum size serves each
    // algorithm.
    unsigned int length = 0;
    EVP_Digest(data.data(), data.size(), out, &length, md, nullptr);
    return ToHex(out, length);
}

TEST(Crc32, GivesTheCheckValueAndContinuesAcrossAccumulators)
{
    Aerie::Crc32 whole;
    whole.Update("123456789", 9);
    EXPECT_EQ(whole.Value(), 0xCBF43926u);
    Aerie::Crc32 none;
    // A zero length must leave the fresh state alone, whose complement reads as 0.
    none.Update("ignored", 0);
    EXPECT_EQ(none.Value(), 0u);

    Aerie::Crc32 first;
    first.Update("1234", 4);
    Aerie::Crc32 second;
    // Value and Reset both complement the state, so the second accumulator resumes exactly where
    // the first stopped.
    second.Reset(first.Value());
    second.Update("56789", 5);
    EXPECT_EQ(second.Value(), 0xCBF43926u);
    second.Reset(0);
    second.Update("123456789", 9);
    EXPECT_EQ(second.Value(), 0xCBF43926u);
}

TEST(Sha, MatchesThePublishedVectors)
{
    EXPECT_EQ(Sha1Of(""), "da39a3ee5e6b4b0d3255bfef95601890afd80709");
    EXPECT_EQ(Sha1Of("abc"), "a9993e364706816aba3e25717850c26c9cd0d89d");
    EXPECT_EQ(Sha256Of(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(Sha256Of("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_EQ(Sha512Of(""), "cf83e1357eefb8bdf1542850d66d8007d620e4050b5715dc83f4a921d36ce9ce"
                            "47d0d13c5d85f2b0ff8318d2877eec2f63b931bd47417a81a538327af927da3e");
    EXPECT_EQ(Sha512Of("abc"), "ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a"
                               "2192992a274fc1a836ba3c23a3feebbd454d4423643ce80e2a9ac94fa54ca49f");
}

TEST(Sha, PaddingBoundariesAgreeWithOpenSsl)
{
    // SHA-1 and SHA-256 pad with one marker byte and an 8-byte length in 64-byte blocks: 55 + 1 +
    // 8 = 64 just fits, while 56 spills into another block.
    for (size_t length : {55, 56, 63, 64, 65, 1000})
    {
        const std::string data(length, static_cast<char>('a' + length % 26));
        EXPECT_EQ(Sha1Of(data), Reference(EVP_sha1(), data)) << length;
        EXPECT_EQ(Sha256Of(data), Reference(EVP_sha256(), data)) << length;
    }
    // SHA-512 has 128-byte blocks and a 16-byte length, so the limit is 111 + 1 + 16 = 128.
    for (size_t length : {111, 112, 127, 128, 129, 1000})
    {
        const std::string data(length, static_cast<char>('a' + length % 26));
        EXPECT_EQ(Sha512Of(data), Reference(EVP_sha512(), data)) << length;
    }
}

TEST(Sha, ADigestCanBeFedInPiecesAndStartedAgain)
{
    // At 67 bytes the text crosses a 64-byte block, so the single-byte updates also cover the
    // block change.
    const std::string data = "The quick brown fox jumps over the lazy dog, twice over for length.";
    uint8_t out[20];
    Aerie::Sha1 sha;
    // The second round runs Init on an object whose context Final has already released.
    for (int round = 0; round < 2; ++round)
    {
        sha.Init();
        for (char c : data)
            sha.Update(&c, 1);
        sha.Final(out);
        EXPECT_EQ(ToHex(out, 20), Reference(EVP_sha1(), data));
    }
}

} // namespace
