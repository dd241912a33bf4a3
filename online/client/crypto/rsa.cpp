/*
 * Implements RSA's public operation, input ^ exponent mod modulus, on a small unsigned big-number
 * class, and holds the key for static data. Numbers are lists of 64-bit blocks, least significant
 * first, while the byte forms are big-endian. Crypt reduces the input, then alternates Multiply
 * and Modulo so that intermediate values stay below the square of the modulus. The static-data key
 * is built from hex settings on the first GetStaticDataPublicKey call;
 * ConfigureStaticDataPublicKey can replace the settings just before that.
 */
#include "online/client/crypto/rsa.h"

#include "online/client/core/log.h"

#include <bit>
#include <cstring>
#include <memory>
#include <string>

#ifndef AERIE_STATIC_DATA_MODULUS
#define AERIE_STATIC_DATA_MODULUS ""
#endif
#ifndef AERIE_STATIC_DATA_EXPONENT
#define AERIE_STATIC_DATA_EXPONENT ""
#endif

namespace Aerie
{

using u128 = unsigned __int128;
using s128 = __int128;

// Zero is an empty block list, the same form Trim leaves.
BigUnsigned::BigUnsigned(uint64_t value)
{
    if (value != 0)
        m_blocks.push_back(value);
}

BigUnsigned BigUnsigned::FromBytes(const uint8_t* bytes, uint32_t length)
{
    BigUnsigned result;
    // Rounds up to whole blocks: 9 bytes need 2.
    result.m_blocks.assign((static_cast<size_t>(length) + 7) / 8, 0);
    for (uint32_t i = 0; i < length; ++i)
    {
        // Byte i from the end lands in block i / 8.
        const uint32_t fromEnd = length - 1 - i;
        result.m_blocks[fromEnd / 8] |= static_cast<uint64_t>(bytes[i]) << (8 * (fromEnd % 8));
    }
    result.Trim();
    return result;
}

// Keeps the top block non-zero. Compare and ByteCount depend on this, so code that may leave high
// zero blocks must call it.
void BigUnsigned::Trim()
{
    while (!m_blocks.empty() && m_blocks.back() == 0)
        m_blocks.pop_back();
}

uint32_t BigUnsigned::ByteCount() const
{
    if (m_blocks.empty())
        return 0;
    // For 0x1FF the top block has 9 used bits, and (9 + 7) / 8 gives 2 bytes.
    const int topBits = 64 - std::countl_zero(m_blocks.back());
    return static_cast<uint32_t>((m_blocks.size() - 1) * 8 + static_cast<size_t>((topBits + 7) / 8));
}

// Writes ByteCount() bytes with no leading zeros, so out must have that much room; zero writes
// nothing.
void BigUnsigned::ToBytes(uint8_t* out) const
{
    const uint32_t count = ByteCount();
    for (uint32_t i = 0; i < count; ++i)
    {
        const uint32_t fromEnd = count - 1 - i;
        out[i] = static_cast<uint8_t>(m_blocks[fromEnd / 8] >> (8 * (fromEnd % 8)));
    }
}

int BigUnsigned::Compare(const BigUnsigned& a, const BigUnsigned& b)
{
    // With no high zero blocks, the longer number is the larger one.
    if (a.m_blocks.size() != b.m_blocks.size())
        return a.m_blocks.size() < b.m_blocks.size() ? -1 : 1;
    for (size_t i = a.m_blocks.size(); i-- > 0;)
    {
        if (a.m_blocks[i] != b.m_blocks[i])
            return a.m_blocks[i] < b.m_blocks[i] ? -1 : 1;
    }
    return 0;
}

BigUnsigned BigUnsigned::Multiply(const BigUnsigned& a, const BigUnsigned& b)
{
    BigUnsigned result;
    if (a.IsZero() || b.IsZero())
        return result;
    const size_t n = a.m_blocks.size();
    const size_t m = b.m_blocks.size();
    result.m_blocks.assign(n + m, 0);
    uint64_t* r = result.m_blocks.data();
    for (size_t i = 0; i < n; ++i)
    {
        uint64_t carry = 0;
        const u128 ai = a.m_blocks[i];
        for (size_t j = 0; j < m; ++j)
        {
            // Cannot overflow: (2^64 - 1)^2 plus two more values of 2^64 - 1 is exactly 2^128 - 1.
            const u128 product = ai * b.m_blocks[j] + r[i + j] + carry;
            r[i + j] = static_cast<uint64_t>(product);
            carry = static_cast<uint64_t>(product >> 64);
        }
        // Earlier rows reached no further than r[i + m - 1], so this block is still zero and can
        // be assigned.
        r[i + m] = carry;
    }
    result.Trim();
    return result;
}

// Long division keeping only the remainder (Knuth's algorithm D on 64-bit digits).
BigUnsigned BigUnsigned::Modulo(const BigUnsigned& a, const BigUnsigned& divisor)
{
    // Also ensures that a has at least as many blocks as the divisor, so m below cannot wrap. The
    // divisor must not be zero; Crypt checks its modulus first.
    if (Compare(a, divisor) < 0)
        return a;
    const size_t n = divisor.m_blocks.size();
    const std::vector<uint64_t>& u = a.m_blocks;
    BigUnsigned result;
    // One block needs its own path because the general one reads vn[n - 2]. The remainder stays
    // below v, so shifting it by 64 fits in 128 bits.
    if (n == 1)
    {
        const uint64_t v = divisor.m_blocks[0];
        u128 remainder = 0;
        for (size_t i = u.size(); i-- > 0;)
            remainder = ((remainder << 64) | u[i]) % v;
        return BigUnsigned(static_cast<uint64_t>(remainder));
    }
    const size_t m = u.size() - n;
    // Shifting both numbers until the divisor's top bit is set keeps each quotient estimate close
    // to the true digit. The shift may be 0, and shifting a 64-bit value right by 64 is undefined,
    // hence the checks below.
    const int shift = std::countl_zero(divisor.m_blocks.back());
    std::vector<uint64_t> vn(n);
    // One block more than a, for the bits shifted out of its top.
    std::vector<uint64_t> un(u.size() + 1);
    for (size_t i = n - 1; i > 0; --i)
        vn[i] = (divisor.m_blocks[i] << shift) | (shift != 0 ? divisor.m_blocks[i - 1] >> (64 - shift) : 0);
    vn[0] = divisor.m_blocks[0] << shift;
    un[u.size()] = shift != 0 ? u.back() >> (64 - shift) : 0;
    for (size_t i = u.size() - 1; i > 0; --i)
        un[i] = (u[i] << shift) | (shift != 0 ? u[i - 1] >> (64 - shift) : 0);
    un[0] = u[0] << shift;

    const u128 base = static_cast<u128>(1) << 64;
    for (size_t j = m + 1; j-- > 0;)
    {
        // Estimates a quotient digit from the top two blocks of the current remainder and the top
        // block of the divisor.
        const u128 numerator = (static_cast<u128>(un[j + n]) << 64) | un[j + n - 1];
        u128 qhat = numerator / vn[n - 1];
        u128 rhat = numerator % vn[n - 1];
        // The divisor's second block corrects the estimate. Once rhat reaches 2^64 the test could
        // no longer succeed, and rhat << 64 would overflow.
        while (qhat >= base || qhat * vn[n - 2] > ((rhat << 64) | un[j + n - 2]))
        {
            --qhat;
            rhat += vn[n - 1];
            if (rhat >= base)
                break;
        }
        s128 borrow = 0;
        s128 t = 0;
        for (size_t i = 0; i < n; ++i)
        {
            const u128 product = qhat * vn[i];
            // Can go negative; t >> 64 is then negative too, and subtracting it below raises the
            // borrow for the next block.
            t = static_cast<s128>(un[i + j]) - borrow - static_cast<s128>(static_cast<uint64_t>(product));
            un[i + j] = static_cast<uint64_t>(t);
            borrow = static_cast<s128>(product >> 64) - (t >> 64);
        }
        t = static_cast<s128>(un[j + n]) - borrow;
        un[j + n] = static_cast<uint64_t>(t);
        if (t < 0)
        {
            // qhat was one too large: add the divisor back.
            uint64_t carry = 0;
            for (size_t i = 0; i < n; ++i)
            {
                const u128 sum = static_cast<u128>(un[i + j]) + vn[i] + carry;
                un[i + j] = static_cast<uint64_t>(sum);
                carry = static_cast<uint64_t>(sum >> 64);
            }
            // Wraps on purpose: the carry cancels the borrow that made t negative.
            un[j + n] += carry;
        }
    }
    result.m_blocks.resize(n);
    // The remainder sits in the low n blocks, still scaled by the shift. For the last block, un[n]
    // supplies the high bits.
    for (size_t i = 0; i < n; ++i)
        result.m_blocks[i] = (un[i] >> shift) | (shift != 0 ? un[i + 1] << (64 - shift) : 0);
    result.Trim();
    return result;
}

void BigUnsigned::ShiftRightOne()
{
    // Goes from the low block up, so block i + 1 still holds its old low bit when it is handed
    // down.
    for (size_t i = 0; i < m_blocks.size(); ++i)
    {
        m_blocks[i] >>= 1;
        if (i + 1 < m_blocks.size())
            m_blocks[i] |= m_blocks[i + 1] << 63;
    }
    Trim();
}

RsaPublicKey::RsaPublicKey(const uint8_t* modulus, uint32_t modulusLength, const uint8_t* exponent,
                           uint32_t exponentLength)
    : m_modulus(BigUnsigned::FromBytes(modulus, modulusLength))
    , m_exponent(BigUnsigned::FromBytes(exponent, exponentLength))
{
}

// Returns the number of bytes written, or 0 with output untouched when the modulus is zero, the
// result is zero or capacity is too small. Leading zeros are not written, so the result can be
// shorter than the modulus. With modulus 33, exponent 3 and input 4, result goes 1, 4, then 4 * 16
// mod 33 = 31, and one byte 0x1F comes out.
uint32_t RsaPublicKey::Crypt(const uint8_t* input, uint32_t inputLength, uint8_t* output, uint32_t capacity) const
{
    if (m_modulus.IsZero())
        return 0;
    // Right-to-left binary exponentiation.
    BigUnsigned x = BigUnsigned::Modulo(BigUnsigned::FromBytes(input, inputLength), m_modulus);
    // Reduced as well, so that a modulus of 1 gives 0 even with a zero exponent.
    BigUnsigned result = BigUnsigned::Modulo(BigUnsigned(1), m_modulus);
    BigUnsigned e = m_exponent;
    while (!e.IsZero())
    {
        if (e.IsOdd())
            result = BigUnsigned::Modulo(BigUnsigned::Multiply(result, x), m_modulus);
        // After the last exponent bit the squaring is skipped, as its value would not be used.
        e.ShiftRightOne();
        if (!e.IsZero())
            x = BigUnsigned::Modulo(BigUnsigned::Multiply(x, x), m_modulus);
    }
    const uint32_t count = result.ByteCount();
    if (count == 0 || count > capacity)
        return 0;
    result.ToBytes(output);
    return count;
}

namespace
{

struct StaticKeySettings
{
    std::string m_modulusHex = AERIE_STATIC_DATA_MODULUS;
    std::string m_exponentHex = AERIE_STATIC_DATA_EXPONENT;
    // Set by the first key request; from then on the settings are frozen.
    bool m_used = false;
};

StaticKeySettings& KeySettings()
{
    static StaticKeySettings settings;
    return settings;
}

// Accepts an even number of hex digits in either case. Empty text passes; GetStaticDataPublicKey
// turns it down separately.
bool IsHexBytes(const char* text)
{
    const size_t length = std::strlen(text);
    if (length % 2 != 0)
        return false;
    for (size_t i = 0; i < length; ++i)
    {
        const char c = text[i];
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')))
            return false;
    }
    return true;
}

std::vector<uint8_t> FromHex(const std::string& text)
{
    std::vector<uint8_t> bytes;
    // Setting bit 0x20 makes letters lowercase: 'F' becomes 'f', worth 15, so "2F" gives 2 * 16 +
    // 15 = 47.
    auto nibble = [](char c) { return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10; };
    for (size_t i = 0; i + 1 < text.size(); i += 2)
        bytes.push_back(static_cast<uint8_t>(nibble(text[i]) * 16 + nibble(text[i + 1])));
    return bytes;
}

} // namespace

// Returns null when there is no usable key. The key belongs to the static pointer here, so callers
// must not delete it.
const RsaPublicKey* GetStaticDataPublicKey()
{
    static std::unique_ptr<RsaPublicKey> s_key;
    StaticKeySettings& settings = KeySettings();
    if (!settings.m_used)
    {
        // Set before parsing, so a failed attempt is final too and is logged once.
        settings.m_used = true;
        const std::vector<uint8_t> modulus = FromHex(settings.m_modulusHex);
        const std::vector<uint8_t> exponent = FromHex(settings.m_exponentHex);
        if (modulus.empty() || exponent.empty() || !IsHexBytes(settings.m_modulusHex.c_str()) ||
            !IsHexBytes(settings.m_exponentHex.c_str()))
        {
            Log("no static-data verification key in this build: signed static data will not verify");
        }
        else
        {
            s_key = std::make_unique<RsaPublicKey>(modulus.data(), static_cast<uint32_t>(modulus.size()),
                                                   exponent.data(), static_cast<uint32_t>(exponent.size()));
        }
    }
    return s_key.get();
}

bool ConfigureStaticDataPublicKey(const char* modulusHex, const char* exponentHex)
{
    StaticKeySettings& settings = KeySettings();
    // Both texts are checked before either is stored, so a refused call leaves the earlier pair
    // whole.
    if (settings.m_used || modulusHex == nullptr || exponentHex == nullptr || !IsHexBytes(modulusHex) ||
        !IsHexBytes(exponentHex))
        return false;
    settings.m_modulusHex = modulusHex;
    settings.m_exponentHex = exponentHex;
    return true;
}

} // namespace Aerie
