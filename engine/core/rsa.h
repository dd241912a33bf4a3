#pragma once

#include "engine/core/big_unsigned.h"

namespace Plinth
{
namespace Security
{

// One modular exponentiation in progress, so a verification can be spread over several frames.
struct RSAState
{
    BigUnsigned m_base;
    BigUnsigned m_result;      // starts at 1
    BigUnsigned m_exponent;    // what is left to apply
    bool m_refused = false;    // the input or key cannot give a meaningful result; End reports 0
    bool m_montgomery = false; // base and result are held multiplied by R mod modulus
    BigUnsigned m_product;     // working space kept between steps so slices do not allocate
    BigUnsigned m_quotient;
};

// The RSA public-key operation: in^exponent mod modulus, with no padding scheme. Callers compare the
// output with a digest of their own.
class RSA
{
public:
    // Both numbers big-endian.
    RSA(const unsigned char* modulus, unsigned int modulusLength, const unsigned char* exponent,
        unsigned int exponentLength);
    ~RSA();

    // Writes the result big-endian without leading zero bytes from out[0] and returns its byte count.
    // 0 when the result does not fit outLength, is zero, or the operation is refused: a zero modulus, or
    // an input that is not below the modulus (no signature made with this key can be that large).
    unsigned int Crypt(const unsigned char* in, unsigned int inLength, unsigned char* out,
                       unsigned int outLength) const;

    // The stepped form. Begin never returns null for a refused input: the state then finishes at once
    // and End reports 0, so a caller polling Crypt always reaches End.
    RSAState* Begin(const unsigned char* in, unsigned int length) const;
    // Continues the exponentiation; true when it is complete (or the state is null), false when the
    // time spent in this call reached the budget before the next step (call again, typically next frame).
    bool Crypt(RSAState* state, unsigned int budgetMicroseconds) const;
    // Completes any remaining steps, writes the result as the one-shot Crypt does, frees the state.
    unsigned int End(RSAState* state, unsigned char* out, unsigned int outLength) const;

private:
    void _Start(RSAState& state, const unsigned char* in, unsigned int length) const;
    void _Step(RSAState& state) const;
    unsigned int _Finish(RSAState& state, unsigned char* out, unsigned int outLength) const;

    struct Montgomery;
    void _ModularMultiply(RSAState& state, BigUnsigned& out, const BigUnsigned& a,
                          const BigUnsigned& b) const;
    void _MontgomeryMultiply(BigUnsigned& out, const BigUnsigned& a, const BigUnsigned& b) const;

    BigUnsigned* m_modulus;
    BigUnsigned* m_exponent;
    Montgomery* m_montgomery = nullptr; // null unless the modulus is odd

    RSA(const RSA&) = delete;
    RSA& operator=(const RSA&) = delete;
};

} // namespace Security
} // namespace Plinth
