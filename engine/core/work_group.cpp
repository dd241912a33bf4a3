/*
 * Runs queued jobs on a set of worker threads that share one queue. QueueJob counts a job, pushes
 * it and wakes the workers; whichever pops it runs it and then lowers the count, which
 * WaitUntilIdle polls. Shutdown raises a flag, ends the workers and cancels what is left.
 */
#include "engine/core/work_group.h"

#include "engine/core/type_info.h"

#include <chrono>
#include <cstdio>
#include <thread>

PLINTH_SOURCE_FILE_TYPE_IDS(Plinth::WorkerThread, Plinth::WorkGroup)

namespace Plinth
{
namespace
{
// A burst of queued jobs wakes a worker at most this many times ahead; each wake drains the queue.
constexpr unsigned c_maxPendingWakes = 3;
} // namespace

WorkerThread::WorkerThread(int core, WorkGroup& group) : m_group(group), m_wakeSignal(0, c_maxPendingWakes)
{
    char name[64];
    std::snprintf(name, sizeof(name), "WorkerThread - Core: 0x%08x", static_cast<unsigned>(core));
    Start(name, ThreadPriority::BelowNormal);
}

WorkerThread::~WorkerThread()
{
    // The body uses this object's members, so it must be gone before they are.
    WaitForExit();
    m_currentJob.Clear();
}

void WorkerThread::Run()
{
    while (!IsExitRequested())
    {
        m_wakeSignal.SemaphoreWait(PThreadSemaphore::c_waitForever);
        // Exit is checked between jobs, so a closing worker finishes its current job and leaves
        // the rest queued.
        while (!IsExitRequested() && m_group.m_jobQueue.Pop(m_currentJob))
        {
            m_currentJob->Run();
            m_currentJob.Clear();
            // Lowered only after the job has run: a job that queues another takes the count from 1
            // to 2 and back to 1, so WaitUntilIdle sees no false zero between them.
            m_group.JobLeftQueue();
        }
    }
}

WorkGroup* WorkGroup::GetInstance()
{
    static WorkGroup s_instance;
    return &s_instance;
}

WorkGroup::~WorkGroup()
{
    // Set before the workers close, so a job that queues more from now on has them cancelled
    // instead.
    __atomic_store_n(&m_shuttingDown, true, __ATOMIC_SEQ_CST);
    CloseAllThreads();
    CancelAllJobs();
}

void WorkGroup::AllocateThread(int core)
{
    if (IsShuttingDown())
        return;
    WorkerThread* worker = new WorkerThread(core, *this);
    if (!worker->IsStarted())
    {
        // Start has already said why; a worker without a thread would only swallow wakes.
        delete worker;
        return;
    }
    m_workers.push_back(worker);
}

void WorkGroup::QueueJob(const SmartPtr<Job>& job, bool)
{
    if (!job)
        return;
    if (IsShuttingDown())
    {
        job->Cancel();
        return;
    }
    // Counted before the push, since a worker may pop and finish the job at once.
    __atomic_add_fetch(&m_outstanding, 1, __ATOMIC_SEQ_CST);
    m_jobQueue.Push(job);
    for (WorkerThread* worker : m_workers)
        worker->Wake();
}

void WorkGroup::CancelAllJobs()
{
    SmartPtr<Job> job;
    while (m_jobQueue.Pop(job))
    {
        job->Cancel();
        job.Clear();
        JobLeftQueue();
    }
}

bool WorkGroup::WaitUntilIdle(unsigned timeoutMilliseconds)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMilliseconds);
    while (__atomic_load_n(&m_outstanding, __ATOMIC_SEQ_CST) > 0)
    {
        // Without workers nothing would lower the count, so waiting out the time would be
        // pointless.
        if (m_workers.empty() || std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    return true;
}

void WorkGroup::CloseAllThreads()
{
    for (WorkerThread* worker : m_workers)
    {
        // The request precedes the wake, or a worker could wake, see no request and sleep again.
        // Asking all of them before the first delete lets them finish side by side.
        worker->RequestExit();
        worker->Wake();
    }
    for (WorkerThread* worker : m_workers)
        delete worker;
    m_workers.clear();
}
} // namespace Plinth
