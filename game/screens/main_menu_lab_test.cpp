// The lab behind the main menu as the menu draws it, on its own (no screen over it, and in the
// window's own frame rather than behind the game's camera): the game
// started over the built content with the program's screens, its menu visited, left and visited
// again. Leaving clears the hero, the treadmills, the scoop and the portal; the next visit makes
// them anew and draws the same picture (testdata/lab_480x320.png; a failed comparison writes
// lab_480x320_actual.png beside the test log).
#include "engine/render/display_manager.h"
#include "engine/render/render_test_context.h"
#include "engine/render/simple2d_system.h"
#include "engine/ui/animation/ui_component_animation.h"
#include "engine/ui/core/user_interface_manager.h"
#include "engine/ui/definitions/component_definition_xml.h"
#include "engine/ui/definitions/component_loading.h"
#include "engine/ui/definitions/project_configuration_xml.h"
#include "engine/ui/widgets/builtin_components.h"
#include "game/core/game_interfaces.h"
#include "game/core/singleton.h"
#include "game/core/sprite_frame_cache.h"
#include "game/economy/game_economy.h"
#include "game/economy/internal_database.h"
#include "game/run/actors/actor_gallery_test_support.h"
#include "game/run/actors/actor_manager.h"
#include "game/run/actors/actor_run_harness.h"
#include "game/run/actors/portal.h"
#include "game/screens/game_screens.h"
#include "game/screens/main_menu.h"

#include <gtest/gtest.h>

#include <GLES2/gl2.h>

#include <memory>

namespace
{
constexpr int c_width = 480;
constexpr int c_height = 320;
constexpr auto& Context = Plinth::Testing::SharedContext<c_width, c_height>;
constexpr Plinth::Testing::FrameCheck c_check{
    .width = c_width, .height = c_height, .tolerance = 4, .colourOnly = true, .updatable = true};

class MenuLab : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Context().IsValid()) << "no headless GL context";
        // The program's screens with its menu state, so that the game's start-up loads the menu as
        // the program's does once its splash has shown.
        ScreensInstall();
        GetGameScreens().DeclareMainMenuState();
        // What the engine's start-up installs for the interface to read screens.
        Plinth::LatticeProjectConfigurationXml::Install();
        Plinth::ComponentDefinitionXml::Install();
        Plinth::UILoading::Install();
        Plinth::UIComponentAnimation::InstallFactory();
        Plinth::Lattice::InstallWidgets();
        ScreensRegisterComponentBuilders();
        run = std::make_unique<ActorsTest::ActorRunHarness>();
        ASSERT_TRUE(run->IsStarted());
        ActorsTest::InstallContentLooks();
        menu = Singleton<MainMenu>::instance;
        ASSERT_NE(menu, nullptr);
        // The interface over the frame the test draws, laid out before the first visit binds the
        // lab's actors to its anchors.
        Plinth::DisplayManager::GetInstance()->SetWindowSize(0, c_height, 0, c_width);
        for (int frame = 0; frame < 2; ++frame)
            Plinth::UserInterfaceManager::GetInstance().Update(1.0f / 60.0f);
    }
    void TearDown() override
    {
        run.reset();
        Singleton<MainMenu>::Destroy();
        SetGameScreens(nullptr);
        EconomyTest::ResetEconomy();
    }
    // A visit of a second: the menu's updates with the interface's, as the game's frame runs them.
    void Visit()
    {
        menu->Enter(run->game);
        for (int frame = 0; frame < 60; ++frame)
        {
            menu->Update(run->game);
            Plinth::UserInterfaceManager::GetInstance().Update(1.0f / 60.0f);
        }
    }
    void Draw()
    {
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        Plinth::Simple2DSystem* sprites = Plinth::Simple2DSystem::GetInstance();
        sprites->_StartFrame();
        sprites->m_groups[sprites->m_currentGroup].m_matrix = ActorsTest::ActorRunHarness::WindowMatrix();
        menu->Draw(run->game);
        sprites->_EndFrame(true, Plinth::DepthRange::Full);
        glFinish();
    }

    std::unique_ptr<ActorsTest::ActorRunHarness> run;
    MainMenu* menu = nullptr;
};

TEST_F(MenuLab, TheLabIsClearedOnLeavingAndMadeAgainOnTheNextVisit)
{
    Visit();
    Actor* hero = run->game.GetPlayer();
    ASSERT_NE(hero, nullptr);
    EXPECT_EQ(hero->type, ActorPlayer);
    EXPECT_NE(menu->GetPortal(), nullptr);
    // The hero, three treadmills, the scoop and the portal.
    const unsigned made = ActorManager::actors->GetCount();
    EXPECT_GE(made, 6u);
    Draw();
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    EXPECT_EQ(Plinth::Testing::CompareWithGolden(__FILE__, "lab_480x320", c_check), "");

    menu->Exit(run->game);
    EXPECT_EQ(run->game.GetPlayer(), nullptr);
    EXPECT_EQ(menu->GetPortal(), nullptr);
    EXPECT_EQ(ActorManager::actors->GetCount(), 0u);

    Visit();
    ASSERT_NE(run->game.GetPlayer(), nullptr);
    EXPECT_NE(menu->GetPortal(), nullptr);
    EXPECT_EQ(ActorManager::actors->GetCount(), made);
    Draw();
    EXPECT_EQ(Plinth::Testing::CompareWithGolden(__FILE__, "lab_480x320", c_check), "");
    menu->Exit(run->game);
}

TEST_F(MenuLab, ACoinMagnetBoughtInTheStoreMakesThePortalGlowOnceAsTheStoreCloses)
{
    Visit();
    Portal* portal = static_cast<Portal*>(menu->GetPortal());
    ASSERT_NE(portal, nullptr);
    InternalDatabase* database = GameInstalledDatabase();
    ASSERT_NE(database, nullptr);
    portal->glows.clear();
    database->AddNewPurchase("Incredibubble");
    menu->OnStoreDidDismiss();
    EXPECT_TRUE(portal->glows.empty());
    database->AddNewPurchase("CoinMagnet");
    menu->OnStoreDidDismiss();
    EXPECT_EQ(portal->glows.size(), 1u);
    EXPECT_TRUE(database->GetNewPurchases().empty());
    // The purchases were taken: a second closing glows no more.
    menu->OnStoreDidDismiss();
    EXPECT_EQ(portal->glows.size(), 1u);
    menu->Exit(run->game);
}
} // namespace
