#pragma once

#include <cstddef>

namespace Plinth
{
// One object per thread, made on the thread's first getInstance() and destroyed when the thread
// ends; the byte buffers it hands out live exactly as long as it does.
class ThreadLocalStorage
{
public:
    static ThreadLocalStorage* getInstance();

    ThreadLocalStorage() = default;
    ~ThreadLocalStorage();

    ThreadLocalStorage(const ThreadLocalStorage&) = delete;
    ThreadLocalStorage& operator=(const ThreadLocalStorage&) = delete;

    // A zeroed buffer of the given size owned by this thread's object; null when out of memory.
    void* AllocateBuffer(size_t size);

    size_t GetBufferCount() const { return m_count; }

private:
    // Kept on malloc/free rather than the engine heaps: the heaps themselves may ask for
    // thread-local space, and this object outlives any heap-tracking scope of the thread.
    void** m_tlsRegistry = nullptr;
    size_t m_count = 0;
    size_t m_capacity = 0;
};
} // namespace Plinth
