/*
 * Checks RsaPublicKey and the static data key against OpenSSL. MakeKey generates an OpenSSL key
 * and exports its modulus and exponent as bytes, which feed both our key and ReferenceCrypt, so
 * the two sides work from the same numbers. RawPublic gives a second answer through the OpenSSL
 * key itself. The helpers return results without leading zeros, so they compare directly as byte
 * vectors. The static data key is shared by the whole process and can be configured only before
 * its first use, so its test depends on nothing having asked for that key earlier.
 */
#include "online/client/crypto/rsa.h"

#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/rsa.h>

#include <random>
#include <vector>

#include <gtest/gtest.h>

namespace
{

using Bytes = std::vector<uint8_t>;

// Both byte vectors are big-endian without leading zeros. Destruction does not free m_key: the
// test that made the key calls EVP_PKEY_free.
struct TestKey
{
    Bytes m_modulus;
    Bytes m_exponent;
    EVP_PKEY* m_key = nullptr;
};

// Zero has no bytes in OpenSSL's count and gives an empty vector, the same form the local Crypt
// returns for a zero result.
Bytes BigBytes(const BIGNUM* number)
{
    Bytes bytes(static_cast<size_t>(BN_num_bytes(number)));
    BN_bn2bin(number, bytes.data());
    return bytes;
}

// A fresh 1024-bit key per run: the library has no key of its own to test with.
TestKey MakeKey(unsigned long exponent)
{
    TestKey key;
    EVP_PKEY_CTX* context = EVP_PKEY_CTX_new_id(EVP_PKEY_RSA, nullptr);
    EVP_PKEY_keygen_init(context);
    EVP_PKEY_CTX_set_rsa_keygen_bits(context, 1024);
    BIGNUM* e = BN_new();
    BN_set_word(e, exponent);
    EVP_PKEY_CTX_set1_rsa_keygen_pubexp(context, e);
    // The set1 call leaves e with its caller, so it is freed here.
    BN_free(e);
    EVP_PKEY_keygen(context, &key.m_key);
    EVP_PKEY_CTX_free(context);
    // Both start null so that OpenSSL allocates them, and they are freed below once copied to
    // bytes.
    BIGNUM* n = nullptr;
    BIGNUM* pub = nullptr;
    EVP_PKEY_get_bn_param(key.m_key, OSSL_PKEY_PARAM_RSA_N, &n);
    EVP_PKEY_get_bn_param(key.m_key, OSSL_PKEY_PARAM_RSA_E, &pub);
    key.m_modulus = BigBytes(n);
    key.m_exponent = BigBytes(pub);
    BN_free(n);
    BN_free(pub);
    return key;
}

// s^e mod n without leading zeros, by OpenSSL's own modular exponentiation.
Bytes ReferenceCrypt(const Bytes& modulus, const Bytes& exponent, const Bytes& input)
{
    BN_CTX* context = BN_CTX_new();
    BIGNUM* n = BN_bin2bn(modulus.data(), static_cast<int>(modulus.size()), nullptr);
    BIGNUM* e = BN_bin2bn(exponent.data(), static_cast<int>(exponent.size()), nullptr);
    BIGNUM* s = BN_bin2bn(input.data(), static_cast<int>(input.size()), nullptr);
    BIGNUM* r = BN_new();
    BN_mod_exp(r, s, e, n, context);
    Bytes result = BigBytes(r);
    BN_free(n);
    BN_free(e);
    BN_free(s);
    BN_free(r);
    BN_CTX_free(context);
    return result;
}

// The raw public operation of the RSA key itself (no padding): the output has the modulus's length.
Bytes RawPublic(EVP_PKEY* key, const Bytes& input)
{
    EVP_PKEY_CTX* context = EVP_PKEY_CTX_new(key, nullptr);
    EVP_PKEY_encrypt_init(context);
    // Without padding the input must be exactly as long as the modulus, 128 bytes here, and below
    // it as a number.
    EVP_PKEY_CTX_set_rsa_padding(context, RSA_NO_PADDING);
    size_t length = 0;
    // With a null output the call only reports the size needed; the second call does the work.
    EVP_PKEY_encrypt(context, nullptr, &length, input.data(), input.size());
    Bytes out(length);
    EVP_PKEY_encrypt(context, out.data(), &length, input.data(), input.size());
    EVP_PKEY_CTX_free(context);
    out.resize(length);
    size_t zeros = 0;
    while (zeros < out.size() && out[zeros] == 0)
        ++zeros;
    return Bytes(out.begin() + static_cast<long>(zeros), out.end());
}

// A refused call and a zero result both come back empty, since the key's Crypt returns 0 for each.
Bytes Crypt(const Aerie::RsaPublicKey& key, const Bytes& input, uint32_t capacity = 256)
{
    Bytes out(capacity, 0xEE);
    const uint32_t count = key.Crypt(input.data(), static_cast<uint32_t>(input.size()), out.data(), capacity);
    out.resize(count);
    return out;
}

TEST(Rsa, AgreesWithOpenSslForExponents3And65537)
{
    // The fixed seed repeats the same input bytes in every run, while the keys differ.
    std::mt19937 random(68);
    for (unsigned long exponent : {3ul, 65537ul})
    {
        TestKey key = MakeKey(exponent);
        ASSERT_NE(key.m_key, nullptr);
        // The library's key form: a leading zero byte before the 128-byte modulus.
        Bytes modulus(1, 0);
        modulus.insert(modulus.end(), key.m_modulus.begin(), key.m_modulus.end());
        const Aerie::RsaPublicKey ours(modulus.data(), static_cast<uint32_t>(modulus.size()), key.m_exponent.data(),
                                       static_cast<uint32_t>(key.m_exponent.size()));
        for (int round = 0; round < 200; ++round)
        {
            // Every length up to the modulus's and past it, so inputs above n are reduced too.
            Bytes input(1 + random() % 140);
            for (uint8_t& byte : input)
                byte = static_cast<uint8_t>(random());
            const Bytes result = Crypt(ours, input);
            ASSERT_EQ(result, ReferenceCrypt(key.m_modulus, key.m_exponent, input)) << round;
            // A smaller first byte is enough to put an equally long input below n, which the raw
            // operation requires.
            if (input.size() == 128 && input[0] < key.m_modulus[0])
            {
                ASSERT_EQ(result, RawPublic(key.m_key, input));
            }
        }
        // A full-width input below n through the key's own raw operation.
        Bytes below(key.m_modulus);
        // A 1024-bit modulus has its top bit set, so its first byte is at least 0x80 and the
        // subtraction cannot wrap.
        below[0] = static_cast<uint8_t>(below[0] - 1);
        EXPECT_EQ(Crypt(ours, below), RawPublic(key.m_key, below));
        EVP_PKEY_free(key.m_key);
    }
}

TEST(Rsa, ExponentOneReducesAndLeadingZerosAreIgnored)
{
    const Bytes modulus = {0x00, 0x00, 0xC5, 0x11, 0x3F, 0x81};
    const Bytes one = {0x01};
    const Aerie::RsaPublicKey key(modulus.data(), static_cast<uint32_t>(modulus.size()), one.data(), 1);
    // With exponent 1 the result is the plain remainder: 0x123456789A is 23 times 0xC5113F81 plus
    // 0x7FC9C403, so the expected bytes are 7F C9 C4 03.
    const Bytes input = {0x12, 0x34, 0x56, 0x78, 0x9A};
    EXPECT_EQ(Crypt(key, input), ReferenceCrypt({0xC5, 0x11, 0x3F, 0x81}, one, input));
    Bytes padded = {0, 0, 0};
    padded.insert(padded.end(), input.begin(), input.end());
    EXPECT_EQ(Crypt(key, padded), Crypt(key, input));
    const Bytes small = {0x00, 0x2A};
    EXPECT_EQ(Crypt(key, small), Bytes{0x2A});
}

TEST(Rsa, RefusesAShortOutputAndAZeroResultWithoutWriting)
{
    TestKey generated = MakeKey(65537);
    const Aerie::RsaPublicKey key(generated.m_modulus.data(), static_cast<uint32_t>(generated.m_modulus.size()),
                                  generated.m_exponent.data(), static_cast<uint32_t>(generated.m_exponent.size()));
    const Bytes input = {0x01, 0x02, 0x03};
    const Bytes full = Crypt(key, input);
    ASSERT_FALSE(full.empty());
    // One byte too small for this result, so the fill must survive untouched.
    Bytes out(full.size() - 1, 0xEE);
    EXPECT_EQ(key.Crypt(input.data(), 3, out.data(), static_cast<uint32_t>(out.size())), 0u);
    EXPECT_EQ(out, Bytes(full.size() - 1, 0xEE));

    // n itself and zero both give zero.
    Bytes zeroOut(256, 0xEE);
    EXPECT_EQ(key.Crypt(generated.m_modulus.data(), static_cast<uint32_t>(generated.m_modulus.size()), zeroOut.data(),
                        256),
              0u);
    EXPECT_EQ(key.Crypt(nullptr, 0, zeroOut.data(), 256), 0u);
    EXPECT_EQ(zeroOut, Bytes(256, 0xEE));

    // In place: the input buffer receives the result.
    Bytes inPlace(128, 0);
    inPlace[127] = 7;
    const Bytes expected = ReferenceCrypt(generated.m_modulus, generated.m_exponent, inPlace);
    // The capacity equals the modulus length, which is enough for every possible result.
    const uint32_t count = key.Crypt(inPlace.data(), 128, inPlace.data(), 128);
    inPlace.resize(count);
    EXPECT_EQ(inPlace, expected);
    EVP_PKEY_free(generated.m_key);
}

TEST(Rsa, TheStaticDataKeyIsMadeFromTheConfiguredHex)
{
    // The default build has no key; the host configures one before first use.
    ASSERT_TRUE(Aerie::ConfigureStaticDataPublicKey("00c5113f81", "010001"));
    const Aerie::RsaPublicKey* key = Aerie::GetStaticDataPublicKey();
    ASSERT_NE(key, nullptr);
    EXPECT_EQ(key, Aerie::GetStaticDataPublicKey());
    // Refused although both texts are valid hex, because the key above is already in use.
    EXPECT_FALSE(Aerie::ConfigureStaticDataPublicKey("00c5113f81", "03"));
    const Bytes input = {0x42};
    EXPECT_EQ(Crypt(*key, input), ReferenceCrypt({0xC5, 0x11, 0x3F, 0x81}, {0x01, 0x00, 0x01}, input));
}

} // namespace
