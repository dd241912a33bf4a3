/*
 * Does arithmetic on unsigned integers of any length, stored as 64-bit limbs with the least
 * significant first, and converts them to and from digits in another base. A number has no zero
 * limb at its top, and zero has no limbs at all; operations set a length that is large enough and
 * then call _Trim to restore this. Results are written to the object the method is called on,
 * which may also be an operand, so the methods deal with that case before they touch storage. The
 * digit class keeps the same order and the same rule about leading zeros, and is the way in and
 * out for big-endian bytes.
 */
#include "engine/core/big_unsigned.h"

#include <memory>

namespace Plinth
{
namespace Security
{

namespace
{

typedef BigUnsigned::Limb Limb;
// Wide enough for a limb product plus two more limbs: (2^64 - 1)^2 + 2 * (2^64 - 1) is exactly
// 2^128 - 1. The inner loops below depend on this.
typedef unsigned __int128 Wide;

constexpr unsigned int c_limbBits = 64;

// (high:low) / divisor for high < divisor, so the quotient fits one limb.
inline Limb DivideWide(Limb high, Limb low, Limb divisor, Limb& remainder)
{
#if defined(__x86_64__)
    Limb quotient;
    // divq divides rdx:rax, leaving the quotient in rax and the remainder in rdx. The processor
    // raises a fault when the quotient exceeds 64 bits, so high < divisor is a hard requirement.
    __asm__("divq %4" : "=a"(quotient), "=d"(remainder) : "a"(low), "d"(high), "rm"(divisor) : "cc");
    return quotient;
#else
    const Wide numerator = (Wide(high) << c_limbBits) | low;
    remainder = static_cast<Limb>(numerator % divisor);
    return static_cast<Limb>(numerator / divisor);
#endif
}

// Divides limbs[0 .. length-1] in place by a single limb and returns the remainder.
Limb DivideBySmall(Limb* limbs, unsigned int length, Limb divisor)
{
    // Works from the top limb down, as on paper: 74 / 5 gives 1 with 2 left over, then 24 / 5
    // gives 4 with 4 left over. The running remainder stays below the divisor, which is what
    // DivideWide requires.
    Limb remainder = 0;
    for (unsigned int i = length; i-- > 0;)
    {
        limbs[i] = DivideWide(remainder, limbs[i], divisor, remainder);
    }
    return remainder;
}

// limbs[0 .. length-1] = limbs * factor + addend; returns the carry out of the top limb.
Limb MultiplyAddSmall(Limb* limbs, unsigned int length, Limb factor, Limb addend)
{
    // The addend enters as the first carry. The caller has to store the returned carry as a new
    // top limb, or the value loses its high part.
    Limb carry = addend;
    for (unsigned int i = 0; i < length; ++i)
    {
        const Wide product = Wide(limbs[i]) * factor + carry;
        limbs[i] = static_cast<Limb>(product);
        carry = static_cast<Limb>(product >> c_limbBits);
    }
    return carry;
}

// A scratch array of limbs on the stack for the sizes RSA uses, on the heap beyond that.
class ScratchLimbs
{
public:
    explicit ScratchLimbs(unsigned int count)
    {
        if (count > c_inline)
        {
            m_heap.reset(new Limb[count]);
            m_data = m_heap.get();
        }
    }
    Limb* data() { return m_data; }

private:
    // 72 limbs hold 4608 bits. The array is not initialised, so users must write a limb before
    // reading it.
    static constexpr unsigned int c_inline = 72;
    Limb m_inline[c_inline];
    std::unique_ptr<Limb[]> m_heap;
    // Points into the object itself unless the constructor switches it to the heap, so the pointer
    // is good only while the scratch object lives.
    Limb* m_data = m_inline;
};

// The exponent k when base is 2^k, otherwise 0.
unsigned int PowerOfTwoExponent(unsigned int base)
{
    // base & (base - 1) clears the lowest set bit, which leaves zero only for a power of two: 16 &
    // 15 is 0, giving 4, while 10 & 9 is 8, giving 0. Base 1 is excluded, so a result of 0 is
    // unambiguous.
    if (base < 2 || (base & (base - 1)) != 0)
    {
        return 0;
    }
    return static_cast<unsigned int>(__builtin_ctz(base));
}

} // namespace

BigUnsigned::BigUnsigned(unsigned short value)
{
    // Zero is represented by having no limbs, so nothing is stored for it.
    if (value != 0)
    {
        m_limbs.allocate(1);
        m_limbs.m_blocks[0] = value;
        m_limbs.m_length = 1;
    }
}

BigUnsigned::BigUnsigned(int value)
{
    // Negative values become zero, as there is no sign to keep.
    if (value > 0)
    {
        m_limbs.allocate(1);
        m_limbs.m_blocks[0] = static_cast<Limb>(value);
        m_limbs.m_length = 1;
    }
}

unsigned short BigUnsigned::toUnsignedShort() const
{
    // A value that does not fit gives 0, the same result as zero itself: 65535 comes back
    // unchanged, 65536 as 0.
    if (m_limbs.m_length != 1 || m_limbs.m_blocks[0] > 0xffff)
    {
        return 0;
    }
    return static_cast<unsigned short>(m_limbs.m_blocks[0]);
}

int BigUnsigned::compareTo(const BigUnsigned& other) const
{
    // With no zero limbs at the top, the number with more limbs is the larger one. An untrimmed
    // operand would break this shortcut.
    if (m_limbs.m_length != other.m_limbs.m_length)
    {
        return m_limbs.m_length < other.m_limbs.m_length ? -1 : 1;
    }
    for (Index i = m_limbs.m_length; i-- > 0;)
    {
        if (m_limbs.m_blocks[i] != other.m_limbs.m_blocks[i])
        {
            return m_limbs.m_blocks[i] < other.m_limbs.m_blocks[i] ? -1 : 1;
        }
    }
    return 0;
}

// Drops zero limbs from the top, so {5, 0, 0} becomes {5} and a value of zero ends with length 0.
// Only the length changes.
void BigUnsigned::_Trim()
{
    while (m_limbs.m_length != 0 && m_limbs.m_blocks[m_limbs.m_length - 1] == 0)
    {
        --m_limbs.m_length;
    }
}

void BigUnsigned::add(const BigUnsigned& a, const BigUnsigned& b)
{
    // The result's storage is set up before the operands are read, so a result that is also an
    // operand is computed in a temporary first.
    if (this == &a || this == &b)
    {
        BigUnsigned sum;
        sum.add(a, b);
        *this = sum;
        return;
    }
    const BigUnsigned& longer = a.m_limbs.m_length >= b.m_limbs.m_length ? a : b;
    const BigUnsigned& shorter = a.m_limbs.m_length >= b.m_limbs.m_length ? b : a;
    const Index longLength = longer.m_limbs.m_length;
    const Index shortLength = shorter.m_limbs.m_length;
    // The extra limb takes the last carry; _Trim removes it again when the carry is zero.
    m_limbs.allocate(longLength + 1);
    Limb carry = 0;
    for (Index i = 0; i < longLength; ++i)
    {
        // Limbs missing from the shorter number count as zero. Two limbs and a carry of 1 add up
        // to at most 2^65 - 1, so the next carry is again 0 or 1.
        const Wide sum =
            Wide(longer.m_limbs.m_blocks[i]) + (i < shortLength ? shorter.m_limbs.m_blocks[i] : 0) + carry;
        m_limbs.m_blocks[i] = static_cast<Limb>(sum);
        carry = static_cast<Limb>(sum >> c_limbBits);
    }
    m_limbs.m_blocks[longLength] = carry;
    m_limbs.m_length = longLength + 1;
    _Trim();
}

void BigUnsigned::multiply(const BigUnsigned& a, const BigUnsigned& b)
{
    if (this == &a || this == &b)
    {
        BigUnsigned product;
        product.multiply(a, b);
        *this = product;
        return;
    }
    const Index aLength = a.m_limbs.m_length;
    const Index bLength = b.m_limbs.m_length;
    if (aLength == 0 || bLength == 0)
    {
        _SetZero();
        return;
    }
    // A product never needs more limbs than its factors have together.
    m_limbs.allocate(aLength + bLength);
    Limb* result = m_limbs.m_blocks;
    // The rows below add to what is already in the result, so it has to start at zero.
    std::memset(result, 0, sizeof(Limb) * (aLength + bLength));
    const Limb* aLimbs = a.m_limbs.m_blocks;
    for (Index i = 0; i < bLength; ++i)
    {
        const Limb factor = b.m_limbs.m_blocks[i];
        Limb carry = 0;
        for (Index j = 0; j < aLength; ++j)
        {
            const Wide product = Wide(aLimbs[j]) * factor + result[i + j] + carry;
            result[i + j] = static_cast<Limb>(product);
            carry = static_cast<Limb>(product >> c_limbBits);
        }
        // Earlier rows have not reached this limb yet, so the carry is stored, not added.
        result[i + aLength] = carry;
    }
    m_limbs.m_length = aLength + bLength;
    _Trim();
}

// Leaves the remainder in this object and writes the quotient to the other: 17 divided by 5 turns
// this into 2 and the quotient into 3.
void BigUnsigned::divideWithRemainder(const BigUnsigned& divisor, BigUnsigned& quotient)
{
    // One object cannot hold both results; the remainder is kept and the quotient dropped.
    if (&quotient == this)
    {
        BigUnsigned discarded;
        divideWithRemainder(divisor, discarded);
        return;
    }
    // Both this object and the quotient are overwritten during the division, so a divisor that is
    // one of them is copied first.
    if (&divisor == this || &divisor == &quotient)
    {
        const BigUnsigned copy(divisor);
        divideWithRemainder(copy, quotient);
        return;
    }
    // A zero divisor is handled like one that is too large: the quotient is 0 and this number
    // stays as it is. Past this point the dividend has at least as many limbs as the divisor.
    if (divisor.isZero() || compareTo(divisor) < 0)
    {
        quotient._SetZero();
        return;
    }

    const Index length = m_limbs.m_length;
    const Index n = divisor.m_limbs.m_length;
    const Limb* v = divisor.m_limbs.m_blocks;
    // The long division below reads the two top limbs of the divisor, so a single limb takes this
    // simpler path.
    if (n == 1)
    {
        quotient.m_limbs.allocate(length);
        std::memcpy(quotient.m_limbs.m_blocks, m_limbs.m_blocks, sizeof(Limb) * length);
        quotient.m_limbs.m_length = length;
        const Limb remainder = DivideBySmall(quotient.m_limbs.m_blocks, length, v[0]);
        quotient._Trim();
        // The remainder is smaller than the one-limb divisor and so fits one limb; _Trim turns a
        // remainder of 0 into the empty form.
        m_limbs.m_blocks[0] = remainder;
        m_limbs.m_length = 1;
        _Trim();
        return;
    }

    // Long division (Knuth, TAOCP vol. 2, 4.3.1, algorithm D). Normalising the divisor so its top bit
    // is set keeps each quotient-limb estimate at most two above the true value.
    const unsigned int shift = static_cast<unsigned int>(__builtin_clzl(v[n - 1]));
    ScratchLimbs divisorScratch(n);
    Limb* vn = divisorScratch.data();
    for (Index i = n - 1; i > 0; --i)
    {
        // Shifting a 64-bit limb by 64 is undefined in C++, so a shift of 0 needs its own branch
        // here and in the loops below.
        vn[i] = shift == 0 ? v[i] : (v[i] << shift) | (v[i - 1] >> (c_limbBits - shift));
    }
    vn[0] = v[0] << shift;

    // The dividend's limbs are still needed, so they are kept while one more is added for the bits
    // that normalising pushes out of the top.
    m_limbs.allocateAndCopy(length + 1);
    Limb* un = m_limbs.m_blocks;
    un[length] = shift == 0 ? 0 : un[length - 1] >> (c_limbBits - shift);
    // Runs from the top down because each limb takes bits from the one below it, which must not
    // have been shifted yet.
    for (Index i = length - 1; i > 0; --i)
    {
        un[i] = shift == 0 ? un[i] : (un[i] << shift) | (un[i - 1] >> (c_limbBits - shift));
    }
    un[0] <<= shift;

    const Index m = length - n;
    quotient.m_limbs.allocate(m + 1);
    Limb* q = quotient.m_limbs.m_blocks;
    const Limb top = vn[n - 1];
    const Limb next = vn[n - 2];
    // Each pass finds one quotient limb, from the highest down, by removing a multiple of the
    // divisor from un[j .. j+n].
    for (Index j = m + 1; j-- > 0;)
    {
        Wide estimate;
        Wide rest;
        // Here the quotient of the two top limbs would not fit one limb and would break
        // DivideWide's precondition, so the estimate is set to the largest limb value.
        if (un[j + n] >= top)
        {
            estimate = ~Limb(0);
            rest = ((Wide(un[j + n]) << c_limbBits) | un[j + n - 1]) - estimate * top;
        }
        else
        {
            Limb remainder;
            estimate = DivideWide(un[j + n], un[j + n - 1], top, remainder);
            rest = remainder;
        }
        // Brings in the second divisor limb to lower an estimate that is too high. Once `rest`
        // outgrows a limb the comparison can no longer succeed, and shifting it would lose bits,
        // so the loop ends there.
        while ((rest >> c_limbBits) == 0 && estimate * next > ((rest << c_limbBits) | un[j + n - 2]))
        {
            --estimate;
            rest += top;
        }

        const Limb qhat = static_cast<Limb>(estimate);
        Limb carry = 0;
        Limb borrow = 0;
        // Subtracts qhat times the divisor. The high half of each product moves up in `carry`, and
        // the borrow of the subtraction is tracked separately.
        for (Index i = 0; i < n; ++i)
        {
            const Wide product = Wide(qhat) * vn[i] + carry;
            carry = static_cast<Limb>(product >> c_limbBits);
            const Limb low = static_cast<Limb>(product);
            const Limb digit = un[i + j];
            const Limb difference = digit - low;
            const Limb result = difference - borrow;
            // At most one of the two tests holds: if digit < low, the wrapped difference is at
            // least 1 and covers the borrow. The borrow therefore stays 0 or 1.
            borrow = Limb(digit < low) | Limb(difference < borrow);
            un[i + j] = result;
        }
        const Limb digit = un[j + n];
        const Limb difference = digit - carry;
        un[j + n] = difference - borrow;
        const bool negative = digit < carry || difference < borrow;

        q[j] = qhat;
        if (negative)
        {
            // The estimate was one too high: add the divisor back once.
            --q[j];
            Limb addCarry = 0;
            for (Index i = 0; i < n; ++i)
            {
                const Wide sum = Wide(un[i + j]) + vn[i] + addCarry;
                un[i + j] = static_cast<Limb>(sum);
                addCarry = static_cast<Limb>(sum >> c_limbBits);
            }
            // This carry cancels the borrow that made the top limb wrap around, so the sum is
            // meant to overflow back to zero.
            un[j + n] += addCarry;
        }
    }
    quotient.m_limbs.m_length = m + 1;
    quotient._Trim();

    // The remainder sits in un[0 .. n-1], still normalised.
    for (Index i = 0; i < n; ++i)
    {
        // Runs upwards so that the limb above is still unshifted when its low bits are taken. For
        // the last limb that is un[n], which is zero once the division is done.
        un[i] = shift == 0 ? un[i] : (un[i] >> shift) | (un[i + 1] << (c_limbBits - shift));
    }
    m_limbs.m_length = n;
    _Trim();
}

void BigUnsigned::bitShiftLeft(const BigUnsigned& a, int n)
{
    if (n < 0)
    {
        // A negative count shifts the other way. Subtracting from 0u gives its size without
        // negating the int, which would overflow for the smallest value: -2147483648 becomes
        // 2147483648.
        _ShiftRight(a, 0u - static_cast<unsigned int>(n));
    }
    else
    {
        _ShiftLeft(a, static_cast<unsigned int>(n));
    }
}

void BigUnsigned::bitShiftRight(const BigUnsigned& a, int n)
{
    if (n < 0)
    {
        _ShiftLeft(a, 0u - static_cast<unsigned int>(n));
    }
    else
    {
        _ShiftRight(a, static_cast<unsigned int>(n));
    }
}

void BigUnsigned::_ShiftLeft(const BigUnsigned& a, unsigned int n)
{
    if (this == &a)
    {
        const BigUnsigned copy(a);
        _ShiftLeft(copy, n);
        return;
    }
    const Index length = a.m_limbs.m_length;
    if (length == 0)
    {
        _SetZero();
        return;
    }
    // A shift by 70 moves everything up one whole limb and then 6 bits.
    const Index blockShift = n / c_limbBits;
    const unsigned int bitShift = n % c_limbBits;
    m_limbs.allocate(length + blockShift + 1);
    Limb* out = m_limbs.m_blocks;
    const Limb* in = a.m_limbs.m_blocks;
    // The limbs vacated by the whole-limb part become the low end of the number and must be zero.
    std::memset(out, 0, sizeof(Limb) * blockShift);
    Limb carry = 0;
    for (Index i = 0; i < length; ++i)
    {
        // `carry` holds the bits pushed out of the limb below. A bit shift of 0 is handled apart
        // because the opposite shift would be by 64.
        out[i + blockShift] = bitShift == 0 ? in[i] : (in[i] << bitShift) | carry;
        carry = bitShift == 0 ? 0 : in[i] >> (c_limbBits - bitShift);
    }
    out[length + blockShift] = carry;
    m_limbs.m_length = length + blockShift + 1;
    _Trim();
}

void BigUnsigned::_ShiftRight(const BigUnsigned& a, unsigned int n)
{
    if (this == &a)
    {
        // Shifting right walks upwards through the limbs, so it can work in place.
        const Index blockShift = n / c_limbBits;
        const unsigned int bitShift = n % c_limbBits;
        // The shift drops every limb, so the result is zero; without this test the unsigned
        // subtraction below would wrap around.
        if (blockShift >= m_limbs.m_length)
        {
            _SetZero();
            return;
        }
        const Index length = m_limbs.m_length - blockShift;
        Limb* limbs = m_limbs.m_blocks;
        for (Index i = 0; i < length; ++i)
        {
            const Limb high = i + 1 < length ? limbs[i + blockShift + 1] : 0;
            limbs[i] = bitShift == 0
                           ? limbs[i + blockShift]
                           : (limbs[i + blockShift] >> bitShift) | (high << (c_limbBits - bitShift));
        }
        m_limbs.m_length = length;
        _Trim();
        return;
    }
    const Index blockShift = n / c_limbBits;
    const unsigned int bitShift = n % c_limbBits;
    if (blockShift >= a.m_limbs.m_length)
    {
        _SetZero();
        return;
    }
    const Index length = a.m_limbs.m_length - blockShift;
    m_limbs.allocate(length);
    const Limb* in = a.m_limbs.m_blocks + blockShift;
    for (Index i = 0; i < length; ++i)
    {
        // Nothing lies above the top limb, so zeros move in from there.
        const Limb high = i + 1 < length ? in[i + 1] : 0;
        m_limbs.m_blocks[i] = bitShift == 0 ? in[i] : (in[i] >> bitShift) | (high << (c_limbBits - bitShift));
    }
    m_limbs.m_length = length;
    _Trim();
}

BigUnsignedInABase::BigUnsignedInABase(const unsigned char* bytes, unsigned int count) : m_base(256)
{
    if (bytes == nullptr || count == 0)
    {
        return;
    }
    m_digits.allocate(count);
    for (Index i = 0; i < count; ++i)
    {
        // The bytes come most significant first and digits are stored least significant first, so
        // the order is reversed: {1, 0} becomes the digits 0, 1, which is 256.
        m_digits.m_blocks[i] = bytes[count - 1 - i];
    }
    m_digits.m_length = count;
    while (m_digits.m_length != 0 && m_digits.m_blocks[m_digits.m_length - 1] == 0)
    {
        --m_digits.m_length;
    }
}

BigUnsignedInABase::BigUnsignedInABase(const BigUnsigned& number, unsigned short base) : m_base(base)
{
    const Index limbCount = number.m_limbs.m_length;
    // A base below 2 has no usable digits and would divide by zero or loop forever further down,
    // so the digit list stays empty, as it does for zero.
    if (base < 2 || limbCount == 0)
    {
        return;
    }
    const Limb* limbs = number.m_limbs.m_blocks;
    const unsigned int bitsPerDigit = PowerOfTwoExponent(base);
    if (bitsPerDigit != 0)
    {
        // A power-of-two base is the limbs' bits cut into fixed-width pieces.
        const unsigned int totalBits = limbCount * c_limbBits;
        // The + 1 covers a last digit with fewer bits: 64 bits in base 32 need 13 digits, while 64
        // / 5 is only 12.
        m_digits.allocate(totalBits / bitsPerDigit + 1);
        Index count = 0;
        for (unsigned int bit = 0; bit < totalBits; bit += bitsPerDigit)
        {
            const unsigned int index = bit / c_limbBits;
            const unsigned int offset = bit % c_limbBits;
            Limb value = limbs[index] >> offset;
            // A digit may straddle two limbs: in base 32, the one at bit 60 takes four bits from
            // this limb and one from the next.
            if (offset + bitsPerDigit > c_limbBits && index + 1 < limbCount)
            {
                value |= limbs[index + 1] << (c_limbBits - offset);
            }
            m_digits.m_blocks[count++] = static_cast<Digit>(value & (base - 1));
        }
        m_digits.m_length = count;
    }
    else
    {
        // Repeated division, by the largest power of the base that fits a limb, then split that
        // remainder into its digits.
        Limb chunk = base;
        unsigned int digitsPerChunk = 1;
        // Comparing with the limit divided by the base avoids overflow in the multiplication. Base
        // 10 ends at 10^19, so each division yields 19 digits.
        while (chunk <= ~Limb(0) / base)
        {
            chunk *= base;
            ++digitsPerChunk;
        }
        unsigned int bitsPerDigitFloor = 0;
        // Finds the whole number of bits that a digit is sure to cover, 3 for base 10. Rounding
        // down makes the capacity an overestimate: one limb gives 64 / 3 + 19 = 40 digits, where
        // 20 are enough.
        while ((2u << bitsPerDigitFloor) <= base)
        {
            ++bitsPerDigitFloor;
        }
        const Index capacity = limbCount * c_limbBits / bitsPerDigitFloor + digitsPerChunk;
        m_digits.allocate(capacity);

        ScratchLimbs scratch(limbCount);
        Limb* work = scratch.data();
        std::memcpy(work, limbs, sizeof(Limb) * limbCount);
        Index workLength = limbCount;
        Index count = 0;
        while (workLength != 0)
        {
            Limb remainder = DivideBySmall(work, workLength, chunk);
            while (workLength != 0 && work[workLength - 1] == 0)
            {
                --workLength;
            }
            // Each chunk writes its full number of digits, zeros included, because zeros between
            // chunks count. Those above the highest digit are removed at the end.
            for (unsigned int d = 0; d < digitsPerChunk && count < capacity; ++d)
            {
                m_digits.m_blocks[count++] = static_cast<Digit>(remainder % base);
                remainder /= base;
            }
        }
        m_digits.m_length = count;
    }
    while (m_digits.m_length != 0 && m_digits.m_blocks[m_digits.m_length - 1] == 0)
    {
        --m_digits.m_length;
    }
}

BigUnsignedInABase::operator BigUnsigned() const
{
    BigUnsigned number;
    const Index count = m_digits.m_length;
    if (count == 0 || m_base < 2)
    {
        return number;
    }
    const Digit* digits = m_digits.m_blocks;
    const unsigned int bitsPerDigit = PowerOfTwoExponent(m_base);
    if (bitsPerDigit != 0)
    {
        const unsigned int totalBits = count * bitsPerDigit;
        const Index limbCount = (totalBits + c_limbBits - 1) / c_limbBits;
        number.m_limbs.allocate(limbCount);
        Limb* limbs = number.m_limbs.m_blocks;
        std::memset(limbs, 0, sizeof(Limb) * limbCount);
        for (Index i = 0; i < count; ++i)
        {
            const unsigned int bit = i * bitsPerDigit;
            const unsigned int index = bit / c_limbBits;
            const unsigned int offset = bit % c_limbBits;
            // The mask keeps a digit within its own bits, so it cannot disturb its neighbours when
            // or-ed in.
            const Limb value = digits[i] & (m_base - 1u);
            limbs[index] |= value << offset;
            if (offset + bitsPerDigit > c_limbBits && index + 1 < limbCount)
            {
                limbs[index + 1] |= value >> (c_limbBits - offset);
            }
        }
        number.m_limbs.m_length = limbCount;
        number._Trim();
        return number;
    }

    // Horner's rule over groups of digits, one limb multiply-add per group.
    unsigned int digitsPerChunk = 1;
    Limb chunk = m_base;
    while (chunk <= ~Limb(0) / m_base)
    {
        chunk *= m_base;
        ++digitsPerChunk;
    }
    // Each group of digits adds at most one limb, and the number of groups is at most count /
    // digitsPerChunk + 1, so one limb is left over.
    const Index limbCount = count / digitsPerChunk + 2;
    number.m_limbs.allocate(limbCount);
    Limb* limbs = number.m_limbs.m_blocks;
    Index length = 0;
    for (Index end = count; end > 0;)
    {
        // Starts at the most significant end, so a short group comes last: 25 decimal digits are
        // read as 19 and then 6. `factor` grows with the digits really read, and is 10^6 for that
        // last group.
        const Index begin = end > digitsPerChunk ? end - digitsPerChunk : 0;
        Limb factor = 1;
        Limb group = 0;
        for (Index i = end; i-- > begin;)
        {
            // Digits at or above the base cannot come from the constructors; they are clamped so the
            // group stays within one limb.
            const Digit digit = digits[i] < m_base ? digits[i] : static_cast<Digit>(m_base - 1);
            group = group * m_base + digit;
            factor *= m_base;
        }
        // Moves the number so far up by the size of the group and adds the group. On the first
        // pass there are no limbs, so the group itself comes back as the carry and becomes the
        // first one.
        const Limb carry = MultiplyAddSmall(limbs, length, factor, group);
        if (carry != 0 && length < limbCount)
        {
            limbs[length++] = carry;
        }
        end = begin;
    }
    number.m_limbs.m_length = length;
    number._Trim();
    return number;
}

unsigned int BigUnsignedInABase::read(unsigned char* out, unsigned int capacity) const
{
    const Index count = m_digits.m_length;
    // Returns 0 for a missing or too small buffer, for a base other than 256 and for the number
    // zero, which has no digits, and writes nothing in these cases.
    if (out == nullptr || m_base != 256 || count == 0 || count > capacity)
    {
        return 0;
    }
    for (Index i = 0; i < count; ++i)
    {
        // Reverses the digits again, so the bytes come out most significant first and without
        // leading zeros.
        out[i] = static_cast<unsigned char>(m_digits.m_blocks[count - 1 - i]);
    }
    return count;
}

} // namespace Security
} // namespace Plinth
