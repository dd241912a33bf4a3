#pragma once

#include <pthread.h>

namespace Plinth
{
// A recursive mutex held by value in its owner: the owning thread may enter again, and each
// Enter needs its own Leave.
class CriticalSection
{
public:
    CriticalSection();
    ~CriticalSection();

    CriticalSection(const CriticalSection&) = delete;
    CriticalSection& operator=(const CriticalSection&) = delete;

    void Enter();
    void Leave();

private:
    pthread_mutex_t m_mutex;
};

// Holds a critical section from construction to the end of the scope, so that every way out of
// the scope leaves it.
class ScopedLock
{
public:
    explicit ScopedLock(CriticalSection& lock) : m_lock(lock) { m_lock.Enter(); }
    ~ScopedLock() { m_lock.Leave(); }
    ScopedLock(const ScopedLock&) = delete;
    ScopedLock& operator=(const ScopedLock&) = delete;

private:
    CriticalSection& m_lock;
};
} // namespace Plinth
