/*
 * Serves the blocks that standard containers ask for by carving them out of malloc'd pages.
 * Allocate takes the first free block that fits, newest page first, and splits off the unused
 * tail; Free merges a block with its free neighbours before listing it again. Address order
 * decides sizes and merging, the free list decides what can be handed out, and a null m_link marks
 * a block as allocated. No lock guards these lists, so calls to Allocate and Free on one pool must
 * not overlap. Pages are released only when the pool is destroyed.
 */
#include "engine/core/stl_pool_allocator.h"

#include <cstdlib>

namespace Plinth
{
namespace StlPoolAllocatorStructs
{

namespace
{

constexpr size_t c_largestRequest = 0x7fffffff;

// Works only when multiple is a power of two: 20 rounded to 8 gives 27 & ~7 = 24.
size_t RoundUp(size_t value, size_t multiple)
{
    return (value + multiple - 1) & ~(multiple - 1);
}

} // namespace

SharedData::SharedData(uint32_t pageSize, bool growable)
    : m_refCount(0), m_growable(growable), m_pageSize(pageSize), m_pages(nullptr)
{
}

SharedData::~SharedData()
{
    _ReleasePages();
}

void SharedData::AddRef()
{
    m_refCount.fetch_add(1);
}

void SharedData::DropRef()
{
    // fetch_sub returns the count before the decrement, so 1 means the last reference has just
    // gone. No member may be touched after the delete.
    if (m_refCount.fetch_sub(1) == 1)
    {
        delete this;
    }
}

size_t SharedData::max_size() const
{
    return m_growable ? c_largestRequest : m_pageSize;
}

void* SharedData::Allocate(size_t bytes, const void*)
{
    if (bytes > c_largestRequest)
    {
        return nullptr;
    }
    for (Page* page = m_pages; page; page = page->m_next)
    {
        if (page->m_freeBlockCount != 0)
        {
            if (void* result = _AllocateFrom(page, bytes))
            {
                return result;
            }
        }
    }
    // A fixed pool gets its single page on the first request; once that page has no fitting block,
    // requests fail.
    if (!m_growable && m_pages)
    {
        return nullptr;
    }
    size_t payload = m_pageSize;
    // A request larger than the page size gets a page made to its measure: with 4096-byte pages,
    // 10000 bytes lead to a payload of 10000.
    if (m_growable && bytes > payload)
    {
        payload = bytes;
    }
    Page* page = _NewPage(payload);
    return page ? _AllocateFrom(page, bytes) : nullptr;
}

void SharedData::Free(void* pointer)
{
    if (!pointer)
    {
        return;
    }
    // The header directly before the payload names the page, so no search is needed. The pointer
    // must be one that Allocate returned and that is still allocated.
    BlockHeader* block = reinterpret_cast<BlockHeader*>(static_cast<char*>(pointer) - c_blockHeaderSize);
    Page* page = block->m_page;

    // Absorb the free blocks that follow. Each must leave the free list before its header turns
    // into plain payload.
    while (block->m_next && block->m_next->m_link)
    {
        BlockHeader* next = block->m_next;
        _Unlink(next);
        block->m_next = next->m_next;
        if (block->m_next)
        {
            block->m_next->m_previous = block;
        }
        --page->m_blockCount;
        --page->m_freeBlockCount;
    }

    // A free predecessor simply grows over this block. It is already on the free list, so the free
    // count stays as it is and nothing is inserted.
    if (block->m_previous && block->m_previous->m_link)
    {
        BlockHeader* previous = block->m_previous;
        previous->m_next = block->m_next;
        if (block->m_next)
        {
            block->m_next->m_previous = previous;
        }
        --page->m_blockCount;
        return;
    }

    _InsertAfter(&page->m_firstFree, block);
    ++page->m_freeBlockCount;
}

void* SharedData::_AllocateFrom(Page* page, size_t bytes)
{
    // A freed payload holds the free-list link, so every payload has room for a pointer.
    size_t wanted = RoundUp(bytes, 8);
    if (wanted < sizeof(BlockHeader*))
    {
        wanted = sizeof(BlockHeader*);
    }
    for (BlockHeader* block = page->m_firstFree; block; block = _NextFreeSlot(block))
    {
        const size_t available = _PayloadSize(block);
        if (available < bytes || available < wanted)
        {
            continue;
        }
        // The tail must hold a 32-byte header and at least 8 bytes of payload. Taking 24 bytes
        // from a 1024-byte block leaves 1000, which becomes a free block of 968; a tail below 40
        // bytes stays with the allocation.
        if (available - wanted >= c_minSplitRemainder)
        {
            BlockHeader* rest = reinterpret_cast<BlockHeader*>(_PayloadOf(block) + wanted);
            rest->m_page = page;
            rest->m_previous = block;
            rest->m_next = block->m_next;
            rest->m_link = nullptr;
            if (rest->m_next)
            {
                rest->m_next->m_previous = rest;
            }
            block->m_next = rest;
            // Linked right behind block, the tail inherits block's place in the list when block is
            // unlinked below.
            _InsertAfter(&_NextFreeSlot(block), rest);
            ++page->m_blockCount;
            ++page->m_freeBlockCount;
        }
        _Unlink(block);
        --page->m_freeBlockCount;
        return _PayloadOf(block);
    }
    return nullptr;
}

SharedData::Page* SharedData::_NewPage(size_t payloadBytes)
{
    size_t payload = RoundUp(payloadBytes, 16);
    if (payload < 16)
    {
        payload = 16;
    }
    const size_t total = payload + c_pageHeaderSize + c_blockHeaderSize;
    // malloc's alignment (16 on this platform) keeps every payload 8-byte aligned.
    char* memory = static_cast<char*>(std::malloc(total));
    if (!memory)
    {
        return nullptr;
    }
    Page* page = reinterpret_cast<Page*>(memory);
    BlockHeader* block = reinterpret_cast<BlockHeader*>(memory + c_pageHeaderSize);
    page->m_blockCount = 1;
    page->m_freeBlockCount = 1;
    page->m_end = memory + total;
    page->m_firstFree = nullptr;
    block->m_page = page;
    block->m_next = nullptr;
    block->m_previous = nullptr;
    block->m_link = nullptr;
    _InsertAfter(&page->m_firstFree, block);
    page->m_next = m_pages;
    m_pages = page;
    return page;
}

void SharedData::_ReleasePages()
{
    while (m_pages)
    {
        Page* next = m_pages->m_next;
        std::free(m_pages);
        m_pages = next;
    }
}

char* SharedData::_PayloadOf(BlockHeader* block)
{
    return reinterpret_cast<char*>(block) + c_blockHeaderSize;
}

size_t SharedData::_PayloadSize(BlockHeader* block)
{
    // No size is stored: a payload reaches to the next header or the end of the page, so changing
    // m_next is what resizes a block.
    const char* end = block->m_next ? reinterpret_cast<char*>(block->m_next) : block->m_page->m_end;
    return static_cast<size_t>(end - _PayloadOf(block));
}

SharedData::BlockHeader*& SharedData::_NextFreeSlot(BlockHeader* block)
{
    // The link occupies the first bytes of the payload, so it is meaningful only until the block
    // is handed out.
    return *reinterpret_cast<BlockHeader**>(_PayloadOf(block));
}

void SharedData::_Unlink(BlockHeader* block)
{
    BlockHeader* next = _NextFreeSlot(block);
    *block->m_link = next;
    if (next)
    {
        next->m_link = block->m_link;
    }
    block->m_link = nullptr;
}

void SharedData::_InsertAfter(BlockHeader** slot, BlockHeader* block)
{
    BlockHeader* next = *slot;
    _NextFreeSlot(block) = next;
    if (next)
    {
        next->m_link = &_NextFreeSlot(block);
    }
    *slot = block;
    block->m_link = slot;
}

} // namespace StlPoolAllocatorStructs
} // namespace Plinth
