#pragma once

#include <cstdint>

class StackHeap;

// Recycles blocks of one size. Released blocks are kept on a stack threaded through their first
// pointer-sized word; new blocks come from the backing StackHeap, or from the general heap without one.
class FreeList
{
public:
    // Blocks are at least pointer-sized, since a free block holds the link to the next one.
    explicit FreeList(uint32_t blockSize, StackHeap* heap = nullptr);
    ~FreeList();

    FreeList(const FreeList&) = delete;
    FreeList& operator=(const FreeList&) = delete;

    void* Allocate(const char* name = nullptr);
    void Release(void* block);
    // Without a backing heap the free blocks go back to the general heap; blocks of a backing heap
    // only return with the heap itself.
    void Clear();

    uint32_t GetBlockSize() const { return m_blockSize; }

private:
    StackHeap* m_heap;
    uint32_t m_blockSize;
    void* m_free;
};
