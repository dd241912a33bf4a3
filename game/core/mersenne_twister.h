#pragma once

#include <cstdint>

// MT19937 of Matsumoto and Nishimura, in the shape of their reference code: the state is twisted a
// whole block at a time when the words left run out, so the outputs are those of the published
// generator for the same seed.
class MersenneTwister
{
public:
    static constexpr int N = 624;

    explicit MersenneTwister(uint32_t seed);

    void init_genrand(uint32_t seed);
    uint32_t genrand_int32();
    // The 32-bit output shifted down by one.
    int32_t genrand_int31();
    // The 32-bit output scaled to [0, 1]; both ends can come up.
    double genrand_real1();

private:
    void next_state();

    // Words of 32 bits kept in 64-bit cells, as the reference code keeps them in unsigned longs.
    uint64_t m_state[N];
    int32_t m_left = 1;
    int32_t m_next = 0;
};

namespace MathHelper
{
// The game's one generator: every random choice of the game draws from it.
extern MersenneTwister mt;

// A percent roll: the 31-bit output scaled to 0 to 99.
int PercentRoll();
} // namespace MathHelper
