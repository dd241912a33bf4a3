/*
 * Drives signed, encrypted configuration envelopes through RemoteConfigEnvelope and checks which
 * ones come out as JSON. The makers encrypt a text and sign the resulting bytes; Accept then
 * verifies, decrypts and parses, in that order. The installed RSA key and cipher pair are state
 * outside the test objects, so the fixture sets them before a test body and restores the build's
 * afterwards, and tests that need another key replace it midway. The cache-time test at the end
 * touches none of this and runs without the fixture.
 */
#include "engine/services/remote_configuration.h"

#include "engine/services/remote_configuration_cdn.h"
#include "tests/peers/envelope_maker.h"

#include <gtest/gtest.h>
#include <json/json.h>

#include <algorithm>
#include <cstring>
#include <string>

using namespace Plinth;
using Peers::Bytes;
using Peers::EnvelopeMaker;

namespace
{
// Test-time keys and a cipher pair of the test's own, not the build's.
const char c_testKey[] = "TestKey-0123456!";
// Key and IV are 16 characters each, the size of an AES-128 key and of one AES block.
const char c_testIv[] = "TestIv-abcdefgh!";

// Built on first use and kept until the program ends, so the tests in one run share this key pair.
EnvelopeMaker& Maker65537()
{
    static EnvelopeMaker s_maker(65537, c_testKey, c_testIv);
    return s_maker;
}

EnvelopeMaker& Maker3()
{
    static EnvelopeMaker s_maker(3, c_testKey, c_testIv);
    return s_maker;
}

void UseKey(const EnvelopeMaker& maker)
{
    const Bytes modulus = maker.Modulus();
    const Bytes exponent = maker.Exponent();
    RemoteConfigEnvelope::OverrideRSAKey(modulus.data(), static_cast<unsigned int>(modulus.size()), exponent.data(),
                                         static_cast<unsigned int>(exponent.size()));
}

// What every route does with an envelope before any of it is used.
bool Accept(const Bytes& signature, const Bytes& data, Json::Value* out = nullptr)
{
    // Verification covers the encrypted bytes, so it comes first and nothing unverified reaches
    // the cipher or the JSON reader.
    if (!RemoteConfigEnvelope::Verify(signature.data(), static_cast<unsigned int>(signature.size()), data.data(),
                                      static_cast<unsigned int>(data.size())))
        return false;
    std::string text;
    Json::Value value;
    if (!RemoteConfigEnvelope::Decrypt(data.data(), static_cast<unsigned int>(data.size()), text) ||
        !RemoteConfigEnvelope::ReadConfiguration(text, value))
        return false;
    // Written only after all three steps succeed; a refused envelope leaves the caller's value as
    // it was.
    if (out != nullptr)
        *out = value;
    return true;
}

// The block a forger with a small exponent can aim for: the digest where a check of bytes 63 to 126
// of the recovered number looks, anything elsewhere.
Bytes LooseBlock(const Bytes& data)
{
    // The filler differs from the 0xFF padding of a proper PKCS#1 signature block, so a comparison
    // of the whole block must fail.
    Bytes block(128, 0x5A);
    block[0] = 0x00;
    block[1] = 0x01; // below the modulus, whose top bit is set
    const Bytes digest = EnvelopeMaker::Sha512(data);
    // A SHA-512 digest is 64 bytes and fills block indexes 64 to 127. Without the block's leading
    // zero byte, the recovered number starts at index 1, which puts the digest at its bytes 63 to
    // 126.
    std::copy(digest.begin(), digest.end(), block.begin() + 64);
    return block;
}

class RemoteEnvelope : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A failed assertion here keeps the test body from running, but TearDown still runs.
        ASSERT_TRUE(Maker65537().IsReady());
        ASSERT_TRUE(Maker3().IsReady());
        RemoteConfigEnvelope::OverrideCipher(c_testKey, c_testIv);
        UseKey(Maker65537());
    }
    void TearDown() override
    {
        // Without this, a key left by a test, such as the unusable exponent 2, would still be
        // installed for whatever runs next in the process.
        RemoteConfigEnvelope::RestoreBuildRSAKey();
        RemoteConfigEnvelope::RestoreBuildCipher();
    }
};
} // namespace

TEST_F(RemoteEnvelope, OnlyAWholeVerifiedEnvelopeOfWholeBlocksIsAccepted)
{
    EnvelopeMaker& maker = Maker65537();
    const Bytes data = maker.Encrypt(R"({"update": 1, "storeUrl": "http://127.0.0.1/store"})");
    const Bytes signature = maker.Sign(data);
    ASSERT_EQ(signature.size(), 128u);

    // Takes the bytes by value, so the good signature and data stay intact for the other rows.
    auto flipped = [](Bytes bytes, size_t at)
    {
        bytes[at] ^= 0x01;
        return bytes;
    };
    Bytes shortSignature(signature.begin() + 1, signature.end());
    Bytes longSignature = signature;
    // A leading zero leaves the number unchanged, so only the length of 129 can be the reason to
    // refuse this one.
    longSignature.insert(longSignature.begin(), 0);
    // Same exponent and cipher pair as the installed maker, so the key pair is what sets this
    // signature apart.
    EnvelopeMaker other(65537, c_testKey, c_testIv);
    ASSERT_TRUE(other.IsReady());
    // Whole blocks, signed correctly, but a partial last block.
    Bytes partial = data;
    partial.resize(data.size() - 3);
    // Signed after the cut, so the refusal cannot come from a signature mismatch.
    const Bytes partialSignature = maker.Sign(partial);
    const Bytes noZero = maker.Encrypt(std::string(R"({"k": "abcdefghijklmnopqrstuv"})"));
    ASSERT_EQ(noZero.size(), 32u);
    const Bytes trailing = maker.Encrypt(std::string(R"({"a": 1}  trailing words)"));
    // Encrypted and signed like a good envelope, which leaves the refusal to ReadConfiguration.
    const Bytes notJson = maker.Encrypt(std::string("update=1"));

    const struct
    {
        const char* what;
        Bytes signature;
        Bytes data;
        bool accepted;
    } cases[] = {
        {"good", signature, data, true},
        {"a flipped data bit", signature, flipped(data, 5), false},
        {"a flipped signature bit", flipped(signature, 100), data, false},
        {"a 127-byte signature", shortSignature, data, false},
        {"a 129-byte signature", longSignature, data, false},
        {"empty data", maker.Sign(Bytes{}), Bytes{}, false},
        {"the wrong key", other.Sign(data), data, false},
        {"a partial last block", partialSignature, partial, false},
        {"no zero byte in the plaintext", maker.Sign(noZero), noZero, true},
        {"bytes after the JSON", maker.Sign(trailing), trailing, true},
        {"text that is not a JSON object", maker.Sign(notJson), notJson, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Accept(c.signature, c.data), c.accepted) << c.what;

    Json::Value value;
    ASSERT_TRUE(Accept(signature, data, &value));
    EXPECT_EQ(value["update"].asInt(), 1);
    ASSERT_TRUE(Accept(maker.Sign(noZero), noZero, &value));
    EXPECT_EQ(value["k"].asString(), "abcdefghijklmnopqrstuv");
    ASSERT_TRUE(Accept(maker.Sign(trailing), trailing, &value));
    EXPECT_EQ(value["a"].asInt(), 1);
}

TEST_F(RemoteEnvelope, TheWholePkcs1BlockIsComparedAndSmallExponentsAreRefused)
{
    EnvelopeMaker& maker = Maker3();
    UseKey(maker);
    const Bytes data = maker.Encrypt(R"({"version": "2.0"})");
    EXPECT_TRUE(Accept(maker.Sign(data), data)) << "exponent 3 with a proper signature";

    // A block right only in bytes 63 to 126 of the recovered number.
    const Bytes forged = maker.SignRawBlock(LooseBlock(data));
    ASSERT_EQ(forged.size(), 128u);
    EXPECT_FALSE(Accept(forged, data));

    // With exponent 1 the proper block is its own signature. Exponents 1 and 2 make the key
    // unusable, whatever is presented.
    const Bytes properBlock = EnvelopeMaker::Pkcs1Block(data);
    // The override must also displace the working exponent 3 key: after it the current key is
    // null, not the previous one.
    for (unsigned char exponent : {1, 2})
    {
        const Bytes modulus = maker.Modulus();
        // Big-endian in three bytes, the width 65537 needs (01 00 01).
        const unsigned char e[3] = {0, 0, exponent};
        RemoteConfigEnvelope::OverrideRSAKey(modulus.data(), static_cast<unsigned int>(modulus.size()), e, 3);
        EXPECT_EQ(GetRemoteConfigRSAKey(), nullptr) << int(exponent);
        EXPECT_FALSE(Accept(maker.Sign(data), data)) << int(exponent);
        EXPECT_FALSE(Accept(properBlock, data)) << int(exponent);
    }

    UseKey(Maker65537());
    // Maker3 encrypted this data, yet it opens here because both makers use the same cipher pair;
    // only the signature depends on the maker.
    EXPECT_TRUE(Accept(Maker65537().Sign(data), data)) << "exponent 65537";
}

TEST_F(RemoteEnvelope, KeysThatCannotVerifyAreRefused)
{
    const Bytes modulus = Maker65537().Modulus();
    const Bytes exponent = Maker65537().Exponent();
    // Drops the leading zero of the 129-byte form, leaving the 128 bytes of the same number.
    const Bytes bare(modulus.begin() + 1, modulus.end());
    Bytes small(bare);
    small[0] = 0x01; // top bit clear: not a 1024-bit modulus
    const struct
    {
        const char* what;
        Bytes modulus;
        Bytes exponent;
        bool usable;
    } cases[] = {
        {"129 bytes with the leading zero", modulus, exponent, true},
        {"128 bytes", bare, exponent, true},
        {"129 bytes without a leading zero", Bytes(129, 0xC1), exponent, false},
        {"a short modulus", Bytes(bare.begin(), bare.begin() + 64), exponent, false},
        {"a modulus below 2^1023", small, exponent, false},
        {"exponent 3", modulus, Bytes{0, 0, 3}, true},
        {"exponent 2", modulus, Bytes{0, 0, 2}, false},
        {"exponent 0", modulus, Bytes{0, 0, 0}, false},
        {"no exponent", modulus, Bytes{}, false},
    };
    // An empty exponent is passed as an explicit null with size 0, since data() of an empty vector
    // may or may not be null.
    for (const auto& c : cases)
        EXPECT_EQ(RemoteConfigEnvelope::IsUsableKey(c.modulus.data(), static_cast<unsigned int>(c.modulus.size()),
                                                    c.exponent.empty() ? nullptr : c.exponent.data(),
                                                    static_cast<unsigned int>(c.exponent.size())),
                  c.usable)
            << c.what;
}

TEST_F(RemoteEnvelope, SteppedVerificationAgreesWithTheOneShotCheck)
{
    EnvelopeMaker& maker = Maker65537();
    const Bytes data = maker.Encrypt(R"({"a": [1, 2, 3]})");
    const Bytes signature = maker.Sign(data);
    Bytes wrong = signature;
    wrong[7] ^= 0x80;
    // The cast gives both list elements one pointer type. The addresses also serve below to tell
    // which signature is expected to verify.
    for (const Bytes* presented : {&signature, static_cast<const Bytes*>(&wrong)})
    {
        RemoteConfigEnvelope::SteppedVerification verification(presented->data(), data.data(),
                                                               static_cast<unsigned int>(data.size()));
        int steps = 0;
        // Step returns true once finished; the cap ends the loop if that never happens.
        while (!verification.Step(50) && steps < 100000)
            ++steps;
        EXPECT_EQ(verification.Verified(), presented == &signature);
    }
    // Abandoned half-way: nothing leaks (the sanitizer build watches).
    RemoteConfigEnvelope::SteppedVerification abandoned(signature.data(), data.data(),
                                                        static_cast<unsigned int>(data.size()));
    abandoned.Step(1);
}

// Fractions are dropped (600.7 gives 600) and out-of-range values go to the nearer bound. The last
// row is 2^34, which does not fit 32 bits: the bound has to be applied to the double, because
// wrapping first would give 0 and then 60 instead of 3600.
TEST(RemoteCdnExpire, AnyNumberIsBoundedTo60Through3600)
{
    const struct
    {
        double seconds;
        unsigned int expected;
    } cases[] = {
        {0, 60}, {86400, 3600}, {120, 120}, {-5, 60}, {59.9, 60}, {600.7, 600}, {3600, 3600}, {1e30, 3600},
        {4294967296.0 * 4, 3600},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RemoteConfigurationCDN::ClampExpire(c.seconds), c.expected) << c.seconds;
}
