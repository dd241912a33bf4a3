/*
 * Keeps a per-thread list of zeroed blocks: AllocateBuffer appends each block it hands out, and
 * the destructor frees the blocks and then the list when the thread ends, so a caller must not
 * free a buffer itself.
 */
#include "engine/core/thread_local_storage.h"

#include "engine/core/type_info.h"

#include <cstdlib>

PLINTH_SOURCE_FILE_TYPE_IDS(Plinth::ThreadLocalStorage)

namespace Plinth
{
ThreadLocalStorage* ThreadLocalStorage::getInstance()
{
    static thread_local ThreadLocalStorage s_instance;
    return &s_instance;
}

ThreadLocalStorage::~ThreadLocalStorage()
{
    for (size_t i = 0; i < m_count; ++i)
        std::free(m_tlsRegistry[i]);
    std::free(m_tlsRegistry);
}

void* ThreadLocalStorage::AllocateBuffer(size_t size)
{
    if (m_count == m_capacity)
    {
        const size_t capacity = m_capacity == 0 ? 8 : m_capacity * 2;
        void** grown = static_cast<void**>(std::realloc(m_tlsRegistry, capacity * sizeof(void*)));
        if (grown == nullptr)
            return nullptr;
        m_tlsRegistry = grown;
        m_capacity = capacity;
    }
    // calloc may return null for zero bytes, which would look like running out of memory, so an
    // empty request gets one byte.
    void* buffer = std::calloc(1, size != 0 ? size : 1);
    if (buffer == nullptr)
        return nullptr;
    m_tlsRegistry[m_count++] = buffer;
    return buffer;
}
} // namespace Plinth
