/*
 * Forwards allocation and release straight to malloc and free, so an exhausted heap yields null.
 */
#include "engine/core/untracked_allocator.h"

#include <cstdlib>

namespace Plinth
{
namespace Internal
{

void* UntrackedAllocatorBase::AllocateMemory(size_t bytes)
{
    return std::malloc(bytes);
}

void UntrackedAllocatorBase::FreeMemory(void* pointer)
{
    std::free(pointer);
}

} // namespace Internal
} // namespace Plinth
