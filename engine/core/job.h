#pragma once

#include "engine/core/reference_counter.h"
#include "engine/core/semaphore.h"

namespace Plinth
{
// A unit of background work, always held through SmartPtr<Job>. It runs at most once: on a worker
// that takes it from the queue, or on a thread that waits for it before any worker started it.
class Job : public virtual ReferenceCounter
{
public:
    enum State : unsigned
    {
        Waiting = 0,
        Running = 1,
        Done = 2,
        Cancelled = 3,
    };

    Job();
    // Cancels, then waits: a job running on another thread is finished before it goes.
    ~Job() override;

    // The work itself.
    virtual void Begin() = 0;

    void Run();
    void Cancel();
    // Returns when the job is done or cancelled; runs it here if nobody has started it.
    void WaitUntilDone();

    unsigned GetState() const { return Interlocked::Load(&m_state); }
    bool IsCancelRequested() const { return __atomic_load_n(&m_cancelRequested, __ATOMIC_SEQ_CST); }

private:
    static constexpr unsigned c_wakeEveryWaiter = 0x7fffu;

    volatile unsigned m_state = Waiting;
    PThreadSemaphore m_doneSignal;
    bool m_cancelRequested = false;
    // Run marks its start and, as its very last touch of the job, its end: the done signal wakes
    // waiters while the runner is still inside Release, and the destructor must not free the job
    // under it.
    volatile unsigned m_runStarted = 0;
    volatile unsigned m_runFinished = 0;
};
} // namespace Plinth
