#pragma once

#include <cstdint>

namespace Plinth
{
namespace Linux
{
// Allocations made through operator new (every form) in this process so far, on any thread. The
// frame statistics (--stats) report the count each frame makes. A program that replaces operator
// new itself (a test counting allocations, say) keeps its own, and this count stays at 0.
uint64_t GetHeapAllocationCount();
// The same, of the calling thread alone and without what the graphics driver allocates inside a
// call to it (see DriverCallScope): a frame's own count, without what the audio thread or the
// driver's threads allocate meanwhile.
uint64_t GetThreadHeapAllocationCount();
// What the driver allocated on the calling thread inside calls to it.
uint64_t GetThreadDriverAllocationCount();
// What the calling thread allocated carrying changes of shown data (see DataChangeScope).
uint64_t GetThreadDataChangeAllocationCount();
} // namespace Linux
} // namespace Plinth
