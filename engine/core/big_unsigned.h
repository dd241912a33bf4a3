#pragma once

#include <cstring>

namespace Plinth
{
namespace Security
{

// A growable array of number blocks (limbs or digits). Capacity only grows; length is the number of
// blocks in use and is maintained by the number classes.
template <class T>
class NumberlikeArray
{
public:
    typedef unsigned int Index;

    NumberlikeArray() = default;
    explicit NumberlikeArray(Index capacity) { allocate(capacity); }
    NumberlikeArray(const NumberlikeArray& other) { *this = other; }
    ~NumberlikeArray() { delete[] m_blocks; }

    NumberlikeArray& operator=(const NumberlikeArray& other)
    {
        if (this != &other)
        {
            allocate(other.m_length);
            m_length = other.m_length;
            if (m_length != 0)
            {
                std::memcpy(m_blocks, other.m_blocks, sizeof(T) * m_length);
            }
        }
        return *this;
    }

    // Ensures room for n blocks; the contents are not kept when the array has to grow.
    void allocate(Index n)
    {
        if (n > m_capacity)
        {
            delete[] m_blocks;
            m_blocks = new T[n];
            m_capacity = n;
        }
    }

    // Ensures room for n blocks, keeping the blocks in use.
    void allocateAndCopy(Index n)
    {
        if (n > m_capacity)
        {
            T* blocks = new T[n];
            if (m_length != 0)
            {
                std::memcpy(blocks, m_blocks, sizeof(T) * m_length);
            }
            delete[] m_blocks;
            m_blocks = blocks;
            m_capacity = n;
        }
    }

    Index m_capacity = 0;
    Index m_length = 0;
    T* m_blocks = nullptr;
};

class BigUnsignedInABase;

// A non-negative integer of any size: 64-bit limbs, least significant first, no zero limb on top
// (zero has no limbs). Results may be written into any of the operands.
class BigUnsigned
{
public:
    typedef unsigned long Limb;
    typedef NumberlikeArray<Limb>::Index Index;
    static_assert(sizeof(Limb) == 8, "limbs are 64-bit");

    BigUnsigned() = default;
    BigUnsigned(unsigned short value);
    // Zero for zero or a negative value.
    BigUnsigned(int value);

    // 0 when the value needs more than 16 bits.
    unsigned short toUnsignedShort() const;
    // -1, 0 or 1 as this is less than, equal to or greater than other.
    int compareTo(const BigUnsigned& other) const;
    bool isZero() const { return m_limbs.m_length == 0; }
    bool isOdd() const { return m_limbs.m_length != 0 && (m_limbs.m_blocks[0] & 1) != 0; }

    // this = a + b.
    void add(const BigUnsigned& a, const BigUnsigned& b);
    // this = a * b.
    void multiply(const BigUnsigned& a, const BigUnsigned& b);
    // quotient = this / divisor and this = this mod divisor. A zero divisor gives quotient 0 and leaves
    // this unchanged. When quotient is this object, the remainder is what it keeps.
    void divideWithRemainder(const BigUnsigned& divisor, BigUnsigned& quotient);
    // this = a shifted by n bits; a negative n shifts the other way.
    void bitShiftLeft(const BigUnsigned& a, int n);
    void bitShiftRight(const BigUnsigned& a, int n);

private:
    friend class BigUnsignedInABase;
    friend class RSA; // works on the limbs directly for Montgomery multiplication

    void _SetZero() { m_limbs.m_length = 0; }
    void _Trim();
    void _ShiftLeft(const BigUnsigned& a, unsigned int n);
    void _ShiftRight(const BigUnsigned& a, unsigned int n);

    NumberlikeArray<Limb> m_limbs;
};

// The same kind of number as digits in a base, least significant first, without leading zero digits.
// Base 256 is the big-endian byte form that keys and signatures travel in.
class BigUnsignedInABase
{
public:
    typedef unsigned short Digit;
    typedef NumberlikeArray<Digit>::Index Index;

    BigUnsignedInABase() = default;
    // Base 256 from big-endian bytes (first byte most significant).
    BigUnsignedInABase(const unsigned char* bytes, unsigned int count);
    // A base below 2 has no digits, so it holds zero.
    BigUnsignedInABase(const BigUnsigned& number, unsigned short base);

    operator BigUnsigned() const;

    // Writes the n significant bytes most significant first into out[0 .. n-1] and returns n. 0 when
    // out is null, the base is not 256, the number is zero or n is more than capacity.
    unsigned int read(unsigned char* out, unsigned int capacity) const;

private:
    NumberlikeArray<Digit> m_digits;
    unsigned short m_base = 2;
};

} // namespace Security
} // namespace Plinth
