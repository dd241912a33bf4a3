#include "online/client/crypto/cipher.h"

#include <openssl/evp.h>

#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace
{

std::vector<uint8_t> Hex(const char* text)
{
    std::vector<uint8_t> bytes;
    for (size_t i = 0; text[i] != '\0' && text[i + 1] != '\0'; i += 2)
        bytes.push_back(static_cast<uint8_t>(std::stoi(std::string(text + i, 2), nullptr, 16)));
    return bytes;
}

Aerie::Aes128CbcCipher MakeCipher(const std::vector<uint8_t>& key, const std::vector<uint8_t>& iv)
{
    Aerie::Aes128CbcCipher cipher;
    cipher.SetKeyAndIv(reinterpret_cast<const char*>(key.data()), reinterpret_cast<const char*>(iv.data()));
    return cipher;
}

// OpenSSL's CBC without padding over the input zero-filled to whole blocks.
std::vector<uint8_t> ReferenceEncrypt(const char* key, const char* iv, const std::vector<uint8_t>& plain)
{
    std::vector<uint8_t> padded(plain);
    padded.resize(Aerie::RoundUp16(static_cast<uint32_t>(plain.size())), 0);
    std::vector<uint8_t> out(padded.size() + 16);
    EVP_CIPHER_CTX* context = EVP_CIPHER_CTX_new();
    EVP_EncryptInit_ex(context, EVP_aes_128_cbc(), nullptr, reinterpret_cast<const unsigned char*>(key),
                       reinterpret_cast<const unsigned char*>(iv));
    EVP_CIPHER_CTX_set_padding(context, 0);
    int written = 0;
    int last = 0;
    EVP_EncryptUpdate(context, out.data(), &written, padded.data(), static_cast<int>(padded.size()));
    EVP_EncryptFinal_ex(context, out.data() + written, &last);
    EVP_CIPHER_CTX_free(context);
    out.resize(static_cast<size_t>(written + last));
    return out;
}

TEST(Cipher, MatchesThePublishedVectors)
{
    // FIPS-197 appendix C.1: one block, so CBC with a zero IV is the bare cipher.
    const std::vector<uint8_t> fipsKey = Hex("000102030405060708090a0b0c0d0e0f");
    const Aerie::Aes128CbcCipher fips = MakeCipher(fipsKey, std::vector<uint8_t>(16, 0));
    const std::vector<uint8_t> fipsPlain = Hex("00112233445566778899aabbccddeeff");
    std::vector<uint8_t> block(16);
    fips.EncryptBlocks(fipsPlain.data(), 16, block.data());
    EXPECT_EQ(block, Hex("69c4e0d86a7b0430d8cdb78070b4c55a"));
    fips.DecryptBlocks(block.data(), 16, block.data());
    EXPECT_EQ(block, fipsPlain);

    // SP 800-38A F.2.1 and F.2.2: four chained blocks.
    const Aerie::Aes128CbcCipher cbc =
        MakeCipher(Hex("2b7e151628aed2a6abf7158809cf4f3c"), Hex("000102030405060708090a0b0c0d0e0f"));
    const std::vector<uint8_t> plain = Hex("6bc1bee22e409f96e93d7e117393172aae2d8a571e03ac9c9eb76fac45af8e51"
                                           "30c81c46a35ce411e5fbc1191a0a52eff69f2445df4f9b17ad2b417be66c3710");
    const std::vector<uint8_t> expected = Hex("7649abac8119b246cee98e9b12e9197d5086cb9b507219ee95db113a917678b2"
                                              "73bed6b8e3c1743b7116e69e222295163ff1caa1681fac09120eca307586e1a7");
    std::vector<uint8_t> out(64);
    cbc.EncryptBlocks(plain.data(), 64, out.data());
    EXPECT_EQ(out, expected);
    // In place, as the decryption routine allows.
    cbc.DecryptBlocks(out.data(), 64, out.data());
    EXPECT_EQ(out, plain);
}

TEST(Cipher, PadsWithZerosToWholeBlocksAndRestartsFromTheIv)
{
    Aerie::Cipher& cipher = Aerie::GetWireCipher();
    const std::string sixteen = "0123456789abcdef";
    const std::string seventeen = sixteen + "g";
    std::string first;
    std::string second;
    cipher.EncryptPadded(sixteen.data(), 16, first);
    EXPECT_EQ(first.size(), 16u);
    cipher.EncryptPadded(sixteen.data(), 16, second);
    EXPECT_EQ(first, second);

    std::string longer;
    cipher.EncryptString(seventeen.c_str(), longer);
    ASSERT_EQ(longer.size(), 32u);
    // Equal plaintext prefixes give equal ciphertext prefixes: every message chains from the IV.
    EXPECT_EQ(longer.substr(0, 16), first);

    std::string plain;
    cipher.DecryptPadded(longer.data(), 32, plain);
    ASSERT_EQ(plain.size(), 32u);
    EXPECT_EQ(plain.substr(0, 17), seventeen);
    EXPECT_EQ(plain.substr(17), std::string(15, '\0'));
    EXPECT_EQ(plain.c_str()[32], '\0');

    std::string empty;
    cipher.EncryptPadded("", 0, empty);
    EXPECT_TRUE(empty.empty());
}

TEST(Cipher, EncryptBlocksReadsOnlyTheBytesItIsGiven)
{
    // A heap block of exactly 17 bytes: reading the 18th is an AddressSanitizer error.
    const std::unique_ptr<uint8_t[]> input(new uint8_t[17]);
    std::memset(input.get(), 'x', 17);
    std::vector<uint8_t> out(32);
    Aerie::GetFileCipher().EncryptBlocks(input.get(), 17, out.data());
    std::vector<uint8_t> plain(32);
    Aerie::GetFileCipher().DecryptBlocks(out.data(), 32, plain.data());
    EXPECT_EQ(std::string(plain.begin(), plain.begin() + 17), std::string(17, 'x'));
    EXPECT_EQ(std::vector<uint8_t>(plain.begin() + 17, plain.end()), std::vector<uint8_t>(15, 0));
}

TEST(Cipher, AgreesWithOpenSslOverRandomLengthsForBothShippedKeys)
{
    struct Pair
    {
        Aerie::Cipher& m_cipher;
        const char* m_key;
        const char* m_iv;
    };
    const Pair pairs[] = {{Aerie::GetWireCipher(), "E4F29A0C7B3D6E15", "3F0E6C2B9D4A7E60"},
                          {Aerie::GetFileCipher(), "Rt8kWm3yPv6nQe2H", "Dj5sLx7cTb1gVo4K"}};
    std::mt19937 random(68);
    for (const Pair& pair : pairs)
    {
        for (int round = 0; round < 1000; ++round)
        {
            std::vector<uint8_t> plain(random() % 4097);
            for (uint8_t& byte : plain)
                byte = static_cast<uint8_t>(random());
            std::string encrypted;
            pair.m_cipher.EncryptPadded(plain.data(), static_cast<uint32_t>(plain.size()), encrypted);
            const std::vector<uint8_t> reference = ReferenceEncrypt(pair.m_key, pair.m_iv, plain);
            ASSERT_EQ(std::vector<uint8_t>(encrypted.begin(), encrypted.end()), reference) << plain.size();
            std::string decrypted;
            pair.m_cipher.DecryptPadded(encrypted.data(), static_cast<uint32_t>(encrypted.size()), decrypted);
            ASSERT_EQ(decrypted.substr(0, plain.size()), std::string(plain.begin(), plain.end()));
        }
    }
}

TEST(Cipher, KeysCannotChangeOnceInUse)
{
    (void)Aerie::GetWireCipher();
    EXPECT_FALSE(Aerie::ConfigureWireCipher("AAAAAAAAAAAAAAAA", nullptr));
    EXPECT_EQ(Aerie::RoundUp16(0), 0u);
    EXPECT_EQ(Aerie::RoundUp16(1), 16u);
    EXPECT_EQ(Aerie::RoundUp16(16), 16u);
    EXPECT_EQ(Aerie::RoundUp16(17), 32u);
}

} // namespace
