#pragma once

#include <cstdint>

namespace Aerie
{

// xorshift128, seeded on first use and reseeded every 512 numbers from a SHA-1 digest of the clocks,
// the state and bytes from the kernel's entropy pool, so no two launches draw the same numbers.
// Process-wide and unsynchronised: the thread that pumps the client is its only user.
uint32_t RandomNext();

// Whole numbers as 4 little-endian bytes; the last 1 to 4 bytes take one more number's bytes, least
// significant first.
void FillRandomBytes(void* buffer, uint32_t count);

// Tests only: fixes the state (x, y, z, w) and the draw count, as if seeding had just happened, so a
// sequence can be followed by hand. Reseeding after it still mixes in fresh entropy.
void SeedRandomForTests(uint32_t x, uint32_t y, uint32_t z, uint32_t w, uint32_t drawCount);

// Tests only: back to the state of a fresh launch, unseeded.
void ResetRandomForTests();

// Tests only: how many numbers have been drawn, and how often the state was seeded.
uint32_t GetRandomDrawCount();
uint32_t GetRandomSeedCount();

} // namespace Aerie
