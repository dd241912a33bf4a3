#include "engine/core/rsa.h"

#include "engine/core/timing.h"

#include <vector>

namespace Plinth
{
namespace Security
{

namespace
{

typedef BigUnsigned::Limb Limb;
typedef unsigned __int128 Wide;

} // namespace

// With an odd modulus the products are reduced by Montgomery's method (R = 2^(64 * limbs)), which
// replaces the long division of every step by multiplications; the numbers agree with plain
// reduction once converted back.
struct RSA::Montgomery
{
    unsigned int m_limbs = 0;
    Limb m_inverse = 0;          // -modulus^-1 mod 2^64
    BigUnsigned m_rSquared;      // R^2 mod modulus, to enter the form with one multiplication
    BigUnsigned m_one;           // R mod modulus: 1 in the form
    std::vector<Limb> m_modulus; // m_limbs limbs
};

RSA::RSA(const unsigned char* modulus, unsigned int modulusLength, const unsigned char* exponent,
         unsigned int exponentLength)
    : m_modulus(new BigUnsigned(BigUnsignedInABase(modulus, modulusLength))),
      m_exponent(new BigUnsigned(BigUnsignedInABase(exponent, exponentLength)))
{
    if (!m_modulus->isOdd())
    {
        return;
    }
    m_montgomery = new Montgomery;
    const unsigned int n = m_modulus->m_limbs.m_length;
    m_montgomery->m_limbs = n;
    m_montgomery->m_modulus.assign(m_modulus->m_limbs.m_blocks, m_modulus->m_limbs.m_blocks + n);
    // Newton's iteration doubles the correct low bits each round: 3 (odd x is its own inverse mod 8)
    // to 96 in five rounds.
    const Limb low = m_modulus->m_limbs.m_blocks[0];
    Limb inverse = low;
    for (int i = 0; i < 5; ++i)
    {
        inverse *= 2 - low * inverse;
    }
    m_montgomery->m_inverse = 0 - inverse;
    BigUnsigned quotient;
    m_montgomery->m_rSquared.bitShiftLeft(BigUnsigned(1), static_cast<int>(128 * n));
    m_montgomery->m_rSquared.divideWithRemainder(*m_modulus, quotient);
    m_montgomery->m_one.bitShiftLeft(BigUnsigned(1), static_cast<int>(64 * n));
    m_montgomery->m_one.divideWithRemainder(*m_modulus, quotient);
}

RSA::~RSA()
{
    delete m_montgomery;
    delete m_modulus;
    delete m_exponent;
}

unsigned int RSA::Crypt(const unsigned char* in, unsigned int inLength, unsigned char* out,
                        unsigned int outLength) const
{
    RSAState state;
    _Start(state, in, inLength);
    while (!state.m_refused && !state.m_exponent.isZero())
    {
        _Step(state);
    }
    return _Finish(state, out, outLength);
}

RSAState* RSA::Begin(const unsigned char* in, unsigned int length) const
{
    RSAState* state = new RSAState;
    _Start(*state, in, length);
    return state;
}

bool RSA::Crypt(RSAState* state, unsigned int budgetMicroseconds) const
{
    if (state == nullptr || state->m_refused)
    {
        return true;
    }
    const uint64_t start = Timing::GetMachineTimeMicroseconds();
    while (!state->m_exponent.isZero())
    {
        const float elapsed = static_cast<float>(Timing::GetMachineTimeMicroseconds() - start);
        if (elapsed >= static_cast<float>(budgetMicroseconds))
        {
            return false;
        }
        _Step(*state);
    }
    return true;
}

unsigned int RSA::End(RSAState* state, unsigned char* out, unsigned int outLength) const
{
    if (state == nullptr)
    {
        return 0;
    }
    while (!state->m_refused && !state->m_exponent.isZero())
    {
        _Step(*state);
    }
    const unsigned int written = _Finish(*state, out, outLength);
    delete state;
    return written;
}

void RSA::_Start(RSAState& state, const unsigned char* in, unsigned int length) const
{
    state.m_base = BigUnsignedInABase(in, in != nullptr ? length : 0);
    state.m_result = BigUnsigned(1);
    state.m_exponent = *m_exponent;
    state.m_montgomery = false;
    // Reducing by a zero modulus would leave the squares growing without bound; an input at or above
    // the modulus is not a signature of this key. Both are refused rather than computed.
    state.m_refused =
        m_modulus->isZero() || (in == nullptr && length != 0) || state.m_base.compareTo(*m_modulus) >= 0;
}

// Right-to-left binary exponentiation, one exponent bit per step.
void RSA::_Step(RSAState& state) const
{
    if (m_montgomery != nullptr && !state.m_montgomery)
    {
        // Entering the Montgomery form: x * R = MontgomeryMultiply(x, R^2).
        _MontgomeryMultiply(state.m_product, state.m_base, m_montgomery->m_rSquared);
        state.m_base = state.m_product;
        // Steps only run from here on, so the result is still its starting value 1.
        state.m_result = m_montgomery->m_one;
        state.m_montgomery = true;
    }
    if (state.m_exponent.isOdd())
    {
        _ModularMultiply(state, state.m_product, state.m_result, state.m_base);
        state.m_result = state.m_product;
    }
    state.m_exponent.bitShiftRight(state.m_exponent, 1);
    // The square after the last bit would never be used.
    if (!state.m_exponent.isZero())
    {
        _ModularMultiply(state, state.m_product, state.m_base, state.m_base);
        state.m_base = state.m_product;
    }
}

unsigned int RSA::_Finish(RSAState& state, unsigned char* out, unsigned int outLength) const
{
    if (state.m_refused)
    {
        return 0;
    }
    if (state.m_montgomery)
    {
        _MontgomeryMultiply(state.m_product, state.m_result, BigUnsigned(1));
        state.m_result = state.m_product;
        state.m_montgomery = false;
    }
    // With a modulus of 1 the result 1 must still be reduced.
    state.m_result.divideWithRemainder(*m_modulus, state.m_quotient);
    return BigUnsignedInABase(state.m_result, 256).read(out, outLength);
}

void RSA::_ModularMultiply(RSAState& state, BigUnsigned& out, const BigUnsigned& a,
                           const BigUnsigned& b) const
{
    if (state.m_montgomery)
    {
        _MontgomeryMultiply(out, a, b);
        return;
    }
    out.multiply(a, b);
    out.divideWithRemainder(*m_modulus, state.m_quotient);
}

// out = a * b / R mod modulus, for a and b below the modulus (coarsely integrated operand scanning).
// out must not be a or b.
void RSA::_MontgomeryMultiply(BigUnsigned& out, const BigUnsigned& a, const BigUnsigned& b) const
{
    const unsigned int n = m_montgomery->m_limbs;
    const Limb* m = m_montgomery->m_modulus.data();
    const Limb inverse = m_montgomery->m_inverse;
    const unsigned int aLength = a.m_limbs.m_length;
    const unsigned int bLength = b.m_limbs.m_length;
    const Limb* aLimbs = a.m_limbs.m_blocks;
    const Limb* bLimbs = b.m_limbs.m_blocks;

    constexpr unsigned int c_inline = 66;
    Limb inlineSpace[c_inline];
    std::vector<Limb> heapSpace;
    Limb* t = inlineSpace;
    if (n + 2 > c_inline)
    {
        heapSpace.resize(n + 2);
        t = heapSpace.data();
    }
    for (unsigned int i = 0; i < n + 2; ++i)
    {
        t[i] = 0;
    }

    for (unsigned int i = 0; i < n; ++i)
    {
        const Limb bi = i < bLength ? bLimbs[i] : 0;
        Limb carry = 0;
        for (unsigned int j = 0; j < aLength; ++j)
        {
            const Wide sum = Wide(aLimbs[j]) * bi + t[j] + carry;
            t[j] = static_cast<Limb>(sum);
            carry = static_cast<Limb>(sum >> 64);
        }
        for (unsigned int j = aLength; j < n && carry != 0; ++j)
        {
            const Wide sum = Wide(t[j]) + carry;
            t[j] = static_cast<Limb>(sum);
            carry = static_cast<Limb>(sum >> 64);
        }
        Wide sum = Wide(t[n]) + carry;
        t[n] = static_cast<Limb>(sum);
        t[n + 1] = static_cast<Limb>(sum >> 64);

        const Limb q = t[0] * inverse;
        sum = Wide(q) * m[0] + t[0];
        carry = static_cast<Limb>(sum >> 64);
        for (unsigned int j = 1; j < n; ++j)
        {
            sum = Wide(q) * m[j] + t[j] + carry;
            t[j - 1] = static_cast<Limb>(sum);
            carry = static_cast<Limb>(sum >> 64);
        }
        sum = Wide(t[n]) + carry;
        t[n - 1] = static_cast<Limb>(sum);
        t[n] = t[n + 1] + static_cast<Limb>(sum >> 64);
    }

    // t < 2 * modulus: one conditional subtraction.
    bool subtract = t[n] != 0;
    if (!subtract)
    {
        subtract = true;
        for (unsigned int i = n; i-- > 0;)
        {
            if (t[i] != m[i])
            {
                subtract = t[i] > m[i];
                break;
            }
        }
    }
    out.m_limbs.allocate(n);
    Limb* result = out.m_limbs.m_blocks;
    if (subtract)
    {
        Limb borrow = 0;
        for (unsigned int i = 0; i < n; ++i)
        {
            const Limb difference = t[i] - m[i];
            result[i] = difference - borrow;
            borrow = Limb(t[i] < m[i]) | Limb(difference < borrow);
        }
    }
    else
    {
        for (unsigned int i = 0; i < n; ++i)
        {
            result[i] = t[i];
        }
    }
    out.m_limbs.m_length = n;
    out._Trim();
}

} // namespace Security
} // namespace Plinth
