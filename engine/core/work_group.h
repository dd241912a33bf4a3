#pragma once

#include "engine/core/job.h"
#include "engine/core/lf_queue.h"
#include "engine/core/semaphore.h"
#include "engine/core/smart_ptr.h"
#include "engine/core/thread.h"

#include <vector>

namespace Plinth
{
class WorkGroup;

// One worker of a group: sleeps on its wake signal and, each time it wakes, drains the group's
// queue in order.
class WorkerThread : public PThreadGenericThread
{
public:
    // Named "WorkerThread - Core: 0x" and the core as eight lower-case hexadecimal digits, started
    // at below-normal priority.
    WorkerThread(int core, WorkGroup& group);
    ~WorkerThread() override;

    void Run() override;

    void Wake() { m_wakeSignal.Release(); }

private:
    WorkGroup& m_group;
    PThreadSemaphore m_wakeSignal;
    SmartPtr<Job> m_currentJob;
};

// The engine's worker threads and their shared job queue. The engine uses the one process-wide
// group; a separately constructed group (tests) behaves the same.
//
// AllocateThread and CloseAllThreads change the worker list and belong to the owning thread while
// no other thread is queueing; QueueJob, CancelAllJobs and the job operations may run anywhere.
class WorkGroup
{
public:
    static WorkGroup* GetInstance();

    WorkGroup() = default;
    // Workers first (each finishes the job it is running), then the queued jobs are cancelled.
    ~WorkGroup();

    WorkGroup(const WorkGroup&) = delete;
    WorkGroup& operator=(const WorkGroup&) = delete;

    void AllocateThread(int core);
    unsigned GetNumberOfWorkerThreads() const { return static_cast<unsigned>(m_workers.size()); }

    // Null jobs are ignored; during shutdown the job is cancelled instead. The flag has no effect.
    void QueueJob(const SmartPtr<Job>& job, bool highPriority = false);
    void CancelAllJobs();
    void CloseAllThreads();

    bool IsShuttingDown() const { return __atomic_load_n(&m_shuttingDown, __ATOMIC_SEQ_CST); }

    // Waits until every job queued so far, and every job those queue, has been taken off the
    // queue and run or cancelled; false when the time runs out first or the group has no worker
    // to take them. For runs whose frames must not depend on how fast the workers are.
    bool WaitUntilIdle(unsigned timeoutMilliseconds);

private:
    friend class WorkerThread;

    void JobLeftQueue() { __atomic_sub_fetch(&m_outstanding, 1, __ATOMIC_SEQ_CST); }

    bool m_shuttingDown = false;
    // Jobs queued and not yet taken off the queue and finished.
    int m_outstanding = 0;
    LFQueue<SmartPtr<Job>> m_jobQueue;
    std::vector<WorkerThread*> m_workers;
};
} // namespace Plinth
