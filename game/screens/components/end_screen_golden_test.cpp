// The shipped end screen, loaded through the shipped project and driven through the level's handle
// as a death drives it, drawn at its moments against golden images: the revive offer as it comes in,
// its ring at 5 s, the offer of a second death (after a gem revive) at the doubled price, and the
// results once the coins have been collected.
#include "engine/core/file_manager.h"
#include "engine/core/file_system_direct.h"
#include "engine/core/timing.h"
#include "engine/render/display_manager_iphone.h"
#include "engine/render/matrix_stack.h"
#include "engine/render/render_test_context.h"
#include "engine/resources/font_interface.h"
#include "engine/ui/animation/ui_component_animation.h"
#include "engine/ui/core/entity_system.h"
#include "engine/ui/core/user_interface_manager.h"
#include "engine/ui/definitions/component_definition_xml.h"
#include "engine/ui/definitions/component_loading.h"
#include "engine/ui/definitions/project_configuration_xml.h"
#include "engine/ui/widgets/builtin_components.h"
#include "game/core/game_core_test_support.h"
#include "game/core/settings.h"
#include "game/economy/economy_test_support.h"
#include "game/economy/game_economy.h"
#include "game/economy/rewarded_ad_manager.h"
#include "game/run/level.h"
#include "game/screens/action.h"
#include "game/screens/end_run_screen.h"
#include "game/screens/game_screens.h"
#include "game/screens/screens_interface_test_support.h"

#include <gtest/gtest.h>

#include <GLES2/gl2.h>

#include <memory>
#include <string>

namespace
{
using namespace Plinth;

constexpr auto& Context = Testing::SharedContext<1024, 768>;

class EndScreenGolden : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Context().IsValid()) << "no headless GL context";
        m_content = Testing::MountBuiltContent(0xC8u);
        MatrixManager::m_instance.Init();
        DisplayManager::GetInstance()->Init(nullptr, "", false);
        Lattice::InstallWidgets();
        // The screen's scripts run from its animations' keyframes.
        UIComponentAnimation::InstallFactory();
        FontInterface* fonts = FontInterface::GetInstance();
        if (!fonts->IsInitialized())
            fonts->Initialize(1.0f, 1.0f, TextureAtlasTextureMode_AL88);
        m_ladder.Unlock(9);
        m_game.m_fixedStep = 0.016f;
    }
    void TearDown() override
    {
        Stop();
        FileManager::GetInstance()->RemoveSystem(m_content);
    }
    void Stop()
    {
        Action::ClearAll();
        m_level.reset();
        SetGameScreens(nullptr);
        if (m_manager)
            m_manager->Destroy();
        m_manager.reset();
        GameCore::Internal::FlushEntityDeleteQueue();
    }

    // The shipped project over a display of this size, and the level whose handle shows the screen.
    void Start(int width, int height)
    {
        DisplayManager::GetInstance()->SetWindowSize(0, height, 0, width);
        ScreensTest::InstallScreenLoading();
        ASSERT_TRUE(ScreensTest::OpenManager(m_manager, width, height));
        RegisterScreensCallbacks();
        SetGameScreens(&m_screens);
        m_level = std::make_unique<Level>();
    }
    // A death: the end screen's data written and the screen shown, as the level shows it.
    void Die()
    {
        m_level->UpdateDataSources(m_game);
        // The program's shell loads a screen for its handle; here the manager does.
        m_manager->LoadScreen(AsciiString(EndRunScreen::c_screenName));
        m_screens.DisplayEndRunScreen();
        m_level->ConfigureReviveDialog(m_game);
        ASSERT_NE(m_screens.GetEndRunScreen(), nullptr);
        ASSERT_TRUE(m_screens.GetEndRunScreen()->IsLoaded());
    }
    void Frames(float seconds)
    {
        for (float t = 0.0f; t < seconds; t += 1.0f / 60.0f)
        {
            Timing::Update();
            Action::UpdateAll(m_game.m_fixedStep);
            m_manager->Update(1.0f / 60.0f);
        }
    }
    void Fire(const char* trigger) { m_screens.InvokeEndRunTrigger(trigger); }
    std::string Check(const std::string& name, int width, int height)
    {
        ScreensTest::DrawLayers(*m_manager, Context().GetFrameBuffer(), width, height, 0.08f, 0.09f, 0.13f);
        const Testing::FrameCheck check{.width = width, .height = height, .tolerance = 3, .updatable = true};
        return Testing::CompareWithGolden(__FILE__, name, check);
    }

    Testing::RenderThreadScope m_renderThread;
    FileSystem_Direct* m_content = nullptr;
    EconomyTest::TestPlayer m_player;
    EconomyTest::TestLadder m_ladder;
    GameCoreTest::TestGameContext m_game;
    ScreensInterface m_screens;
    std::unique_ptr<UserInterfaceManager> m_manager;
    std::unique_ptr<Level> m_level;
};

TEST_F(EndScreenGolden, TheReviveOfferItsRingASecondDeathAndTheCollect)
{
    struct Size
    {
        int width, height;
    };
    for (const Size& size : {Size{480, 320}, Size{568, 320}, Size{1024, 768}})
    {
        const int width = size.width;
        const int height = size.height;
        const std::string suffix = "_" + std::to_string(width) + "x" + std::to_string(height);
        SCOPED_TRACE(suffix);
        Start(width, height);
        if (HasFatalFailure())
            return;
        m_player.SetBalances(120, 7, 0);
        m_game.runRecords.bankedCoins = 20;
        Die();
        if (HasFatalFailure())
            return;
        // The offer has come in and its ring has just started.
        Frames(0.3f);
        EXPECT_EQ(Check("end_death_dialog" + suffix, width, height), "");
        Frames(5.0f);
        EXPECT_NEAR(m_screens.GetEndRunScreen()->GetReviveTimeLeft(), 5.0f, 0.3f);
        EXPECT_EQ(Check("end_countdown_5s" + suffix, width, height), "");

        // Revived with gems; the next death asks twice as much.
        Fire("YesButtonPressed");
        EXPECT_EQ(m_level->GetReviveCount(), 1);
        EXPECT_EQ(GameGetBalance(1), 2);
        // The revive takes the screen away with it.
        EXPECT_FALSE(m_screens.GetEndRunScreen()->IsLoaded());
        GameCore::Internal::FlushEntityDeleteQueue();
        Die();
        if (HasFatalFailure())
            return;
        Frames(0.3f);
        EXPECT_EQ(Check("end_second_death_price_10" + suffix, width, height), "");

        // The offer let go; the results come up, and the run's coins are collected into the total.
        Fire("StopReviveTimer");
        Fire("ReviveClosed");
        Frames(0.3f);
        Fire("CollectCoin");
        Frames(0.3f);
        EXPECT_EQ(Check("end_collect" + suffix, width, height), "");
        Stop();
    }
}
} // namespace
