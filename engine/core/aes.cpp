/*
 * Implements AES-128 in CBC mode on lookup tables built at compile time, and wraps decryption in a
 * class that holds a key and an initialisation vector. AesSetKey must run first: it expands the
 * key and puts the vector into the context's chain. The CBC functions start from that chain and
 * leave the last ciphertext block in it, so successive calls on one context continue one stream.
 * State columns and round keys are 32-bit words with the first byte in the top bits, and the
 * tables, loads and stores all depend on that order.
 */
#include "engine/core/aes.h"

#include <array>
#include <cstring>

namespace AESLib
{

namespace
{

// The tables are derived at compile time from the field arithmetic rather than typed in, so a typo in
// a 256-entry literal cannot silently weaken the cipher.
constexpr uint8_t GfMul(uint8_t a, uint8_t b)
{
    // Multiplies bit by bit: a doubles on each pass and is added, by XOR, wherever b has a set
    // bit.
    uint8_t product = 0;
    while (b != 0)
    {
        if ((b & 1) != 0)
        {
            product ^= a;
        }
        // Doubling a byte whose top bit is set leaves the field, so 0x1b reduces it by the AES
        // polynomial and the cast drops the ninth bit. GfMul(0x80, 2) turns a into 0x1b and
        // returns that.
        a = static_cast<uint8_t>((a << 1) ^ (((a & 0x80) != 0) ? 0x1b : 0));
        b >>= 1;
    }
    return product;
}

constexpr uint8_t GfInverse(uint8_t a)
{
    // Zero has no inverse; the S-box is defined with zero mapped to itself.
    if (a == 0)
    {
        return 0;
    }
    // a^254 is the inverse in GF(2^8).
    uint8_t result = 1;
    uint8_t power = a;
    // Square and multiply: 254 is 11111110 in binary, so the first pass only squares and the later
    // ones multiply a^2, a^4 and so on up to a^128 into the result.
    for (int exponent = 254; exponent != 0; exponent >>= 1)
    {
        if ((exponent & 1) != 0)
        {
            result = GfMul(result, power);
        }
        power = GfMul(power, power);
    }
    return result;
}

// Rotates left. The value is widened to int by the shift, so the cast is needed to drop the bits
// above the byte. The count must stay between 0 and 8.
constexpr uint8_t RotateByte(uint8_t value, int count)
{
    return static_cast<uint8_t>((value << count) | (value >> (8 - count)));
}

// Each entry is the field inverse followed by the affine step. For 1 the inverse is 1, its
// rotations combine to 0x1f, and XOR with 0x63 gives 0x7c.
constexpr std::array<uint8_t, 256> MakeSBox()
{
    std::array<uint8_t, 256> box{};
    for (int i = 0; i < 256; ++i)
    {
        const uint8_t inverse = GfInverse(static_cast<uint8_t>(i));
        box[i] = static_cast<uint8_t>(inverse ^ RotateByte(inverse, 1) ^ RotateByte(inverse, 2) ^
                                      RotateByte(inverse, 3) ^ RotateByte(inverse, 4) ^ 0x63);
    }
    return box;
}

constexpr std::array<uint8_t, 256> c_sBox = MakeSBox();

// Swaps index and value. The S-box is a permutation, so every entry gets written; c_sBox[0] is
// 0x63, which puts 0 at index 0x63.
constexpr std::array<uint8_t, 256> MakeInverseSBox()
{
    std::array<uint8_t, 256> box{};
    for (int i = 0; i < 256; ++i)
    {
        box[c_sBox[i]] = static_cast<uint8_t>(i);
    }
    return box;
}

constexpr std::array<uint8_t, 256> c_inverseSBox = MakeInverseSBox();

// The bytes are widened before shifting, because a byte promoted to signed int could overflow when
// moved up by 24 bits.
constexpr uint32_t Word(uint8_t b0, uint8_t b1, uint8_t b2, uint8_t b3)
{
    return (uint32_t(b0) << 24) | (uint32_t(b1) << 16) | (uint32_t(b2) << 8) | uint32_t(b3);
}

// Row 0 of the tables asks for a count of 0, which needs its own case: shifting a 32-bit value by
// 32 is undefined.
constexpr uint32_t RotateRight(uint32_t value, int count)
{
    return count == 0 ? value : (value >> count) | (value << (32 - count));
}

// Round tables: SubBytes and MixColumns (or their inverses) of one state byte, one table per row.
struct RoundTables
{
    // Indexed by row, then by state byte.
    uint32_t t[4][256];
};

constexpr RoundTables MakeEncryptTables()
{
    RoundTables tables{};
    for (int i = 0; i < 256; ++i)
    {
        const uint8_t s = c_sBox[i];
        // The MixColumns factors 2, 1, 1, 3 for a byte in row 0; the other rows use the same
        // column rotated down. For index 0, s is 0x63, so row 0 holds 0xc66363a5 and row 1 holds
        // 0xa5c66363.
        const uint32_t column = Word(GfMul(s, 2), s, s, GfMul(s, 3));
        for (int row = 0; row < 4; ++row)
        {
            tables.t[row][i] = RotateRight(column, 8 * row);
        }
    }
    return tables;
}

constexpr RoundTables MakeDecryptTables()
{
    RoundTables tables{};
    for (int i = 0; i < 256; ++i)
    {
        const uint8_t s = c_inverseSBox[i];
        // The InvMixColumns factors 14, 9, 13, 11, laid out in the same way over the inverse
        // S-box.
        const uint32_t column = Word(GfMul(s, 14), GfMul(s, 9), GfMul(s, 13), GfMul(s, 11));
        for (int row = 0; row < 4; ++row)
        {
            tables.t[row][i] = RotateRight(column, 8 * row);
        }
    }
    return tables;
}

constexpr RoundTables c_encrypt = MakeEncryptTables();
constexpr RoundTables c_decrypt = MakeDecryptTables();

// Stops the build if a change to the field arithmetic disturbs these known entries; index 0 also
// covers the special case for zero.
static_assert(c_sBox[0x00] == 0x63 && c_sBox[0x53] == 0xed && c_sBox[0xff] == 0x16);

// Builds the word byte by byte, so neither the alignment of the buffer nor the byte order of the
// machine matters.
inline uint32_t LoadWord(const unsigned char* bytes)
{
    return Word(bytes[0], bytes[1], bytes[2], bytes[3]);
}

inline void StoreWord(unsigned char* bytes, uint32_t value)
{
    bytes[0] = static_cast<unsigned char>(value >> 24);
    bytes[1] = static_cast<unsigned char>(value >> 16);
    bytes[2] = static_cast<unsigned char>(value >> 8);
    bytes[3] = static_cast<unsigned char>(value);
}

// Index 0 is the top byte: Byte(0x11223344, 1) is 0x22.
inline uint32_t Byte(uint32_t value, int index)
{
    return (value >> (24 - 8 * index)) & 0xff;
}

// One block; s0..s3 are the state columns, keys the 44 round-key words.
inline void EncryptBlock(const uint32_t* keys, uint32_t& s0, uint32_t& s1, uint32_t& s2, uint32_t& s3)
{
    const auto& te = c_encrypt.t;
    s0 ^= keys[0];
    s1 ^= keys[1];
    s2 ^= keys[2];
    s3 ^= keys[3];
    for (int round = 1; round < 10; ++round)
    {
        const uint32_t* k = keys + 4 * round;
        // ShiftRows is done by the choice of columns: new column c takes its row r from old column
        // (c + r) mod 4.
        const uint32_t t0 =
            te[0][Byte(s0, 0)] ^ te[1][Byte(s1, 1)] ^ te[2][Byte(s2, 2)] ^ te[3][Byte(s3, 3)] ^ k[0];
        const uint32_t t1 =
            te[0][Byte(s1, 0)] ^ te[1][Byte(s2, 1)] ^ te[2][Byte(s3, 2)] ^ te[3][Byte(s0, 3)] ^ k[1];
        const uint32_t t2 =
            te[0][Byte(s2, 0)] ^ te[1][Byte(s3, 1)] ^ te[2][Byte(s0, 2)] ^ te[3][Byte(s1, 3)] ^ k[2];
        const uint32_t t3 =
            te[0][Byte(s3, 0)] ^ te[1][Byte(s0, 1)] ^ te[2][Byte(s1, 2)] ^ te[3][Byte(s2, 3)] ^ k[3];
        // The state is replaced only after all four new columns are computed, since each of them
        // reads all four old ones.
        s0 = t0;
        s1 = t1;
        s2 = t2;
        s3 = t3;
    }
    // The last round has no MixColumns, so it uses the plain S-box with the final four key words,
    // 40 to 43.
    const uint32_t* k = keys + 40;
    const auto& sb = c_sBox;
    const uint32_t t0 = Word(sb[Byte(s0, 0)], sb[Byte(s1, 1)], sb[Byte(s2, 2)], sb[Byte(s3, 3)]) ^ k[0];
    const uint32_t t1 = Word(sb[Byte(s1, 0)], sb[Byte(s2, 1)], sb[Byte(s3, 2)], sb[Byte(s0, 3)]) ^ k[1];
    const uint32_t t2 = Word(sb[Byte(s2, 0)], sb[Byte(s3, 1)], sb[Byte(s0, 2)], sb[Byte(s1, 3)]) ^ k[2];
    const uint32_t t3 = Word(sb[Byte(s3, 0)], sb[Byte(s0, 1)], sb[Byte(s1, 2)], sb[Byte(s2, 3)]) ^ k[3];
    s0 = t0;
    s1 = t1;
    s2 = t2;
    s3 = t3;
}

// The equivalent inverse cipher: same shape as encryption with the decryption key schedule. CBC
// decryption has no chain between the block ciphers, so several blocks go through together to keep
// the table loads of one block from waiting on another's.
template <int Lanes>
inline void DecryptBlocks(const uint32_t* keys, uint32_t (&s)[Lanes][4])
{
    const auto& td = c_decrypt.t;
#pragma GCC unroll 8
    for (int lane = 0; lane < Lanes; ++lane)
    {
        for (int c = 0; c < 4; ++c)
        {
            s[lane][c] ^= keys[c];
        }
    }
    // The rounds form the outer loop, so all lanes finish one round before any starts the next.
    for (int round = 1; round < 10; ++round)
    {
        const uint32_t* k = keys + 4 * round;
#pragma GCC unroll 8
        for (int lane = 0; lane < Lanes; ++lane)
        {
            uint32_t* v = s[lane];
            // Undoes ShiftRows: row r comes from column (c - r) mod 4, so column 0 reads columns
            // 0, 3, 2 and 1.
            const uint32_t t0 = td[0][Byte(v[0], 0)] ^ td[1][Byte(v[3], 1)] ^ td[2][Byte(v[2], 2)] ^
                                td[3][Byte(v[1], 3)] ^ k[0];
            const uint32_t t1 = td[0][Byte(v[1], 0)] ^ td[1][Byte(v[0], 1)] ^ td[2][Byte(v[3], 2)] ^
                                td[3][Byte(v[2], 3)] ^ k[1];
            const uint32_t t2 = td[0][Byte(v[2], 0)] ^ td[1][Byte(v[1], 1)] ^ td[2][Byte(v[0], 2)] ^
                                td[3][Byte(v[3], 3)] ^ k[2];
            const uint32_t t3 = td[0][Byte(v[3], 0)] ^ td[1][Byte(v[2], 1)] ^ td[2][Byte(v[1], 2)] ^
                                td[3][Byte(v[0], 3)] ^ k[3];
            v[0] = t0;
            v[1] = t1;
            v[2] = t2;
            v[3] = t3;
        }
    }
    const uint32_t* k = keys + 40;
    const auto& sb = c_inverseSBox;
#pragma GCC unroll 8
    for (int lane = 0; lane < Lanes; ++lane)
    {
        uint32_t* v = s[lane];
        const uint32_t t0 =
            Word(sb[Byte(v[0], 0)], sb[Byte(v[3], 1)], sb[Byte(v[2], 2)], sb[Byte(v[1], 3)]) ^ k[0];
        const uint32_t t1 =
            Word(sb[Byte(v[1], 0)], sb[Byte(v[0], 1)], sb[Byte(v[3], 2)], sb[Byte(v[2], 3)]) ^ k[1];
        const uint32_t t2 =
            Word(sb[Byte(v[2], 0)], sb[Byte(v[1], 1)], sb[Byte(v[0], 2)], sb[Byte(v[3], 3)]) ^ k[2];
        const uint32_t t3 =
            Word(sb[Byte(v[3], 0)], sb[Byte(v[2], 1)], sb[Byte(v[1], 2)], sb[Byte(v[0], 3)]) ^ k[3];
        v[0] = t0;
        v[1] = t1;
        v[2] = t2;
        v[3] = t3;
    }
}

constexpr int c_decryptLanes = 4;

// Decrypts `count` blocks (at most c_decryptLanes) from in to out, chaining from `previous` (16 bytes,
// read before anything is written, so out may be in). The last ciphertext block is left in `next`.
inline void DecryptRun(const uint32_t* keys, unsigned char* out, const unsigned char* in, int count,
                       const unsigned char* previous, unsigned char next[16])
{
    uint32_t s[c_decryptLanes][4];
    // Entry 0 is the block before the run and entry lane + 1 is that lane's ciphertext. Keeping
    // these copies is what lets the output overwrite the input.
    uint32_t chain[c_decryptLanes + 1][4];
    for (int c = 0; c < 4; ++c)
    {
        chain[0][c] = LoadWord(previous + 4 * c);
    }
    for (int lane = 0; lane < count; ++lane)
    {
        for (int c = 0; c < 4; ++c)
        {
            s[lane][c] = chain[lane + 1][c] = LoadWord(in + 16 * lane + 4 * c);
        }
    }
    // Only a full run uses the wide version. Six blocks go through as one run of four and then two
    // single blocks.
    if (count == c_decryptLanes)
    {
        DecryptBlocks<c_decryptLanes>(keys, s);
    }
    else
    {
        for (int lane = 0; lane < count; ++lane)
        {
            uint32_t one[1][4] = {{s[lane][0], s[lane][1], s[lane][2], s[lane][3]}};
            DecryptBlocks<1>(keys, one);
            std::memcpy(s[lane], one[0], sizeof(one[0]));
        }
    }
    for (int lane = 0; lane < count; ++lane)
    {
        for (int c = 0; c < 4; ++c)
        {
            // The CBC step: the deciphered block is XORed with the ciphertext block before it.
            StoreWord(out + 16 * lane + 4 * c, s[lane][c] ^ chain[lane][c]);
        }
    }
    // Written last, so next may be the same array as previous, as the in-place caller passes it.
    for (int c = 0; c < 4; ++c)
    {
        StoreWord(next + 4 * c, chain[count][c]);
    }
}

// The decryption tables already hold InvMixColumns of the inverse S-box, so applying the S-box first
// leaves InvMixColumns of the plain column.
uint32_t InvMixColumn(uint32_t column)
{
    const auto& td = c_decrypt.t;
    return td[0][c_sBox[Byte(column, 0)]] ^ td[1][c_sBox[Byte(column, 1)]] ^ td[2][c_sBox[Byte(column, 2)]] ^
           td[3][c_sBox[Byte(column, 3)]];
}

} // namespace

// Produces eleven round keys of four words: one for the initial XOR and one for each of the ten
// rounds. The first four words are the key itself.
void KeyExpansion(const unsigned char key[16], uint32_t roundKeys[44])
{
    uint8_t roundConstant = 1;
    for (int i = 0; i < 4; ++i)
    {
        roundKeys[i] = LoadWord(key + 4 * i);
    }
    for (int i = 4; i < 44; ++i)
    {
        uint32_t temp = roundKeys[i - 1];
        if (i % 4 == 0)
        {
            // RotWord, SubWord, then the round constant in the first byte.
            temp = Word(c_sBox[Byte(temp, 1)], c_sBox[Byte(temp, 2)], c_sBox[Byte(temp, 3)],
                        c_sBox[Byte(temp, 0)]) ^
                   (uint32_t(roundConstant) << 24);
            // Doubling in the field, not in plain arithmetic, gives 1, 2, 4 up to 0x80 and then
            // 0x1b and 0x36 for the last two uses.
            roundConstant = GfMul(roundConstant, 2);
        }
        roundKeys[i] = roundKeys[i - 4] ^ temp;
    }
}

// Each word is read before its own slot is written, so out and in may be the same array.
void InvMixColumnsDecKey(uint32_t out[4], const uint32_t in[4])
{
    for (int i = 0; i < 4; ++i)
    {
        out[i] = InvMixColumn(in[i]);
    }
}

// Fails only on a null context or key; a null iv starts the chain at zero. A context meant for
// decryption needs a mode of 2 or less, since the decryption keys stay zero otherwise.
bool AesSetKey(_AesCtx_* ctx, int mode, const unsigned char key[16], const unsigned char iv[16])
{
    if (ctx == nullptr || key == nullptr)
    {
        return false;
    }
    KeyExpansion(key, ctx->m_encryptKeys);
    ctx->m_blockLength = 16;
    if (iv != nullptr)
    {
        std::memcpy(ctx->m_chain, iv, 16);
    }
    else
    {
        std::memset(ctx->m_chain, 0, 16);
    }
    std::memset(ctx->m_decryptKeys, 0, sizeof(ctx->m_decryptKeys));
    if (mode <= 2)
    {
        // The decryption schedule is the encryption schedule with its round keys in reverse order.
        // The outer two are copied unchanged, because no InvMixColumns falls between them and the
        // data they are added to.
        std::memcpy(ctx->m_decryptKeys, ctx->m_encryptKeys + 40, 16);
        std::memcpy(ctx->m_decryptKeys + 40, ctx->m_encryptKeys, 16);
        for (int i = 1; i < 10; ++i)
        {
            // The decryption tables apply InvMixColumns before the round key is added, so the
            // inner keys must be transformed to match. Round 1 takes encryption words 36 to 39.
            InvMixColumnsDecKey(ctx->m_decryptKeys + 4 * i, ctx->m_encryptKeys + 4 * (10 - i));
        }
    }
    return true;
}

// A partial last block is padded with zeros and written out whole, so out needs room for the
// length rounded up to 16: 20 bytes of input write 32. The input length is not recorded.
bool AesEncryptCBC(_AesCtx_* ctx, unsigned char* out, const unsigned char* in, unsigned int length)
{
    if (length == 0)
    {
        return ctx != nullptr;
    }
    if (ctx == nullptr || out == nullptr || in == nullptr)
    {
        return false;
    }
    // These four words are both chain and cipher state: after each block they hold its ciphertext,
    // ready to be XORed with the next input.
    uint32_t c0 = LoadWord(ctx->m_chain);
    uint32_t c1 = LoadWord(ctx->m_chain + 4);
    uint32_t c2 = LoadWord(ctx->m_chain + 8);
    uint32_t c3 = LoadWord(ctx->m_chain + 12);
    for (unsigned int offset = 0; offset < length; offset += 16)
    {
        const unsigned char* source = in + offset;
        unsigned char partial[16];
        if (length - offset < 16)
        {
            std::memset(partial, 0, sizeof(partial));
            std::memcpy(partial, source, length - offset);
            source = partial;
        }
        // The source block is fully read before anything is stored, so out may equal in.
        c0 ^= LoadWord(source);
        c1 ^= LoadWord(source + 4);
        c2 ^= LoadWord(source + 8);
        c3 ^= LoadWord(source + 12);
        EncryptBlock(ctx->m_encryptKeys, c0, c1, c2, c3);
        StoreWord(out + offset, c0);
        StoreWord(out + offset + 4, c1);
        StoreWord(out + offset + 8, c2);
        StoreWord(out + offset + 12, c3);
    }
    StoreWord(ctx->m_chain, c0);
    StoreWord(ctx->m_chain + 4, c1);
    StoreWord(ctx->m_chain + 8, c2);
    StoreWord(ctx->m_chain + 12, c3);
    return true;
}

bool AesDecryptCBC(_AesCtx_* ctx, unsigned char* out, const unsigned char* in, unsigned int length)
{
    // Only identical pointers take the in-place path. Buffers that overlap in part must not be
    // passed, since the other path reads ciphertext from in again after writing to out.
    if (out == in)
    {
        return AesDecryptCBC_InPlace(ctx, out, length);
    }
    return AesDecryptCBC_Normal(ctx, out, in, length);
}

bool AesDecryptCBC_InPlace(_AesCtx_* ctx, unsigned char* buffer, unsigned int length)
{
    // Only whole blocks are accepted. A length of zero succeeds even with a null buffer and leaves
    // the chain as it was.
    if (ctx == nullptr || length % 16 != 0 || (length != 0 && buffer == nullptr))
    {
        return false;
    }
    // Each run keeps its ciphertext blocks before overwriting them: they chain into the next run.
    unsigned char chain[16];
    std::memcpy(chain, ctx->m_chain, 16);
    for (unsigned int offset = 0; offset < length;)
    {
        const unsigned int blocks = (length - offset) / 16;
        const int count = blocks < c_decryptLanes ? static_cast<int>(blocks) : c_decryptLanes;
        DecryptRun(ctx->m_decryptKeys, buffer + offset, buffer + offset, count, chain, chain);
        offset += 16 * static_cast<unsigned int>(count);
    }
    std::memcpy(ctx->m_chain, chain, 16);
    return true;
}

bool AesDecryptCBC_Normal(_AesCtx_* ctx, unsigned char* out, const unsigned char* in, unsigned int length)
{
    if (ctx == nullptr || length % 16 != 0 || (length != 0 && (out == nullptr || in == nullptr)))
    {
        return false;
    }
    unsigned char chain[16];
    for (unsigned int offset = 0; offset < length;)
    {
        const unsigned int blocks = (length - offset) / 16;
        const int count = blocks < c_decryptLanes ? static_cast<int>(blocks) : c_decryptLanes;
        // The input stays intact here, so each later run chains straight from the block in front
        // of it; only the first needs the context's chain.
        const unsigned char* previous = offset == 0 ? ctx->m_chain : in + offset - 16;
        DecryptRun(ctx->m_decryptKeys, out + offset, in + offset, count, previous, chain);
        offset += 16 * static_cast<unsigned int>(count);
    }
    // With no input no run has filled the local chain, so copying it would put indeterminate bytes
    // into the context.
    if (length != 0)
    {
        std::memcpy(ctx->m_chain, chain, 16);
    }
    return true;
}

} // namespace AESLib

namespace Plinth
{

AESEncryption::AESEncryption()
{
    std::memset(m_key, 0, sizeof(m_key));
    std::memset(m_iv, 0, sizeof(m_iv));
}

AESEncryption::~AESEncryption() = default;

// Copies the full size of each member and does not stop at a zero byte, so the pointers must refer
// to raw bytes of at least that length. A null argument clears its member instead of keeping the
// old value.
void AESEncryption::Init(const char* key, const char* iv)
{
    if (key != nullptr)
    {
        std::memcpy(m_key, key, sizeof(m_key));
    }
    else
    {
        std::memset(m_key, 0, sizeof(m_key));
    }
    if (iv != nullptr)
    {
        std::memcpy(m_iv, iv, sizeof(m_iv));
    }
    else
    {
        std::memset(m_iv, 0, sizeof(m_iv));
    }
}

bool AESEncryption::DecryptBytes(const unsigned char* in, unsigned int length, unsigned char* out) const
{
    // A partial last block cannot be real ciphertext of this cipher; refusing it beats returning bytes
    // that decrypted from invented zero padding.
    if (length % 16 != 0 || (length != 0 && (in == nullptr || out == nullptr)))
    {
        return false;
    }
    const AESLib::AesCryptFunction decrypt = GetDecryptFunction();
    if (decrypt == nullptr)
    {
        return false;
    }
    // A context local to the call leaves the object unchanged and starts every call from m_iv, so
    // data split over two calls is not decrypted as one stream.
    AESLib::_AesCtx_ ctx;
    if (!AESLib::AesSetKey(&ctx, GetBlockMode(), m_key, m_iv))
    {
        return false;
    }
    // Tested after the setup, so an empty input still fails when there is no decrypt function or
    // the key setup fails.
    if (length == 0)
    {
        return true;
    }
    // The output doubles as the working buffer: with whole blocks it has exactly the rounded size.
    if (out != in)
    {
        // The two buffers may overlap, which memcpy would not allow. Decryption then runs in place
        // on out.
        std::memmove(out, in, length);
    }
    return decrypt(&ctx, out, out, length);
}

} // namespace Plinth
