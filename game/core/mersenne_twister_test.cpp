/*
 * Checks the game's random generator against std::mt19937 and checks each form of number drawn
 * from it: raw 32-bit outputs, 31-bit values, doubles and percent rolls. Most tests run two
 * generators from one seed in step, so each call on one side must consume exactly as many outputs
 * as its partner.
 */
#include "game/core/mersenne_twister.h"

#include <gtest/gtest.h>

#include <random>

namespace
{
// The standard library's mt19937 is the published generator, seeded the same way.
TEST(MersenneTwister, MatchesThePublishedGeneratorAcrossSeveralTwists)
{
    for (uint32_t seed : {5489u, 0u, 1u, 305441741u, 0xFFFFFFFFu})
    {
        MersenneTwister ours(seed);
        std::mt19937 reference(seed);
        // The state is regenerated after each N outputs. A run of three times N and seven more
        // compares several regenerations and the start of the next block.
        for (int i = 0; i < 3 * MersenneTwister::N + 7; ++i)
            ASSERT_EQ(ours.genrand_int32(), reference()) << "seed " << seed << " output " << i;
    }
    MersenneTwister published(5489u);
    EXPECT_EQ(published.genrand_int32(), 3499211612u);
}

TEST(MersenneTwister, ReseedingStartsTheSequenceAgain)
{
    MersenneTwister generator(7u);
    const uint32_t first = generator.genrand_int32();
    for (int i = 0; i < 1000; ++i)
        generator.genrand_int32();
    generator.init_genrand(7u);
    EXPECT_EQ(generator.genrand_int32(), first);
}

TEST(MersenneTwister, Int31IsTheOutputShiftedDown)
{
    MersenneTwister a(42u);
    MersenneTwister b(42u);
    for (int i = 0; i < 2000; ++i)
    {
        const int32_t value = a.genrand_int31();
        ASSERT_GE(value, 0);
        // The shift drops the lowest bit, so an output of 0xFFFFFFFF becomes 0x7FFFFFFF and never
        // turns negative as an int32_t.
        ASSERT_EQ(static_cast<uint32_t>(value), b.genrand_int32() >> 1);
    }
}

// Seeds found by search whose sequences reach the two extreme outputs early.
TEST(MersenneTwister, Real1ReachesBothEndsOfTheUnitInterval)
{
    struct Case
    {
        uint32_t seed;
        int index;
        double expected;
    };
    for (const Case& c : {Case{5222783u, 1955, 0.0}, Case{573778u, 1091, 1.0}})
    {
        MersenneTwister generator(c.seed);
        // The index counts from zero: with 1955, that many values are drawn and range-checked
        // first, and the next one must be the extreme.
        for (int i = 0; i < c.index; ++i)
        {
            const double value = generator.genrand_real1();
            ASSERT_GE(value, 0.0);
            ASSERT_LE(value, 1.0);
        }
        EXPECT_EQ(generator.genrand_real1(), c.expected) << "seed " << c.seed;
    }
}

TEST(MersenneTwister, PercentRollsComeFromTheSharedGeneratorAndCoverZeroTo99)
{
    MathHelper::mt.init_genrand(99u);
    MersenneTwister copy(99u);
    int seen[100] = {};
    for (int i = 0; i < 20000; ++i)
    {
        const int roll = MathHelper::PercentRoll();
        ASSERT_GE(roll, 0);
        ASSERT_LE(roll, 99);
        // A 31-bit value of 1073741824 is half the divisor and gives 50. The largest, 2147483647,
        // stays just below 100 and is cut to 99.
        ASSERT_EQ(roll, static_cast<int>(copy.genrand_int31() / 2147483648.0 * 100.0));
        ++seen[roll];
    }
    // 20000 rolls average 200 for each value, so asking for more than 100 leaves wide room for
    // chance. The fixed seed makes the result repeatable.
    for (int roll = 0; roll < 100; ++roll)
        EXPECT_GT(seen[roll], 100) << roll;
}
} // namespace
