#include "engine/core/stack_heap.h"

#include <cstdlib>
#include <cstring>

StackHeap::StackHeap(uint32_t size, bool noHeaders, uint16_t guardSize)
    : m_arena(static_cast<char*>(std::malloc(size == 0 ? 1 : size))), m_current(m_arena),
      m_end(m_arena ? m_arena + size : nullptr), m_guardSize(guardSize), m_noHeaders(noHeaders)
{
}

StackHeap::~StackHeap()
{
    std::free(m_arena);
}

void* StackHeap::Allocate(uint32_t size, const char* name)
{
    if (!m_arena)
    {
        return nullptr;
    }
    // Work in 64 bits so rounding or adding the header to a huge request cannot wrap.
    uint64_t payload = (static_cast<uint64_t>(size) + 3) & ~uint64_t(3);
    uint64_t guards = (!m_noHeaders && m_guardSize != 0) ? 2 * sizeof(uint32_t) : 0;
    uint64_t needed = m_noHeaders ? payload : sizeof(Header) + guards + payload;
    // A request that would reach the end of the arena is refused.
    if (needed >= static_cast<uint64_t>(m_end - m_current))
    {
        return nullptr;
    }

    char* block = m_current;
    m_current += needed;
    if (m_noHeaders)
    {
        return block;
    }

    const Header header{static_cast<uint32_t>(needed), name};
    std::memcpy(block, &header, sizeof(header));
    char* data = block + sizeof(Header);
    if (guards != 0)
    {
        std::memcpy(data, &c_guardWord, sizeof(c_guardWord));
        data += sizeof(c_guardWord);
        std::memcpy(data + payload, &c_guardWord, sizeof(c_guardWord));
    }
    return data;
}
