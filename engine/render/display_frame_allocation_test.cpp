// A steady-state frame of the display manager must not touch the heap: the frame step runs it 60
// times a second for the life of the game.

#include "engine/core/testing/allocation_counter.h"
#include "engine/platform/main_view.h"
#include "engine/render/display_manager_iphone.h"
#include "engine/render/render_test_context.h"

#include <gtest/gtest.h>

namespace
{
using Plinth::DisplayManager;

TEST(DisplayFrameAllocations, ASteadyStateFrameAllocatesNothing)
{
    Plinth::RenderTestContext context(480, 320);
    ASSERT_TRUE(context.IsValid()) << "no headless GL context";
    const Plinth::ThreadID saved = Plinth::s_renderThreadID;
    Plinth::s_renderThreadID = Plinth::AbstractGenericThread::GetCurrentThreadID();

    Plinth::DisplayManagerIphone display;
    display.Init(nullptr, "Grave Runner", false);
    auto frame = [&display]
    {
        display.BeginFrame();
        // What a frame of 2D drawing sets again and again; the caches answer.
        display.SetAlphaBlend(true);
        display.SetSrcDestBlend(DisplayManager::BLEND_SRC_ALPHA, DisplayManager::BLEND_INV_SRC_ALPHA);
        display.SetDepthBuffer(false);
        display.EndFrame();
        display.SwapBuffers();
    };
    for (int i = 0; i < 3; ++i)
        frame();

    const uint64_t before = Plinth::Testing::AllocationCount();
    for (int i = 0; i < 100; ++i)
        frame();
    EXPECT_EQ(Plinth::Testing::AllocationCount() - before, 0u);

    // The counter itself works: a queued call allocates its node.
    Plinth::s_renderThreadID = Plinth::ThreadID{};
    const uint64_t beforeQueued = Plinth::Testing::AllocationCount();
    display.RunWithRenderContextAsync(Plinth::Delegate<void()>(+[] {}));
    EXPECT_GT(Plinth::Testing::AllocationCount() - beforeQueued, 0u);
    Plinth::s_renderThreadID = saved;
}
} // namespace
