#include "engine/core/critical_section.h"
#include "engine/core/interlocked.h"
#include "engine/core/semaphore.h"
#include "engine/core/thread.h"
#include "engine/core/thread_local_storage.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <ctime>
#include <string>
#include <thread>
#include <vector>

#include <pthread.h>
#include <sched.h>

using namespace Plinth;

namespace
{
// ---------------------------------------------------------------- atomics

TEST(Interlocked, ReturnValuesFollowTheEngineConvention)
{
    volatile unsigned u = 5;
    EXPECT_EQ(6u, Interlocked::Increment(&u));
    EXPECT_EQ(5u, Interlocked::Decrement(&u));
    EXPECT_EQ(5u, Interlocked::Swap(&u, 9u));
    EXPECT_EQ(9u, u);

    volatile int i = 0;
    EXPECT_EQ(-1, Interlocked::Decrement(&i));

    // (target, new value, expected): the found value tells whether the exchange happened.
    EXPECT_EQ(9u, Interlocked::CAS(&u, 1u, 9u));
    EXPECT_EQ(1u, u);
    EXPECT_EQ(1u, Interlocked::CAS(&u, 7u, 9u));
    EXPECT_EQ(1u, u);
    EXPECT_EQ(-1, Interlocked::CAS(&i, 4, -1));
    EXPECT_EQ(4, i);

    int a = 0, b = 0;
    void* p = &a;
    EXPECT_EQ(&a, Interlocked::CAS(&p, &b, &a));
    EXPECT_EQ(&b, p);
    EXPECT_EQ(&b, Interlocked::CAS(&p, nullptr, &a));
    EXPECT_EQ(&b, Interlocked::Swap(&p, &a));

    volatile unsigned word = 3;
    EXPECT_EQ(3u, SafeSwap(word, 4u));
    EXPECT_EQ(4u, SafeCompareAndSwap(word, 8u, 4u));
    EXPECT_EQ(8u, SafeCompareAndSwap(word, 1u, 4u));
    EXPECT_EQ(&a, SafeSwapPointer(&p, &b));
    EXPECT_EQ(&b, SafeCompareAndSwapPointer(&p, &a, &b));
    EXPECT_TRUE(SafeCompareAndSwapPointerB(&p, &b, &a));
    EXPECT_FALSE(SafeCompareAndSwapPointerB(&p, &b, &a));
    EXPECT_EQ(&b, p);
}

TEST(Interlocked, ConcurrentIncrementsAndCasLoopsLoseNothing)
{
    volatile unsigned counter = 0;
    volatile unsigned casCounter = 0;
    constexpr int kThreads = 6, kIterations = 20000;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back(
            [&]
            {
                for (int n = 0; n < kIterations; ++n)
                {
                    Interlocked::Increment(&counter);
                    unsigned seen = Interlocked::Load(&casCounter);
                    for (;;)
                    {
                        const unsigned found = Interlocked::CAS(&casCounter, seen + 1, seen);
                        if (found == seen)
                            break;
                        seen = found;
                    }
                }
            });
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(unsigned(kThreads * kIterations), counter);
    EXPECT_EQ(unsigned(kThreads * kIterations), casCounter);
}

// ---------------------------------------------------------------- critical section

TEST(CriticalSection, IsRecursiveAndExcludesOtherThreads)
{
    CriticalSection lock;
    int shared = 0;
    lock.Enter();
    lock.Enter(); // the owner may enter again
    std::atomic<bool> entered{false};
    std::thread other(
        [&]
        {
            lock.Enter();
            entered = true;
            shared += 1;
            lock.Leave();
        });
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    lock.Leave();
    EXPECT_FALSE(entered.load()) << "one Leave must not release a lock entered twice";
    shared += 10;
    lock.Leave();
    other.join();
    EXPECT_TRUE(entered.load());
    EXPECT_EQ(11, shared);
}

TEST(CriticalSection, ScopedLockHoldsUntilItsScopeIsLeftAnyWay)
{
    CriticalSection lock;
    std::atomic<bool> entered{false};
    std::thread other;
    try
    {
        ScopedLock outer(lock);
        {
            ScopedLock inner(lock); // nests on the same thread
        }
        other = std::thread(
            [&]
            {
                ScopedLock hold(lock);
                entered = true;
            });
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        EXPECT_FALSE(entered.load()) << "the inner scope's end must not release the outer hold";
        throw 1;
    }
    catch (int)
    {
    }
    other.join();
    EXPECT_TRUE(entered.load()) << "leaving by an exception releases the lock";
}

// ---------------------------------------------------------------- semaphore

TEST(PThreadSemaphore, ReleasesAreCappedAtTheMaximum)
{
    struct Case
    {
        int initial;
        unsigned maximum;
        unsigned releases; // single releases
        unsigned batch;    // then one Release(batch)
        int expectedWaits; // waits that succeed without blocking
    };
    const Case cases[] = {
        {0, 3, 10, 0, 3},                   // capped at the maximum
        {0, 0x7fffffff, 0, 100000, 0x7fff}, // a batch adds at most 0x7fff
        {2, 5, 1, 1, 4},
        {0, 10, 0, 4, 4},
        {3, 3, 5, 5, 3}, // already at the maximum: nothing added
    };
    for (const Case& c : cases)
    {
        PThreadSemaphore semaphore(c.initial, c.maximum);
        for (unsigned n = 0; n < c.releases; ++n)
            semaphore.Release();
        if (c.batch != 0)
            semaphore.Release(c.batch);
        int waits = 0;
        while (semaphore.SemaphoreWait(0))
            ++waits;
        EXPECT_EQ(c.expectedWaits, waits) << "initial " << c.initial << " maximum " << c.maximum;
        EXPECT_EQ(0, semaphore.GetCount());
    }
}

TEST(PThreadSemaphore, TimedWaitsTimeOutAndLeaveTheCount)
{
    PThreadSemaphore semaphore(0, 4);
    EXPECT_FALSE(semaphore.SemaphoreWait(0));
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(semaphore.SemaphoreWait(30000));
    const auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_GE(waited, std::chrono::milliseconds(29));
    EXPECT_LT(waited, std::chrono::seconds(2));
    EXPECT_EQ(0, semaphore.GetCount());

    // A wait longer than a second is split into seconds and microseconds; a release ends it early.
    std::thread releaser(
        [&]
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            semaphore.Release();
        });
    EXPECT_TRUE(semaphore.SemaphoreWait(1500000));
    releaser.join();
    EXPECT_EQ(0, semaphore.GetCount());
}

TEST(PThreadSemaphore, ABatchWakesManyBlockedWaiters)
{
    PThreadSemaphore semaphore(0, 100);
    constexpr int kWaiters = 8;
    std::atomic<int> woken{0};
    std::vector<std::thread> waiters;
    for (int n = 0; n < kWaiters; ++n)
        waiters.emplace_back(
            [&]
            {
                if (semaphore.SemaphoreWait(PThreadSemaphore::c_waitForever))
                    ++woken;
            });
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    semaphore.Release(kWaiters - 2);
    // Wakes can be slow under a sanitizer on a loaded machine: wait for them with a generous
    // deadline, then give a wrongly woken extra waiter a moment to show up.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (woken.load() < kWaiters - 2 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_EQ(kWaiters - 2, woken.load());
    semaphore.Release(2);
    for (auto& waiter : waiters)
        waiter.join();
    EXPECT_EQ(kWaiters, woken.load());
    EXPECT_FALSE(semaphore.SemaphoreWait(0));
}

// ---------------------------------------------------------------- threads

TEST(PThreadGenericThread, ThreadNamesAreCutToFifteenCharacters)
{
    const struct
    {
        const char* name;
        const char* expected;
    } cases[] = {
        {"WorkerThread - Core: 0x00000000", "WorkerThread - "},
        {"abcdefghijklmnopqrst", "abcdefghijklmno"},          // 20 characters, no '.'
        {"com.example.audio.mixerthread", "dio.mixerthread"}, // dotted: its tail
        {"com.example.audio@mixerthread", "com.example.aud"}, // '@' keeps the head
        {"short.name", "short.name"},                         // under 15: unchanged
        {"exactly15chars.", "exactly15chars."},
        {"", ""},
    };
    for (const auto& c : cases)
    {
        char out[16];
        PThreadGenericThread::ShortenThreadName(c.name, out);
        EXPECT_STREQ(c.expected, out) << c.name;
    }
}

class RecordingThread : public PThreadGenericThread
{
public:
    ~RecordingThread() override { WaitForExit(); }

    void Run() override
    {
        char name[32] = {};
        pthread_getname_np(pthread_self(), name, sizeof(name));
        m_name = name;
        m_id = GetCurrentThreadID();
        m_wasRunning = IsRunning();
        ++m_runs;
    }
    void OnThreadExit() override { m_runningAtExit = IsRunning(); }

    std::string m_name;
    ThreadID m_id{};
    bool m_wasRunning = false;
    bool m_runningAtExit = true;
    std::atomic<int> m_runs{0};
};

TEST(PThreadGenericThread, RunsTheBodyOnANamedThreadOnce)
{
    const ThreadPriority::Enum priorities[] = {ThreadPriority::Lowest,  ThreadPriority::BelowNormal,
                                               ThreadPriority::Normal,  ThreadPriority::AboveNormal,
                                               ThreadPriority::Highest, static_cast<ThreadPriority::Enum>(7)};
    for (ThreadPriority::Enum priority : priorities)
    {
        RecordingThread thread;
        ASSERT_TRUE(thread.Start("com.example.some.long.thread", priority)) << priority;
        EXPECT_TRUE(thread.Start("again", priority)) << "a started thread is left alone";
        thread.WaitForExit();
        thread.WaitForExit(); // joined at most once
        EXPECT_EQ("ome.long.thread", thread.m_name);
        EXPECT_EQ(1, thread.m_runs.load());
        EXPECT_TRUE(thread.m_wasRunning);
        EXPECT_FALSE(thread.m_runningAtExit) << "running is cleared before the exit hook";
        EXPECT_FALSE(pthread_equal(thread.m_id, AbstractGenericThread::GetCurrentThreadID()));
    }
}

// Records what its body saw of its own start: the scheduling class it runs in and the processor time
// it had used by then.
class StartCostThread : public PThreadGenericThread
{
public:
    ~StartCostThread() override { WaitForExit(); }

    void Run() override
    {
        int policy = 0;
        sched_param param{};
        pthread_getschedparam(pthread_self(), &policy, &param);
        m_policy = policy;
        timespec used{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &used);
        m_cpuBeforeRun = std::chrono::seconds(used.tv_sec) + std::chrono::nanoseconds(used.tv_nsec);
    }

    int m_policy = -1;
    std::chrono::nanoseconds m_cpuBeforeRun{0};
};

// The audio output's thread has the highest priority, a fixed one where the process may take it. A
// new thread waits for its creator to finish starting it; had it spun for that, on a processor it
// shared with its creator it would have kept the creator from running (the kernel lends ordinary
// threads a twentieth of a second in every second), and burnt most of that second first.
TEST(PThreadGenericThread, AFixedPriorityThreadWaitsForItsCreatorWithoutSpinning)
{
    cpu_set_t before;
    ASSERT_EQ(0, pthread_getaffinity_np(pthread_self(), sizeof(before), &before));
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(sched_getcpu(), &one);
    ASSERT_EQ(0, pthread_setaffinity_np(pthread_self(), sizeof(one), &one));
    StartCostThread thread;
    const bool started = thread.Start("fixed priority", ThreadPriority::Highest);
    thread.WaitForExit();
    pthread_setaffinity_np(pthread_self(), sizeof(before), &before);
    ASSERT_TRUE(started);
    if (thread.m_policy != SCHED_RR)
        GTEST_SKIP() << "this process may not give its threads a fixed priority";
    EXPECT_LT(thread.m_cpuBeforeRun, std::chrono::milliseconds(200));
}

std::atomic<int> g_loopIterations{0};

// Touches nothing of its own, so the base destructor alone may stop it.
class LoopUntilExitThread : public PThreadGenericThread
{
public:
    void Run() override
    {
        while (!IsExitRequested())
        {
            ++g_loopIterations;
            Yield(0, 1000000);
        }
    }
};

TEST(PThreadGenericThread, DestructorRequestsExitAndWaits)
{
    auto* thread = new LoopUntilExitThread();
    ASSERT_TRUE(thread->Start("looper", ThreadPriority::Normal));
    while (g_loopIterations.load() == 0)
        std::this_thread::yield();
    EXPECT_TRUE(thread->IsRunning());
    delete thread; // would hang if the exit flag were not set, or return early without the join
    const int iterations = g_loopIterations.load();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(iterations, g_loopIterations.load()) << "the thread outlived its object";
}

// Deletes itself from its exit hook, the thread's last touch of the object: the destructor must
// not wait for its own thread.
class SelfDeletingThread : public PThreadGenericThread
{
public:
    explicit SelfDeletingThread(std::atomic<bool>& done) : m_done(done) {}
    void Run() override {}
    void OnThreadExit() override
    {
        std::atomic<bool>& done = m_done;
        delete this;
        done = true;
    }
    std::atomic<bool>& m_done;
};

TEST(PThreadGenericThread, DestroyingFromItsOwnThreadDoesNotWaitForItself)
{
    std::atomic<bool> done{false};
    auto* thread = new SelfDeletingThread(done);
    ASSERT_TRUE(thread->Start("self", ThreadPriority::Normal));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!done.load() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_TRUE(done.load());
}

TEST(PThreadGenericThread, YieldSleepsForSecondsAndNanoseconds)
{
    const auto start = std::chrono::steady_clock::now();
    PThreadGenericThread::Yield(0, 20000000);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(19));
}

// ---------------------------------------------------------------- thread-local storage

TEST(ThreadLocalStorage, OneInstancePerThreadWithItsOwnBuffers)
{
    ThreadLocalStorage* mine = ThreadLocalStorage::getInstance();
    EXPECT_EQ(mine, ThreadLocalStorage::getInstance());
    const size_t before = mine->GetBufferCount();
    auto* buffer = static_cast<unsigned char*>(mine->AllocateBuffer(64));
    ASSERT_NE(nullptr, buffer);
    EXPECT_EQ(0, buffer[63]);
    EXPECT_EQ(before + 1, mine->GetBufferCount());

    ThreadLocalStorage* theirs = nullptr;
    size_t theirCount = 99;
    std::thread other(
        [&]
        {
            theirs = ThreadLocalStorage::getInstance();
            theirCount = theirs->GetBufferCount();
            for (int n = 0; n < 20; ++n) // freed with the thread's object (LeakSanitizer checks)
                std::memset(theirs->AllocateBuffer(16), 1, 16);
        });
    other.join();
    EXPECT_NE(mine, theirs);
    EXPECT_EQ(0u, theirCount);
}
} // namespace
