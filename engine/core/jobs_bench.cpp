#include "engine/core/critical_section.h"
#include "engine/core/job.h"
#include "engine/core/lf_queue.h"
#include "engine/core/semaphore.h"
#include "engine/core/smart_ptr.h"
#include "engine/core/thread.h"
#include "engine/core/work_group.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <deque>
#include <memory>
#include <thread>
#include <vector>

using namespace Plinth;

namespace
{
std::atomic<long> g_finished{0};

class EmptyJob : public Job
{
public:
    void Begin() override { g_finished.fetch_add(1, std::memory_order_relaxed); }
};

constexpr int kJobsPerBatch = 2000;

void WaitForFinished(long target)
{
    while (g_finished.load(std::memory_order_relaxed) < target)
        std::this_thread::yield();
}

// Empty jobs per second through the engine's own group of four workers. The main thread only
// queues and then waits for the count, so no job runs on it.
void BM_WorkGroupEmptyJobs(benchmark::State& state)
{
    WorkGroup* group = WorkGroup::GetInstance();
    while (group->GetNumberOfWorkerThreads() < 4)
        group->AllocateThread(0);
    std::vector<SmartPtr<Job>> jobs(kJobsPerBatch);
    for (auto _ : state)
    {
        state.PauseTiming();
        for (auto& job : jobs)
            job = SmartPtr<Job>(new EmptyJob());
        const long target = g_finished.load() + kJobsPerBatch;
        state.ResumeTiming();
        for (auto& job : jobs)
            group->QueueJob(job, false);
        WaitForFinished(target);
        state.PauseTiming();
        for (auto& job : jobs)
            job.Clear();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kJobsPerBatch);
}
BENCHMARK(BM_WorkGroupEmptyJobs)->UseRealTime()->Unit(benchmark::kMicrosecond);

// The same worker loop as WorkerThread over a chosen queue, to compare the queue designs in place:
// four workers, a wake signal saturating at 3 per worker, each wake draining the queue.
template <typename QueueType>
class QueueHarness
{
public:
    class Worker : public PThreadGenericThread
    {
    public:
        explicit Worker(QueueHarness& harness) : m_harness(harness), m_wake(0, 3)
        {
            Start("harness worker", ThreadPriority::BelowNormal);
        }
        ~Worker() override
        {
            RequestExit();
            m_wake.Release();
            WaitForExit();
        }
        void Run() override
        {
            while (!IsExitRequested())
            {
                m_wake.SemaphoreWait(PThreadSemaphore::c_waitForever);
                SmartPtr<Job> job;
                while (!IsExitRequested() && m_harness.m_queue.Pop(job))
                {
                    job->Run();
                    job.Clear();
                }
            }
        }
        QueueHarness& m_harness;
        PThreadSemaphore m_wake;
    };

    QueueHarness()
    {
        for (int n = 0; n < 4; ++n)
            m_workers.emplace_back(new Worker(*this));
    }
    ~QueueHarness() { m_workers.clear(); }

    void Queue(const SmartPtr<Job>& job)
    {
        m_queue.Push(job);
        for (auto& worker : m_workers)
            worker->m_wake.Release();
    }

    QueueType m_queue;
    std::vector<std::unique_ptr<Worker>> m_workers;
};

// The alternative to the lock-free queue: one short lock around every push and pop.
template <typename T>
class LockedQueue
{
public:
    void Push(const T& value)
    {
        m_lock.Enter();
        m_items.push_back(value);
        m_lock.Leave();
    }
    bool Pop(T& out)
    {
        m_lock.Enter();
        const bool any = !m_items.empty();
        if (any)
        {
            out = std::move(m_items.front());
            m_items.pop_front();
        }
        m_lock.Leave();
        return any;
    }

private:
    CriticalSection m_lock;
    std::deque<T> m_items;
};

// The queue's own linked nodes and ready flags with one short lock around linking and unlinking:
// producers still fill their node outside the lock, and a taken node is freed outside it.
template <typename T>
class LockedLinkedQueue
{
public:
    struct Node
    {
        volatile bool m_ready = false;
        Node* m_next = nullptr;
        T m_value{};
        void SetReady() { __atomic_store_n(&m_ready, true, __ATOMIC_RELEASE); }
    };
    LockedLinkedQueue() : m_head(new Node()), m_tail(m_head) {}
    ~LockedLinkedQueue()
    {
        while (m_head != nullptr)
        {
            Node* next = m_head->m_next;
            delete m_head;
            m_head = next;
        }
    }
    Node* GetNewNode()
    {
        Node* node = new Node();
        m_lock.Enter();
        Node* tail = m_tail;
        tail->m_next = node;
        m_tail = node;
        m_lock.Leave();
        return tail;
    }
    void Push(const T& value)
    {
        Node* node = GetNewNode();
        node->m_value = value;
        node->SetReady();
    }
    bool Pop(T& out)
    {
        m_lock.Enter();
        Node* head = m_head;
        if (!__atomic_load_n(&head->m_ready, __ATOMIC_ACQUIRE))
        {
            m_lock.Leave();
            return false;
        }
        m_head = head->m_next;
        m_lock.Leave();
        out = std::move(head->m_value);
        delete head;
        return true;
    }

private:
    CriticalSection m_lock;
    Node* m_head;
    Node* m_tail;
};

template <typename Queue>
void BM_QueueThroughWorkers(benchmark::State& state)
{
    QueueHarness<Queue> harness;
    std::vector<SmartPtr<Job>> jobs(kJobsPerBatch);
    for (auto _ : state)
    {
        state.PauseTiming();
        for (auto& job : jobs)
            job = SmartPtr<Job>(new EmptyJob());
        const long target = g_finished.load() + kJobsPerBatch;
        state.ResumeTiming();
        for (auto& job : jobs)
            harness.Queue(job);
        WaitForFinished(target);
        state.PauseTiming();
        for (auto& job : jobs)
            job.Clear();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kJobsPerBatch);
}
BENCHMARK_TEMPLATE(BM_QueueThroughWorkers, LFQueue<SmartPtr<Job>>)
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(BM_QueueThroughWorkers, LockedQueue<SmartPtr<Job>>)
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(BM_QueueThroughWorkers, LockedLinkedQueue<SmartPtr<Job>>)
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);

// The queues alone under contention: every benchmark thread pushes one value and pops one.
template <typename Queue>
void BM_QueuePushPopContended(benchmark::State& state)
{
    // Shared by the benchmark's threads and kept for the program's life, so no thread can see it go.
    static Queue* queue = new Queue();
    unsigned value = 0;
    for (auto _ : state)
    {
        queue->Push(value++);
        unsigned out;
        benchmark::DoNotOptimize(queue->Pop(out));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK_TEMPLATE(BM_QueuePushPopContended, LFQueue<unsigned>)->ThreadRange(1, 4)->UseRealTime();
BENCHMARK_TEMPLATE(BM_QueuePushPopContended, LockedQueue<unsigned>)->ThreadRange(1, 4)->UseRealTime();
BENCHMARK_TEMPLATE(BM_QueuePushPopContended, LockedLinkedQueue<unsigned>)->ThreadRange(1, 4)->UseRealTime();
} // namespace
