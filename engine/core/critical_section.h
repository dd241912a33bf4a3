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
} // namespace Plinth
