/*
 * Checks the three digest classes against published answers and against OpenSSL, then checks
 * misuse of the call sequence. The helpers turn each digest into lowercase hex so that results
 * compare as strings. For SHA-1 and SHA-256 they also split the message into pieces, since a
 * digest must not depend on how its input was cut up.
 */
#include "engine/core/security_sha.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace
{

using Plinth::Security::SHA1;
using Plinth::Security::SHA256;
using Plinth::Security::SHA512;

typedef std::vector<unsigned char> Bytes;

std::string Hex(const unsigned char* bytes, size_t count)
{
    std::string text;
    // Two hex digits and the terminator. The %02x format keeps leading zeros, so byte 0x0a becomes
    // "0a" and the text is always twice as long as the input.
    char pair[3];
    for (size_t i = 0; i < count; ++i)
    {
        std::snprintf(pair, sizeof(pair), "%02x", bytes[i]);
        text += pair;
    }
    return text;
}

// Feeds the message in pieces of `piece` bytes, so the wrappers' streaming is what is checked.
std::string Sha1Hex(const std::string& message, size_t piece)
{
    SHA1 sha;
    sha.Begin();
    // The last piece is cut to what is left: "abc" with piece 7 gives one call of 3 bytes. An
    // empty message makes no call at all, so End directly after Begin must yield the digest of
    // nothing. A piece of 0 would never advance.
    for (size_t offset = 0; offset < message.size(); offset += piece)
    {
        sha.HashData(message.data() + offset,
                     static_cast<unsigned>(std::min(piece, message.size() - offset)));
    }
    unsigned char digest[20];
    EXPECT_TRUE(sha.End(digest));
    return Hex(digest, sizeof(digest));
}

std::string Sha256Hex(const std::string& message, size_t piece)
{
    SHA256 sha;
    sha.Begin();
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(message.data());
    for (size_t offset = 0; offset < message.size(); offset += piece)
    {
        sha.HashData(bytes + offset, static_cast<unsigned>(std::min(piece, message.size() - offset)));
    }
    unsigned char digest[32];
    EXPECT_TRUE(sha.End(digest));
    return Hex(digest, sizeof(digest));
}

std::string Sha512Hex(const std::string& message)
{
    unsigned char digest[64];
    EXPECT_TRUE(SHA512::GetHash(message.data(), static_cast<unsigned>(message.size()), digest));
    return Hex(digest, sizeof(digest));
}

// Gives the reference value from an independent implementation. OpenSSL sets length to the
// digest's real size, so one buffer of the maximum size serves every algorithm.
std::string OpenSslHex(const EVP_MD* md, const std::string& message)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EXPECT_EQ(1, EVP_Digest(message.data(), message.size(), digest, &length, md, nullptr));
    return Hex(digest, length);
}

// FIPS 180 examples.
TEST(ShaDigests, KnownAnswers)
{
    struct Case
    {
        std::string message;
        const char* sha1;
        const char* sha256;
        const char* sha512;
    };
    const Case cases[] = {
        {"abc", "a9993e364706816aba3e25717850c26c9cd0d89d",
         "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad",
         "ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a"
         "2192992a274fc1a836ba3c23a3feebbd454d4423643ce80e2a9ac94fa54ca49f"},
        {"", "da39a3ee5e6b4b0d3255bfef95601890afd80709",
         "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855",
         "cf83e1357eefb8bdf1542850d66d8007d620e4050b5715dc83f4a921d36ce9ce"
         "47d0d13c5d85f2b0ff8318d2877eec2f63b931bd47417a81a538327af927da3e"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "84983e441c3bd26ebaae4aa1f95129e5e54670f1",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1",
         "204a8fc6dda82f0a0ced7beb8e08a41657c16ef468b228a8279be331a703c335"
         "96fd15c13b1b07f9aa1d3bea57789ca031ad85c7a71dd70354ec631238ca3445"},
        {std::string(1000000, 'a'), "34aa973cd4c4daa4f61eeb2bdbad27316534016f",
         "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0",
         "e718483d0ce769644e2e42c7bc15b4638e1f98b13b2044285632a803afa973eb"
         "de0ff244877ea60a4cb0432ce577c31beb009c5c2c49aa2e4eadb217ad8cc09b"},
    };
    for (const Case& c : cases)
    {
        // Names the failing case by its first eight characters and its size, as in "abcdbcde (56
        // bytes)", which keeps the million-byte message out of the log.
        SCOPED_TRACE(c.message.substr(0, 8) + " (" + std::to_string(c.message.size()) + " bytes)");
        // The first size passes every message in a single call, 7 never lines up with the 64-byte
        // blocks of SHA-1 and SHA-256 until seven blocks have gone by, and 64 feeds whole blocks:
        // the long message is exactly 15625 of them.
        for (size_t piece : {size_t(1000000), size_t(7), size_t(64)})
        {
            if (piece < 64 && c.message.size() > 100000)
            {
                continue; // byte-by-byte streaming of the long message adds nothing but time
            }
            EXPECT_EQ(c.sha1, Sha1Hex(c.message, piece));
            EXPECT_EQ(c.sha256, Sha256Hex(c.message, piece));
        }
        EXPECT_EQ(c.sha512, Sha512Hex(c.message));
    }
}

TEST(ShaDigests, AgreeWithOpenSslOnRandomInputs)
{
    // The fixed seed makes every run test the same messages, so a failure can be repeated.
    std::mt19937 random(7);
    for (int iteration = 0; iteration < 100; ++iteration)
    {
        std::string message(static_cast<size_t>(random() % 600), '\0');
        for (char& c : message)
        {
            c = static_cast<char>(random());
        }
        // Pieces run from 1 to 130 bytes, so they fall below, on and above the 64-byte block, and
        // may span two blocks. Messages run from 0 to 599 bytes.
        const size_t piece = 1 + random() % 130;
        SCOPED_TRACE(message.size());
        EXPECT_EQ(OpenSslHex(EVP_sha1(), message), Sha1Hex(message, piece));
        EXPECT_EQ(OpenSslHex(EVP_sha256(), message), Sha256Hex(message, piece));
        EXPECT_EQ(OpenSslHex(EVP_sha512(), message), Sha512Hex(message));
    }
}

TEST(ShaDigests, OutOfSequenceUseReportsNoDigest)
{
    unsigned char digest[32];
    std::fill(std::begin(digest), std::end(digest), 0xcc);

    SHA1 sha1;
    sha1.HashData("abc", 3); // no Begin: ignored
    EXPECT_FALSE(sha1.End(digest));

    // Begin again restarts; a second End has nothing left to finish.
    sha1.Begin();
    sha1.HashData("xyz", 3);
    sha1.Begin();
    sha1.HashData("abc", 3);
    // ASSERT stops the test here on failure, because the next check reads the digest this call
    // should have written.
    ASSERT_TRUE(sha1.End(digest));
    EXPECT_EQ("a9993e364706816aba3e25717850c26c9cd0d89d", Hex(digest, 20));
    EXPECT_FALSE(sha1.End(digest));

    // Missing data makes the whole digest unusable rather than a digest of less.
    SHA256 sha256;
    // The SHA-1 digest above overwrote the first 20 bytes, so the pattern is laid down again.
    // After the refused End, 32 untouched bytes of 0xcc print as 64 letters c.
    std::fill(std::begin(digest), std::end(digest), 0xcc);
    sha256.Begin();
    sha256.HashData(nullptr, 5);
    // Valid data after the null call must not clear the refusal; only another Begin does that.
    sha256.HashData(reinterpret_cast<const unsigned char*>("abc"), 3);
    EXPECT_FALSE(sha256.End(digest));
    EXPECT_EQ(std::string(64, 'c'), Hex(digest, 32));

    unsigned char digest512[64] = {};
    EXPECT_FALSE(SHA512::GetHash(nullptr, 1, digest512));
    EXPECT_TRUE(SHA512::GetHash(nullptr, 0, digest512));

    // A context left open is freed by the destructor (checked by the sanitizer build).
    SHA256 open;
    open.Begin();
    open.HashData(reinterpret_cast<const unsigned char*>("abc"), 3);
}

} // namespace
