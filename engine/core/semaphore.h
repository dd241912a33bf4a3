#pragma once

namespace Plinth
{
// A counting semaphore with a cap on outstanding releases. The count beside the kernel object
// only caps releases: under concurrent use the two may disagree for a moment.
class PThreadSemaphore
{
public:
    static constexpr unsigned c_waitForever = 0xFFFFFFFFu;
    static constexpr unsigned c_maxReleaseBatch = 0x7fffu;

    PThreadSemaphore(int initial, unsigned maximum);
    ~PThreadSemaphore() = default;

    PThreadSemaphore(const PThreadSemaphore&) = delete;
    PThreadSemaphore& operator=(const PThreadSemaphore&) = delete;

    // Adds one release unless the count is at the maximum.
    void Release();
    // Adds min(n, 0x7fff) releases, stopping at the maximum.
    void Release(unsigned n);
    // Waits at most timeout microseconds (c_waitForever: no limit); true when a release was taken.
    bool SemaphoreWait(unsigned timeout);

    int GetCount() const;

private:
    // The kernel side: a futex word holding the units available to waiters. A futex lets one
    // release hand out many units with a single wake (jobs release 0x7fff units when they end),
    // and the kernel queues waiters of equal priority first come, first served.
    struct KernelSemaphore
    {
        volatile int m_value = 0;
        volatile int m_waiters = 0;

        void Signal(int units);
        bool Wait(unsigned timeout);
    };

    KernelSemaphore m_handle;
    volatile int m_count;
    unsigned m_maximum;
};
} // namespace Plinth
