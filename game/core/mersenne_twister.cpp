/*
 * Produces random words from a block of 624: seeding fills the block, next_state renews it in
 * place, and genrand_int32 scrambles one word per call, from which the other outputs are derived.
 * The shared generator starts from a fixed seed, so its sequence repeats from run to run unless it
 * is reseeded.
 */
#include "game/core/mersenne_twister.h"

namespace
{
constexpr int c_m = 397;
constexpr uint64_t c_matrixA = 0x9908b0dfu;
constexpr uint64_t c_upperMask = 0x80000000u;
constexpr uint64_t c_lowerMask = 0x7fffffffu;

uint64_t MixBits(uint64_t u, uint64_t v)
{
    return (u & c_upperMask) | (v & c_lowerMask);
}

uint64_t Twist(uint64_t u, uint64_t v)
{
    return (MixBits(u, v) >> 1) ^ ((v & 1u) != 0 ? c_matrixA : 0u);
}
} // namespace

MersenneTwister::MersenneTwister(uint32_t seed)
{
    init_genrand(seed);
}

void MersenneTwister::init_genrand(uint32_t seed)
{
    m_state[0] = seed;
    for (int i = 1; i < N; ++i)
    {
        const uint32_t previous = static_cast<uint32_t>(m_state[i - 1]);
        // The cast keeps each word to 32 bits although its cell has 64.
        m_state[i] = static_cast<uint32_t>(1812433253u * (previous ^ (previous >> 30)) + static_cast<uint32_t>(i));
    }
    // Makes the first draw count down to 0 and twist, so no raw seed word is handed out.
    m_left = 1;
    m_next = 0;
}

void MersenneTwister::next_state()
{
    int i = 0;
    // Ascending order matters: these 227 steps read words not yet renewed, while the next loop
    // reads ones already renewed, 227 places back.
    for (; i < N - c_m; ++i)
        m_state[i] = m_state[i + c_m] ^ Twist(m_state[i], m_state[i + 1]);
    for (; i < N - 1; ++i)
        m_state[i] = m_state[i + c_m - N] ^ Twist(m_state[i], m_state[i + 1]);
    m_state[N - 1] = m_state[c_m - 1] ^ Twist(m_state[N - 1], m_state[0]);
    m_left = N;
    m_next = 0;
}

uint32_t MersenneTwister::genrand_int32()
{
    if (--m_left == 0)
        next_state();
    uint32_t y = static_cast<uint32_t>(m_state[m_next++]);
    y ^= y >> 11;
    y ^= (y << 7) & 0x9d2c5680u;
    y ^= (y << 15) & 0xefc60000u;
    y ^= y >> 18;
    return y;
}

int32_t MersenneTwister::genrand_int31()
{
    return static_cast<int32_t>(genrand_int32() >> 1);
}

double MersenneTwister::genrand_real1()
{
    return genrand_int32() * (1.0 / 4294967295.0);
}

namespace MathHelper
{
MersenneTwister mt(305441741u);

int PercentRoll()
{
    // The divisor is one above the largest draw, so the product stays below 100 and truncates to
    // 99 at most.
    return static_cast<int>(mt.genrand_int31() * (1.0 / 2147483648.0) * 100.0);
}
} // namespace MathHelper
