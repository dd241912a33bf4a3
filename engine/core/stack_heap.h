#pragma once

#include <cstdint>

// A bump allocator over one fixed arena. Nothing is freed individually; the arena goes with the heap.
//
// Sizes are rounded up to a multiple of 4, so payloads are only 4-byte aligned unless every request
// is a multiple of 8 (as object sizes of pointer-holding types are).
class StackHeap
{
public:
    // In header mode every allocation is preceded by a 16-byte header {total size, name}; a non-zero
    // guard size adds the word c_guardWord just before and just after each payload.
    StackHeap(uint32_t size, bool noHeaders = true, uint16_t guardSize = 0);
    ~StackHeap();

    StackHeap(const StackHeap&) = delete;
    StackHeap& operator=(const StackHeap&) = delete;

    // Null when the arena has no room (or could not be made).
    void* Allocate(uint32_t size, const char* name = nullptr);

    static constexpr uint32_t c_guardWord = 0xdeadc0de;

    // Layout shared with anything that walks an arena written in header mode.
    struct Header
    {
        uint32_t m_totalSize; // header, guards and payload
        const char* m_name;
    };
    static_assert(sizeof(Header) == 16, "headers are 16 bytes");

private:
    char* m_arena;
    char* m_current;
    char* m_end;
    uint16_t m_guardSize;
    bool m_noHeaders;
};
