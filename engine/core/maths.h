#pragma once

#include <cstdint>

namespace Math
{

constexpr float Pi = 3.1415927f;
constexpr float MultiplierDegreesToRadians = 0.017453292f;

float Sqrt(float value);

// Keeps a / b for a later DivAsyncGet, so a caller can start a division early and collect it later.
// One quotient for the whole process; main thread only.
void DivAsyncSet(float a, float b);
float DivAsyncGet();

// Angles in 65536ths of a turn, looked up in a 4096-entry sine table.
float SinIdx(unsigned short angle);
float CosIdx(unsigned short angle);

// Euclid's algorithm; gcd(a, 0) = a.
unsigned GreatestCommonDivisor(unsigned a, unsigned b);

// The engine's shared 64-bit linear congruential generator. Callers step it and derive their value
// from the new state (for example ((state >> 32) * 99) >> 32 for a number from 0 to 98).
struct LinearCongruentialGenerator
{
    uint64_t m_state;
    uint64_t m_multiplier;
    uint64_t m_increment;

    // state = state * multiplier + increment (mod 2^64); answers the new state.
    uint64_t Step()
    {
        m_state = m_state * m_multiplier + m_increment;
        return m_state;
    }
};

// Seeded when the maths file's static initialisers run: the low 32 bits of the machine time in
// microseconds, multiplier 0x5D588B656C078965, increment 2531011.
extern LinearCongruentialGenerator g_random;

} // namespace Math
