#include "engine/core/thread.h"
#include "engine/core/timing.h"
#include "engine/render/display_manager.h"
#include "engine/shell/frame_step.h"
#include "engine/shell/plinth_game.h"
#include "engine/shell/system_manager.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace
{
std::vector<std::string> g_trace;

class StepGame : public Plinth::PlinthGame
{
public:
    void SystemInit(int, const char**) override {}
    void GameInit(int, const char**) override {}
    void UpdateBundleManager(float dt) override
    {
        g_trace.push_back("bundles");
        m_bundleSteps.push_back(dt);
    }
    void Update(float dt) override
    {
        g_trace.push_back("update");
        m_steps.push_back(dt);
        if (m_quitDuringUpdate)
            SystemManager::m_instance.QuitGame();
    }
    // The display must have begun its frame and not yet ended it.
    void Draw(float) override
    {
        g_trace.push_back(Plinth::DisplayManager::GetInstance()->IsInFrame() ? "draw in frame" : "draw");
    }

    std::vector<float> m_steps;
    std::vector<float> m_bundleSteps;
    bool m_quitDuringUpdate = false;
};

StepGame* Game()
{
    return static_cast<StepGame*>(Plinth::PlinthGame::GetInstancePtr());
}


// The swap leaves the display lock the frame's begin took: another thread can then take it. A
// frame that never swapped would keep this waiting until the test times out.
bool DisplayLockIsFree()
{
    bool entered = false;
    std::thread other(
        [&entered]
        {
            Plinth::DisplayManager::EnterCriticalSection();
            entered = true;
            Plinth::DisplayManager::LeaveCriticalSection();
        });
    other.join();
    return entered;
}

class FrameStep : public ::testing::Test
{
public:
    // The frame step drives the program's registered game: the suite registers its own, as a
    // program does, and takes it away again for the tests after it.
    static void SetUpTestSuite() { Plinth::PlinthGame::SetInstance(new StepGame()); }
    static void TearDownTestSuite()
    {
        delete Plinth::PlinthGame::GetInstancePtr();
        Plinth::PlinthGame::SetInstance(nullptr);
    }

protected:
    void SetUp() override
    {
        SystemManager::m_instance.Init();
        // A half left open by an earlier test is closed by its render half.
        Plinth::Main::PlinthFrameStepRender();
        Game()->m_steps.clear();
        Game()->m_bundleSteps.clear();
        Game()->m_quitDuringUpdate = false;
        g_trace.clear();
    }
    void TearDown() override { SystemManager::m_instance.Destroy(); }

    static void Frame()
    {
        Plinth::Main::PlinthFrameStepUpdate();
        Plinth::Main::PlinthFrameStepRender();
    }
};
} // namespace

// Declared first: it must be the first test of the suite to step the clock, because dt comes from the
// interval the clock's previous update measured.
TEST_F(FrameStep, FirstTwoFramesSeeNoStepAndTheThirdSeesTheFirstInterval)
{
    Plinth::Timing::Init();
    Frame();
    Frame();
    Plinth::PThreadGenericThread::Yield(0, 20000000);
    Frame();
    const double measured = Plinth::Timing::GetTimeDeltaSeconds();
    Frame();
    ASSERT_EQ(4u, Game()->m_steps.size());
    EXPECT_EQ(0.0f, Game()->m_steps[0]);
    EXPECT_EQ(0.0f, Game()->m_steps[1]);
    EXPECT_EQ(Game()->m_bundleSteps, Game()->m_steps);
    // The 20 ms stall lies between the second and third clock updates, so the fourth frame is the
    // first to see it, whole: nothing clamps it.
    EXPECT_LT(Game()->m_steps[2], 0.019f);
    EXPECT_GE(Game()->m_steps[3], 0.019f);
    EXPECT_FLOAT_EQ(static_cast<float>(measured), Game()->m_steps[3]);
    EXPECT_FLOAT_EQ(Game()->m_steps[3], SystemManager::m_instance.GetLastStep());
}

TEST_F(FrameStep, OneFrameRunsItsStepsInOrder)
{
    EXPECT_TRUE(Plinth::Main::PlinthFrameStepUpdate());
    EXPECT_TRUE(Plinth::Main::IsInsideStep());
    Plinth::Main::PlinthFrameStepRender();
    EXPECT_FALSE(Plinth::Main::IsInsideStep());
    EXPECT_EQ((std::vector<std::string>{"bundles", "update", "draw in frame"}), g_trace);
    EXPECT_FALSE(Plinth::DisplayManager::GetInstance()->IsInFrame());
    EXPECT_TRUE(DisplayLockIsFree());
}

TEST_F(FrameStep, SecondUpdateWithoutADrawDoesNotStepTheGame)
{
    EXPECT_TRUE(Plinth::Main::PlinthFrameStepUpdate());
    EXPECT_FALSE(Plinth::Main::PlinthFrameStepUpdate());
    EXPECT_EQ(1u, Game()->m_steps.size());
    Plinth::Main::PlinthFrameStepRender();
    EXPECT_TRUE(Plinth::Main::PlinthFrameStepUpdate());
    EXPECT_EQ(2u, Game()->m_steps.size());
}

TEST_F(FrameStep, RenderWithoutAnUpdateDoesNothing)
{
    Plinth::Main::PlinthFrameStepRender();
    Plinth::Main::PlinthFrameStepRender();
    EXPECT_TRUE(g_trace.empty());
}

TEST_F(FrameStep, QuitDuringUpdateDrawsNothingAndStopsLaterUpdates)
{
    Game()->m_quitDuringUpdate = true;
    EXPECT_TRUE(Plinth::Main::PlinthFrameStepUpdate());
    Plinth::Main::PlinthFrameStepRender();
    EXPECT_EQ((std::vector<std::string>{"bundles", "update"}), g_trace);

    for (int i = 0; i < 3; ++i)
    {
        EXPECT_FALSE(Plinth::Main::PlinthFrameStepUpdate());
        EXPECT_TRUE(Plinth::Main::IsInsideStep());
        Plinth::Main::PlinthFrameStepRender();
        EXPECT_FALSE(Plinth::Main::IsInsideStep());
    }
    EXPECT_EQ(2u, g_trace.size());
}

TEST(SystemManager, QuitRequestAndClock)
{
    SystemManager manager;
    EXPECT_TRUE(manager.IsRunning());
    EXPECT_EQ(SystemManager::c_noQuitRequest, manager.GetQuitRequest());
    manager.RequestQuit();
    EXPECT_EQ(SystemManager::c_quitRequested, manager.GetQuitRequest());
    EXPECT_TRUE(manager.IsRunning());
    manager.QuitGame();
    float dt = -1.0f;
    EXPECT_FALSE(manager.Update(&dt));
    EXPECT_GE(dt, 0.0f);
    manager.Init();
    EXPECT_TRUE(manager.IsRunning());
    EXPECT_EQ(0.0f, manager.GetTotalTime());
    manager.Destroy();
    EXPECT_GT(SystemManager::GetSecondsSinceEpoch(), 1600000000);
    EXPECT_EQ(PowerManager::GetInstance(), PowerManager::GetInstance());
}
