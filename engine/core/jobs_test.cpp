/*
 * Tests jobs, the lock-free queue, the worker group and RunInBands with real threads. Probe jobs
 * record how often and on which thread they ran, and a gate can hold one in the running state
 * while the test acts on it. Tests poll with WaitFor where the job must run elsewhere, because
 * WaitUntilDone would run a waiting job on the calling thread. Several tests share the single
 * group from GetInstance, topped up to four workers; those that need no workers, one worker or a
 * shutdown build a group of their own.
 */
#include "engine/core/job.h"
#include "engine/core/lf_queue.h"
#include "engine/core/parallel_bands.h"
#include "engine/core/smart_ptr.h"
#include "engine/core/work_group.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

using namespace Plinth;

namespace
{
using Clock = std::chrono::steady_clock;

// Polls without ever running the job here (WaitUntilDone would).
template <typename Predicate>
bool WaitFor(Predicate predicate, std::chrono::milliseconds limit = std::chrono::milliseconds(5000))
{
    // A steady clock keeps the limit right when the system time is changed.
    const auto deadline = Clock::now() + limit;
    // The predicate is tried before the deadline is looked at, so a condition that already holds
    // succeeds even with a limit of zero.
    while (!predicate())
    {
        if (Clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return true;
}

// A job that counts its runs and records where it ran; optionally blocks until a gate opens.
class ProbeJob : public Job
{
public:
    void Begin() override
    {
        ++m_begun;
        m_thread = pthread_self();
        char name[32] = {};
        pthread_getname_np(pthread_self(), name, sizeof(name));
        m_threadName = name;
        // Set after the thread and its name, which are plain fields: a test that has seen this
        // flag may read them. The gate comes afterwards, so a blocked job already counts as
        // started.
        m_started = true;
        while (m_blockUntilOpen && !m_gate.load())
            std::this_thread::yield();
    }

    std::atomic<int> m_begun{0};
    std::atomic<bool> m_started{false};
    std::atomic<bool> m_gate{false};
    // Not atomic, so it has to be set before another thread can run the job.
    bool m_blockUntilOpen = false;
    pthread_t m_thread{};
    std::string m_threadName;
};

// ---------------------------------------------------------------- job states

TEST(Job, RunsOnceAndEndsDone)
{
    SmartPtr<ProbeJob> job(new ProbeJob());
    EXPECT_EQ(unsigned(Job::Waiting), job->GetState());
    job->Run();
    // The state is no longer Waiting, so this call returns without a second Begin, as does the Run
    // inside WaitUntilDone.
    job->Run();
    job->WaitUntilDone();
    EXPECT_EQ(1, job->m_begun.load());
    EXPECT_EQ(unsigned(Job::Done), job->GetState());
    job->Cancel(); // no effect on a done job
    EXPECT_EQ(unsigned(Job::Done), job->GetState());
    // Cancel returns before it raises the flag when the job is already done.
    EXPECT_FALSE(job->IsCancelRequested());
}

TEST(Job, CancellingAWaitingJobSkipsItsWork)
{
    SmartPtr<ProbeJob> job(new ProbeJob());
    job->Cancel();
    EXPECT_EQ(unsigned(Job::Cancelled), job->GetState());
    job->WaitUntilDone(); // returns at once
    // Cancel moved the state straight from Waiting to Cancelled, so Run finds nothing to claim.
    job->Run();
    EXPECT_EQ(0, job->m_begun.load());
    EXPECT_EQ(unsigned(Job::Cancelled), job->GetState());
}

TEST(Job, CancellingARunningJobLetsItFinishAndWakesEveryWaiter)
{
    SmartPtr<ProbeJob> job(new ProbeJob());
    job->m_blockUntilOpen = true;
    std::thread runner([&] { job->Run(); });
    // The job must be running before anything else happens. Otherwise Cancel would end it while
    // still waiting, or one of the waiters below would run it itself.
    ASSERT_TRUE(WaitFor([&] { return job->m_started.load(); }));
    EXPECT_EQ(unsigned(Job::Running), job->GetState());

    std::atomic<int> woken{0};
    std::vector<std::thread> waiters;
    for (int n = 0; n < 5; ++n)
        waiters.emplace_back(
            [&]
            {
                job->WaitUntilDone();
                ++woken;
            });
    // For a running job this only raises the request flag. The probe doesn't look at it and stays
    // in Begin until the gate opens.
    job->Cancel();
    // Gives a wrongly released waiter time to show up in the count.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(0, woken.load()) << "waiters wait for the running job to finish";
    job->m_gate = true;
    runner.join();
    for (auto& waiter : waiters)
        waiter.join();
    EXPECT_EQ(5, woken.load());
    EXPECT_EQ(unsigned(Job::Cancelled), job->GetState());
    // Cancelled does not mean that the work was skipped: this job ran to its end, and Run then
    // chose the final state from the flag.
    EXPECT_EQ(1, job->m_begun.load());
    job->WaitUntilDone(); // later waiters pass too
}

std::atomic<bool> g_slowBegun{false};
std::atomic<bool> g_slowFinished{false};

// Touches only globals: its own members are gone while the base destructor waits for it.
class SlowJob : public Job
{
public:
    void Begin() override
    {
        g_slowBegun = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        g_slowFinished = true;
    }
};

TEST(Job, DroppingTheLastReferenceToARunningJobWaitsForIt)
{
    SmartPtr<Job> job(new SlowJob());
    // The runner gets a plain pointer because a SmartPtr would hold a second reference, and Clear
    // would then not destroy the job.
    Job* raw = job.GetPtr();
    std::thread runner([raw] { raw->Run(); });
    // Without this wait, Clear could cancel and free the job before the runner has touched it.
    ASSERT_TRUE(WaitFor([] { return g_slowBegun.load(); }));
    job.Clear(); // the destructor blocks until Begin returns
    EXPECT_TRUE(g_slowFinished.load());
    // Joining after Clear is fine because the destructor also waits for Run's last write to the
    // job.
    runner.join();
}

// ---------------------------------------------------------------- queue

TEST(LFQueue, PopsInOrderAndOnlyFilledNodes)
{
    LFQueue<int> queue;
    int out = -1;
    EXPECT_FALSE(queue.Pop(out));

    // Takes the oldest place in the queue without filling it. The 2 pushed next is complete but
    // may not overtake it, so Pop reports nothing until SetReady.
    LFQueue<int>::Node* first = queue.GetNewNode();
    queue.Push(2);
    EXPECT_FALSE(queue.Pop(out)) << "the oldest node is not filled yet";
    first->m_value = 1;
    first->SetReady();
    for (int n = 3; n <= 5; ++n)
        queue.Push(n);
    for (int n = 1; n <= 3; ++n)
    {
        ASSERT_TRUE(queue.Pop(out));
        EXPECT_EQ(n, out);
    }
    // 4 and 5 are still queued here. Clear has to drop them and leave a queue that accepts new
    // values.
    queue.Clear();
    EXPECT_FALSE(queue.Pop(out));
    queue.Push(6);
    ASSERT_TRUE(queue.Pop(out));
    EXPECT_EQ(6, out);
}

TEST(LFQueue, PoppedValuesAreReleasedAtOnceAndLeftoversWithTheQueue)
{
    struct Payload : public ReferenceCounter
    {
        explicit Payload(std::atomic<int>& destroyed) : m_destroyed(destroyed) {}
        ~Payload() override { ++m_destroyed; }
        std::atomic<int>& m_destroyed;
    };
    // Lives outside the inner scope because the payload destructors count into it when the queue
    // goes.
    std::atomic<int> destroyed{0};
    {
        LFQueue<SmartPtr<Payload>> queue;
        // The temporary pointer dies with the statement, leaving the queue as the only owner.
        queue.Push(SmartPtr<Payload>(new Payload(destroyed)));
        queue.Push(SmartPtr<Payload>(new Payload(destroyed)));
        SmartPtr<Payload> out;
        ASSERT_TRUE(queue.Pop(out));
        EXPECT_EQ(1u, out->GetRefCount()) << "the node must not keep a reference";
        out.Clear();
        EXPECT_EQ(1, destroyed.load());
    }
    // The first payload went with out.Clear(), the second with the queue at the end of the scope.
    EXPECT_EQ(2, destroyed.load());
}

// Many producers and consumers at once: every value comes out exactly once, and each consumer
// sees any one producer's values in the order they were pushed.
TEST(LFQueue, ConcurrentProducersAndConsumersLoseAndDuplicateNothing)
{
    constexpr int kProducers = 4, kConsumers = 4, kPerProducer = 20000;
    LFQueue<unsigned> queue;
    std::atomic<int> producersDone{0};
    std::atomic<bool> orderBroken{false};
    // Sized before the threads start, so each consumer can append to its own list without a lock.
    std::vector<std::vector<unsigned>> taken(kConsumers);

    std::vector<std::thread> threads;
    for (int p = 0; p < kProducers; ++p)
        threads.emplace_back(
            [&, p]
            {
                // The producer goes into the top byte and the running number into the lower 24
                // bits, which 20000 values never exceed. Producer 3 with number 5 pushes
                // 0x03000005.
                for (int n = 0; n < kPerProducer; ++n)
                    queue.Push(static_cast<unsigned>(p) << 24 | static_cast<unsigned>(n));
                ++producersDone;
            });
    for (int c = 0; c < kConsumers; ++c)
        threads.emplace_back(
            [&, c]
            {
                // Starts at -1 so that number 0 counts as an advance.
                std::vector<int> last(kProducers, -1);
                unsigned value;
                for (;;)
                {
                    // Read before Pop, and the order matters. If it were read after a failed Pop,
                    // a producer could push its last value and finish in between, and the consumer
                    // would leave with that value still queued.
                    const bool finished = producersDone.load() == kProducers;
                    if (queue.Pop(value))
                    {
                        const int producer = static_cast<int>(value >> 24);
                        const int index = static_cast<int>(value & 0xffffff);
                        // Equal means a duplicate, smaller means a value that came out late.
                        if (index <= last[producer])
                            orderBroken = true;
                        last[producer] = index;
                        taken[c].push_back(value);
                    }
                    else if (finished)
                        break;
                }
            });
    for (auto& thread : threads)
        thread.join();

    std::vector<unsigned> all;
    for (auto& list : taken)
        all.insert(all.end(), list.begin(), list.end());
    EXPECT_EQ(size_t(kProducers * kPerProducer), all.size());
    // A set drops duplicates, so equal sizes show that no value was taken twice; the total above
    // shows that none was lost.
    EXPECT_EQ(all.size(), std::set<unsigned>(all.begin(), all.end()).size());
    EXPECT_FALSE(orderBroken.load());
}

// ---------------------------------------------------------------- worker group

// Tops the shared group up the way the engine does at start-up, leaving it usable for later tests.
WorkGroup* SharedGroupWithFourWorkers()
{
    // The group outlives the test, so workers added by an earlier test are counted and only the
    // missing ones are started.
    WorkGroup* group = WorkGroup::GetInstance();
    while (group->GetNumberOfWorkerThreads() < 4)
        group->AllocateThread(0);
    return group;
}

// Blocks each job until four of them run at the same time: only four separate workers get there.
class RendezvousJob : public ProbeJob
{
public:
    explicit RendezvousJob(std::atomic<int>& arrived) : m_arrived(arrived) {}
    void Begin() override
    {
        ProbeJob::Begin();
        ++m_arrived;
        // With fewer than four workers the jobs would wait for each other forever; the deadline
        // turns that into a failed test.
        const auto deadline = Clock::now() + std::chrono::seconds(5);
        while (m_arrived.load() < 4 && Clock::now() < deadline)
            std::this_thread::yield();
    }
    std::atomic<int>& m_arrived;
};

TEST(WorkGroup, RunsJobsOnItsFourNamedWorkers)
{
    WorkGroup* group = SharedGroupWithFourWorkers();
    ASSERT_EQ(4u, group->GetNumberOfWorkerThreads());
    EXPECT_EQ(group, WorkGroup::GetInstance());

    std::atomic<int> arrived{0};
    std::vector<SmartPtr<RendezvousJob>> jobs;
    for (int n = 0; n < 4; ++n)
    {
        jobs.emplace_back(new RendezvousJob(arrived));
        // A second smart pointer can be made from the raw one because the count lives in the job
        // itself.
        group->QueueJob(SmartPtr<Job>(jobs.back().GetPtr()), false);
    }
    ASSERT_TRUE(WaitFor([&] { return arrived.load() == 4; })) << "four workers must run at once";
    std::set<pthread_t> threads;
    for (auto& job : jobs)
    {
        ASSERT_TRUE(WaitFor([&] { return job->GetState() == Job::Done; }));
        // These are 15 characters, the most Linux keeps of a thread name, so anything the group
        // appended would not show here.
        EXPECT_EQ("WorkerThread - ", job->m_threadName);
        EXPECT_FALSE(pthread_equal(job->m_thread, pthread_self()));
        threads.insert(job->m_thread);
    }
    // Four different thread ids: no worker ran two of the jobs.
    EXPECT_EQ(4u, threads.size());
    group->QueueJob(SmartPtr<Job>(), false); // ignored
}

TEST(WorkGroup, WaitingRunsAQueuedJobHereAndTheWorkerSkipsItLater)
{
    WorkGroup group; // a group of its own, starting without workers
    SmartPtr<ProbeJob> early(new ProbeJob());
    group.QueueJob(SmartPtr<Job>(early.GetPtr()), false);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(unsigned(Job::Waiting), early->GetState()) << "no worker: the job stays queued";
    // Runs the job on this thread but doesn't take it out of the queue, so the worker started
    // below still meets it.
    early->WaitUntilDone();
    EXPECT_TRUE(pthread_equal(early->m_thread, pthread_self()));

    group.AllocateThread(3);
    EXPECT_EQ(1u, group.GetNumberOfWorkerThreads());
    SmartPtr<ProbeJob> later(new ProbeJob());
    group.QueueJob(SmartPtr<Job>(later.GetPtr()), false); // wakes the worker: it pops both
    ASSERT_TRUE(WaitFor([&] { return later->GetState() == Job::Done; }));
    // The only worker pops in order, so it had already passed the early job when the later one
    // finished, and its Run did not begin the work again.
    EXPECT_EQ(1, early->m_begun.load());
    EXPECT_FALSE(pthread_equal(later->m_thread, pthread_self()));
    EXPECT_EQ("WorkerThread - ", later->m_threadName);
}

// A job that queues a further job while it runs.
class ChainJob : public ProbeJob
{
public:
    ChainJob(WorkGroup& group, SmartPtr<Job> next) : m_group(group), m_next(next) {}
    void Begin() override
    {
        ProbeJob::Begin();
        // Queued from inside Begin, so this job still counts as running when the next one enters
        // the queue and the group has no idle moment between them.
        m_group.QueueJob(m_next, false);
    }
    WorkGroup& m_group;
    SmartPtr<Job> m_next;
};

TEST(WorkGroup, WaitingUntilIdleCoversJobsQueuedByJobsAndGivesUpWithoutWorkers)
{
    WorkGroup group;
    SmartPtr<ProbeJob> stranded(new ProbeJob());
    group.QueueJob(SmartPtr<Job>(stranded.GetPtr()), false);
    EXPECT_FALSE(group.WaitUntilIdle(1000)) << "no worker will ever take it";
    group.CancelAllJobs();
    EXPECT_TRUE(group.WaitUntilIdle(0)) << "a cancelled job has left the queue";

    // A single worker makes the order certain: the gated job holds it, the chain job waits behind,
    // and the last job isn't even queued until the chain job runs.
    group.AllocateThread(0);
    SmartPtr<ProbeJob> last(new ProbeJob());
    SmartPtr<ProbeJob> gated(new ProbeJob());
    gated->m_blockUntilOpen = true;
    SmartPtr<ChainJob> first(new ChainJob(group, SmartPtr<Job>(last.GetPtr())));
    group.QueueJob(SmartPtr<Job>(gated.GetPtr()), false);
    group.QueueJob(SmartPtr<Job>(first.GetPtr()), false);
    ASSERT_TRUE(WaitFor([&] { return gated->m_started.load(); }));
    EXPECT_FALSE(group.WaitUntilIdle(20)) << "a job is still running";
    // Opened only after the short wait has failed, so that the long wait starts with work still
    // outstanding.
    gated->m_gate = true;
    EXPECT_TRUE(group.WaitUntilIdle(5000));
    EXPECT_EQ(unsigned(Job::Done), first->GetState());
    EXPECT_EQ(unsigned(Job::Done), last->GetState()) << "queued by a job, waited for too";
}

// Queues a further job once the group's shutdown has begun.
class ShutdownProbeJob : public ProbeJob
{
public:
    ShutdownProbeJob(WorkGroup& group, SmartPtr<Job> lateJob) : m_group(group), m_lateJob(lateJob) {}
    void Begin() override
    {
        ProbeJob::Begin();
        // Holds the only worker until the destructor has begun, so the late job arrives during the
        // shutdown and not before it. WaitFor's limit keeps a group that never shuts down from
        // hanging the test.
        WaitFor([&] { return m_group.IsShuttingDown(); });
        m_group.QueueJob(m_lateJob, false);
    }
    WorkGroup& m_group;
    SmartPtr<Job> m_lateJob;
};

TEST(WorkGroup, ShutdownFinishesRunningJobsThenCancelsTheRest)
{
    // Held by pointer so that the test chooses when the group is destroyed and can look at the
    // jobs afterwards.
    auto group = std::make_unique<WorkGroup>();
    group->AllocateThread(0);
    SmartPtr<ProbeJob> late(new ProbeJob());
    SmartPtr<ShutdownProbeJob> running(new ShutdownProbeJob(*group, SmartPtr<Job>(late.GetPtr())));
    SmartPtr<ProbeJob> queued(new ProbeJob());
    group->QueueJob(SmartPtr<Job>(running.GetPtr()), false);
    // A job that has not started when the shutdown begins would be cancelled, so the test makes
    // sure this one is running.
    ASSERT_TRUE(WaitFor([&] { return running->m_started.load(); }));
    group->QueueJob(SmartPtr<Job>(queued.GetPtr()), false);

    // Blocks until the running job has returned. The test's own references keep all three jobs
    // alive for the checks.
    group.reset();
    EXPECT_EQ(unsigned(Job::Done), running->GetState()) << "the running job is finished";
    EXPECT_EQ(unsigned(Job::Cancelled), late->GetState()) << "queued during shutdown: cancelled";
    EXPECT_EQ(unsigned(Job::Cancelled), queued->GetState()) << "left in the queue: cancelled";
    EXPECT_EQ(0, late->m_begun.load());
    EXPECT_EQ(0, queued->m_begun.load());
}

TEST(WorkGroup, CancelAllJobsCancelsWhatIsStillQueued)
{
    // It has no workers, so all five jobs are still waiting in the queue when they are cancelled.
    WorkGroup group;
    std::vector<SmartPtr<ProbeJob>> jobs;
    for (int n = 0; n < 5; ++n)
    {
        jobs.emplace_back(new ProbeJob());
        group.QueueJob(SmartPtr<Job>(jobs.back().GetPtr()), true);
    }
    group.CancelAllJobs();
    for (auto& job : jobs)
    {
        EXPECT_EQ(unsigned(Job::Cancelled), job->GetState());
        // The one reference left is the test's own.
        EXPECT_EQ(1u, job->GetRefCount()) << "the queue let go of it";
    }
}

// Several producers queue jobs to the shared group while cancelling and waiting on some of them
// from their own threads. Every job must end done or cancelled, run at most once, and run exactly
// once unless it was cancelled.
TEST(WorkGroup, StressWithSeveralProducersKeepsJobStatesConsistent)
{
    WorkGroup* group = SharedGroupWithFourWorkers();
    constexpr int kProducers = 4, kJobsEach = 1000;
    struct Entry
    {
        SmartPtr<ProbeJob> job;
        // Records that Cancel was called, not that it won: a job that finished first still ends
        // Done.
        bool cancelled = false;
    };
    // One list for each producer, made before the threads start, so no two of them write to the
    // same one.
    std::vector<std::vector<Entry>> entries(kProducers);
    std::vector<std::thread> producers;
    for (int p = 0; p < kProducers; ++p)
        producers.emplace_back(
            [&, p]
            {
                // A fixed seed for each producer repeats the same choices on each run; only the
                // timing against the workers differs.
                std::mt19937 random(1234u + static_cast<unsigned>(p));
                for (int n = 0; n < kJobsEach; ++n)
                {
                    Entry entry;
                    entry.job = SmartPtr<ProbeJob>(new ProbeJob());
                    group->QueueJob(SmartPtr<Job>(entry.job.GetPtr()), false);
                    switch (random() % 4)
                    {
                    case 0:
                        entry.job->Cancel();
                        entry.cancelled = true;
                        break;
                    case 1:
                        entry.job->WaitUntilDone();
                        // Nobody has asked to cancel this job yet, so it must be done whether this
                        // thread or a worker ran it.
                        EXPECT_EQ(unsigned(Job::Done), entry.job->GetState());
                        break;
                    default:
                        break;
                    }
                    entries[p].push_back(std::move(entry));
                }
                // Cancel a few of the earlier ones late, racing the workers.
                for (int n = 0; n < kJobsEach; n += 7)
                {
                    entries[p][n].job->Cancel();
                    entries[p][n].cancelled = true;
                }
            });
    for (auto& producer : producers)
        producer.join();

    int done = 0, cancelled = 0;
    for (auto& list : entries)
        for (auto& entry : list)
        {
            // The producers have been joined, so no more cancels arrive and the state read next is
            // final.
            entry.job->WaitUntilDone();
            const unsigned state = entry.job->GetState();
            const int begun = entry.job->m_begun.load();
            ASSERT_LE(begun, 1);
            if (state == Job::Done)
            {
                ++done;
                EXPECT_EQ(1, begun);
            }
            else
            {
                // The run count isn't checked here: a job cancelled while it ran has begun once,
                // one cancelled while waiting not at all.
                ++cancelled;
                EXPECT_EQ(unsigned(Job::Cancelled), state);
                EXPECT_TRUE(entry.cancelled) << "cancelled without anyone asking";
            }
            if (!entry.cancelled)
            {
                EXPECT_EQ(unsigned(Job::Done), state);
            }
        }
    EXPECT_EQ(kProducers * kJobsEach, done + cancelled);
    EXPECT_GT(cancelled, 0);
    EXPECT_GT(done, 0);
    EXPECT_EQ(4u, group->GetNumberOfWorkerThreads());
}

// ---------------------------------------------------------------- bands

// Each item of the range counted by the band that ran it, and the bands as they were handed out.
struct BandRecord
{
    // The counters are made once at full size because atomics can't be moved, which rules out
    // growing the vector later.
    explicit BandRecord(unsigned count) : m_hits(count) {}
    // Const although it records, which is why the members are mutable. Bands run on several
    // threads at once, so the counters are atomic and the set has a lock.
    void operator()(unsigned first, unsigned end) const
    {
        for (unsigned i = first; i < end; ++i)
            ++m_hits[i];
        ++m_bands;
        std::lock_guard<std::mutex> lock(m_lock);
        m_starts.insert(first);
    }
    mutable std::vector<std::atomic<int>> m_hits;
    mutable std::atomic<int> m_bands{0};
    mutable std::mutex m_lock;
    mutable std::set<unsigned> m_starts;
};

bool EachItemOnce(const BandRecord& record)
{
    // An item that was left out counts 0 and one covered by two bands counts 2. An empty range
    // passes.
    for (const std::atomic<int>& hit : record.m_hits)
    {
        if (hit.load() != 1)
            return false;
    }
    return true;
}

TEST(RunInBands, EveryItemRunsOnceInAsManyBandsAsTheWorkersAndTheRangeAllow)
{
    WorkGroup* group = SharedGroupWithFourWorkers();
    struct Case
    {
        unsigned count;
        unsigned minimum;
        int bands;
    };
    // One band for the caller and one for each of four workers at most, each of at least the minimum.
    const Case cases[] = {{0, 8, 0}, {1, 8, 1}, {15, 8, 1}, {16, 8, 2}, {39, 8, 4}, {1000, 8, 5}, {1001, 0, 5}};
    // 39 items at a minimum of 8 give 39 / 8 = 4 bands, while 1000 would give 125 and is held to
    // 5. A single item still gets a band although it is below the minimum. A minimum of 0 must not
    // be divided by, and 1001 doesn't split evenly into 5, yet no item may be lost.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.count);
        BandRecord record(c.count);
        RunInBands(c.count, c.minimum, record, group);
        EXPECT_TRUE(EachItemOnce(record));
        EXPECT_EQ(record.m_bands.load(), c.bands);
    }

    // Without workers, or without a group, the caller runs the whole range in one band.
    WorkGroup idle;
    // The cast gives both entries the same type, which the braced list needs to deduce its element
    // type.
    for (WorkGroup* none : {&idle, static_cast<WorkGroup*>(nullptr)})
    {
        BandRecord record(1000);
        RunInBands(1000, 8, record, none);
        EXPECT_TRUE(EachItemOnce(record));
        EXPECT_EQ(record.m_bands.load(), 1);
    }
}

// A job that splits its own work into bands: with every worker busy running one, the bands they
// queue are left for each caller to take, so nothing waits for a worker that never comes.
class BandingJob : public Job
{
public:
    // 4000 items at a minimum of 16 would allow 250 bands, so the limit is the caller plus four
    // workers, 5 in all.
    explicit BandingJob(WorkGroup& group) : m_group(group), m_record(4000) {}
    void Begin() override { RunInBands(4000, 16, m_record, &m_group); }
    WorkGroup& m_group;
    BandRecord m_record;
};

TEST(RunInBands, BandsQueuedFromWorkersAllRunWhileEveryWorkerIsTakenUp)
{
    WorkGroup* group = SharedGroupWithFourWorkers();
    std::vector<SmartPtr<BandingJob>> jobs;
    // Eight jobs for four workers, so the workers can all be inside a banding job while further
    // ones wait in the queue.
    for (int n = 0; n < 8; ++n)
    {
        jobs.emplace_back(new BandingJob(*group));
        group->QueueJob(SmartPtr<Job>(jobs.back().GetPtr()), false);
    }
    for (const SmartPtr<BandingJob>& job : jobs)
    {
        ASSERT_TRUE(WaitFor([&] { return job->GetState() == Job::Done; }));
        EXPECT_TRUE(EachItemOnce(job->m_record));
        // The number of bands follows from the range and the number of workers, not from how many
        // of them are free, so it stays 5 even when the caller runs them itself.
        EXPECT_EQ(job->m_record.m_bands.load(), 5);
    }
}
} // namespace
