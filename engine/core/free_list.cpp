/*
 * Hands out the most recently released block first and asks for new memory only when none is
 * waiting. Release does not check a block's origin, so it must come from this list and be released
 * once.
 */
#include "engine/core/free_list.h"

#include "engine/core/stack_heap.h"

#include <cstdlib>
#include <cstring>

namespace
{

// Blocks from a StackHeap are only 4-byte aligned, so the link word is copied rather than dereferenced.
void* NextOf(void* block)
{
    void* next;
    std::memcpy(&next, block, sizeof(next));
    return next;
}

void SetNext(void* block, void* next)
{
    std::memcpy(block, &next, sizeof(next));
}

} // namespace

FreeList::FreeList(uint32_t blockSize, StackHeap* heap)
    : m_heap(heap), m_blockSize(blockSize < sizeof(void*) ? static_cast<uint32_t>(sizeof(void*)) : blockSize),
      m_free(nullptr)
{
}

FreeList::~FreeList()
{
    Clear();
}

void* FreeList::Allocate(const char* name)
{
    if (m_free)
    {
        void* block = m_free;
        m_free = NextOf(block);
        return block;
    }
    if (m_heap)
    {
        return m_heap->Allocate(m_blockSize, name);
    }
    return std::malloc(m_blockSize);
}

void FreeList::Release(void* block)
{
    // Null is accepted and ignored, as with std::free.
    if (!block)
    {
        return;
    }
    SetNext(block, m_free);
    m_free = block;
}

void FreeList::Clear()
{
    if (!m_heap)
    {
        while (m_free)
        {
            // The link lies inside the block, so it is read before the block is freed.
            void* next = NextOf(m_free);
            std::free(m_free);
            m_free = next;
        }
    }
    m_free = nullptr;
}
