#include "online/client/crypto/random.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstring>

#include <gtest/gtest.h>

namespace
{

TEST(Random, FollowsXorshift128FromASeededState)
{
    // By hand: t = x ^ (x << 11); w' = w ^ (w >> 19) ^ t ^ (t >> 8).
    Aerie::SeedRandomForTests(1, 2, 3, 4, 1);
    EXPECT_EQ(Aerie::RandomNext(), 0x80du);
    EXPECT_EQ(Aerie::RandomNext(), 0x181fu);
    EXPECT_EQ(Aerie::RandomNext(), 0x4u);
}

TEST(Random, FillDrawsOneNumberPerFourBytesAndOneForTheTail)
{
    struct Case
    {
        uint32_t m_bytes;
        uint32_t m_draws;
    };
    for (const Case c : {Case{12, 3}, Case{5, 2}, Case{4, 1}, Case{1, 1}, Case{0, 0}})
    {
        Aerie::SeedRandomForTests(1, 2, 3, 4, 1);
        uint8_t buffer[16] = {};
        Aerie::FillRandomBytes(buffer, c.m_bytes);
        EXPECT_EQ(Aerie::GetRandomDrawCount(), 1 + c.m_draws) << c.m_bytes;
    }
    // Little-endian, the tail from the next number's low bytes.
    Aerie::SeedRandomForTests(1, 2, 3, 4, 1);
    uint8_t bytes[5];
    Aerie::FillRandomBytes(bytes, 5);
    const uint8_t expected[5] = {0x0d, 0x08, 0, 0, 0x1f};
    EXPECT_EQ(0, std::memcmp(bytes, expected, 5));
}

TEST(Random, ReseedsBeforeTheDrawAfterEach512Numbers)
{
    Aerie::SeedRandomForTests(1, 2, 3, 4, 510);
    const uint32_t seeds = Aerie::GetRandomSeedCount();
    EXPECT_EQ(Aerie::RandomNext(), 0x80du); // number 511
    EXPECT_EQ(Aerie::RandomNext(), 0x181fu); // number 512, still on the old state
    EXPECT_EQ(Aerie::GetRandomSeedCount(), seeds);
    // Number 513 comes from a fresh state: the unseeded sequence would give 4.
    const uint32_t next = Aerie::RandomNext();
    EXPECT_EQ(Aerie::GetRandomSeedCount(), seeds + 1);
    EXPECT_NE(next, 0x4u);
}

TEST(Random, TwoProcessesDrawDifferentNumbers)
{
    uint32_t draws[2][4] = {};
    for (auto& draw : draws)
    {
        int pipeEnds[2];
        ASSERT_EQ(pipe(pipeEnds), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0)
        {
            // As a new launch: the child seeds by itself, not from what the parent's tests left.
            Aerie::ResetRandomForTests();
            uint32_t numbers[4];
            Aerie::FillRandomBytes(numbers, sizeof(numbers));
            const ssize_t written = write(pipeEnds[1], numbers, sizeof(numbers));
            _exit(written == sizeof(numbers) ? 0 : 1);
        }
        close(pipeEnds[1]);
        ASSERT_EQ(read(pipeEnds[0], draw, sizeof(draw)), static_cast<ssize_t>(sizeof(draw)));
        close(pipeEnds[0]);
        int status = 0;
        waitpid(child, &status, 0);
    }
    EXPECT_NE(0, std::memcmp(draws[0], draws[1], sizeof(draws[0])));
}

} // namespace
