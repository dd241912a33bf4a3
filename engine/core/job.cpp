/*
 * Moves a job through its states by compare-and-swap, so when Run and Cancel race for a waiting
 * job only one wins. Threads that find it running block on a semaphore until it ends.
 */
#include "engine/core/job.h"

#include "engine/core/type_info.h"

#include <sched.h>

PLINTH_SOURCE_FILE_TYPE_IDS(Plinth::Job)

namespace Plinth
{
Job::Job() : m_doneSignal(0, 0x7fffffffu) {}

Job::~Job()
{
    // Must come first: once cancelled, a waiting job can't have the pure virtual Begin called by
    // the Run inside WaitUntilDone.
    Cancel();
    WaitUntilDone();
    if (Interlocked::Load(&m_runStarted) != 0)
    {
        while (Interlocked::Load(&m_runFinished) == 0)
            sched_yield();
    }
}

void Job::Run()
{
    if (Interlocked::CAS(&m_state, Running, Waiting) != Waiting)
        return;
    Interlocked::Store(&m_runStarted, 1u);
    if (!IsCancelRequested())
        Begin();
    Interlocked::Store(&m_state, IsCancelRequested() ? Cancelled : Done);
    m_doneSignal.Release(c_wakeEveryWaiter);
    Interlocked::Store(&m_runFinished, 1u);
}

void Job::Cancel()
{
    if (Interlocked::Load(&m_state) == Done)
        return;
    // Raised before the swap, so a Run that wins the race can still see the request.
    __atomic_store_n(&m_cancelRequested, true, __ATOMIC_SEQ_CST);
    if (Interlocked::CAS(&m_state, Cancelled, Waiting) == Waiting)
        m_doneSignal.Release(c_wakeEveryWaiter);
}

void Job::WaitUntilDone()
{
    Run();
    const unsigned state = Interlocked::Load(&m_state);
    if (state == Done || state == Cancelled)
        return;
    m_doneSignal.SemaphoreWait(PThreadSemaphore::c_waitForever);
    // Passes the signal on to the next waiter.
    m_doneSignal.Release();
}
} // namespace Plinth
