// The frame loop itself must not allocate once running: a steady-state frame of the engine is
// required to make no heap allocations, and the host's share of the frame is part of it.

#include "engine/core/testing/allocation_counter.h"
#include "engine/platform/linux/application.h"
#include "engine/platform/linux/host_events.h"
#include "engine/platform/linux/options.h"
#include "engine/platform/linux/view.h"

#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace Plinth::Linux;

namespace
{

// Counts from frame 10 to frame 50 of the run, with touches and a life-cycle event in between so
// the event paths are crossed while counting.
class CountingApp : public IHostEvents
{
public:
    bool DidFinishLaunching(Application& application, const LaunchOptions&) override
    {
        application.StartRepeatingTimer(1.0 / 30.0, &CountingApp::Tick, this);
        return true;
    }
    void WillResignActive() override { m_paused = true; }
    void DidBecomeActive() override { m_paused = false; }
    void ViewDidLoad(View& view) override { view.CreateContext(); }
    void Update() override
    {
        const uint64_t frame = Application::GetShared()->GetFrameNumber();
        if (frame == 10)
            m_countedFrom = Plinth::Testing::AllocationCount();
        if (frame == 50)
            m_allocations = Plinth::Testing::AllocationCount() - m_countedFrom;
    }
    void Draw() override { glClear(GL_COLOR_BUFFER_BIT); }
    void Touches(const Touch*, unsigned int count) override { m_touches += count; }
    bool IsPaused() const override { return m_paused; }

    static void Tick(void* user) { ++static_cast<CountingApp*>(user)->m_ticks; }

    bool m_paused = false;
    unsigned int m_touches = 0;
    unsigned int m_ticks = 0;
    uint64_t m_countedFrom = 0;
    uint64_t m_allocations = 0;
};

TEST(FrameLoopAllocations, SteadyFramesAllocateNothing)
{
    char folder[] = "/tmp/plinth_frame_loop_XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string timeline = std::string(folder) + "/timeline.txt";
    std::ofstream(timeline)
        << "20 touch down 0 0.5 0.5\n21 touch move 0 0.6 0.5\n22 touch up 0\n"
           "25 touch down 1 0.1 0.1\n25 touch down 2 0.2 0.2\n26 touch up 1\n26 touch up 2\n"
           "30 resign-active\n33 become-active\n40 memory-warning\n";
    Options options;
    options.m_headless = true;
    options.m_frameLimit = 60;
    options.m_frameInterval = 1.0 / 60.0;
    options.m_timelinePath = timeline;
    options.m_documentsPath = std::string(folder) + "/documents";
    options.m_cachesPath = std::string(folder) + "/caches";
    CountingApp app;
    ASSERT_EQ(RunApplication(options, app), 0);
    EXPECT_EQ(app.m_touches, 7u);
    EXPECT_GE(app.m_ticks, 20u);
    EXPECT_EQ(app.m_allocations, 0u);
    std::filesystem::remove_all(folder);
}

} // namespace
