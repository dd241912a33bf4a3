/*
 * Keeps one process-wide xorshift128 generator and hands out its numbers singly or as bytes.
 * RandomNext seeds or reseeds when due, then advances the state; FillRandomBytes draws through it,
 * so byte requests count towards the reseed interval too. Both seeding paths fill two blocks from
 * the kernel, lay the clocks over part of the first, hash the two with SHA-1 and store the digest
 * as the new state.
 */
#include "online/client/crypto/random.h"

#include "online/client/core/device_clock.h"
#include "online/client/crypto/digest.h"

#include <sys/random.h>

#include <cerrno>
#include <cstring>

namespace Aerie
{
namespace
{

// The draw count runs on across reseeds, since the reseed test in RandomNext depends on it.
struct Generator
{
    uint32_t m_x = 0;
    uint32_t m_y = 0;
    uint32_t m_z = 0;
    uint32_t m_w = 0;
    uint32_t m_drawCount = 0;
    uint32_t m_seedCount = 0;
    bool m_seeded = false;
};

Generator s_generator;

// Unpredictable bytes from the kernel. The seeding blocks were meant to hold whatever the memory
// held; reading memory that was never written is undefined, so the kernel's pool fills them instead.
void FillFromKernel(uint8_t* bytes, size_t count)
{
    size_t done = 0;
    while (done < count)
    {
        // getrandom may deliver fewer bytes than asked for, so the loop continues from what has
        // arrived.
        const ssize_t got = getrandom(bytes + done, count - done, 0);
        if (got < 0)
        {
            // A signal interrupted the call before it delivered bytes; try again.
            if (errno == EINTR)
                continue;
            // Without the pool the clocks still vary between launches; the zeros keep the read defined.
            std::memset(bytes + done, 0, count - done);
            return;
        }
        done += static_cast<size_t>(got);
    }
}

// Takes the first 16 of the 20 digest bytes as four little-endian words; the last 4 go unused.
void StoreWords(Generator& g, const uint8_t digest[20])
{
    auto word = [digest](int i) {
        return static_cast<uint32_t>(digest[4 * i]) | (static_cast<uint32_t>(digest[4 * i + 1]) << 8) |
               (static_cast<uint32_t>(digest[4 * i + 2]) << 16) | (static_cast<uint32_t>(digest[4 * i + 3]) << 24);
    };
    g.m_x = word(0);
    g.m_y = word(1);
    g.m_z = word(2);
    g.m_w = word(3);
    ++g.m_seedCount;
}

void Digest(const uint8_t* block, uint32_t blockLength, const uint8_t* buffer, uint32_t bufferLength, uint8_t out[20])
{
    Sha1 sha;
    sha.Init();
    sha.Update(block, blockLength);
    sha.Update(buffer, bufferLength);
    sha.Final(out);
}

void Seed(Generator& g)
{
    uint8_t block[144];
    uint8_t buffer[512];
    const int64_t processor = GetProcessorClock();
    const int64_t wall = GetDeviceTime();
    FillFromKernel(block + 16, sizeof(block) - 16);
    FillFromKernel(buffer, sizeof(buffer));
    // The clocks go into the first 16 bytes, which the kernel fill above left out.
    std::memcpy(block, &processor, 8);
    std::memcpy(block + 8, &wall, 8);
    uint8_t digest[20];
    Digest(block, sizeof(block), buffer, sizeof(buffer), digest);
    StoreWords(g, digest);
    g.m_seeded = true;
}

void Reseed(Generator& g)
{
    uint8_t block[168];
    uint8_t buffer[512];
    FillFromKernel(block, sizeof(block));
    FillFromKernel(buffer, sizeof(buffer));
    const uint32_t words[5] = {g.m_x, g.m_y, g.m_z, g.m_w, g.m_drawCount};
    const int64_t processor = GetProcessorClock();
    const int64_t wall = GetDeviceTime();
    // Must follow the fill, which covers the whole block and would overwrite these values. The old
    // state and draw count take bytes 0 to 19, the clocks 20 to 35, and kernel bytes remain from
    // 36 on.
    std::memcpy(block, words, sizeof(words));
    std::memcpy(block + 20, &processor, 8);
    std::memcpy(block + 28, &wall, 8);
    uint8_t digest[20];
    Digest(block, sizeof(block), buffer, sizeof(buffer), digest);
    StoreWords(g, digest);
}

} // namespace

uint32_t RandomNext()
{
    Generator& g = s_generator;
    if (!g.m_seeded)
        Seed(g);
    else if (g.m_drawCount != 0 && g.m_drawCount % 512 == 0)
        Reseed(g);
    // From state (1, 2, 3, 4): t = 1 ^ 0x800 = 0x801, and the new m_w is 4 ^ 0 ^ 0x801 ^ 0x8 =
    // 0x80d. The other words move down one place.
    const uint32_t t = g.m_x ^ (g.m_x << 11);
    g.m_x = g.m_y;
    g.m_y = g.m_z;
    g.m_z = g.m_w;
    g.m_w = g.m_w ^ (g.m_w >> 19) ^ t ^ (t >> 8);
    ++g.m_drawCount;
    return g.m_w;
}

void FillRandomBytes(void* buffer, uint32_t count)
{
    uint8_t* out = static_cast<uint8_t*>(buffer);
    // Stops at 4 or fewer, so a final full word is written by the tail code: 8 bytes take one pass
    // here and one draw below, not a third.
    while (count > 4)
    {
        const uint32_t value = RandomNext();
        for (int i = 0; i < 4; ++i)
            out[i] = static_cast<uint8_t>(value >> (8 * i));
        out += 4;
        count -= 4;
    }
    if (count == 0)
        return;
    const uint32_t value = RandomNext();
    for (uint32_t i = 0; i < count; ++i)
        out[i] = static_cast<uint8_t>(value >> (8 * i));
}

void SeedRandomForTests(uint32_t x, uint32_t y, uint32_t z, uint32_t w, uint32_t drawCount)
{
    Generator& g = s_generator;
    // The seed count is left as it was, so tests compare it with an earlier reading.
    g.m_x = x;
    g.m_y = y;
    g.m_z = z;
    g.m_w = w;
    g.m_drawCount = drawCount;
    g.m_seeded = true;
}

void ResetRandomForTests()
{
    // Clears both counters as well; the next RandomNext seeds again.
    s_generator = Generator();
}

uint32_t GetRandomDrawCount()
{
    return s_generator.m_drawCount;
}

uint32_t GetRandomSeedCount()
{
    return s_generator.m_seedCount;
}

} // namespace Aerie
