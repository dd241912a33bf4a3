// The shipped in-game screen, loaded through the shipped project over the real hero and level and
// fed as a run's frames feed it: drawn at its moments against golden images (a classic start, an
// event start with its banner and medal targets, the HUD's ammunition read-out of a weapon run), and
// tapped where its own buttons are, through the game's bindings and touch slots, as a player taps.
#include "engine/core/file_manager.h"
#include "engine/core/file_system_direct.h"
#include "engine/core/timing.h"
#include "engine/platform/input_manager.h"
#include "engine/platform/touch_input_device.h"
#include "engine/platform/ui_input_hooks.h"
#include "engine/render/display_manager_iphone.h"
#include "engine/render/matrix_stack.h"
#include "engine/render/render_test_context.h"
#include "engine/resources/font_interface.h"
#include "engine/ui/animation/ui_component_animation.h"
#include "engine/ui/core/data_source.h"
#include "engine/ui/core/entity_system.h"
#include "engine/ui/core/user_interface_manager.h"
#include "engine/ui/definitions/component_definition_xml.h"
#include "engine/ui/definitions/component_loading.h"
#include "engine/ui/definitions/project_configuration_xml.h"
#include "engine/ui/widgets/builtin_components.h"
#include "engine/ui/widgets/sprite_frame_source.h"
#include "game/core/sprite_frame_cache.h"
#include "game/core/input.h"
#include "game/core/touch.h"
#include "game/core/settings.h"
#include "game/economy/economy_test_support.h"
#include "game/run/actors/player_test_support.h"
#include "game/screens/action.h"
#include "game/screens/game_screens.h"
#include "game/screens/in_game_screen.h"
#include "game/screens/screens_interface_test_support.h"

#include <gtest/gtest.h>

#include <GLES2/gl2.h>

#include <memory>
#include <string>

namespace
{
using namespace Plinth;

constexpr auto& Context = Testing::SharedContext<1024, 768>;

class InGameShipped : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Context().IsValid()) << "no headless GL context";
        m_content = Testing::MountBuiltContent(0xC9u);
        ScreensTest::InstallInterface();
        UIComponentAnimation::InstallFactory();
        m_unlimited = Settings::UNLIMITED_AMMO;
        m_tracked = Settings::MONSTER_TYPE_TO_TRACK;
        m_bighead = Settings::BIGHEAD_PROBABILITY;
        Settings::UNLIMITED_AMMO = 0.0f;
        Settings::ALTERNATE_CONTROLS = 0.0f;
        // The game's own bindings: touches reach the game's slots unless the interface takes them.
        m_input = InputManager::GetInstance();
        m_input->Destroy();
        m_input->Init(0);
        ASSERT_TRUE(m_input->LoadConfigFile("xml/Input.txt"));
        TouchInputDevice::_SetRotatingStartSlot(1);
        UserInterfaceManager::InstallInputHooks();
    }
    void TearDown() override
    {
        Stop();
        m_input->Destroy();
        SetUserInterfaceInputHooks(UserInterfaceInputHooks());
        Lattice::SetSpriteFrameSource(Lattice::SpriteFrameSource());
        Settings::UNLIMITED_AMMO = m_unlimited;
        Settings::MONSTER_TYPE_TO_TRACK = m_tracked;
        Settings::BIGHEAD_PROBABILITY = m_bighead;
        FileManager::GetInstance()->RemoveSystem(m_content);
    }
    void Stop()
    {
        Action::ClearAll();
        m_screens.ClearHUD();
        m_rig.reset();
        SetGameScreens(nullptr);
        if (m_manager)
            m_manager->Destroy();
        m_manager.reset();
        GameCore::Internal::FlushEntityDeleteQueue();
    }

    // The shipped project over a display of this size, and the hero and level whose screen it is.
    void Start(int width, int height, bool eventRun)
    {
        DisplayManager::GetInstance()->SetWindowSize(0, height, 0, width);
        ScreensTest::InstallScreenLoading();
        ASSERT_TRUE(ScreensTest::OpenManager(m_manager, width, height));
        RegisterScreensCallbacks();
        SetGameScreens(&m_screens);
        // The level makes its screen with itself.
        m_rig = std::make_unique<PlayerTest::HeroRig>(0.016f, true);
        ASSERT_NE(m_rig->hero, nullptr);
        m_rig->game.SetEventRun(eventRun);
        m_rig->game.GetServices().SetRunWeapon(m_runWeapon, eventRun);
        for (int i = 0; i < GameContext::TouchSlotCount; ++i)
            m_rig->game.m_touches[i].Init(i);
        // The program's shell loads a screen for its handle; here the manager does.
        m_manager->LoadScreen(AsciiString("InGame"));
        m_screens.StartHUD();
        m_screens.ShowInGameScreen(m_rig->game);
        ASSERT_NE(m_screens.GetInGameScreen(), nullptr);
        ASSERT_TRUE(m_screens.GetInGameScreen()->IsLoaded());
    }
    // A run's frames as the level and the game feed the screen and the HUD.
    void Frames(float seconds)
    {
        for (float t = 0.0f; t < seconds; t += 1.0f / 60.0f)
        {
            Timing::Update();
            Action::UpdateAll(m_rig->game.m_fixedStep);
            m_screens.UpdateInGameScreen(m_rig->game);
            m_screens.UpdateHUD(m_rig->game);
            m_screens.DrawHUD(m_rig->game);
            m_manager->Update(1.0f / 60.0f);
        }
    }
    std::string Check(const std::string& name, int width, int height)
    {
        ScreensTest::DrawLayers(*m_manager, Context().GetFrameBuffer(), width, height, 0.35f, 0.22f, 0.36f);
        const Testing::FrameCheck check{.width = width, .height = height, .tolerance = 3, .updatable = true};
        return Testing::CompareWithGolden(__FILE__, name, check);
    }

    // One frame of a finger at (x, y) in logical units, down or lifted, as the game's frame takes it:
    // the interface's update, the finger, the bindings, the touch slots and the controls.
    void TouchFrame(bool down, float x, float y, float width, float height)
    {
        Timing::Update();
        m_manager->Update(1.0f / 60.0f);
        TouchInputDevice::GetInstance()->TouchEventRecieved(7, down, x / width, y / height, 0.0f);
        m_input->Update(1.0f / 60.0f);
        for (Touch& touch : m_rig->game.m_touches)
            touch.Update();
        m_controls.Update(m_rig->game);
    }
    bool JumpedOrFired()
    {
        GameContext& game = m_rig->game;
        return m_controls.IsJumpPressed(game) || m_controls.IsJumpHeld(game) || m_controls.IsFirePressed(game) ||
               m_controls.IsFireHeld(game);
    }

    Testing::RenderThreadScope m_renderThread;
    InputManager* m_input = nullptr;
    Input m_controls;
    int m_runWeapon = 0;
    FileSystem_Direct* m_content = nullptr;
    EconomyTest::TestLadder m_ladder;
    ScreensInterface m_screens;
    std::unique_ptr<UserInterfaceManager> m_manager;
    std::unique_ptr<PlayerTest::HeroRig> m_rig;
    float m_unlimited = 0.0f;
    float m_tracked = 0.0f;
    float m_bighead = 0.0f;
};

struct Size
{
    int width, height;
};
constexpr Size c_sizes[] = {{480, 320}, {568, 320}, {1024, 768}};

std::string Suffix(const Size& size)
{
    return "_" + std::to_string(size.width) + "x" + std::to_string(size.height);
}

TEST_F(InGameShipped, AClassicStartAndTheAmmunitionOfAWeaponRun)
{
    for (const Size& size : c_sizes)
    {
        SCOPED_TRACE(Suffix(size));
        m_ladder.Unlock(9);
        Start(size.width, size.height, false);
        if (HasFatalFailure())
            return;
        Frames(0.5f);
        EXPECT_EQ(Check("ingame_classic_start" + Suffix(size), size.width, size.height), "");

        // A rocket run some shots in: the count with its rounds' icon by the hero.
        m_rig->hero->weapon.type = 6;
        m_rig->hero->weapon.roundCount = 12;
        Frames(0.3f);
        EXPECT_EQ(Check("ingame_ammunition" + Suffix(size), size.width, size.height), "");
        Stop();
    }
}

TEST_F(InGameShipped, AnEventStartShowsItsBannerAndTargets)
{
    for (const Size& size : c_sizes)
    {
        SCOPED_TRACE(Suffix(size));
        EconomyTest::TestLadder::Event event;
        event.name = "Monster Mash";
        event.statistic = "maxKills";
        event.icon = "icon_score_skull.png";
        event.targets[0] = 20;
        event.targets[1] = 50;
        event.targets[2] = 120;
        m_ladder.Start(event, 9);
        // Any monster counts: the label says so.
        Settings::MONSTER_TYPE_TO_TRACK = -1.0f;
        Settings::BIGHEAD_PROBABILITY = 0.0f;
        Start(size.width, size.height, true);
        if (HasFatalFailure())
            return;
        // The hero's weapon is the test's, whatever the tests before left.
        m_rig->hero->weapon.type = 1;
        m_rig->hero->weapon.roundCount = 30;
        Frames(0.5f);
        EXPECT_EQ(Check("ingame_event_start" + Suffix(size), size.width, size.height), "");
        Stop();
    }
}
TEST_F(InGameShipped, TapsOnThePauseAndBuyButtonsNeitherJumpNorFire)
{
    // A run weapon that offers its ammunition, so the buy button shows at the start.
    m_runWeapon = 1;
    m_ladder.Unlock(9);
    Start(480, 320, false);
    if (HasFatalFailure())
        return;
    Frames(0.3f);
    struct Case
    {
        const char* what;
        float x, y;
        bool playerAction;
    };
    // The pause button stands over the fire half, the buy button at its foot; an empty spot of the
    // fire half beside them is the player's.
    const Case cases[] = {{"pause", 456.0f, 22.0f, false}, {"buy", 444.0f, 274.0f, false}, {"open", 400.0f, 150.0f, true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        m_rig->game.ClearRunPauseFlags();
        bool acted = false;
        TouchFrame(true, c.x, c.y, 480.0f, 320.0f);
        acted = acted || JumpedOrFired();
        for (int frame = 0; frame < 4; ++frame)
        {
            TouchFrame(true, c.x, c.y, 480.0f, 320.0f);
            acted = acted || JumpedOrFired();
        }
        for (int frame = 0; frame < 4; ++frame)
        {
            TouchFrame(false, c.x, c.y, 480.0f, 320.0f);
            acted = acted || JumpedOrFired();
        }
        EXPECT_EQ(acted, c.playerAction);
        EXPECT_EQ(m_rig->game.IsPauseRequested(), std::string(c.what) == "pause");
    }
}
} // namespace
