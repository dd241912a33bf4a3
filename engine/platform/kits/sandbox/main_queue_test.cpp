#include "engine/platform/kits/sandbox/main_queue.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <thread>
#include <vector>

using Plinth::Kits::MainQueue;

namespace
{
class MainQueueTest : public ::testing::Test
{
protected:
    void SetUp() override { MainQueue::Get().Clear(); }
    void TearDown() override { MainQueue::Get().Clear(); }
};
} // namespace

// Posted work waits for the pump and runs there in order; what a task posts waits for the next
// pump, so a framework answer never runs inside the call that caused it.
TEST_F(MainQueueTest, RunsAtThePumpInOrderAndLaterPostsWaitForTheNext)
{
    std::vector<int> ran;
    MainQueue::Get().Post([&] { ran.push_back(1); });
    MainQueue::Get().Post(
        [&]
        {
            ran.push_back(2);
            MainQueue::Get().Post([&] { ran.push_back(3); });
        });
    EXPECT_TRUE(ran.empty());
    Plinth::Kits::PumpSandboxes();
    EXPECT_EQ(ran, (std::vector<int>{1, 2}));
    EXPECT_FALSE(MainQueue::Get().IsEmpty());
    Plinth::Kits::PumpSandboxes();
    EXPECT_EQ(ran, (std::vector<int>{1, 2, 3}));
    EXPECT_TRUE(MainQueue::Get().IsEmpty());
}

// Answers posted from framework threads all reach the main thread, each once.
TEST_F(MainQueueTest, PostsFromOtherThreadsAllRunOnThePumpingThread)
{
    const std::thread::id main = std::this_thread::get_id();
    int ran = 0;
    bool elsewhere = false;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
    {
        threads.emplace_back(
            [&]
            {
                for (int i = 0; i < 250; ++i)
                {
                    MainQueue::Get().Post(
                        [&]
                        {
                            ++ran;
                            elsewhere = elsewhere || std::this_thread::get_id() != main;
                        });
                }
            });
    }
    for (int pumps = 0; pumps < 100000 && ran < 1000; ++pumps)
        MainQueue::Get().Pump();
    for (std::thread& thread : threads)
        thread.join();
    MainQueue::Get().Pump();
    EXPECT_EQ(ran, 1000);
    EXPECT_FALSE(elsewhere);
}

// The kits' workers are detached and may answer while the program exits, after the statics have
// begun to go: their posts must find the queue still whole.
TEST(MainQueueAtExit, PostsMadeWhileTheProgramExitsFindTheQueueWhole)
{
    for (int attempt = 0; attempt < 8; ++attempt)
    {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0)
        {
            MainQueue::Get().Post([] {});
            static std::atomic<bool> s_started{false};
            std::thread poster(
                []
                {
                    for (;;)
                    {
                        MainQueue::Get().Post([] {});
                        s_started = true;
                    }
                });
            poster.detach();
            while (!s_started)
                std::this_thread::yield();
            std::exit(0);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "attempt " << attempt << ", status " << status;
    }
}

