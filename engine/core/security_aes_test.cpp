/*
 * Checks the engine's AES-128 CBC code against published vectors, against OpenSSL on random input
 * and against the state its context keeps between calls. Encrypt and Decrypt set up a fresh
 * context on each call and so start from the given IV, while tests that hold a context themselves
 * watch how its chain moves on. OpenSslCbc serves as the independent reference. The last test goes
 * through the AESEncryption class instead, with CbcEncryption supplying the mode and the two CBC
 * functions.
 */
#include "engine/core/aes.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace
{

typedef std::vector<unsigned char> Bytes;

// Reads two digits per byte, so "2b7e" gives 0x2b, 0x7e. The i + 1 bound drops an odd last digit
// instead of pairing it with nothing.
Bytes FromHex(const std::string& hex)
{
    Bytes bytes;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
    {
        bytes.push_back(static_cast<unsigned char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    }
    return bytes;
}

// NIST SP 800-38A, F.2.1 (CBC-AES128.Encrypt) and F.2.2 (CBC-AES128.Decrypt).
const Bytes c_sp800Key = FromHex("2b7e151628aed2a6abf7158809cf4f3c");
const Bytes c_sp800Iv = FromHex("000102030405060708090a0b0c0d0e0f");
// Four 16-byte blocks, one per line. The tests below rely on the total of 64 bytes for their
// buffer sizes and split points.
const Bytes c_sp800Plain = FromHex("6bc1bee22e409f96e93d7e117393172a"
                                   "ae2d8a571e03ac9c9eb76fac45af8e51"
                                   "30c81c46a35ce411e5fbc1191a0a52ef"
                                   "f69f2445df4f9b17ad2b417be66c3710");
const Bytes c_sp800Cipher = FromHex("7649abac8119b246cee98e9b12e9197d"
                                    "5086cb9b507219ee95db113a917678b2"
                                    "73bed6b8e3c1743b7116e69e22229516"
                                    "3ff1caa1681fac09120eca307586e1a7");

// The output is rounded up to whole blocks because a short last block is padded: 20 bytes need (20
// + 15) / 16 * 16 = 32. An empty iv is handed on as a null pointer.
Bytes Encrypt(const Bytes& key, const Bytes& iv, const Bytes& plain)
{
    AESLib::_AesCtx_ ctx;
    // EXPECT and not ASSERT: a failing ASSERT returns without a value, which does not compile in a
    // function returning Bytes.
    EXPECT_TRUE(AESLib::AesSetKey(&ctx, 1, key.data(), iv.empty() ? nullptr : iv.data()));
    Bytes out((plain.size() + 15) / 16 * 16);
    EXPECT_TRUE(AESLib::AesEncryptCBC(&ctx, out.data(), plain.data(), static_cast<unsigned>(plain.size())));
    return out;
}

// No padding is removed, so the output is as long as the ciphertext, and text that was padded on
// encryption comes back with its zeros.
Bytes Decrypt(const Bytes& key, const Bytes& iv, const Bytes& cipher)
{
    AESLib::_AesCtx_ ctx;
    EXPECT_TRUE(AESLib::AesSetKey(&ctx, 1, key.data(), iv.empty() ? nullptr : iv.data()));
    Bytes out(cipher.size());
    EXPECT_TRUE(AESLib::AesDecryptCBC(&ctx, out.data(), cipher.data(), static_cast<unsigned>(cipher.size())));
    return out;
}

Bytes OpenSslCbc(bool encrypt, const Bytes& key, const Bytes& iv, const Bytes& input)
{
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    EXPECT_EQ(1, EVP_CipherInit_ex(ctx, EVP_aes_128_cbc(), nullptr, key.data(), iv.data(), encrypt ? 1 : 0));
    // With padding left on, OpenSSL would append a whole extra block when encrypting and look for
    // padding to strip when decrypting, and neither would match our output.
    EVP_CIPHER_CTX_set_padding(ctx, 0);
    // One spare block, the room EVP_CipherUpdate may ask for beyond the input length.
    Bytes out(input.size() + 16);
    int written = 0;
    int last = 0;
    EXPECT_EQ(1, EVP_CipherUpdate(ctx, out.data(), &written, input.data(), static_cast<int>(input.size())));
    // With padding off this adds no bytes, but it fails if the input was not made of whole blocks.
    EXPECT_EQ(1, EVP_CipherFinal_ex(ctx, out.data() + written, &last));
    EVP_CIPHER_CTX_free(ctx);
    out.resize(static_cast<size_t>(written + last));
    return out;
}

// The cipher variant the configuration and online callers use.
class CbcEncryption : public Plinth::AESEncryption
{
public:
    // The same mode value that the helpers above pass to AesSetKey.
    int GetBlockMode() const override { return 1; }
    AESLib::AesCryptFunction GetEncryptFunction() const override { return &AESLib::AesEncryptCBC; }
    AESLib::AesCryptFunction GetDecryptFunction() const override { return &AESLib::AesDecryptCBC; }
};

// Each vector runs in both directions between separate buffers, then again in both directions
// within one buffer.
TEST(AesCbc, KnownAnswerVectors)
{
    struct Case
    {
        const char* name;
        Bytes key, iv, plain, cipher;
    };
    const Case cases[] = {
        {"SP 800-38A F.2.1/F.2.2", c_sp800Key, c_sp800Iv, c_sp800Plain, c_sp800Cipher},
        // FIPS-197 appendix B and C.1 single blocks: with a zero IV, CBC of one block is the bare cipher.
        {"FIPS-197 B", c_sp800Key, Bytes(16, 0), FromHex("3243f6a8885a308d313198a2e0370734"),
         FromHex("3925841d02dc09fbdc118597196a0b32")},
        {"FIPS-197 C.1", FromHex("000102030405060708090a0b0c0d0e0f"), Bytes(16, 0),
         FromHex("00112233445566778899aabbccddeeff"), FromHex("69c4e0d86a7b0430d8cdb78070b4c55a")},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.cipher, Encrypt(c.key, c.iv, c.plain));
        EXPECT_EQ(c.plain, Decrypt(c.key, c.iv, c.cipher));

        // In place, through the same buffer.
        AESLib::_AesCtx_ ctx;
        Bytes buffer = c.plain;
        ASSERT_TRUE(AESLib::AesSetKey(&ctx, 1, c.key.data(), c.iv.data()));
        ASSERT_TRUE(
            AESLib::AesEncryptCBC(&ctx, buffer.data(), buffer.data(), static_cast<unsigned>(buffer.size())));
        EXPECT_EQ(c.cipher, buffer);
        // Encrypting moved the chain on to the last cipher block. Setting the key again puts the
        // IV back, which the first block needs to decrypt.
        ASSERT_TRUE(AESLib::AesSetKey(&ctx, 1, c.key.data(), c.iv.data()));
        // Decrypting in place is the harder case: each cipher block is still needed to chain the
        // next one after plaintext has replaced it in the buffer.
        ASSERT_TRUE(
            AESLib::AesDecryptCBC(&ctx, buffer.data(), buffer.data(), static_cast<unsigned>(buffer.size())));
        EXPECT_EQ(c.plain, buffer);
    }
}

TEST(AesCbc, KeyScheduleMatchesFips197AppendixA)
{
    // Eleven round keys of four words each; the last one starts at word 40.
    uint32_t keys[44];
    AESLib::KeyExpansion(c_sp800Key.data(), keys);
    // Words are compared as numbers with the first key byte on top: bytes 2b 7e 15 16 read as
    // 0x2b7e1516.
    EXPECT_EQ(0x2b7e1516u, keys[0]);
    EXPECT_EQ(0xa0fafe17u, keys[4]);
    EXPECT_EQ(0xd014f9a8u, keys[40]);
    EXPECT_EQ(0xb6630ca6u, keys[43]);

    // Decryption keys: the schedule reversed, the inner round keys through InvMixColumns.
    AESLib::_AesCtx_ ctx;
    ASSERT_TRUE(AESLib::AesSetKey(&ctx, 2, c_sp800Key.data(), nullptr));
    // Decryption round key r is encryption round key 10 - r, so words 0 to 3 here are words 40 to
    // 43 there, and the other way round at the far end. These two outer keys are copied unchanged.
    EXPECT_EQ(0, std::memcmp(ctx.m_decryptKeys, keys + 40, 16));
    EXPECT_EQ(0, std::memcmp(ctx.m_decryptKeys + 40, keys, 16));
    uint32_t inner[4];
    // Decryption words 12 to 15 are round key 3, which comes from encryption round key 10 - 3 = 7.
    AESLib::InvMixColumnsDecKey(inner, keys + 4 * 7);
    EXPECT_EQ(0, std::memcmp(ctx.m_decryptKeys + 12, inner, 16));
    EXPECT_EQ(16u, ctx.m_blockLength);
    EXPECT_EQ(Bytes(16, 0), Bytes(ctx.m_chain, ctx.m_chain + 16)); // null IV
}

// The context must end each call holding the last cipher block, as that is what the next block
// chains from. Split calls then give the same bytes as a single call over all 64.
TEST(AesCbc, ConsecutiveCallsContinueOneStream)
{
    for (bool inPlace : {false, true})
    {
        SCOPED_TRACE(inPlace ? "in place" : "separate buffers");
        AESLib::_AesCtx_ ctx;
        ASSERT_TRUE(AESLib::AesSetKey(&ctx, 1, c_sp800Key.data(), c_sp800Iv.data()));
        Bytes out = inPlace ? c_sp800Plain : Bytes(64);
        // In the in-place run source has to point into out itself; a pointer to the constant would
        // quietly test separate buffers twice.
        const unsigned char* source = inPlace ? out.data() : c_sp800Plain.data();
        ASSERT_TRUE(AESLib::AesEncryptCBC(&ctx, out.data(), source, 32));
        ASSERT_TRUE(AESLib::AesEncryptCBC(&ctx, out.data() + 32, source + 32, 32));
        EXPECT_EQ(c_sp800Cipher, out);
        EXPECT_EQ(0, std::memcmp(ctx.m_chain, c_sp800Cipher.data() + 48, 16));

        // Back to the IV, since the chain now holds the last cipher block of the encryption.
        ASSERT_TRUE(AESLib::AesSetKey(&ctx, 1, c_sp800Key.data(), c_sp800Iv.data()));
        Bytes plain = inPlace ? c_sp800Cipher : Bytes(64);
        source = inPlace ? plain.data() : c_sp800Cipher.data();
        ASSERT_TRUE(AESLib::AesDecryptCBC(&ctx, plain.data(), source, 16));
        // This call chains its first block from cipher bytes 0 to 15, which the call before has
        // already overwritten in the in-place run. The value can only come from the context.
        ASSERT_TRUE(AESLib::AesDecryptCBC(&ctx, plain.data() + 16, source + 16, 48));
        EXPECT_EQ(c_sp800Plain, plain);
        // After decrypting, the chain is the last ciphertext block read, not the plaintext written
        // over it.
        EXPECT_EQ(0, std::memcmp(ctx.m_chain, c_sp800Cipher.data() + 48, 16));
    }
}

TEST(AesCbc, PartialBlocks)
{
    // Encryption pads a partial last block with zero bytes and writes the whole block.
    Bytes plain(c_sp800Plain.begin(), c_sp800Plain.begin() + 20);
    // 20 bytes are one whole block and 4 bytes more, so 12 zeros complete the second block.
    Bytes padded = plain;
    padded.resize(32, 0);
    EXPECT_EQ(Encrypt(c_sp800Key, c_sp800Iv, padded), Encrypt(c_sp800Key, c_sp800Iv, plain));

    // Decryption of anything but whole blocks is refused without touching the output or the chain.
    AESLib::_AesCtx_ ctx;
    ASSERT_TRUE(AESLib::AesSetKey(&ctx, 1, c_sp800Key.data(), c_sp800Iv.data()));
    // One byte, one short of a block, one past a block and one short of the full 64.
    for (unsigned length : {1u, 15u, 17u, 63u})
    {
        Bytes out(64, 0xee);
        EXPECT_FALSE(AESLib::AesDecryptCBC(&ctx, out.data(), c_sp800Cipher.data(), length)) << length;
        Bytes buffer = c_sp800Cipher;
        EXPECT_FALSE(AESLib::AesDecryptCBC(&ctx, buffer.data(), buffer.data(), length)) << length;
        EXPECT_EQ(Bytes(64, 0xee), out);
        EXPECT_EQ(c_sp800Cipher, buffer);
    }
    // Checked once after the eight refused calls: had one of them moved the chain, the IV would no
    // longer be there.
    EXPECT_EQ(c_sp800Iv, Bytes(ctx.m_chain, ctx.m_chain + 16));
    EXPECT_FALSE(AESLib::AesSetKey(nullptr, 1, c_sp800Key.data(), nullptr));
    EXPECT_FALSE(AESLib::AesSetKey(&ctx, 1, nullptr, nullptr));
}

TEST(AesCbc, AgreesWithOpenSslOnRandomInputs)
{
    // The fixed seed lets a failing iteration be repeated.
    std::mt19937 random(20240611);
    std::uniform_int_distribution<int> byte(0, 255);
    auto randomBytes = [&](size_t count)
    {
        Bytes bytes(count);
        for (unsigned char& b : bytes)
        {
            b = static_cast<unsigned char>(byte(random));
        }
        return bytes;
    };
    for (int iteration = 0; iteration < 200; ++iteration)
    {
        const Bytes key = randomBytes(16);
        const Bytes iv = randomBytes(16);
        // From 0 to 64 whole blocks, so empty input can come up too.
        const Bytes data = randomBytes(16 * static_cast<size_t>(random() % 65));
        SCOPED_TRACE(iteration);
        EXPECT_EQ(OpenSslCbc(true, key, iv, data), Encrypt(key, iv, data));
        // The same random bytes serve as ciphertext: without padding to check, CBC decrypts any
        // whole blocks.
        EXPECT_EQ(OpenSslCbc(false, key, iv, data), Decrypt(key, iv, data));
    }
}

TEST(AesEncryptionObject, DecryptBytesRestartsFromTheStoredIv)
{
    CbcEncryption cipher;
    // The IV begins with a zero byte, so this also fails if Init reads its arguments as terminated
    // strings.
    cipher.Init(reinterpret_cast<const char*>(c_sp800Key.data()),
                reinterpret_cast<const char*>(c_sp800Iv.data()));

    Bytes out(64);
    ASSERT_TRUE(cipher.DecryptBytes(c_sp800Cipher.data(), 64, out.data()));
    EXPECT_EQ(c_sp800Plain, out);
    // Unlike the plain functions, a second call on the object must not continue from the first, so
    // the same input gives the same output.
    ASSERT_TRUE(cipher.DecryptBytes(c_sp800Cipher.data(), 64, out.data()));
    EXPECT_EQ(c_sp800Plain, out);

    // The second half alone chains from the IV, not from the first half.
    Bytes half(32);
    ASSERT_TRUE(cipher.DecryptBytes(c_sp800Cipher.data() + 32, 32, half.data()));
    EXPECT_EQ(Decrypt(c_sp800Key, c_sp800Iv, Bytes(c_sp800Cipher.begin() + 32, c_sp800Cipher.end())), half);
    // Only the first of the two blocks differs: the second chains from the cipher block before it,
    // which is present in the input.
    EXPECT_NE(Bytes(c_sp800Plain.begin() + 32, c_sp800Plain.end()), half);

    Bytes buffer = c_sp800Cipher;
    ASSERT_TRUE(cipher.DecryptBytes(buffer.data(), 64, buffer.data()));
    EXPECT_EQ(c_sp800Plain, buffer);

    Bytes untouched(64, 0x5a);
    // 40 is not a multiple of 16, so the call is refused before it writes.
    EXPECT_FALSE(cipher.DecryptBytes(c_sp800Cipher.data(), 40, untouched.data()));
    EXPECT_FALSE(cipher.DecryptBytes(nullptr, 16, untouched.data()));
    EXPECT_EQ(Bytes(64, 0x5a), untouched);
    // Zero bytes count as whole blocks: there is nothing to do, and the call succeeds.
    EXPECT_TRUE(cipher.DecryptBytes(c_sp800Cipher.data(), 0, untouched.data()));
}

} // namespace
