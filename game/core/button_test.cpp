/*
 * Checks a button's hit rectangle, touch tracking, callback, latch, pressed look and drawing, and
 * that a manager can be cleared from a callback. Finger records where a finger is, and Frame turns
 * that record into touch events, updates the slots and then updates the button; Lift runs the
 * frames a release takes. What was drawn is read back from the sprite system's queues. The
 * callbacks take no arguments, so they count calls and get their answer through file-level
 * variables.
 */
#include "game/core/button.h"

#include "engine/platform/input_event.h"
#include "engine/render/simple2d_system.h"
#include "game/core/game_core_test_support.h"
#include "game/core/game_utilities.h"
#include "game/core/logical_window.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
int g_calls = 0;
// What Counted returns to the button: false leaves it usable, true latches it.
bool g_answer = false;
ButtonManager* g_managerToClear = nullptr;

bool Counted()
{
    ++g_calls;
    return g_answer;
}

bool ClearsItsManager()
{
    ++g_calls;
    // Runs while the manager is still inside its own Update, with another button left in its list.
    g_managerToClear->Clear();
    return false;
}

// Fingers go in through the touch slots' own input callbacks, as the input manager calls them.
class Buttons : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The same 480 by 320 that Frame divides by, so a position given to Finger is in the units
        // of the hit rectangles.
        g_logicalWindowSize = {480.0f, 320.0f};
        g_calls = 0;
        g_answer = false;
        m_game.m_fixedStep = 0.016f;
        // No input device exists, so this only gives each slot its finger's axes.
        for (int i = 0; i < GameContext::TouchSlotCount; ++i)
            m_game.m_touches[i].Init(i);
        const int capacities[] = {16, 16};
        Plinth::Simple2DSystem::GetInstance()->_Init(2, capacities);
    }
    void TearDown() override
    {
        // Tests start sprite frames and never end them, so the flag is dropped by hand before the
        // system is destroyed.
        Plinth::Simple2DSystem::GetInstance()->m_inFrame = false;
        Plinth::Simple2DSystem::GetInstance()->_Destroy();
    }

    // Finger `slot` over the touch position (x, y) this frame, or lifted when down is false.
    void Finger(int slot, bool down, float x = 0.0f, float y = 0.0f)
    {
        // Only recorded here: it takes effect at the next Frame and holds for later frames until
        // changed.
        m_down[slot] = down;
        m_x[slot] = x;
        m_y[slot] = y;
    }

    void Frame(Button& button)
    {
        for (int slot = 0; slot < GameContext::TouchSlotCount; ++slot)
        {
            Touch& touch = m_game.m_touches[slot];
            if (m_down[slot])
            {
                // Positions travel as fractions of the window, one axis per event: slot 3 at (240,
                // 160) sends 0.5 under key 156, then 0.5 under key 172. Both go in before _Down,
                // so the press comes with this frame's position.
                Plinth::InputEvent event{};
                event.m_type = (Plinth::InputEventKind::Axis << 16) | Plinth::InputEventBits::Move;
                event.m_axis.m_key = static_cast<unsigned short>(153 + slot);
                event.m_axis.m_value = m_x[slot] / 480.0f;
                touch._Moved(&event);
                event.m_axis.m_key = static_cast<unsigned short>(169 + slot);
                event.m_axis.m_value = m_y[slot] / 320.0f;
                touch._Moved(&event);
                touch._Down(&event);
            }
            // Lifted slots are updated too: a release is noticed by the absence of a new _Down,
            // not by an event.
            touch.Update();
        }
        // Last, so the button sees all slots in this frame's state.
        button.Update(m_game);
    }

    // Frames until a lifted finger's slot reports its release.
    void Lift(Button& button, int slot)
    {
        Finger(slot, false);
        for (int i = 0; i < 2; ++i)
            Frame(button);
    }

    // The texture of the one sprite the button queued, or null when it queued none or several. The
    // sprite may land in either queue, so both are counted.
    const Plinth::Texture2D* Drawn(Button& button)
    {
        Plinth::Simple2DSystem* sprites = Plinth::Simple2DSystem::GetInstance();
        sprites->_StartFrame();
        button.Draw(m_game);
        Plinth::Simple2DSystem::TransformGroup& group = sprites->m_groups[sprites->m_currentGroup];
        const int count = group.m_nonOpaque.m_count + group.m_opaque.m_count;
        if (count != 1)
            return nullptr;
        const Plinth::Simple2DSystem::DrawCache& entry =
            group.m_nonOpaque.m_count == 1 ? group.m_nonOpaque.m_entries[0] : group.m_opaque.m_entries[0];
        return entry.m_texture.GetPtr();
    }

    GameCoreTest::TestGameContext m_game;
    bool m_down[GameContext::TouchSlotCount] = {};
    float m_x[GameContext::TouchSlotCount] = {};
    float m_y[GameContext::TouchSlotCount] = {};
    // Same size but separate objects, so comparing pointers tells which look was drawn.
    Plinth::SmartPtr<Plinth::Texture2D> m_normal = GameCoreTest::MakeTexture(64, 32);
    Plinth::SmartPtr<Plinth::Texture2D> m_pressed = GameCoreTest::MakeTexture(64, 32);
};

TEST_F(Buttons, TheHitRectangleIsTheDrawnAreaCutByTheInsets)
{
    if (IsiPadResolution())
        GTEST_SKIP() << "the sizes below are those of a phone";
    // Centred on the screen: touch centre (240, 160), 64 by 32.
    Button whole(m_normal, m_pressed, 0.0f, 0.0f, &Counted, 0.0f, 1.0f, 0.0f, 1.0f);
    EXPECT_EQ(whole.GetRect().top, 144);
    EXPECT_EQ(whole.GetRect().left, 208);
    EXPECT_EQ(whole.GetRect().bottom, 176);
    EXPECT_EQ(whole.GetRect().right, 272);
    // The last four arguments are left, right, top and bottom fractions of the drawn area: 208 +
    // 0.25 * 64 = 224 and 208 + 0.75 * 64 = 256.
    Button middle(m_normal, m_pressed, 0.0f, 0.0f, &Counted, 0.25f, 0.75f, 0.0f, 1.0f);
    EXPECT_EQ(middle.GetRect().left, 224);
    EXPECT_EQ(middle.GetRect().right, 256);
    // Game y grows upwards, touch y downwards.
    Button high(m_normal, m_pressed, 100.0f, 50.0f, &Counted, 0.0f, 1.0f, 0.5f, 1.0f);
    // Centre y is 160 - 50 = 110, so the drawn area spans 94 to 126; starting halfway down moves
    // the top to 94 + 16 = 110.
    EXPECT_EQ(high.GetRect().top, 110);
    EXPECT_EQ(high.GetRect().bottom, 126);
    EXPECT_EQ(high.GetRect().left, 340 - 32);
}

TEST_F(Buttons, ATouchThatSlidesOnIsTrackedAndCallsOnlyWhenLiftedOverTheButton)
{
    Button button(m_normal, m_pressed, 0.0f, 0.0f, &Counted, 0.0f, 1.0f, 0.0f, 1.0f);
    // Level with the button but left of its edge at 208, so the finger is already down when it
    // slides on.
    Finger(3, true, 100.0f, 160.0f);
    Frame(button);
    EXPECT_EQ(button.GetTrackedTouch(), -1);
    EXPECT_FALSE(button.IsPressed());
    Finger(3, true, 240.0f, 160.0f);
    Frame(button);
    EXPECT_EQ(button.GetTrackedTouch(), 3);
    EXPECT_TRUE(button.IsPressed());
    Lift(button, 3);
    EXPECT_EQ(g_calls, 1);
    EXPECT_EQ(button.GetTrackedTouch(), -1);

    // Onto the button, then off it before lifting: no call.
    Finger(5, true, 240.0f, 160.0f);
    Frame(button);
    EXPECT_EQ(button.GetTrackedTouch(), 5);
    Finger(5, true, 400.0f, 20.0f);
    Frame(button);
    EXPECT_FALSE(button.IsPressed());
    Lift(button, 5);
    // The count runs on through the whole test, so an unchanged 1 means this release made no call.
    EXPECT_EQ(g_calls, 1);
    // Off and back on again still counts.
    Finger(0, true, 240.0f, 160.0f);
    Frame(button);
    Finger(0, true, 10.0f, 10.0f);
    Frame(button);
    Finger(0, true, 250.0f, 150.0f);
    Frame(button);
    Lift(button, 0);
    EXPECT_EQ(g_calls, 2);
}

TEST_F(Buttons, AFalseAnswerKeepsTheButtonUsableATrueOneLatchesItForGood)
{
    Button button(m_normal, m_pressed, 0.0f, 0.0f, &Counted, 0.0f, 1.0f, 0.0f, 1.0f);
    for (int tap = 0; tap < 2; ++tap)
    {
        Finger(0, true, 240.0f, 160.0f);
        Frame(button);
        Lift(button, 0);
    }
    EXPECT_EQ(g_calls, 2);
    EXPECT_FALSE(button.IsLatched());

    g_answer = true;
    Finger(0, true, 240.0f, 160.0f);
    Frame(button);
    Lift(button, 0);
    EXPECT_EQ(g_calls, 3);
    EXPECT_TRUE(button.IsLatched());
    // 30 frames are 480 ms, well past the 200 ms pressed look, so only the latch can still show
    // the pressed texture.
    for (int i = 0; i < 30; ++i)
        Frame(button);
    EXPECT_EQ(Drawn(button), m_pressed.GetPtr()) << "a latched button shows pressed";
    Finger(0, true, 240.0f, 160.0f);
    Frame(button);
    EXPECT_FALSE(button.IsPressed());
    Lift(button, 0);
    EXPECT_EQ(g_calls, 3);
}

TEST_F(Buttons, ThePressedLookLastsTwoHundredMillisecondsAfterTheTouchLeaves)
{
    Button button(m_normal, m_pressed, 0.0f, 0.0f, &Counted, 0.0f, 1.0f, 0.0f, 1.0f);
    EXPECT_EQ(Drawn(button), m_normal.GetPtr());
    Finger(0, true, 240.0f, 160.0f);
    Frame(button);
    EXPECT_EQ(Drawn(button), m_pressed.GetPtr());
    Finger(0, true, 10.0f, 10.0f);
    // 200 ms at 16 ms a frame: the last update over the button left 184, and eleven more keep it
    // above 0.
    int pressedFrames = 0;
    for (int i = 0; i < 20; ++i)
    {
        Frame(button);
        pressedFrames += Drawn(button) == m_pressed.GetPtr() ? 1 : 0;
    }
    // 184 - 11 * 16 leaves 8, still pressed; the twelfth frame goes below 0, and the rest of the
    // twenty draw the normal texture.
    EXPECT_EQ(pressedFrames, 11);
    EXPECT_EQ(Drawn(button), m_normal.GetPtr());
}

TEST_F(Buttons, DrawsAtItsPositionPlusTheScreenOffsetAndHiddenDoesNothing)
{
    Button button(m_normal, m_pressed, 10.0f, 20.0f, &Counted, 0.0f, 1.0f, 0.0f, 1.0f);
    m_game.m_screenOffset = _Vector2<float>(0.0f, 64.0f);
    Plinth::Simple2DSystem* sprites = Plinth::Simple2DSystem::GetInstance();
    sprites->_StartFrame();
    button.Draw(m_game);
    Plinth::Simple2DSystem::TransformGroup& group = sprites->m_groups[sprites->m_currentGroup];
    ASSERT_EQ(group.m_nonOpaque.m_count, 1);
    const auto* quad = static_cast<const Plinth::Simple2DSystem::QuadDrawingCache*>(group.m_nonOpaque.m_entries[0].m_payload);
    EXPECT_EQ(quad->m_x, 10.0f);
    // 20 from the button plus 64 from the screen offset.
    EXPECT_EQ(quad->m_y, 84.0f);
    EXPECT_EQ(quad->m_uLeft, 0.0f);
    EXPECT_EQ(quad->m_uRight, 1.0f);

    button.SetHidden(true);
    EXPECT_EQ(Drawn(button), nullptr);
    // The exact centre of this button in touch coordinates, 240 + 10 and 160 - 20, so only being
    // hidden explains the missing track.
    Finger(0, true, 250.0f, 140.0f);
    Frame(button);
    EXPECT_EQ(button.GetTrackedTouch(), -1);
}

TEST_F(Buttons, InRectAsksEverySlot)
{
    Button button(m_normal, m_pressed, 0.0f, 0.0f, &Counted, 0.0f, 1.0f, 0.0f, 1.0f);
    Finger(2, true, 10.0f, 10.0f);
    Frame(button);
    EXPECT_FALSE(button.InRect(m_game));
    // The bottom right corner of the rectangle: its right and bottom edges count as inside.
    Finger(9, true, 272.0f, 176.0f);
    Frame(button);
    EXPECT_TRUE(button.InRect(m_game));
}

// A screen's button may clear the buttons of its screen from its callback, as the pause menu does.
TEST_F(Buttons, AManagerClearedByACallbackFinishesItsUpdateSafely)
{
    ButtonManager manager;
    g_managerToClear = &manager;
    manager.Add(new Button(m_normal, m_pressed, 0.0f, 0.0f, &ClearsItsManager, 0.0f, 1.0f, 0.0f, 1.0f));
    manager.Add(new Button(m_normal, m_pressed, 0.0f, 0.0f, &Counted, 0.0f, 1.0f, 0.0f, 1.0f));
    EXPECT_EQ(manager.GetCount(), 2u);
    Finger(0, true, 240.0f, 160.0f);
    for (Touch& touch : m_game.m_touches)
        touch.Update();
    // Frame needs a button to update, so this spare one outside the manager lets the slots advance
    // while the manager is updated by hand.
    Button probe(m_normal, m_pressed, 0.0f, 0.0f, nullptr, 0.0f, 1.0f, 0.0f, 1.0f);
    Frame(probe);
    // The manager must see the finger down first, so that its buttons have a touch to release.
    manager.Update(m_game);
    Finger(0, false);
    // Two frames, as in Lift, bring the slot to its release before the manager looks again.
    Frame(probe);
    Frame(probe);
    manager.Update(m_game);
    // Both buttons lie under the finger, so a count of 1 shows that Counted did not run as well as
    // the clearing callback.
    EXPECT_EQ(g_calls, 1);
    EXPECT_EQ(manager.GetCount(), 0u);
    // Updating the emptied manager must also work.
    manager.Update(m_game);
}
} // namespace
