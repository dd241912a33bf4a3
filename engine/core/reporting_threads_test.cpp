#include "engine/core/reporting_manager.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

using namespace Plinth;
using Profiling::Internal::ReportingManager;

namespace
{
class CountingViewer : public Profiling::ReportViewer
{
public:
    void ReceiveData(uint32_t, const AsciiString&, const Json::Value& value) override
    {
        // Deliveries happen under the viewers lock, on whichever thread runs them.
        sum += value.asInt();
        ++count;
    }
    long long sum = 0;
    int count = 0;
};

class QuietReporter : public Profiling::Reporter
{
public:
    explicit QuietReporter(const char* channel) : Reporter(channel) {}
    void Command(const Json::Value&) override { ++commands; }
    int commands = 0;
};

// Workers submit and send commands while the main thread runs frames: every sample arrives exactly once,
// the ones from workers at the next frame.
TEST(ReportingManagerThreads, SamplesFromWorkersArriveAtTheNextFrame)
{
    ReportingManager& manager = ReportingManager::GetInstance();
    QuietReporter reporter("worker-stats");
    CountingViewer viewer;
    manager.AddViewer("worker-stats", &viewer);
    manager.Update(); // this thread becomes the main thread

    constexpr int Workers = 4;
    constexpr int PerWorker = 500;
    std::atomic<int> running{Workers};
    std::vector<std::thread> threads;
    for (int w = 0; w < Workers; ++w)
    {
        threads.emplace_back(
            [&, w]
            {
                for (int i = 1; i <= PerWorker; ++i)
                {
                    reporter.SubmitData("n", Json::Value(i));
                    if (i % 50 == 0)
                        manager.SendCommand("worker-stats", Json::Value(w));
                }
                running.fetch_sub(1);
            });
    }
    for (int frame = 0; running.load() > 0 && frame < 100000; ++frame)
    {
        manager.Update();
        reporter.SubmitData("n", Json::Value(0)); // main-thread samples go straight through
    }
    for (std::thread& thread : threads)
        thread.join();
    manager.Update();

    manager.LockViewers();
    const int count = viewer.count;
    const long long sum = viewer.sum;
    manager.UnlockViewers();
    EXPECT_GE(count, Workers * PerWorker);
    EXPECT_EQ(sum, static_cast<long long>(Workers) * PerWorker * (PerWorker + 1) / 2);
    EXPECT_EQ(reporter.commands, Workers * PerWorker / 50);
    manager.RemoveViewer("worker-stats", &viewer);
    manager.Update();
}
} // namespace
