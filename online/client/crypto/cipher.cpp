#include "online/client/crypto/cipher.h"

#include <array>
#include <cstring>
#include <vector>

// The keys come from the build settings alone (the root CMakeLists.txt carries the shipped values).
#if !defined(AERIE_WIRE_KEY) || !defined(AERIE_WIRE_IV) || !defined(AERIE_FILE_KEY) || !defined(AERIE_FILE_IV)
#error "the online client's cipher settings are missing"
#endif

static_assert(sizeof(AERIE_WIRE_KEY) == 17 && sizeof(AERIE_WIRE_IV) == 17, "the wire key and IV are 16 characters");
static_assert(sizeof(AERIE_FILE_KEY) == 17 && sizeof(AERIE_FILE_IV) == 17, "the file key and IV are 16 characters");

namespace Aerie
{
namespace
{

constexpr uint8_t Times2(uint8_t x)
{
    return static_cast<uint8_t>((x << 1) ^ ((x & 0x80) != 0 ? 0x1b : 0));
}

constexpr uint8_t Multiply(uint8_t a, uint8_t b)
{
    uint8_t result = 0;
    while (b != 0)
    {
        if ((b & 1) != 0)
            result ^= a;
        a = Times2(a);
        b >>= 1;
    }
    return result;
}

constexpr uint32_t Word(uint8_t b0, uint8_t b1, uint8_t b2, uint8_t b3)
{
    return (static_cast<uint32_t>(b0) << 24) | (static_cast<uint32_t>(b1) << 16) | (static_cast<uint32_t>(b2) << 8) | b3;
}

constexpr uint32_t Rotate8(uint32_t w)
{
    return (w >> 8) | (w << 24);
}

// The S-boxes and the four combined round tables of each direction, built at compile time from the
// field arithmetic rather than typed in.
struct Tables
{
    uint8_t m_sbox[256] = {};
    uint8_t m_inverse[256] = {};
    uint32_t m_encrypt[4][256] = {};
    uint32_t m_decrypt[4][256] = {};

    constexpr Tables()
    {
        uint8_t p = 1;
        uint8_t q = 1;
        do
        {
            // p runs over the field by powers of 3, q by powers of 3's inverse, so q = 1 / p.
            p = static_cast<uint8_t>(p ^ Times2(p));
            q = static_cast<uint8_t>(q ^ (q << 1));
            q = static_cast<uint8_t>(q ^ (q << 2));
            q = static_cast<uint8_t>(q ^ (q << 4));
            if ((q & 0x80) != 0)
                q ^= 0x09;
            const uint8_t affine = static_cast<uint8_t>(q ^ static_cast<uint8_t>((q << 1) | (q >> 7)) ^
                                                        static_cast<uint8_t>((q << 2) | (q >> 6)) ^
                                                        static_cast<uint8_t>((q << 3) | (q >> 5)) ^
                                                        static_cast<uint8_t>((q << 4) | (q >> 4)) ^ 0x63);
            m_sbox[p] = affine;
        } while (p != 1);
        m_sbox[0] = 0x63;
        for (int i = 0; i < 256; ++i)
            m_inverse[m_sbox[i]] = static_cast<uint8_t>(i);
        for (int i = 0; i < 256; ++i)
        {
            const uint8_t s = m_sbox[i];
            uint32_t e = Word(Multiply(s, 2), s, s, Multiply(s, 3));
            const uint8_t v = m_inverse[i];
            uint32_t d = Word(Multiply(v, 14), Multiply(v, 9), Multiply(v, 13), Multiply(v, 11));
            for (int t = 0; t < 4; ++t)
            {
                m_encrypt[t][i] = e;
                m_decrypt[t][i] = d;
                e = Rotate8(e);
                d = Rotate8(d);
            }
        }
    }
};

constexpr Tables c_tables;

uint32_t Load(const uint8_t* bytes)
{
    uint32_t w;
    std::memcpy(&w, bytes, 4);
    return __builtin_bswap32(w);
}

void Store(uint32_t w, uint8_t* bytes)
{
    w = __builtin_bswap32(w);
    std::memcpy(bytes, &w, 4);
}

uint32_t SubWord(uint32_t w)
{
    const uint8_t* s = c_tables.m_sbox;
    return Word(s[w >> 24], s[(w >> 16) & 0xff], s[(w >> 8) & 0xff], s[w & 0xff]);
}

// InvMixColumns of one round-key word, through the decryption tables and the S-box.
uint32_t InvMix(uint32_t w)
{
    const uint8_t* s = c_tables.m_sbox;
    return c_tables.m_decrypt[0][s[w >> 24]] ^ c_tables.m_decrypt[1][s[(w >> 16) & 0xff]] ^
           c_tables.m_decrypt[2][s[(w >> 8) & 0xff]] ^ c_tables.m_decrypt[3][s[w & 0xff]];
}

void EncryptBlock(const uint32_t* k, const uint8_t in[16], uint8_t out[16])
{
    const auto& T = c_tables.m_encrypt;
    uint32_t s0 = Load(in) ^ k[0], s1 = Load(in + 4) ^ k[1], s2 = Load(in + 8) ^ k[2], s3 = Load(in + 12) ^ k[3];
    for (int round = 1; round < 10; ++round)
    {
        k += 4;
        const uint32_t t0 = T[0][s0 >> 24] ^ T[1][(s1 >> 16) & 0xff] ^ T[2][(s2 >> 8) & 0xff] ^ T[3][s3 & 0xff] ^ k[0];
        const uint32_t t1 = T[0][s1 >> 24] ^ T[1][(s2 >> 16) & 0xff] ^ T[2][(s3 >> 8) & 0xff] ^ T[3][s0 & 0xff] ^ k[1];
        const uint32_t t2 = T[0][s2 >> 24] ^ T[1][(s3 >> 16) & 0xff] ^ T[2][(s0 >> 8) & 0xff] ^ T[3][s1 & 0xff] ^ k[2];
        const uint32_t t3 = T[0][s3 >> 24] ^ T[1][(s0 >> 16) & 0xff] ^ T[2][(s1 >> 8) & 0xff] ^ T[3][s2 & 0xff] ^ k[3];
        s0 = t0;
        s1 = t1;
        s2 = t2;
        s3 = t3;
    }
    k += 4;
    const uint8_t* S = c_tables.m_sbox;
    Store(Word(S[s0 >> 24], S[(s1 >> 16) & 0xff], S[(s2 >> 8) & 0xff], S[s3 & 0xff]) ^ k[0], out);
    Store(Word(S[s1 >> 24], S[(s2 >> 16) & 0xff], S[(s3 >> 8) & 0xff], S[s0 & 0xff]) ^ k[1], out + 4);
    Store(Word(S[s2 >> 24], S[(s3 >> 16) & 0xff], S[(s0 >> 8) & 0xff], S[s1 & 0xff]) ^ k[2], out + 8);
    Store(Word(S[s3 >> 24], S[(s0 >> 16) & 0xff], S[(s1 >> 8) & 0xff], S[s2 & 0xff]) ^ k[3], out + 12);
}

// Decrypts Count blocks side by side. CBC decryption has no chain between the block decryptions
// themselves, so interleaving independent blocks lets the table loads of one hide the latency of
// another's; one block at a time, every round waits on the previous round's loads.
template <int Count>
void DecryptBlocks(const uint32_t* k, const uint8_t* in, uint8_t* out)
{
    const auto& T = c_tables.m_decrypt;
    uint32_t s[Count][4];
#pragma GCC unroll 2
    for (int b = 0; b < Count; ++b)
    {
        s[b][0] = Load(in + 16 * b) ^ k[0];
        s[b][1] = Load(in + 16 * b + 4) ^ k[1];
        s[b][2] = Load(in + 16 * b + 8) ^ k[2];
        s[b][3] = Load(in + 16 * b + 12) ^ k[3];
    }
#pragma GCC unroll 9
    for (int round = 1; round < 10; ++round)
    {
        k += 4;
#pragma GCC unroll 2
        for (int b = 0; b < Count; ++b)
        {
            // Each state word gives one byte to each word of the next state; taking its bytes from
            // the low end and shifting it down once costs fewer operations than four separate
            // shift-and-mask extractions.
            uint32_t t0 = k[0], t1 = k[1], t2 = k[2], t3 = k[3];
            uint32_t w = s[b][0];
            t3 ^= T[3][w & 0xff];
            t2 ^= T[2][(w >> 8) & 0xff];
            w >>= 16;
            t1 ^= T[1][w & 0xff];
            t0 ^= T[0][w >> 8];
            w = s[b][1];
            t0 ^= T[3][w & 0xff];
            t3 ^= T[2][(w >> 8) & 0xff];
            w >>= 16;
            t2 ^= T[1][w & 0xff];
            t1 ^= T[0][w >> 8];
            w = s[b][2];
            t1 ^= T[3][w & 0xff];
            t0 ^= T[2][(w >> 8) & 0xff];
            w >>= 16;
            t3 ^= T[1][w & 0xff];
            t2 ^= T[0][w >> 8];
            w = s[b][3];
            t2 ^= T[3][w & 0xff];
            t1 ^= T[2][(w >> 8) & 0xff];
            w >>= 16;
            t0 ^= T[1][w & 0xff];
            t3 ^= T[0][w >> 8];
            s[b][0] = t0;
            s[b][1] = t1;
            s[b][2] = t2;
            s[b][3] = t3;
        }
    }
    k += 4;
    const uint8_t* S = c_tables.m_inverse;
#pragma GCC unroll 2
    for (int b = 0; b < Count; ++b)
    {
        const uint32_t s0 = s[b][0], s1 = s[b][1], s2 = s[b][2], s3 = s[b][3];
        uint8_t* o = out + 16 * b;
        Store(Word(S[s0 >> 24], S[(s3 >> 16) & 0xff], S[(s2 >> 8) & 0xff], S[s1 & 0xff]) ^ k[0], o);
        Store(Word(S[s1 >> 24], S[(s0 >> 16) & 0xff], S[(s3 >> 8) & 0xff], S[s2 & 0xff]) ^ k[1], o + 4);
        Store(Word(S[s2 >> 24], S[(s1 >> 16) & 0xff], S[(s0 >> 8) & 0xff], S[s3 & 0xff]) ^ k[2], o + 8);
        Store(Word(S[s3 >> 24], S[(s2 >> 16) & 0xff], S[(s1 >> 8) & 0xff], S[s0 & 0xff]) ^ k[3], o + 12);
    }
}

// How many blocks CBC decryption interleaves: two gave the best throughput; at four and more the
// states no longer fit in registers and the spills cost more than the overlap gains.
constexpr uint32_t c_decryptGroup = 2;

struct Settings
{
    char m_key[17];
    char m_iv[17];
    bool m_used = false;
};

Settings s_wireSettings = {AERIE_WIRE_KEY, AERIE_WIRE_IV, false};
Settings s_fileSettings = {AERIE_FILE_KEY, AERIE_FILE_IV, false};

bool Configure(Settings& settings, const char* key, const char* iv)
{
    if (settings.m_used)
        return false;
    if ((key != nullptr && std::strlen(key) != 16) || (iv != nullptr && std::strlen(iv) != 16))
        return false;
    if (key != nullptr)
        std::memcpy(settings.m_key, key, 17);
    if (iv != nullptr)
        std::memcpy(settings.m_iv, iv, 17);
    return true;
}

Cipher& Instance(Settings& settings, Aes128CbcCipher& cipher)
{
    if (!settings.m_used)
    {
        settings.m_used = true;
        cipher.SetKeyAndIv(settings.m_key, settings.m_iv);
    }
    return cipher;
}

} // namespace

bool AesContext::Init(int keySizeCode, const uint8_t key[16], const uint8_t* iv)
{
    if (keySizeCode != 1)
        return false;
    static constexpr uint8_t c_roundConstants[10] = {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80, 0x1b, 0x36};
    for (int i = 0; i < 4; ++i)
        m_encryptKeys[i] = Load(key + 4 * i);
    for (int i = 4; i < 44; ++i)
    {
        uint32_t w = m_encryptKeys[i - 1];
        if (i % 4 == 0)
            w = SubWord((w << 8) | (w >> 24)) ^ (static_cast<uint32_t>(c_roundConstants[i / 4 - 1]) << 24);
        m_encryptKeys[i] = m_encryptKeys[i - 4] ^ w;
    }
    // The equivalent inverse cipher: round keys in reverse order, InvMixColumns on the inner ones.
    for (int round = 0; round <= 10; ++round)
    {
        for (int j = 0; j < 4; ++j)
        {
            const uint32_t w = m_encryptKeys[4 * (10 - round) + j];
            m_decryptKeys[4 * round + j] = (round == 0 || round == 10) ? w : InvMix(w);
        }
    }
    m_blockSize = 16;
    if (iv != nullptr)
        std::memcpy(m_chain, iv, 16);
    else
        std::memset(m_chain, 0, 16);
    return true;
}

void AesCbcEncrypt(AesContext& context, const uint8_t* source, uint8_t* destination, uint32_t blocks)
{
    uint8_t block[16];
    for (uint32_t b = 0; b < blocks; ++b)
    {
        for (int i = 0; i < 16; ++i)
            block[i] = static_cast<uint8_t>(source[16 * b + i] ^ context.m_chain[i]);
        EncryptBlock(context.m_encryptKeys, block, context.m_chain);
        std::memcpy(destination + 16 * b, context.m_chain, 16);
    }
}

void AesCbcDecrypt(AesContext& context, const uint8_t* source, uint8_t* destination, uint32_t blocks)
{
    // The ciphertext of a group is kept before it is overwritten, so decrypting in place works.
    uint8_t cipherBlocks[16 * c_decryptGroup];
    uint8_t plain[16 * c_decryptGroup];
    uint32_t b = 0;
    for (; b + c_decryptGroup <= blocks; b += c_decryptGroup)
    {
        std::memcpy(cipherBlocks, source + 16 * b, sizeof(cipherBlocks));
        DecryptBlocks<c_decryptGroup>(context.m_decryptKeys, cipherBlocks, plain);
        uint8_t* out = destination + 16 * b;
        for (int i = 0; i < 16; ++i)
            out[i] = static_cast<uint8_t>(plain[i] ^ context.m_chain[i]);
        for (uint32_t i = 16; i < sizeof(plain); ++i)
            out[i] = static_cast<uint8_t>(plain[i] ^ cipherBlocks[i - 16]);
        std::memcpy(context.m_chain, cipherBlocks + sizeof(cipherBlocks) - 16, 16);
    }
    for (; b < blocks; ++b)
    {
        std::memcpy(cipherBlocks, source + 16 * b, 16);
        DecryptBlocks<1>(context.m_decryptKeys, cipherBlocks, plain);
        for (int i = 0; i < 16; ++i)
            destination[16 * b + i] = static_cast<uint8_t>(plain[i] ^ context.m_chain[i]);
        std::memcpy(context.m_chain, cipherBlocks, 16);
    }
}

void Cipher::SetKeyAndIv(const char* key, const char* iv)
{
    std::memcpy(m_key, key, 16);
    std::memcpy(m_iv, iv, 16);
}

void Cipher::EncryptBlocks(const void* bytes, uint32_t length, void* output) const
{
    AesContext context;
    if (!context.Init(GetKeySizeCode(), m_key, m_iv))
        return;
    const uint32_t whole = length / 16;
    const uint8_t* source = static_cast<const uint8_t*>(bytes);
    uint8_t* destination = static_cast<uint8_t*>(output);
    CipherRoutine encrypt = GetEncryptRoutine();
    encrypt(context, source, destination, whole);
    const uint32_t tail = length % 16;
    if (tail != 0)
    {
        uint8_t last[16] = {};
        std::memcpy(last, source + 16 * whole, tail);
        encrypt(context, last, destination + 16 * whole, 1);
    }
}

void Cipher::DecryptBlocks(const void* bytes, uint32_t length, void* output) const
{
    AesContext context;
    if (!context.Init(GetKeySizeCode(), m_key, m_iv))
        return;
    GetDecryptRoutine()(context, static_cast<const uint8_t*>(bytes), static_cast<uint8_t*>(output), length / 16);
}

void Cipher::EncryptPadded(const void* bytes, uint32_t length, std::string& output) const
{
    output.assign(RoundUp16(length), '\0');
    if (length != 0)
        EncryptBlocks(bytes, length, output.data());
}

void Cipher::EncryptString(const char* text, std::string& output) const
{
    EncryptPadded(text, static_cast<uint32_t>(std::strlen(text)), output);
}

void Cipher::DecryptPadded(const void* bytes, uint32_t length, std::string& output) const
{
    const uint32_t padded = RoundUp16(length);
    // std::string keeps a NUL after its last byte, which is the terminator JSON readers need.
    output.assign(padded, '\0');
    if (padded == 0)
        return;
    std::memcpy(output.data(), bytes, length);
    DecryptBlocks(output.data(), padded, output.data());
}

Cipher& GetWireCipher()
{
    static Aes128CbcCipher cipher;
    return Instance(s_wireSettings, cipher);
}

Cipher& GetFileCipher()
{
    static Aes128CbcCipher cipher;
    return Instance(s_fileSettings, cipher);
}

bool ConfigureWireCipher(const char* key, const char* iv)
{
    return Configure(s_wireSettings, key, iv);
}

bool ConfigureFileCipher(const char* key, const char* iv)
{
    return Configure(s_fileSettings, key, iv);
}

} // namespace Aerie
