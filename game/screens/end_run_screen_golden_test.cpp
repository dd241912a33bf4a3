// The shipped end screen's results at the three display sizes the game runs at, against golden
// images: an event run short of its next medal, a classic run short of its best, and a classic run
// past its best. The death dialog's data is written the way the level leaves it between deaths: a
// layout sets only its own keys, so the best-beaten layout comes on top of a medal layout's keys.
#include "engine/core/file_manager.h"
#include "engine/core/file_system_direct.h"
#include "engine/core/timing.h"
#include "engine/render/display_manager_iphone.h"
#include "engine/render/render_test_context.h"
#include "engine/ui/animation/ui_component_animation.h"
#include "engine/ui/core/component_screen.h"
#include "engine/ui/core/data_source.h"
#include "engine/ui/core/entity_system.h"
#include "engine/ui/core/user_interface_manager.h"
#include "engine/ui/widgets/sprite_frame_source.h"
#include "game/screens/screens_interface_test_support.h"

#include <gtest/gtest.h>

#include <json/value.h>

#include <memory>
#include <string>

namespace
{
using namespace Plinth;

constexpr auto& Context = Testing::SharedContext<1024, 768>;

SmartPtr<Lattice::DataSource>& Source(const char* name)
{
    return Lattice::DataSourceManager::GetInstance().GetSource(AsciiString(name));
}

// One of the death dialog's three layouts, with only the keys that layout writes.
void WriteLayout(int layout, int remaining, const char* icon)
{
    Lattice::DataSourceModifier dialog = Source("InGame")->GetModifier();
    dialog["endText1"] = layout == 3 ? "KEEP GOING TO SET AN" : "";
    if (layout != 3)
    {
        dialog["endText2"] = "MORE FOR A";
        dialog["endScoreRemaining"] = remaining;
    }
    dialog["endPointsEnabled"] = layout != 3;
    dialog["endMedalEnabled"] = layout == 1;
    dialog["endHighScoreEnabled"] = layout == 2;
    dialog["endEpicHighScoreEnabled"] = layout == 3;
    dialog["endFriendEnabled"] = false;
    if (layout == 1)
        dialog["endMedalIcon"] = icon;
}

struct RunCase
{
    const char* name;
    int score, best;
    // The layouts written in turn, the last one on screen.
    int layouts[2];
};

class EndScreenGolden : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Context().IsValid()) << "no headless GL context";
        m_content = Testing::MountBuiltContent(0xC9u);
        ScreensTest::InstallInterface();
        UIComponentAnimation::InstallFactory();
        ScreensTest::InstallScreenLoading();
    }
    void TearDown() override
    {
        Reset();
        Lattice::SetSpriteFrameSource(Lattice::SpriteFrameSource());
        FileManager::GetInstance()->RemoveSystem(m_content);
    }
    void Reset()
    {
        if (m_manager)
            m_manager->Destroy();
        m_manager.reset();
        GameCore::Internal::FlushEntityDeleteQueue();
    }
    void Show(const RunCase& run, int width, int height)
    {
        DisplayManager::GetInstance()->SetWindowSize(0, height, 0, width);
        Lattice::DataSourceManager::GetInstance().Destroy();
        Lattice::DataSourceModifier info = Source("DailyEvent")->GetModifier();
        info["MedalsInfo"]["CurrentScore"] = run.score;
        info["MedalsInfo"]["BestScore"] = run.best;
        Source("Globals")->GetModifier()["Currency"]["Coins"] = "1,250";
        for (int layout : run.layouts)
            if (layout != 0)
                WriteLayout(layout, run.best - run.score, "medal_silver.png");
        ASSERT_TRUE(ScreensTest::OpenManager(m_manager, width, height));
        ASSERT_NE(m_manager->DisplayScreen(AsciiString("EndScreen")), nullptr);
        Frames(5);
        Component* screen = m_manager->GetLoadedScreen(AsciiString("EndScreen"));
        ASSERT_NE(screen, nullptr);
        // The offer has gone and the results are up, as the end-of-run triggers leave them.
        Component* offer = screen->GetComponent(AsciiString("RevivePanel"));
        Component* results = screen->GetComponent(AsciiString("ResultsPanel"));
        ASSERT_NE(offer, nullptr);
        ASSERT_NE(results, nullptr);
        offer->SetEnabled(false);
        results->SetEnabled(true);
        Frames(10);
    }
    void Frames(int count)
    {
        for (int i = 0; i < count; ++i)
        {
            Timing::Update();
            m_manager->Update(1.0f / 60.0f);
        }
    }
    std::string Check(const std::string& name, int width, int height)
    {
        ScreensTest::DrawLayers(*m_manager, Context().GetFrameBuffer(), width, height, 0.08f, 0.09f, 0.13f);
        const Testing::FrameCheck check{.width = width, .height = height, .tolerance = 3, .updatable = true};
        return Testing::CompareWithGolden(__FILE__, name, check);
    }

    Testing::RenderThreadScope m_renderThread;
    FileSystem_Direct* m_content = nullptr;
    std::unique_ptr<UserInterfaceManager> m_manager;
};

TEST_F(EndScreenGolden, TheResultsOfEachKindOfRunAtEachDisplaySize)
{
    struct Size
    {
        int width, height;
    };
    const RunCase runs[] = {
        {"end_screen_event_medal", 736, 1000, {1, 0}},
        {"end_screen_classic_missed_best", 880, 1144, {2, 0}},
        {"end_screen_classic_best", 1300, 1300, {1, 3}},
    };
    for (const RunCase& run : runs)
    {
        for (const Size& size : {Size{480, 320}, Size{568, 320}, Size{1024, 768}})
        {
            const std::string name =
                std::string(run.name) + "_" + std::to_string(size.width) + "x" + std::to_string(size.height);
            SCOPED_TRACE(name);
            Show(run, size.width, size.height);
            if (HasFatalFailure())
                return;
            EXPECT_EQ(Check(name, size.width, size.height), "");
            Reset();
        }
    }
}
} // namespace
