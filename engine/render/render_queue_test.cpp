// The render-thread queue and the display lock, with real worker threads.

#include "engine/core/job.h"
#include "engine/core/thread.h"
#include "engine/core/work_group.h"
#include "engine/platform/main_view.h"
#include "engine/render/display_manager_iphone.h"
#include "engine/render/gl_calls.h"
#include "engine/render/render_test_context.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <vector>

namespace
{
using Plinth::DisplayManager;
using Plinth::DisplayManagerIphone;
using Plinth::Job;
using Plinth::SmartPtr;
using Plinth::WorkGroup;
namespace GL = Plinth::GL;

// The parameter F names the closure's otherwise unnamed type, so that &F::operator() can be
// formed. This needs a closure with one plain call operator: a lambda with auto parameters would
// not compile here.
template <typename F>
Plinth::Delegate<void()> MakeCall(const F& closure)
{
    return Plinth::Delegate<void()>(closure, &F::operator());
}

// What one queued call saw when it ran. Written on the render thread only.
struct Record
{
    int producer;
    int sequence;
    bool onRenderThread;
    bool inFrame;
    // GL clears counted from SetUp's reset up to the moment the call ran: 1 puts the call after
    // the first frame's clear, 0 before it.
    uint64_t clearsBefore;
};

// The workers only read the display pointer and hand the journal's address on, so the vector needs
// no lock: the appends happen later, when a frame runs the queued calls.
struct Journal
{
    DisplayManagerIphone* display = nullptr;
    std::vector<Record> records;
};

// Queues `count` numbered calls from whichever worker runs it.
class ProducerJob : public Job
{
public:
    ProducerJob(Journal& journal, int producer, int count)
        : m_journal(journal), m_producer(producer), m_count(count)
    {
    }

    void Begin() override
    {
        for (int sequence = 0; sequence < m_count; ++sequence)
        {
            // The closure runs in a later frame, perhaps after the job has been released, so it
            // captures plain copies and the journal pointer instead of this.
            Journal* journal = &m_journal;
            const int producer = m_producer;
            journal->display->RunWithRenderContextAsync(MakeCall(
                [journal, producer, sequence]
                {
                    journal->records.push_back({producer, sequence, DisplayManager::IsRenderThread(),
                                                journal->display->IsInFrame(),
                                                GL::GetCallCount(GL::Entry::Clear)});
                }));
        }
    }

private:
    Journal& m_journal;
    int m_producer;
    int m_count;
};

class RenderQueue : public ::testing::Test
{
protected:
    static constexpr int c_workers = 4;

    void SetUp() override
    {
        ASSERT_TRUE(m_context.IsValid()) << "no headless GL context";
        m_display = std::make_unique<DisplayManagerIphone>();
        m_journal.display = m_display.get();
        for (int core = 0; core < c_workers; ++core)
            m_group.AllocateThread(core);
        // Reset last, so that clears made before the test's own frames are not counted and the
        // first BeginFrame brings the count to exactly 1.
        GL::ResetCallCounts();
    }

    void TearDown() override
    {
        // Runs before the fixture's members are destroyed, so the threads are closed while the
        // journal and the display their jobs use still exist.
        m_group.CloseAllThreads();
    }

    std::vector<SmartPtr<ProducerJob>> QueueProducers(int producers, int callsEach)
    {
        std::vector<SmartPtr<ProducerJob>> jobs;
        for (int producer = 0; producer < producers; ++producer)
        {
            jobs.emplace_back(new ProducerJob(m_journal, producer, callsEach));
            m_group.QueueJob(SmartPtr<Job>(jobs.back().GetPtr()));
        }
        return jobs;
    }

    // Job::WaitUntilDone would run a job nobody has started on this thread, the render thread,
    // where its calls would run at once instead of being queued.
    static bool WaitForWorker(const Job& job)
    {
        for (int i = 0; i < 10000; ++i)
        {
            if (job.GetState() == Job::Done)
                return true;
            Plinth::PThreadGenericThread::Yield(0, 1000000);
        }
        return false;
    }

    // Each producer's calls ran in the order it queued them, each exactly once.
    void ExpectEveryProducerInOrder(int producers, int callsEach)
    {
        // next[p] is the sequence number due from producer p. After a gap it follows the record
        // seen: 0, 2, 3 fails once, at 2 where 1 was due, and then 3 is accepted. A repeat such as
        // 0, 1, 1 fails at the second 1, and a lost tail leaves next[p] below callsEach.
        std::vector<int> next(producers, 0);
        for (const Record& record : m_journal.records)
        {
            ASSERT_GE(record.producer, 0);
            ASSERT_LT(record.producer, producers);
            EXPECT_EQ(record.sequence, next[record.producer]) << "producer " << record.producer;
            next[record.producer] = record.sequence + 1;
            EXPECT_TRUE(record.onRenderThread);
            EXPECT_TRUE(record.inFrame);
        }
        for (int producer = 0; producer < producers; ++producer)
            EXPECT_EQ(next[producer], callsEach) << "producer " << producer;
    }

    void Frame()
    {
        m_display->BeginFrame();
        m_display->EndFrame();
        m_display->SwapBuffers();
    }

    Plinth::RenderTestContext& m_context = Plinth::Testing::ProgramContext(32, 32);
    std::unique_ptr<DisplayManagerIphone> m_display;
    Journal m_journal;
    WorkGroup m_group;
    Plinth::Testing::RenderThreadScope m_renderThread;
};

TEST_F(RenderQueue, WorkerCallsRunInOrderInsideTheNextBeginFrameAfterTheClear)
{
    constexpr int producers = 6;
    constexpr int callsEach = 150;
    std::vector<SmartPtr<ProducerJob>> jobs = QueueProducers(producers, callsEach);
    for (SmartPtr<ProducerJob>& job : jobs)
        ASSERT_TRUE(WaitForWorker(*job));
    EXPECT_TRUE(m_journal.records.empty()) << "queued calls ran before any frame";

    m_display->BeginFrame();
    // Taken before EndFrame, so calls run by EndFrame or SwapBuffers would be missing from this
    // count.
    const size_t ranInFrame = m_journal.records.size();
    m_display->EndFrame();
    m_display->SwapBuffers();

    EXPECT_EQ(ranInFrame, static_cast<size_t>(producers * callsEach));
    ExpectEveryProducerInOrder(producers, callsEach);
    for (const Record& record : m_journal.records)
        EXPECT_EQ(record.clearsBefore, 1u);

    // A second frame with nothing new queued: a call left in the queue after it ran would run
    // again and raise the total above 900.
    Frame();
    EXPECT_EQ(m_journal.records.size(), static_cast<size_t>(producers * callsEach));
}

TEST_F(RenderQueue, CallsQueuedWhileFramesRunAreAllTakenInLaterFrames)
{
    constexpr int producers = 4;
    constexpr int callsEach = 400;
    std::vector<SmartPtr<ProducerJob>> jobs = QueueProducers(producers, callsEach);

    // Frames run while the workers are still queueing; bounded so a lost call fails, not hangs.
    const size_t total = static_cast<size_t>(producers * callsEach);
    for (int frame = 0; frame < 100000 && m_journal.records.size() < total; ++frame)
    {
        Frame();
        if ((frame & 63) == 63)
            Plinth::PThreadGenericThread::Yield(0, 100000);
    }
    for (SmartPtr<ProducerJob>& job : jobs)
        ASSERT_TRUE(WaitForWorker(*job));
    // Once the producers are done nothing more is queued, so this frame takes any remaining call
    // and would also show one that runs twice.
    Frame();

    EXPECT_EQ(m_journal.records.size(), total);
    ExpectEveryProducerInOrder(producers, callsEach);
}

// Only the render thread holds the display lock, and only from BeginFrame to SwapBuffers.
class LockProbeJob : public Job
{
public:
    void Begin() override
    {
        // Set before the lock is requested, so the test can tell a worker waiting at the lock from
        // a job that has not started.
        m_started.store(true);
        DisplayManager::EnterCriticalSection();
        m_entered.store(true);
        DisplayManager::LeaveCriticalSection();
    }

    std::atomic<bool> m_started{false};
    std::atomic<bool> m_entered{false};
};

TEST_F(RenderQueue, TheDisplayLockIsHeldFromBeginFrameToSwapBuffers)
{
    DisplayManager* display = DisplayManager::GetInstance();
    display->BeginFrame();

    SmartPtr<LockProbeJob> probe(new LockProbeJob());
    m_group.QueueJob(SmartPtr<Job>(probe.GetPtr()));
    // Without this wait the checks below could pass merely because no worker had picked up the
    // job.
    for (int i = 0; i < 2000 && !probe->m_started.load(); ++i)
        Plinth::PThreadGenericThread::Yield(0, 1000000);
    ASSERT_TRUE(probe->m_started.load());

    // m_started is set just before the lock call, so the worker is given time to reach the lock
    // and, if it were free, to get through.
    Plinth::PThreadGenericThread::Yield(0, 30000000);
    EXPECT_FALSE(probe->m_entered.load()) << "a worker entered the lock inside the frame";
    display->EndFrame();
    Plinth::PThreadGenericThread::Yield(0, 20000000);
    EXPECT_FALSE(probe->m_entered.load()) << "EndFrame released the lock";

    display->SwapBuffers();
    // Waiting this way is fine here, since the job has already started and will not be run on this
    // thread.
    probe->WaitUntilDone();
    EXPECT_TRUE(probe->m_entered.load());
}
} // namespace
