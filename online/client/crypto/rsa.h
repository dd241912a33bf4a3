#pragma once

#include <cstdint>
#include <vector>

namespace Aerie
{

// Arbitrary-precision unsigned integer, 64-bit blocks least significant first; the most significant
// block in use is never zero and zero has no blocks.
class BigUnsigned
{
public:
    BigUnsigned() = default;
    explicit BigUnsigned(uint64_t value);
    // Big-endian bytes; leading zeros are ignored.
    static BigUnsigned FromBytes(const uint8_t* bytes, uint32_t length);

    bool IsZero() const { return m_blocks.empty(); }
    bool IsOdd() const { return !m_blocks.empty() && (m_blocks[0] & 1) != 0; }
    uint32_t GetLength() const { return static_cast<uint32_t>(m_blocks.size()); }
    uint32_t ByteCount() const;
    // Big-endian, without leading zeros; ByteCount() bytes.
    void ToBytes(uint8_t* out) const;

    static int Compare(const BigUnsigned& a, const BigUnsigned& b);
    static BigUnsigned Multiply(const BigUnsigned& a, const BigUnsigned& b);
    // Remainder of a divided by a non-zero divisor.
    static BigUnsigned Modulo(const BigUnsigned& a, const BigUnsigned& divisor);
    void ShiftRightOne();

private:
    void Trim();
    std::vector<uint64_t> m_blocks;
};

class RsaPublicKey
{
public:
    // Big-endian modulus and exponent; leading zero bytes are allowed and ignored.
    RsaPublicKey(const uint8_t* modulus, uint32_t modulusLength, const uint8_t* exponent, uint32_t exponentLength);

    // m = s^e mod n, written big-endian without leading zeros at the start of the output. Writes
    // nothing and returns 0 when m does not fit the capacity or is zero (a zero modulus gives zero).
    // Input and output may be the same buffer.
    uint32_t Crypt(const uint8_t* input, uint32_t inputLength, uint8_t* output, uint32_t capacity) const;

    const BigUnsigned& GetModulus() const { return m_modulus; }
    const BigUnsigned& GetExponent() const { return m_exponent; }

private:
    BigUnsigned m_modulus;
    BigUnsigned m_exponent;
};

// The key that checks the signatures of static data, made on first use from the build's modulus
// (129 bytes) and exponent (3 bytes); null, logged once, when the build has none.
const RsaPublicKey* GetStaticDataPublicKey();

// Replaces the build's key (hex texts) before its first use; false once in use or when a text is
// not whole bytes of hex.
bool ConfigureStaticDataPublicKey(const char* modulusHex, const char* exponentHex);

} // namespace Aerie
