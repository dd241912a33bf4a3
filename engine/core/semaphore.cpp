/*
 * Implements a counting semaphore on Linux futexes. Release raises m_count up to the maximum and
 * then hands the units it added to m_handle, where waiters take them. SemaphoreWait goes the other
 * way, taking a unit before it lowers m_count, so a unit in transit still counts against the
 * maximum.
 */
#include "engine/core/semaphore.h"

#include "engine/core/interlocked.h"
#include "engine/core/type_info.h"

#include <cerrno>
#include <climits>
#include <ctime>
#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

PLINTH_SOURCE_FILE_TYPE_IDS(Plinth::PThreadSemaphore)

namespace Plinth
{
namespace
{
// The kernel puts the caller to sleep only if the word still equals expected. A null relative sets
// no time limit.
long FutexWait(volatile int* word, int expected, const timespec* relative)
{
    return syscall(SYS_futex, const_cast<int*>(word), FUTEX_WAIT_PRIVATE, expected, relative, nullptr, 0);
}

void FutexWake(volatile int* word, int count)
{
    syscall(SYS_futex, const_cast<int*>(word), FUTEX_WAKE_PRIVATE, count, nullptr, nullptr, 0);
}

long long MonotonicMicroseconds()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000000LL + now.tv_nsec / 1000;
}
} // namespace

void PThreadSemaphore::KernelSemaphore::Signal(int units)
{
    __atomic_add_fetch(&m_value, units, __ATOMIC_SEQ_CST);
    // Either this sees the waiter's registration, or the waiter's futex call sees the new value
    // and does not sleep: both sides are sequentially consistent.
    if (__atomic_load_n(&m_waiters, __ATOMIC_SEQ_CST) > 0)
        FutexWake(&m_value, units);
}

bool PThreadSemaphore::KernelSemaphore::Wait(unsigned timeout)
{
    const bool forever = timeout == c_waitForever;
    // The deadline is fixed once, so wakes that yield no unit do not lengthen the wait.
    const long long deadline = forever ? 0 : MonotonicMicroseconds() + timeout;
    for (;;)
    {
        int value = __atomic_load_n(&m_value, __ATOMIC_SEQ_CST);
        // A failed exchange reloads value, so the loop retries without sleeping while units
        // remain.
        while (value > 0)
        {
            if (__atomic_compare_exchange_n(&m_value, &value, value - 1, false, __ATOMIC_SEQ_CST,
                                            __ATOMIC_SEQ_CST))
                return true;
        }

        timespec remaining{};
        if (!forever)
        {
            const long long left = deadline - MonotonicMicroseconds();
            // With timeout 0, a unit already there is taken above; otherwise the call fails here
            // without sleeping.
            if (left <= 0)
                return false;
            remaining.tv_sec = static_cast<time_t>(left / 1000000LL);
            // For example, 1500000 microseconds left become 1 second and 500000000 nanoseconds.
            remaining.tv_nsec = static_cast<long>(left % 1000000LL) * 1000L;
        }
        __atomic_add_fetch(&m_waiters, 1, __ATOMIC_SEQ_CST);
        // The result is ignored because a return does not prove that a unit is free: the loop
        // checks the value and the deadline again.
        FutexWait(&m_value, 0, forever ? nullptr : &remaining);
        __atomic_sub_fetch(&m_waiters, 1, __ATOMIC_SEQ_CST);
    }
}

PThreadSemaphore::PThreadSemaphore(int initial, unsigned maximum) : m_count(initial), m_maximum(maximum)
{
    m_handle.m_value = initial > 0 ? initial : 0;
}

void PThreadSemaphore::Release()
{
    Release(1u);
}

void PThreadSemaphore::Release(unsigned n)
{
    if (n > c_maxReleaseBatch)
        n = c_maxReleaseBatch;
    if (n == 0)
        return;

    const long long maximum = static_cast<long long>(m_maximum);
    int current = Interlocked::Load(&m_count);
    for (;;)
    {
        if (current >= maximum)
            return;
        const long long wanted = static_cast<long long>(current) + n;
        const int next = static_cast<int>(wanted < maximum ? wanted : maximum);
        const int found = Interlocked::CAS(&m_count, next, current);
        if (found == current)
        {
            // Signals only what the cap let through: with count 3, maximum 5 and n 4, next is 5
            // and 2 units are signalled.
            m_handle.Signal(next - current);
            return;
        }
        current = found;
    }
}

bool PThreadSemaphore::SemaphoreWait(unsigned timeout)
{
    if (!m_handle.Wait(timeout))
        return false;
    Interlocked::Decrement(&m_count);
    return true;
}

int PThreadSemaphore::GetCount() const
{
    return Interlocked::Load(&m_count);
}
} // namespace Plinth
