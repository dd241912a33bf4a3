#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace Plinth
{

namespace StlPoolAllocatorStructs
{

// A pool of pages shared by the standard containers of one owner. Each page is carved into blocks
// (header + payload) in address order; free blocks of a page form a list whose entries point back at the
// slot that points at them, so a block leaves the list in constant time.
//
// Lifetime: the count starts at 0. A pool made with new is deleted by the DropRef that brings the count
// back to 0; a pool held by value must hold one reference of its own (AddRef once) so the containers'
// references never delete it; its destructor releases the pages.
class SharedData
{
public:
    SharedData(uint32_t pageSize, bool growable);
    ~SharedData();

    SharedData(const SharedData&) = delete;
    SharedData& operator=(const SharedData&) = delete;

    void AddRef();
    void DropRef();
    uint32_t GetRefCount() const { return m_refCount.load(); }

    // Null when the request cannot be served. Payloads are 8-byte aligned.
    void* Allocate(size_t bytes, const void* hint = nullptr);
    void Free(void* pointer);

    size_t max_size() const;

    struct BlockHeader;
    struct Page
    {
        uint32_t m_blockCount;
        uint32_t m_freeBlockCount;
        Page* m_next;
        BlockHeader* m_firstFree;
        char* m_end;
    };

    struct BlockHeader
    {
        Page* m_page;
        BlockHeader* m_next;     // next block in address order, null for the page's last
        BlockHeader* m_previous; // previous block in address order
        BlockHeader** m_link;    // the slot pointing at this block in the free list; null while allocated
    };

    static constexpr size_t c_pageHeaderSize = 32;
    static constexpr size_t c_blockHeaderSize = 32;
    static constexpr size_t c_minSplitRemainder = 40;

private:
    static char* _PayloadOf(BlockHeader* block);
    static size_t _PayloadSize(BlockHeader* block);
    static BlockHeader*& _NextFreeSlot(BlockHeader* block);
    static void _Unlink(BlockHeader* block);
    static void _InsertAfter(BlockHeader** slot, BlockHeader* block);

    Page* _NewPage(size_t payloadBytes);
    void* _AllocateFrom(Page* page, size_t bytes);
    void _ReleasePages();

    std::atomic<uint32_t> m_refCount;
    bool m_growable;
    uint32_t m_pageSize;
    Page* m_pages;
};

static_assert(sizeof(SharedData::Page) == SharedData::c_pageHeaderSize, "page headers are 32 bytes");
static_assert(sizeof(SharedData::BlockHeader) == SharedData::c_blockHeaderSize, "block headers are 32 bytes");

} // namespace StlPoolAllocatorStructs

// The standard-container allocator over a SharedData pool. Every copy holds a reference to the pool.
// N only distinguishes instantiations; the pool decides page sizes. Failure is reported by a null
// result, not an exception.
template <typename T, unsigned N>
class StlPoolAllocator
{
public:
    using value_type = T;
    using pointer = T*;
    using const_pointer = const T*;
    using reference = T&;
    using const_reference = const T&;
    using size_type = size_t;
    using difference_type = ptrdiff_t;

    template <typename U>
    struct rebind
    {
        using other = StlPoolAllocator<U, N>;
    };

    static_assert(alignof(T) <= 8, "pool payloads are 8-byte aligned");

    explicit StlPoolAllocator(StlPoolAllocatorStructs::SharedData* pool) : m_pool(pool) { _Acquire(); }
    StlPoolAllocator(const StlPoolAllocator& other) : m_pool(other.m_pool) { _Acquire(); }
    template <typename U>
    StlPoolAllocator(const StlPoolAllocator<U, N>& other) : m_pool(other.GetPool())
    {
        _Acquire();
    }
    StlPoolAllocator& operator=(const StlPoolAllocator& other)
    {
        if (m_pool != other.m_pool)
        {
            StlPoolAllocatorStructs::SharedData* old = m_pool;
            m_pool = other.m_pool;
            _Acquire();
            if (old)
            {
                old->DropRef();
            }
        }
        return *this;
    }
    ~StlPoolAllocator()
    {
        if (m_pool)
        {
            m_pool->DropRef();
        }
    }

    T* allocate(size_t count, const void* hint = nullptr)
    {
        if (!m_pool || count > max_size())
        {
            return nullptr;
        }
        return static_cast<T*>(m_pool->Allocate(count * sizeof(T), hint));
    }
    void deallocate(T* pointer, size_t)
    {
        if (m_pool)
        {
            m_pool->Free(pointer);
        }
    }
    size_t max_size() const { return m_pool ? m_pool->max_size() / sizeof(T) : 0; }

    StlPoolAllocatorStructs::SharedData* GetPool() const { return m_pool; }

    template <typename U>
    bool operator==(const StlPoolAllocator<U, N>& other) const
    {
        return m_pool == other.GetPool();
    }
    template <typename U>
    bool operator!=(const StlPoolAllocator<U, N>& other) const
    {
        return m_pool != other.GetPool();
    }

private:
    void _Acquire()
    {
        if (m_pool)
        {
            m_pool->AddRef();
        }
    }

    StlPoolAllocatorStructs::SharedData* m_pool;
};

} // namespace Plinth
