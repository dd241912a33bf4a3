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
} // namespace Linux
} // namespace Plinth
