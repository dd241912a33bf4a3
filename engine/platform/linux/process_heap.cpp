#include "engine/platform/linux/process_heap.h"

#include <malloc.h>

namespace Plinth
{
namespace Linux
{
namespace
{
// The largest block glibc still takes from the heap rather than from a mapping of its own (its
// ceiling on 64-bit), and the free space above the heap's top it keeps before trimming.
constexpr int c_mmapThreshold = 32 * 1024 * 1024;
constexpr int c_trimThreshold = 256 * 1024 * 1024;
} // namespace

void ConfigureProcessHeap()
{
    // Setting either value stops glibc's own adjustment of both, so both are set.
    mallopt(M_MMAP_THRESHOLD, c_mmapThreshold);
    mallopt(M_TRIM_THRESHOLD, c_trimThreshold);
}
} // namespace Linux
} // namespace Plinth
