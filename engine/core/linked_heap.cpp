/*
 * Carves blocks out of one malloc'd arena and recycles them through a free list. Allocation tries
 * the free list first, splitting a block that is large enough to leave a usable rest, and only
 * then takes fresh space at m_top. Release marks a block free and lists it, then either lowers
 * m_top past the free blocks at the end or merges the block with free neighbours. The code takes
 * no lock, so callers must serialise their use of one heap.
 */
#include "engine/core/linked_heap.h"

#include <cstdlib>
#include <cstring>

namespace
{

const char* const c_unnamed = "unnamed";

} // namespace

LinkedHeap::LinkedHeap(uint32_t size)
    : m_arena(nullptr), m_size(0), m_top(nullptr), m_end(nullptr), m_firstBlock(nullptr),
      m_lastBlock(nullptr), m_firstFree(nullptr), m_lastFree(nullptr)
{
    // Widened to 64 bits so that rounding cannot wrap: 0xFFFFFFFD becomes 0x100000000 and is
    // refused below, where 32-bit arithmetic would give 0. A size of 0 also leaves the heap
    // without an arena.
    const uint64_t rounded = (static_cast<uint64_t>(size) + 3) & ~uint64_t(3);
    if (rounded == 0 || rounded > UINT32_MAX)
    {
        return;
    }
    m_arena = static_cast<char*>(std::malloc(rounded));
    if (m_arena)
    {
        m_size = static_cast<uint32_t>(rounded);
        m_top = m_arena;
        m_end = m_arena + m_size;
    }
}

LinkedHeap::~LinkedHeap()
{
    std::free(m_arena);
}

void* LinkedHeap::Allocate(uint32_t size, const char* name)
{
    return AllocateMemory(size, name, c_kindAllocated);
}

void* LinkedHeap::AllocateMemory(uint32_t size, const char* name, uint32_t kind)
{
    // Masked before the test because the header keeps only 8 bits: 0x101 becomes 1 and is refused,
    // instead of being stored as a free block.
    kind &= 0xff;
    if (!m_arena || kind == c_kindFree)
    {
        return nullptr;
    }
    // A free block keeps its free-list link in its payload, so no payload is smaller than a pointer.
    uint64_t payloadSize = (static_cast<uint64_t>(size) + 3) & ~uint64_t(3);
    if (payloadSize < c_minPayload)
    {
        payloadSize = c_minPayload;
    }
    // Ten bytes round up to a payload of 12 and a total of 44; zero bytes still take 8 plus the
    // header, 40.
    const uint64_t total = c_headerSize + payloadSize;
    if (total > c_maxBlockSize)
    {
        return nullptr;
    }
    const uint32_t needed = static_cast<uint32_t>(total);

    void* payload = nullptr;
    if (m_firstFree && FreeListSearch(needed, payload))
    {
        BlockHeader* block = _HeaderOf(payload);
        // Unlinked while the payload still holds its list link, which the caller may overwrite
        // once it owns the block.
        FreeListRemove(payload);
        const uint32_t available = block->Size();
        // The rest must be able to stand as a free block of its own, link word included.
        if (available - needed >= c_headerSize + c_minPayload)
        {
            BlockHeader* rest = reinterpret_cast<BlockHeader*>(reinterpret_cast<char*>(block) + needed);
            rest->m_previous = block;
            rest->m_next = block->m_next;
            rest->m_name = c_unnamed;
            rest->Set(available - needed, c_kindFree);
            rest->m_padding = 0;
            if (block->m_next)
            {
                block->m_next->m_previous = rest;
            }
            else
            {
                m_lastBlock = rest;
            }
            block->m_next = rest;
            block->Set(needed, kind);
            _FreeListAppend(_PayloadOf(rest));
        }
        else
        {
            // Too little is left for another block, so the caller gets it all: needing 44 from a
            // block of 80 leaves 36, under the minimum of 40.
            block->Set(available, kind);
        }
        // Only the pointer is kept, so the name's text must outlive its use in the header.
        block->m_name = name;
        return payload;
    }

    // A block that would reach the end of the arena is refused.
    if (needed >= static_cast<uint64_t>(m_end - m_top))
    {
        return nullptr;
    }
    BlockHeader* block = reinterpret_cast<BlockHeader*>(m_top);
    block->m_previous = m_lastBlock;
    block->m_next = nullptr;
    block->m_name = name;
    block->Set(needed, kind);
    block->m_padding = 0;
    if (m_lastBlock)
    {
        m_lastBlock->m_next = block;
    }
    else
    {
        m_firstBlock = block;
    }
    m_lastBlock = block;
    m_top += needed;
    return _PayloadOf(block);
}

void LinkedHeap::Release(void* payload, bool)
{
    if (!payload)
    {
        return;
    }
    BlockHeader* block = _HeaderOf(payload);
    if (block->Kind() == c_kindFree || block->Kind() == c_kindPinned)
    {
        return;
    }
    // The kind must change first, since both the loop below and _Coalesce recognise free blocks by
    // it.
    block->Set(block->Size(), c_kindFree);
    block->m_name = c_unnamed;
    _FreeListAppend(payload);

    // Earlier free blocks may now be at the end too, so the loop continues to the last block in
    // use. Afterwards the last block is never a free one.
    if (block == m_lastBlock)
    {
        // Hand the free tail back to the arena.
        while (m_lastBlock && m_lastBlock->Kind() == c_kindFree)
        {
            BlockHeader* last = m_lastBlock;
            FreeListRemove(_PayloadOf(last));
            m_top -= last->Size();
            m_lastBlock = last->m_previous;
            if (m_lastBlock)
            {
                m_lastBlock->m_next = nullptr;
            }
            else
            {
                m_firstBlock = nullptr;
            }
        }
        return;
    }
    _Coalesce(block);
}

bool LinkedHeap::FreeListSearch(uint32_t total, void*& payload)
{
    for (void* candidate = m_firstFree; candidate; candidate = _NextFree(candidate))
    {
        if (_HeaderOf(candidate)->Size() >= total)
        {
            payload = candidate;
            return true;
        }
    }
    return false;
}

// Walks from the front because the links run one way; a payload that is not listed changes
// nothing.
void LinkedHeap::FreeListRemove(void* payload)
{
    void* previous = nullptr;
    for (void* entry = m_firstFree; entry; previous = entry, entry = _NextFree(entry))
    {
        if (entry != payload)
        {
            continue;
        }
        void* next = _NextFree(entry);
        if (previous)
        {
            _SetNextFree(previous, next);
        }
        else
        {
            m_firstFree = next;
        }
        if (m_lastFree == entry)
        {
            m_lastFree = previous;
        }
        return;
    }
}

void LinkedHeap::_FreeListAppend(void* payload)
{
    // The payload still holds the caller's data, which would otherwise be followed as a link.
    _SetNextFree(payload, nullptr);
    if (m_lastFree)
    {
        _SetNextFree(m_lastFree, payload);
    }
    else
    {
        m_firstFree = payload;
    }
    m_lastFree = payload;
}

void LinkedHeap::_Coalesce(BlockHeader* block)
{
    BlockHeader* first = block;
    while (first->m_previous && first->m_previous->Kind() == c_kindFree)
    {
        first = first->m_previous;
    }
    // Merge forward through the run. A merge that would overflow the 24-bit size field is skipped and
    // the run continues from the block that could not be absorbed.
    BlockHeader* current = first;
    while (current->m_next && current->m_next->Kind() == c_kindFree)
    {
        BlockHeader* next = current->m_next;
        const uint64_t combined = static_cast<uint64_t>(current->Size()) + next->Size();
        // Set() would cut an oversized sum: 0xC00000 + 0x800000 is 0x1400000 and would be stored
        // as 0x400000.
        if (combined > c_maxBlockSize)
        {
            current = next;
            continue;
        }
        // The absorbed block's link word becomes plain payload, so it leaves the list first;
        // current keeps its own place there.
        FreeListRemove(_PayloadOf(next));
        current->Set(static_cast<uint32_t>(combined), c_kindFree);
        current->m_next = next->m_next;
        if (next->m_next)
        {
            next->m_next->m_previous = current;
        }
        else
        {
            m_lastBlock = current;
        }
    }
}

LinkedHeap::BlockHeader* LinkedHeap::_HeaderOf(void* payload)
{
    return reinterpret_cast<BlockHeader*>(static_cast<char*>(payload) - c_headerSize);
}

void* LinkedHeap::_PayloadOf(BlockHeader* block)
{
    return reinterpret_cast<char*>(block) + c_headerSize;
}

void* LinkedHeap::_NextFree(void* payload)
{
    void* next;
    // Copied bytewise because payloads are only sure of 4-byte alignment: after a 44-byte block
    // the next payload starts at offset 76.
    std::memcpy(&next, payload, sizeof(next));
    return next;
}

void LinkedHeap::_SetNextFree(void* payload, void* next)
{
    std::memcpy(payload, &next, sizeof(next));
}
