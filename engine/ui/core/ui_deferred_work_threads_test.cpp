/*
 * Checks that calls queued by worker threads run on the thread that drives the updates, that the
 * cycle limit carries work over instead of losing it, and that an async job's completion arrives
 * through the same queue. Each test plays the update itself by calling RunInvokeLater or
 * RunScenePasses, and its closures record results in locals. Tests that set the global target
 * clear it before their queue is destroyed.
 */
#include "engine/ui/core/invoke_job.h"
#include "engine/ui/core/ui_deferred_work.h"

#include "engine/core/work_group.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>
#include <vector>

namespace
{
using namespace Plinth;
using namespace Plinth::Lattice;

// A copied closure the delegates call: a std::function the test fills.
struct Call
{
    // Must be filled before a call: an empty std::function throws when invoked.
    std::function<void()> body;
    void operator()() const { body(); }
    void Run() const { body(); }
};

Delegate<void()> Bind(std::function<void()> body)
{
    return Delegate<void()>(Call{std::move(body)}, &Call::Run);
}

TEST(UIDeferredWork, InvokeLaterFromFourWorkersRunsOnTheMainThreadInEachThreadsOrder)
{
    UIDeferredWork work;
    constexpr int c_threads = 4;
    constexpr int c_calls = 500;
    const std::thread::id mainThread = std::this_thread::get_id();
    // Needs no lock although four threads queue: the appends happen when the calls run, inside
    // RunInvokeLater on this thread. offMain is atomic because it counts the very case where that
    // fails.
    std::vector<std::vector<int>> seen(c_threads);
    std::atomic<int> offMain{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < c_threads; ++t)
    {
        threads.emplace_back(
            [&, t]
            {
                for (int i = 0; i < c_calls; ++i)
                    work.InvokeLater(Bind(
                        [&, t, i]
                        {
                            if (std::this_thread::get_id() != mainThread)
                                ++offMain;
                            seen[t].push_back(i);
                        }));
            });
    }
    // Updates run while the workers queue.
    while (true)
    {
        work.RunInvokeLater();
        size_t total = 0;
        for (const auto& s : seen)
            total += s.size();
        if (total == static_cast<size_t>(c_threads * c_calls))
            break;
        std::this_thread::yield();
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(offMain.load(), 0);
    for (int t = 0; t < c_threads; ++t)
    {
        ASSERT_EQ(seen[t].size(), static_cast<size_t>(c_calls));
        // Order holds only within a thread. InvokeLater appends under one lock and batches are
        // swapped out whole, so a thread's calls stay in sequence while those of different threads
        // may interleave.
        for (int i = 0; i < c_calls; ++i)
            ASSERT_EQ(seen[t][i], i) << "thread " << t;
    }
}

TEST(UIDeferredWork, ASelfRequeuingCallRunsSixteenTimesAnUpdateAndGoesOnInTheNext)
{
    UIDeferredWork work;
    int runs = 0;
    std::function<void()> body;
    body = [&]
    {
        ++runs;
        if (runs < 40)
            work.InvokeLater(Bind(body));
    };
    work.InvokeLater(Bind(body));
    // Each run queues one call, so every batch holds one. Cycles 0 to 15 make 16 runs, and the
    // 17th call is swapped out and carried. In the next update the carried call counts as the
    // first cycle and 15 more follow, giving 32; the third stops at 40, where the body no longer
    // requeues.
    work.RunInvokeLater();
    EXPECT_EQ(runs, 16);
    EXPECT_EQ(work.GetPendingInvokeLaterCount(), 1u);
    work.RunInvokeLater();
    EXPECT_EQ(runs, 32);
    work.RunInvokeLater();
    EXPECT_EQ(runs, 40);
    work.RunInvokeLater();
    EXPECT_EQ(runs, 40);
    EXPECT_EQ(work.GetPendingInvokeLaterCount(), 0u);
}

TEST(UIDeferredWork, ATemporaryEventStillWaitingAtTheLimitIsHeldBackNotDeleted)
{
    UIDeferredWork work;
    int ran = 0;
    // Each event queues the next: the seventeenth is still queued when the deferred pass stops.
    std::function<bool()> action;
    action = [&]
    {
        ++ran;
        if (ran < 17)
            work.AddTemporaryEventToQueue(new UIDeferredEvent(
                UIDeferredEvent::Action(std::function<bool()>(action), &std::function<bool()>::operator())));
        return true;
    };
    work.AddTemporaryEventToQueue(new UIDeferredEvent(
        UIDeferredEvent::Action(std::function<bool()>(action), &std::function<bool()>::operator())));
    // Sixteen event cycles run sixteen events, leaving the 17th in the event queue. The temporary
    // pass then takes all 17 in one swap, deletes the 16 that are done and puts the last one back,
    // so one stays pending until the second call runs and deletes it.
    work.RunScenePasses();
    EXPECT_EQ(ran, 16);
    EXPECT_EQ(work.GetPendingTemporaryEventCount(), 1u);
    work.RunScenePasses();
    EXPECT_EQ(ran, 17);
    EXPECT_EQ(work.GetPendingTemporaryEventCount(), 0u);
}

// Gives each test four worker threads, closed only after the test body has ended, so a body must
// not leave work behind that refers to its locals.
class InvokeAsyncTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        for (int i = 0; i < 4; ++i)
            m_group.AllocateThread(i);
    }
    void TearDown() override { m_group.CloseAllThreads(); }
    WorkGroup m_group;
};

TEST_F(InvokeAsyncTest, CompletesInALaterUpdateAfterTheCallerDroppedItsJob)
{
    UIDeferredWork work;
    SetInvokeLaterTarget(&work);
    std::atomic<bool> worked{false};
    const std::thread::id mainThread = std::this_thread::get_id();
    bool finished = false;
    bool finishedOnMain = false;
    // Kept only to compare addresses; it holds no reference, so it must not be dereferenced after
    // the scope below drops the job.
    Async::InvokeJob* returned = nullptr;
    Async::InvokeJob* reported = nullptr;
    std::function<void(Async::InvokeJobEventParameters&)> onFinished = [&](Async::InvokeJobEventParameters& p)
    {
        finished = true;
        finishedOnMain = std::this_thread::get_id() == mainThread;
        reported = p.job.GetPtr();
    };
    {
        SmartPtr<Async::InvokeJob> job = Async::InvokeAsync(
            Bind([&] { worked = true; }),
            Async::InvokeJob::Finished(onFinished,
                                       &std::function<void(Async::InvokeJobEventParameters&)>::operator()),
            &m_group);
        returned = job.GetPtr();
    }
    // Bounds the wait, so a completion that never arrives fails the expectations instead of
    // hanging the run.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!finished && std::chrono::steady_clock::now() < deadline)
    {
        work.RunInvokeLater();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_TRUE(worked.load());
    EXPECT_TRUE(finished);
    EXPECT_TRUE(finishedOnMain);
    EXPECT_EQ(reported, returned);
    SetInvokeLaterTarget(nullptr);
}

TEST_F(InvokeAsyncTest, ACompletionAfterShutdownIsDroppedHarmlessly)
{
    bool finished = false;
    SmartPtr<Async::InvokeJob> job;
    {
        UIDeferredWork work;
        SetInvokeLaterTarget(&work);
        std::function<void(Async::InvokeJobEventParameters&)> onFinished =
            [&](Async::InvokeJobEventParameters&) { finished = true; };
        // The manager shuts down before the work runs.
        std::atomic<bool> release{false};
        job = Async::InvokeAsync(
            Bind(
                [&]
                {
                    while (!release.load())
                        std::this_thread::yield();
                }),
            Async::InvokeJob::Finished(onFinished,
                                       &std::function<void(Async::InvokeJobEventParameters&)>::operator()),
            &m_group);
        // The worker spins on release until the target is cleared; otherwise the completion could
        // be posted while the queue is still the target. With no target, PostInvokeLater returns
        // false and queues nothing.
        SetInvokeLaterTarget(nullptr);
        release = true;
        // The work reads release by reference, so it has to end before this scope does.
        job->WaitUntilDone();
    }
    EXPECT_EQ(job->GetState(), static_cast<unsigned>(Job::Done));
    EXPECT_FALSE(finished);
}

TEST(InvokeAsync, AnEmptyWorkDelegateStillPostsItsCompletion)
{
    UIDeferredWork work;
    SetInvokeLaterTarget(&work);
    bool finished = false;
    std::function<void(Async::InvokeJobEventParameters&)> onFinished = [&](Async::InvokeJobEventParameters&)
    { finished = true; };
    SmartPtr<Async::InvokeJob> job(new Async::InvokeJob(
        Async::InvokeJob::Work(),
        Async::InvokeJob::Finished(onFinished,
                                   &std::function<void(Async::InvokeJobEventParameters&)>::operator())));
    job->WaitUntilDone();
    // The job is done, but its completion is only queued: it runs in the next RunInvokeLater, not
    // inside the wait.
    EXPECT_FALSE(finished);
    work.RunInvokeLater();
    EXPECT_TRUE(finished);
    SetInvokeLaterTarget(nullptr);
}
} // namespace
