#pragma once

#include <cstdint>

// A first-fit arena with splitting and coalescing. Every block, allocated or free, sits in one doubly
// linked list in address order; free blocks are also on a singly linked list threaded through the first
// word of their payload (appended at the end, searched from the front).
//
// A block's size lives in the low 24 bits of its header word, so no block exceeds c_maxBlockSize bytes:
// larger requests are refused, and coalescing stops short of building a larger free block.
class LinkedHeap
{
public:
    // The arena is size rounded up to a multiple of 4; if it cannot be made every request fails.
    explicit LinkedHeap(uint32_t size);
    ~LinkedHeap();

    LinkedHeap(const LinkedHeap&) = delete;
    LinkedHeap& operator=(const LinkedHeap&) = delete;

    void* Allocate(uint32_t size, const char* name = nullptr);
    // kind is kept in the block header (kept to 8 bits). Kind 1 marks free blocks and is refused;
    // blocks of kind 4 are never released.
    void* AllocateMemory(uint32_t size, const char* name, uint32_t kind);
    void Release(void* payload, bool unused = false);

    // Free-list steps: the first free block of at least total bytes (header included), and the removal
    // of one free payload from the list.
    bool FreeListSearch(uint32_t total, void*& payload);
    void FreeListRemove(void* payload);

    static constexpr uint32_t c_headerSize = 32;
    static constexpr uint32_t c_maxBlockSize = 0x00ffffff;
    static constexpr uint32_t c_minPayload = sizeof(void*);
    static constexpr uint32_t c_kindFree = 1;
    static constexpr uint32_t c_kindAllocated = 2;
    static constexpr uint32_t c_kindPinned = 4;

    // Block sizes are multiples of 4, so headers may sit at 4-byte boundaries; packing makes the
    // compiler access them accordingly.
    struct __attribute__((packed)) BlockHeader
    {
        BlockHeader* m_previous;
        BlockHeader* m_next;
        const char* m_name;
        uint32_t m_sizeAndKind; // low 24 bits total bytes including this header, high 8 bits the kind
        uint32_t m_padding;

        uint32_t Size() const { return m_sizeAndKind & c_maxBlockSize; }
        uint32_t Kind() const { return m_sizeAndKind >> 24; }
        void Set(uint32_t size, uint32_t kind) { m_sizeAndKind = (size & c_maxBlockSize) | (kind << 24); }
    };
    static_assert(sizeof(BlockHeader) == c_headerSize, "block headers are 32 bytes");

private:
    static BlockHeader* _HeaderOf(void* payload);
    static void* _PayloadOf(BlockHeader* block);
    static void* _NextFree(void* payload);
    static void _SetNextFree(void* payload, void* next);

    void _FreeListAppend(void* payload);
    void _Coalesce(BlockHeader* block);

    char* m_arena;
    uint32_t m_size;
    char* m_top;
    char* m_end;
    BlockHeader* m_firstBlock;
    BlockHeader* m_lastBlock;
    void* m_firstFree;
    void* m_lastFree;
};
