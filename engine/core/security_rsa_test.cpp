/*
 * Holds the engine's big numbers, and the RSA public operation built on them, to OpenSSL's
 * answers. Values cross between the two sides as big-endian bytes without leading zeros, through
 * FromBytes and ToBytes for the engine and Bn for OpenSSL, so equal numbers are equal vectors and
 * zero is the empty one. The BigUnsigned tests draw most of their operands from NumberSource. The
 * RsaWithOpenSslKey tests share one generated key, signing with its private half and checking with
 * the public half. The plain Rsa tests use small keys to reach unusual shapes and refused input.
 */
#include "engine/core/rsa.h"
#include "engine/core/security_sha.h"

#include <gtest/gtest.h>
#include <openssl/bn.h>
#include <openssl/evp.h>
#include <openssl/rsa.h>

#include <cstring>
#include <random>
#include <vector>

namespace
{

using Plinth::Security::BigUnsigned;
using Plinth::Security::BigUnsignedInABase;
using Plinth::Security::RSA;
using Plinth::Security::RSAState;

typedef std::vector<unsigned char> Bytes;

// Leading zero bytes are accepted and do not change the value; an empty vector gives zero.
BigUnsigned FromBytes(const Bytes& bytes)
{
    return BigUnsignedInABase(bytes.data(), static_cast<unsigned>(bytes.size()));
}

// Significant big-endian bytes; zero has none.
Bytes ToBytes(const BigUnsigned& number)
{
    Bytes bytes(4096);
    // read returns 0 when the number does not fit, which would look like zero here, so the buffer
    // is far larger than needed: the longest product below, 9 by 5 limbs, takes 112 bytes.
    const unsigned count =
        BigUnsignedInABase(number, 256).read(bytes.data(), static_cast<unsigned>(bytes.size()));
    bytes.resize(count);
    return bytes;
}

// Brings fixed-width bytes to the form ToBytes gives. Input made only of zeros becomes empty,
// matching how zero is shown there.
Bytes StripLeadingZeros(Bytes bytes)
{
    size_t zeros = 0;
    while (zeros < bytes.size() && bytes[zeros] == 0)
    {
        ++zeros;
    }
    bytes.erase(bytes.begin(), bytes.begin() + static_cast<long>(zeros));
    return bytes;
}

// OpenSSL's big numbers as the independent reference.
struct Bn
{
    // With a null last argument BN_bin2bn allocates the number. The struct owns it and frees it in
    // the destructor, so tests hand out the bn pointer but never free it themselves.
    explicit Bn(const Bytes& bytes) : bn(BN_bin2bn(bytes.data(), static_cast<int>(bytes.size()), nullptr)) {}
    Bn() : bn(BN_new()) {}
    ~Bn() { BN_free(bn); }
    Bytes bytes() const
    {
        // Zero has a byte count of 0, so it comes out empty, just as from ToBytes.
        Bytes out(static_cast<size_t>(BN_num_bytes(bn)));
        BN_bn2bin(bn, out.data());
        return out;
    }
    BIGNUM* bn;
};

// Random numbers whose limbs favour the values that break carries and quotient estimates.
class NumberSource
{
public:
    explicit NumberSource(unsigned seed) : m_random(seed) {}

    // Builds a number of 0 to maxLimbs limbs, most significant first. A zero limb on top is
    // stripped, so the result can be shorter than the count drawn, and an empty result is the
    // number zero.
    Bytes Limbs(unsigned maxLimbs)
    {
        const unsigned count = static_cast<unsigned>(m_random() % (maxLimbs + 1));
        Bytes bytes;
        for (unsigned i = 0; i < count; ++i)
        {
            uint64_t limb = 0;
            // Four of the six outcomes are edge patterns and the other two fall to default, so
            // about a third of the limbs are plain random. Runs of all-ones limbs carry a single
            // added bit across the whole number.
            switch (m_random() % 6)
            {
            case 0:
                limb = ~0ull;
                break;
            case 1:
                limb = 0;
                break;
            case 2:
                limb = 1ull << 63;
                break;
            case 3:
                limb = ~0ull - 1;
                break;
            default:
                // The generator yields 32 bits per call, so two calls fill a limb.
                limb = (uint64_t(m_random()) << 32) ^ m_random();
                break;
            }
            for (int b = 7; b >= 0; --b)
            {
                bytes.push_back(static_cast<unsigned char>(limb >> (8 * b)));
            }
        }
        return StripLeadingZeros(bytes);
    }

    // Returns exactly count bytes and keeps leading zeros, unlike Limbs; callers that need the
    // short form strip them.
    Bytes Random(size_t count)
    {
        Bytes bytes(count);
        for (unsigned char& b : bytes)
        {
            b = static_cast<unsigned char>(m_random());
        }
        return bytes;
    }

    // Lets a test draw its own sizes and shifts from the same seeded sequence, so the whole run
    // stays repeatable.
    std::mt19937& engine() { return m_random; }

private:
    std::mt19937 m_random;
};

TEST(BigUnsigned, ArithmeticAgreesWithOpenSsl)
{
    NumberSource source(99);
    BN_CTX* ctx = BN_CTX_new();
    for (int iteration = 0; iteration < 3000; ++iteration)
    {
        // Up to nine limbs against up to five, so the division below often has a quotient of
        // several limbs. Either number can also be zero.
        const Bytes aBytes = source.Limbs(9);
        const Bytes bBytes = source.Limbs(5);
        SCOPED_TRACE(iteration);
        const BigUnsigned a = FromBytes(aBytes);
        const BigUnsigned b = FromBytes(bBytes);
        Bn bnA(aBytes), bnB(bBytes);

        Bn sum, product;
        BN_add(sum.bn, bnA.bn, bnB.bn);
        BN_mul(product.bn, bnA.bn, bnB.bn, ctx);
        BigUnsigned ours;
        ours.add(a, b);
        EXPECT_EQ(sum.bytes(), ToBytes(ours));
        ours.multiply(a, b);
        EXPECT_EQ(product.bytes(), ToBytes(ours));

        // BN_div fails on a zero divisor, so there is no reference value;
        // SmallValuesAndZeroDivisor covers what the engine does.
        if (!bBytes.empty())
        {
            Bn quotient, remainder;
            BN_div(quotient.bn, remainder.bn, bnA.bn, bnB.bn, ctx);
            // The division works in place: rest goes in as the dividend and comes out as the
            // remainder.
            BigUnsigned rest = a;
            BigUnsigned q;
            rest.divideWithRemainder(b, q);
            EXPECT_EQ(quotient.bytes(), ToBytes(q));
            EXPECT_EQ(remainder.bytes(), ToBytes(rest));
        }

        // 0 to 199 bits, which covers no shift at all, shifts inside a limb, exact multiples of 64
        // and shifts across several limbs.
        const int shift = static_cast<int>(source.engine()() % 200);
        Bn shifted;
        BN_lshift(shifted.bn, bnA.bn, shift);
        ours.bitShiftLeft(a, shift);
        EXPECT_EQ(shifted.bytes(), ToBytes(ours));
        // A negative right shift is a left shift, so the expected value is unchanged.
        ours.bitShiftRight(a, -shift);
        EXPECT_EQ(shifted.bytes(), ToBytes(ours));
        BN_rshift(shifted.bn, bnA.bn, shift);
        ours.bitShiftRight(a, shift);
        EXPECT_EQ(shifted.bytes(), ToBytes(ours));

        // BN_cmp returns -1, 0 or 1, and compareTo has to give exactly these, not just the same
        // sign.
        EXPECT_EQ(BN_cmp(bnA.bn, bnB.bn), a.compareTo(b));
    }
    BN_CTX_free(ctx);
}

// The result may be the same object as an operand. RSA::_Step depends on this when it shifts its
// exponent into itself.
TEST(BigUnsigned, OperandsMayBeTheResult)
{
    NumberSource source(5);
    BN_CTX* ctx = BN_CTX_new();
    for (int iteration = 0; iteration < 200; ++iteration)
    {
        const Bytes xBytes = source.Limbs(6);
        const Bytes yBytes = source.Limbs(3);
        Bn bnX(xBytes), bnY(yBytes), expected;

        BigUnsigned x = FromBytes(xBytes);
        // One object is both factors and the result, so a limb written too early would spoil the
        // limbs still to be read.
        x.multiply(x, x);
        BN_sqr(expected.bn, bnX.bn, ctx);
        EXPECT_EQ(expected.bytes(), ToBytes(x));

        x = FromBytes(xBytes);
        x.add(x, FromBytes(yBytes));
        BN_add(expected.bn, bnX.bn, bnY.bn);
        EXPECT_EQ(expected.bytes(), ToBytes(x));

        x = FromBytes(xBytes);
        // Left by 70 and right by 3 is left by 67. No set bit is lost, as the three bits shifted
        // out are zeros brought in by the first shift.
        x.bitShiftLeft(x, 70);
        x.bitShiftRight(x, 3);
        BN_lshift(expected.bn, bnX.bn, 67);
        EXPECT_EQ(expected.bytes(), ToBytes(x));

        if (!xBytes.empty())
        {
            // Dividing by itself: quotient 1, remainder 0.
            x = FromBytes(xBytes);
            BigUnsigned q;
            // The divisor is also where the remainder goes, so the division must not read it after
            // writing there.
            x.divideWithRemainder(x, q);
            EXPECT_TRUE(x.isZero());
            EXPECT_EQ(Bytes{1}, ToBytes(q));
        }
        if (!yBytes.empty())
        {
            // The quotient written into the dividend itself: the remainder is kept.
            x = FromBytes(xBytes);
            x.divideWithRemainder(FromBytes(yBytes), x);
            BN_mod(expected.bn, bnX.bn, bnY.bn, ctx);
            EXPECT_EQ(expected.bytes(), ToBytes(x));
        }
    }
    BN_CTX_free(ctx);
}

TEST(BigUnsigned, SmallValuesAndZeroDivisor)
{
    EXPECT_TRUE(BigUnsigned(0).isZero());
    // Negative values become zero; the type holds no sign.
    EXPECT_TRUE(BigUnsigned(-5).isZero());
    EXPECT_EQ(Bytes({0x01, 0x00}), ToBytes(BigUnsigned(256)));
    EXPECT_EQ(65535, BigUnsigned(static_cast<unsigned short>(65535)).toUnsignedShort());
    EXPECT_EQ(0, BigUnsigned(65536).toUnsignedShort());
    // The low 16 bits here are all ones, so 0 shows that a value out of range gives zero and is
    // not cut down to 65535. The check on 65536 cannot tell the two apart, as its low 16 bits are
    // zero anyway.
    EXPECT_EQ(0, FromBytes(Bytes(9, 0xff)).toUnsignedShort());
    EXPECT_EQ(-1, BigUnsigned(0).compareTo(BigUnsigned(1)));
    EXPECT_EQ(0, BigUnsigned(7).compareTo(BigUnsigned(static_cast<unsigned short>(7))));

    BigUnsigned value = FromBytes(Bytes(20, 0xab));
    // Starts at 5 so that the zero expected afterwards must have been written by the call.
    BigUnsigned quotient(5);
    // A zero divisor gives quotient zero and leaves the dividend as it was.
    value.divideWithRemainder(BigUnsigned(0), quotient);
    EXPECT_TRUE(quotient.isZero());
    EXPECT_EQ(Bytes(20, 0xab), ToBytes(value));
}

TEST(BigUnsignedInABase, ConversionsRoundTripInEveryBase)
{
    NumberSource source(11);
    // Mixes powers of two with other bases and ends at 65535, the largest value an unsigned short
    // holds.
    const unsigned short bases[] = {2, 3, 7, 10, 16, 100, 255, 256, 1000, 4096, 65535};
    for (int iteration = 0; iteration < 100; ++iteration)
    {
        const Bytes bytes = source.Limbs(8);
        const BigUnsigned number = FromBytes(bytes);
        EXPECT_EQ(bytes, ToBytes(number));
        for (unsigned short base : bases)
        {
            SCOPED_TRACE(base);
            // Splits the number into digits of the base, then the conversion back to BigUnsigned
            // in the comparison adds them up again.
            const BigUnsigned back = BigUnsignedInABase(number, base);
            EXPECT_EQ(0, back.compareTo(number));
        }
    }
    // Leading zero bytes carry no value.
    EXPECT_EQ(Bytes({0x12, 0x34}), ToBytes(FromBytes({0x00, 0x00, 0x12, 0x34})));
    // A base that cannot hold digits gives zero rather than looping.
    EXPECT_TRUE(BigUnsigned(BigUnsignedInABase(BigUnsigned(99), 1)).isZero());
}

TEST(BigUnsignedInABase, ReadWritesSignificantBytesOnly)
{
    const BigUnsignedInABase value(BigUnsigned(0x0102), 256);
    struct Case
    {
        const BigUnsignedInABase* number;
        unsigned capacity;
        unsigned expected;
        Bytes buffer;
    };
    const BigUnsignedInABase zero(BigUnsigned(0), 256);
    // 258 has three decimal digits and would fit the four bytes offered, so the 0 expected from
    // read is due to the base and not to the room.
    const BigUnsignedInABase decimal(BigUnsigned(0x0102), 10);
    // In order: room to spare, an exact fit, one byte too few, zero, and a base whose digits are
    // not bytes. Where 0 is returned, the buffer must be left untouched.
    const Case cases[] = {
        {&value, 4, 2, {0x01, 0x02, 0xee, 0xee}},   {&value, 2, 2, {0x01, 0x02, 0xee, 0xee}},
        {&value, 1, 0, {0xee, 0xee, 0xee, 0xee}},   {&zero, 4, 0, {0xee, 0xee, 0xee, 0xee}},
        {&decimal, 4, 0, {0xee, 0xee, 0xee, 0xee}},
    };
    for (const Case& c : cases)
    {
        // The 0xee filler shows writes past the reported count as well as partial writes before a
        // refusal.
        Bytes buffer(4, 0xee);
        EXPECT_EQ(c.expected, c.number->read(buffer.data(), c.capacity));
        EXPECT_EQ(c.buffer, buffer);
    }
    EXPECT_EQ(0u, value.read(nullptr, 4));
}

// A key pair made by OpenSSL for this run; the engine only ever sees the public half, stored the way
// the callers store theirs (a 129-byte modulus with a leading zero and a 3-byte exponent).
class RsaWithOpenSslKey : public ::testing::Test
{
protected:
    // Runs once for the whole suite, since generating a key is slow compared with the tests that
    // use it.
    static void SetUpTestSuite()
    {
        s_key = EVP_RSA_gen(1024);
        ASSERT_NE(nullptr, s_key);
        BIGNUM* n = nullptr;
        BIGNUM* e = nullptr;
        ASSERT_EQ(1, EVP_PKEY_get_bn_param(s_key, "n", &n));
        ASSERT_EQ(1, EVP_PKEY_get_bn_param(s_key, "e", &e));
        s_modulus.assign(129, 0);
        // The modulus has 128 significant bytes, so a width of 129 puts a zero in front.
        BN_bn2binpad(n, s_modulus.data(), 129);
        s_exponent.assign(3, 0);
        // OpenSSL's default exponent 65537 is 01 00 01, which fills the three bytes.
        BN_bn2binpad(e, s_exponent.data(), 3);
        BN_free(n);
        BN_free(e);
    }
    static void TearDownTestSuite()
    {
        EVP_PKEY_free(s_key);
        s_key = nullptr;
    }

    static Bytes Sign(const Bytes& data)
    {
        EVP_MD_CTX* ctx = EVP_MD_CTX_new();
        EXPECT_EQ(1, EVP_DigestSignInit(ctx, nullptr, EVP_sha512(), nullptr, s_key));
        size_t length = 0;
        // With no output buffer this call only reports the largest signature length; the second
        // call signs, and length then holds the true size.
        EXPECT_EQ(1, EVP_DigestSign(ctx, nullptr, &length, data.data(), data.size()));
        Bytes signature(length);
        EXPECT_EQ(1, EVP_DigestSign(ctx, signature.data(), &length, data.data(), data.size()));
        EVP_MD_CTX_free(ctx);
        signature.resize(length);
        return signature;
    }

    // The raw public-key operation on a full-size block.
    static Bytes PublicRaw(const Bytes& block)
    {
        EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new(s_key, nullptr);
        EXPECT_EQ(1, EVP_PKEY_encrypt_init(ctx));
        // Without padding, encryption is just block^e mod n. OpenSSL then requires a block as long
        // as the modulus and below it in value.
        EXPECT_EQ(1, EVP_PKEY_CTX_set_rsa_padding(ctx, RSA_NO_PADDING));
        size_t length = 128;
        Bytes out(128);
        EXPECT_EQ(1, EVP_PKEY_encrypt(ctx, out.data(), &length, block.data(), block.size()));
        EVP_PKEY_CTX_free(ctx);
        // Crypt writes no leading zeros, so the fixed 128-byte output is brought to the same form.
        return StripLeadingZeros(out);
    }

    // The check the remote configuration makes: bytes 63..126 of the result are the SHA-512 digest.
    static bool Verifies(const unsigned char* result, unsigned written, const Bytes& data)
    {
        unsigned char digest[64];
        Plinth::Security::SHA512::GetHash(data.data(), static_cast<unsigned>(data.size()), digest);
        // A refused operation reports 0 bytes and fails here before the buffer is looked at. The
        // comparison reads up to byte 126, so callers pass the full 128-byte buffer.
        return written != 0 && std::memcmp(result + 63, digest, 64) == 0;
    }

    static EVP_PKEY* s_key;
    static Bytes s_modulus;
    static Bytes s_exponent;
};

EVP_PKEY* RsaWithOpenSslKey::s_key = nullptr;
Bytes RsaWithOpenSslKey::s_modulus;
Bytes RsaWithOpenSslKey::s_exponent;

TEST_F(RsaWithOpenSslKey, VerifiesOpenSslSignaturesInOneCallAndInSlices)
{
    const RSA rsa(s_modulus.data(), 129, s_exponent.data(), 3);
    NumberSource source(3);
    for (int iteration = 0; iteration < 4; ++iteration)
    {
        // Data lengths of 16, 608, 1200 and 1792 bytes.
        const Bytes data = source.Random(16 * (1 + iteration * 37));
        const Bytes signature = Sign(data);
        ASSERT_EQ(128u, signature.size());

        unsigned char whole[128] = {};
        const unsigned written = rsa.Crypt(signature.data(), 128, whole, 128);
        EXPECT_EQ(127u, written); // the PKCS#1 block's leading zero is not written
        EXPECT_TRUE(Verifies(whole, written, data));

        // Budgets from a generous frame slice down to one microsecond all reach the same result.
        for (unsigned budget : {500u, 20u, 1u})
        {
            SCOPED_TRACE(budget);
            RSAState* state = rsa.Begin(signature.data(), 128);
            ASSERT_NE(nullptr, state);
            int calls = 1;
            // A call with a tiny budget may run out before its first step, so the number of calls
            // is not predictable; the limit turns a computation that makes no progress into a
            // failure instead of a hang.
            while (!rsa.Crypt(state, budget) && calls < 100000)
            {
                ++calls;
            }
            // Needed because End completes whatever is left: without it, slices that never
            // finished would still produce the right result below.
            EXPECT_LT(calls, 100000);
            unsigned char sliced[128] = {};
            EXPECT_EQ(127u, rsa.End(state, sliced, 128));
            EXPECT_EQ(0, std::memcmp(whole, sliced, 128));
        }

        Bytes tampered = signature;
        tampered[77] ^= 0x10;
        unsigned char result[128] = {};
        // Changing the signature may push it to or above the modulus, where Crypt refuses and
        // returns 0, or give an unrelated block. Verifies must be false both ways.
        EXPECT_FALSE(Verifies(result, rsa.Crypt(tampered.data(), 128, result, 128), data));
    }
}

TEST_F(RsaWithOpenSslKey, RawPublicOperationAgreesWithOpenSsl)
{
    const RSA rsa(s_modulus.data(), 129, s_exponent.data(), 3);
    NumberSource source(17);
    for (int iteration = 0; iteration < 40; ++iteration)
    {
        Bytes block = source.Random(128);
        block[0] &= 0x7f; // below the modulus, whose top bit is set
        Bytes ours(128);
        ours.resize(rsa.Crypt(block.data(), 128, ours.data(), 128));
        EXPECT_EQ(PublicRaw(block), ours);
    }
}

TEST_F(RsaWithOpenSslKey, ZeroBudgetDoesNoStepButEndCompletes)
{
    const RSA rsa(s_modulus.data(), 129, s_exponent.data(), 3);
    const Bytes signature = Sign(Bytes(32, 0x42));
    RSAState* state = rsa.Begin(signature.data(), 128);
    // The elapsed time is at least 0, so a budget of 0 is used up before the first step.
    EXPECT_FALSE(rsa.Crypt(state, 0));
    EXPECT_FALSE(rsa.Crypt(state, 0));
    EXPECT_EQ(0, state->m_exponent.compareTo(FromBytes(s_exponent)));
    // Also shows that the Montgomery form was not entered, since the first step replaces this 1 by
    // R mod modulus.
    EXPECT_EQ(0, state->m_result.compareTo(BigUnsigned(1)));
    unsigned char result[128] = {};
    // Runs the whole exponentiation from the untouched state, then frees it, so state must not be
    // used after this line.
    const unsigned written = rsa.End(state, result, 128);
    EXPECT_EQ(127u, written);
    EXPECT_TRUE(Verifies(result, written, Bytes(32, 0x42)));
}

TEST(Rsa, ModularExponentiationAgreesWithOpenSslOnOddShapes)
{
    NumberSource source(23);
    BN_CTX* ctx = BN_CTX_new();
    for (int iteration = 0; iteration < 300; ++iteration)
    {
        // Moduli of any parity and size, including single-limb ones.
        Bytes modulus = StripLeadingZeros(source.Random(1 + source.engine()() % 40));
        // 0 to 8 bytes, so an exponent of zero occurs as well.
        const Bytes exponent = StripLeadingZeros(source.Random(source.engine()() % 9));
        // All bytes were zero. OpenSSL cannot reduce by zero, and the engine's refusal is checked
        // in RefusedInputsEndCleanly.
        if (modulus.empty())
        {
            continue;
        }
        // The base is drawn two bytes longer than the modulus and then reduced, as the engine
        // refuses an input at or above the modulus.
        Bn bnModulus(modulus), bnExponent(exponent), bnBase(source.Random(modulus.size() + 2)), reduced,
            expected;
        BN_mod(reduced.bn, bnBase.bn, bnModulus.bn, ctx);
        BN_mod_exp(expected.bn, reduced.bn, bnExponent.bn, bnModulus.bn, ctx);
        const Bytes base = reduced.bytes();

        // An odd modulus takes the Montgomery path and an even one the plain multiply and divide,
        // so random parity exercises both.
        const RSA rsa(modulus.data(), static_cast<unsigned>(modulus.size()), exponent.data(),
                      static_cast<unsigned>(exponent.size()));
        Bytes out(64, 0);
        out.resize(rsa.Crypt(base.data(), static_cast<unsigned>(base.size()), out.data(), 64));
        // A zero result is empty on both sides: Crypt reports 0 bytes, and Bn gives no bytes for
        // zero.
        EXPECT_EQ(expected.bytes(), out) << iteration;
    }
    BN_CTX_free(ctx);
}

TEST(Rsa, RefusedInputsEndCleanly)
{
    const Bytes modulus = {0x00, 0xc3, 0x5b, 0x11, 0x07}; // leading zero byte as the callers store it
    const Bytes exponent = {0x01, 0x00, 0x01};
    const Bytes zeroModulus(129, 0);
    const Bytes equal = {0xc3, 0x5b, 0x11, 0x07};
    const Bytes above = {0x01, 0x00, 0x00, 0x00, 0x00};
    const Bytes fine = {0x12, 0x34};
    struct Case
    {
        const char* name;
        const Bytes* modulus;
        const unsigned char* input;
        unsigned inputLength;
        unsigned outLength;
    };
    // The two null inputs differ by length: 4 bytes announced but absent are refused, while length
    // 0 is the number zero, whose power is zero and so has no bytes to write.
    const Case cases[] = {
        {"zero modulus", &zeroModulus, fine.data(), 2, 8},
        {"empty modulus", nullptr, fine.data(), 2, 8},
        {"input equal to modulus", &modulus, equal.data(), 4, 8},
        {"input above modulus", &modulus, above.data(), 5, 8},
        {"missing input", &modulus, nullptr, 4, 8},
        {"output too small", &modulus, fine.data(), 2, 1},
        {"zero result", &modulus, nullptr, 0, 8},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A null entry in the table stands for a key built from no modulus bytes at all, which
        // reads as zero.
        const RSA rsa(c.modulus ? c.modulus->data() : nullptr,
                      c.modulus ? static_cast<unsigned>(c.modulus->size()) : 0, exponent.data(), 3);
        unsigned char out[8];
        std::memset(out, 0xee, sizeof(out));
        EXPECT_EQ(0u, rsa.Crypt(c.input, c.inputLength, out, c.outLength));
        RSAState* state = rsa.Begin(c.input, c.inputLength);
        ASSERT_NE(nullptr, state);
        // The return value is not needed: a refused state finishes at once, and End completes the
        // others.
        rsa.Crypt(state, 500);
        EXPECT_EQ(0u, rsa.End(state, out, c.outLength));
        // The last byte the call was allowed to write must still hold the filler.
        EXPECT_EQ(0xee, out[c.outLength - 1]);
    }

    const RSA rsa(modulus.data(), 5, exponent.data(), 3);
    EXPECT_TRUE(rsa.Crypt(nullptr, 500)); // nothing to wait for
    unsigned char out[8];
    EXPECT_EQ(0u, rsa.End(nullptr, out, 8));
    EXPECT_EQ(0u, rsa.Crypt(fine.data(), 2, nullptr, 8));

    // Exponent zero gives one; modulus one reduces everything to zero.
    const RSA identity(modulus.data(), 5, nullptr, 0);
    // No step runs with a zero exponent, so _Finish reduces the starting value 1 and writes that
    // single byte.
    EXPECT_EQ(1u, identity.Crypt(fine.data(), 2, out, 8));
    EXPECT_EQ(1, out[0]);
    const unsigned char one = 1;
    const RSA trivial(&one, 1, exponent.data(), 3);
    // Zero is the only input below a modulus of 1, so it is the only one not refused; the 0
    // returned here is a computed zero.
    EXPECT_EQ(0u, trivial.Crypt(nullptr, 0, out, 8));
}

} // namespace
