/*
 * Drives touch slots and the game's controls from raw touch events through the real input manager
 * and checks what each frame reports. The fixture loads the bindings and initialises the slots; a
 * test then queues events with Finger, steps with Frame and reads a slot through States or the
 * controls through m_controls. The input manager, file manager and settings are shared between
 * tests, so SetUp rebuilds or resets what it uses and TearDown detaches it.
 */
#include "game/core/touch.h"

#include "engine/core/file_manager.h"
#include "engine/core/file_system_memory.h"
#include "engine/platform/input_event.h"
#include "engine/platform/input_manager.h"
#include "engine/platform/touch_input_device.h"
#include "game/core/game_core_test_support.h"
#include "game/core/game_interfaces.h"
#include "game/core/input.h"
#include "game/core/logical_window.h"
#include "game/core/settings.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

namespace
{
constexpr unsigned int c_mountId = 0x70C4u;

// The game's own bindings file, as shipped, read by the engine's input manager from a memory mount;
// touches go in at the touch device the way the host hands them over.
class TouchSlots : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::string path = __FILE__;
        // The source path up to the last game/core/ is taken as the root, so
        // /src/game/core/touch_test.cpp leads to /src/content/xml/Input.txt. The test therefore
        // needs the source tree at the path it was compiled from.
        path = path.substr(0, path.rfind("game/core/")) + "content/xml/Input.txt";
        std::ifstream in(path, std::ios::binary);
        ASSERT_TRUE(in) << path;
        std::stringstream text;
        text << in.rdbuf();
        const std::string bindings = text.str();

        m_files = new Plinth::FileSystem_BasicMemFS();
        void* buffer = m_files->CreateFile("xml/Input.txt", static_cast<int>(bindings.size()));
        ASSERT_NE(buffer, nullptr);
        std::memcpy(buffer, bindings.data(), bindings.size());
        FileManager::GetInstance()->AddSystem(m_files, c_mountId, 0);

        g_logicalWindowSize = {480.0f, 320.0f};
        Settings::ALTERNATE_CONTROLS = 0.0f;
        m_input = Plinth::InputManager::GetInstance();
        // The manager is a singleton, so it is torn down and started again to drop the callbacks
        // and bindings of the test before.
        m_input->Destroy();
        m_input->Init(0);
        ASSERT_TRUE(m_input->LoadConfigFile("xml/Input.txt"));
        // A new touch takes the last free slot from here on, which makes the first one slot 0.
        Plinth::TouchInputDevice::_SetRotatingStartSlot(1);
        for (int i = 0; i < GameContext::TouchSlotCount; ++i)
            m_game.m_touches[i].Init(i);
    }

    void TearDown() override
    {
        m_input->Destroy();
        SetGameScreens(nullptr);
        FileManager::GetInstance()->RemoveSystem(m_files);
    }

    // x and y in logical window units.
    void Finger(uint64_t id, bool down, float x, float y)
    {
        // Touch::_Moved multiplies by the same window size, so a test gets back the units it
        // passed in: 120 goes in as 0.25 and comes out as 120.
        Plinth::TouchInputDevice::GetInstance()->TouchEventRecieved(id, down, x / 480.0f, y / 320.0f, 0.0f);
    }

    void Frame()
    {
        // The order matters: the manager runs the callbacks, the slots turn them into states, and
        // the controls read those states. With the slots updated first, each input would show a
        // frame late.
        m_input->Update(0.016f);
        for (Touch& touch : m_game.m_touches)
            touch.Update();
        m_controls.Update(m_game);
    }

    // One letter per state in a fixed order, with a dash for off, so a failed comparison prints
    // the whole state: DP- is a slot just pressed.
    std::string States(int slot) const
    {
        const Touch& touch = m_game.m_touches[slot];
        std::string text;
        text += touch.IsDown() ? "D" : "-";
        text += touch.IsPressed() ? "P" : "-";
        text += touch.IsReleased() ? "R" : "-";
        return text;
    }

    Plinth::FileSystem_BasicMemFS* m_files = nullptr;
    Plinth::InputManager* m_input = nullptr;
    GameCoreTest::TestGameContext m_game;
    Input m_controls;
};

TEST_F(TouchSlots, PressHoldOneUpdateTailAndRelease)
{
    // The slot's raw state going into the six updates is 1, 3, 3, 2, 0 and 0, which reads as
    // pressed, down, down, down, released and idle.
    Finger(1, true, 120.0f, 160.0f);
    Frame();
    EXPECT_EQ(States(0), "DP-");
    EXPECT_EQ(m_game.m_touches[0].GetPosition().x, 120.0f);
    EXPECT_EQ(m_game.m_touches[0].GetPosition().y, 160.0f);
    Finger(1, true, 240.0f, 80.0f);
    Frame();
    EXPECT_EQ(States(0), "D--");
    EXPECT_EQ(m_game.m_touches[0].GetPosition().x, 240.0f);
    EXPECT_EQ(m_game.m_touches[0].GetPosition().y, 80.0f);
    // The shipped bindings deliver the lift as a last down input; one update after it the slot is
    // still down, and it is released on the next.
    Finger(1, false, 240.0f, 80.0f);
    Frame();
    EXPECT_EQ(States(0), "D--");
    Frame();
    EXPECT_EQ(States(0), "D--");
    Frame();
    EXPECT_EQ(States(0), "--R");
    EXPECT_TRUE(m_game.m_touches[0].GetTrail().empty());
    Frame();
    EXPECT_EQ(States(0), "---");
    for (int slot = 1; slot < GameContext::TouchSlotCount; ++slot)
        EXPECT_EQ(States(slot), "---") << slot;
}

TEST_F(TouchSlots, TwoFingersKeepTheirOwnSlots)
{
    Finger(1, true, 10.0f, 10.0f);
    Frame();
    // Finger 2 lands a frame later, so slot 0 has used up its press and only slot 1 may report
    // one.
    Finger(2, true, 400.0f, 300.0f);
    Frame();
    EXPECT_EQ(States(0), "D--");
    EXPECT_EQ(States(1), "DP-");
    EXPECT_EQ(m_game.m_touches[1].GetPosition().x, 400.0f);
    EXPECT_EQ(m_game.m_touches[0].GetPosition().x, 10.0f);
}

TEST_F(TouchSlots, TheTrailKeepsElevenPositionsNewestFirst)
{
    // Positions 200 to 211 are twelve, one more than the trail holds, so 200 falls off the end and
    // 201 becomes the oldest.
    for (int i = 0; i < 12; ++i)
    {
        Finger(1, true, 200.0f + static_cast<float>(i), 100.0f);
        Frame();
    }
    const std::vector<_Vector2<float>>& trail = m_game.m_touches[0].GetTrail();
    ASSERT_EQ(trail.size(), static_cast<size_t>(MAX_TOUCH_HISTORY + 1));
    EXPECT_EQ(trail.front().x, 211.0f);
    EXPECT_EQ(trail.back().x, 201.0f);
    // Clearing forgets the states and the position but not the trail.
    m_game.m_touches[0].Clear();
    EXPECT_EQ(States(0), "---");
    EXPECT_EQ(m_game.m_touches[0].GetPosition().x, -1.0f);
    EXPECT_EQ(trail.size(), 11u);
}

TEST_F(TouchSlots, JumpAndFireZonesOfBothSchemes)
{
    struct Case
    {
        float alternate;
        float x;
        bool jump;
        bool fire;
    };
    // The x values sit on both sides of each border. Scheme 0 jumps below 160, fires from 320 and
    // does nothing between; scheme 1 fires below 240 and jumps from there on.
    const Case cases[] = {
        {0.0f, 0.0f, true, false},    {0.0f, 159.0f, true, false}, {0.0f, 160.0f, false, false},
        {0.0f, 319.0f, false, false}, {0.0f, 320.0f, false, true}, {0.0f, 479.0f, false, true},
        {1.0f, 239.0f, false, true},  {1.0f, 240.0f, true, false}, {1.0f, 0.0f, false, true},
        {2.0f, 479.0f, true, false},
    };
    uint64_t id = 1;
    for (const Case& c : cases)
    {
        Settings::ALTERNATE_CONTROLS = c.alternate;
        Finger(id, true, c.x, 100.0f);
        Frame();
        // Each case is a new touch that may land in another slot, so the slot is found by its
        // press. Without a press it stays -1 and the assertion stops the test before the index is
        // used.
        int slot = -1;
        for (int i = 0; i < GameContext::TouchSlotCount; ++i)
            slot = m_game.m_touches[i].IsPressed() ? i : slot;
        ASSERT_GE(slot, 0);
        ASSERT_EQ(m_game.m_touches[slot].GetPosition().x, c.x);
        EXPECT_EQ(m_controls.IsJumpPressed(m_game), c.jump) << c.alternate << " " << c.x;
        EXPECT_EQ(m_controls.IsJumpHeld(m_game), c.jump) << c.alternate << " " << c.x;
        EXPECT_EQ(m_controls.IsFirePressed(m_game), c.fire) << c.alternate << " " << c.x;
        EXPECT_EQ(m_controls.IsFireHeld(m_game), c.fire) << c.alternate << " " << c.x;
        // No new event is sent, yet the slot is still down for this update, so the press ends
        // while the hold goes on.
        Frame();
        EXPECT_FALSE(m_controls.IsJumpPressed(m_game) || m_controls.IsFirePressed(m_game));
        EXPECT_EQ(m_controls.IsJumpHeld(m_game), c.jump);
        Finger(id, false, c.x, 100.0f);
        // Four frames take the lift through its last down input, the extra down update, the
        // release and an idle update, so the next case starts with the slot at rest.
        for (int i = 0; i < 4; ++i)
            Frame();
        ++id;
    }
}

TEST_F(TouchSlots, TheJumpHeldCountStartsAgainOnTheFirstFrameWithoutIt)
{
    for (int i = 0; i < 3; ++i)
    {
        Finger(1, true, 50.0f, 100.0f);
        Frame();
    }
    EXPECT_EQ(m_controls.GetJumpHeldFrames(), 3);
    // The lift adds two counted frames, the last down input and the extra down update, taking 3 to
    // 5. The release frame then sets the count to 0.
    Finger(1, false, 50.0f, 100.0f);
    Frame();
    Frame();
    EXPECT_EQ(m_controls.GetJumpHeldFrames(), 5);
    Frame();
    EXPECT_EQ(m_controls.GetJumpHeldFrames(), 0);
}

TEST_F(TouchSlots, ASlashIsASwipeOfMoreThanTwentyUnitsOutsideTheJumpZone)
{
    struct Case
    {
        float fromX;
        float toX;
        bool slash;
    };
    // The classic jump zone ends at 160.
    const Case cases[] = {{200.0f, 221.0f, true}, {200.0f, 220.0f, false}, {150.0f, 171.0f, false},
                          {400.0f, 300.0f, true}};
    uint64_t id = 1;
    for (const Case& c : cases)
    {
        Finger(id, true, c.fromX, 100.0f);
        Frame();
        EXPECT_FALSE(m_controls.IsSlash(m_game)) << "a single position is never a slash";
        Finger(id, true, c.toX, 100.0f);
        Frame();
        EXPECT_EQ(m_controls.IsSlash(m_game), c.slash) << c.fromX << " to " << c.toX;
        Finger(id, false, c.toX, 100.0f);
        for (int i = 0; i < 4; ++i)
            Frame();
        EXPECT_FALSE(m_controls.IsSlash(m_game));
        ++id;
    }
}

// A single-finger slot follows the first touch through the simulated mouse; the slot initialised
// last takes the single-finger inputs over.
TEST_F(TouchSlots, ASingleFingerSlotFollowsTheMouseInPlaceOfAFinger)
{
    Touch first;
    first.Init(-1);
    Touch second;
    second.Init(-1);
    Finger(1, true, 96.0f, 64.0f);
    // The two slots are locals outside m_game, so Frame would not update them and the steps are
    // made by hand.
    m_input->Update(0.016f);
    first.Update();
    second.Update();
    EXPECT_FALSE(first.IsDown());
    EXPECT_TRUE(second.IsPressed());
    EXPECT_EQ(second.GetPosition().x, 96.0f);
    EXPECT_EQ(second.GetPosition().y, 64.0f);
}

TEST_F(TouchSlots, TheBackActionReachesTheScreensOnlyOnItsRelease)
{
    // A member function of a local class cannot use the enclosing function's automatic variables,
    // so the counter is static. It is set to zero here because a static keeps its value when the
    // test is repeated in one process.
    static int s_backs = 0;
    s_backs = 0;
    Plinth::InputEvent event{};
    // The kind goes in the upper 16 bits of m_type and the event bits in the lower ones. The
    // callback is called directly, without the input manager.
    event.m_type = (Plinth::InputEventKind::Button << 16) | Plinth::InputEventBits::Pressed;
    // Nobody answers yet: nothing happens.
    m_game.m_touches[0]._RegressMenu(&event);
    event.m_type = (Plinth::InputEventKind::Button << 16) | Plinth::InputEventBits::Released;
    m_game.m_touches[0]._RegressMenu(&event);

    struct Menu : GameScreens
    {
        void BackButtonPressed() override { ++s_backs; }
    } menu;
    SetGameScreens(&menu);
    m_game.m_touches[0]._RegressMenu(&event);
    EXPECT_EQ(s_backs, 1);
    event.m_type = (Plinth::InputEventKind::Button << 16) | Plinth::InputEventBits::Pressed;
    m_game.m_touches[0]._RegressMenu(&event);
    EXPECT_EQ(s_backs, 1);
    // menu is destroyed when the body ends, before TearDown runs, so the pointer to it is
    // withdrawn here.
    SetGameScreens(nullptr);
}
} // namespace
