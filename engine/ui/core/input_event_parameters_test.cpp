#include "engine/ui/core/input_event_parameters.h"

#include "engine/platform/input_event.h"
#include "engine/ui/core/game_core_editor_tool.h"
#include "engine/ui/core/user_interface_manager.h"

#include <gtest/gtest.h>

namespace
{
using namespace Plinth;
using Lattice::Input::InputEventParameters;

InputEvent PointerEvent(unsigned int bits, const PointerState& state)
{
    InputEvent event{};
    event.m_type = (InputEventKind::Pointer << 16) | bits;
    event.m_pointer.m_pointer.m_state = &state;
    event.m_pointer.m_pointer.m_pointerId = state.m_pointerId;
    return event;
}

PointerState Released(unsigned int id)
{
    PointerState state{};
    state.m_pointerId = id;
    state.m_currentState = 0;
    state.m_previousState = 1;
    return state;
}

TEST(InputEventParameters, ATapIsShortAndNear)
{
    struct Case
    {
        uint64_t elapsed;
        float distance;
        bool tap;
    };
    for (const Case& c : {Case{150, 20.0f, true}, Case{250, 20.0f, false}, Case{150, 31.0f, false},
                          Case{199, 29.9f, true}, Case{200, 0.0f, false}})
    {
        UserInterfaceManager manager;
        UITouchInfo* record = manager.GetOrCreateTouchInfo(7);
        record->state = 1;
        record->startTime = 1000;
        record->startPosition[0] = 10.0f;
        record->position[0] = 10.0f + c.distance;
        const PointerState state = Released(7);
        const InputEvent event = PointerEvent(InputEventBits::Released, state);
        const InputEventParameters p = InputEventParameters::CreateNewAt(&event, 1000 + c.elapsed);
        EXPECT_EQ(p.pointerTapped, c.tap ? 1 : 0) << c.elapsed << " ms, " << c.distance;
        EXPECT_EQ(p.pointerReleased, 1);
        EXPECT_EQ(p.pointerWentUp, 1);
        EXPECT_EQ(p.stateChanged, 1);
    }
}

TEST(InputEventParameters, ASecondTouchWhileOneIsCapturedIsNotPrimary)
{
    UserInterfaceManager manager;
    manager.SetCapturedPointerId(3);
    PointerState state{};
    state.m_pointerId = 7;
    state.m_currentState = 1;
    state.m_x = 0.25f;
    state.m_y = 0.5f;
    const InputEvent event = PointerEvent(InputEventBits::Pressed, state);
    const InputEventParameters p = InputEventParameters::CreateNewAt(&event, 0);
    EXPECT_EQ(p.isPointer, 1);
    EXPECT_EQ(p.keyType, 240u);
    EXPECT_EQ(p.primaryPointer, 0);
    EXPECT_EQ(p.primaryPressed, 0);
    EXPECT_EQ(p.pointerPressed, 1);
    EXPECT_EQ(p.pointerWentDown, 1);
    EXPECT_EQ(p.key, 0);
    EXPECT_FLOAT_EQ(p.position[0], 0.25f);
    EXPECT_FLOAT_EQ(p.position[1], 0.5f);
    // Without a record it has not moved and is no tap.
    EXPECT_EQ(p.moved, 0);
    manager.SetCapturedPointerId(7);
    EXPECT_EQ(InputEventParameters::CreateNewAt(&event, 0).primaryPressed, 1);
}

TEST(InputEventParameters, KeysReadTheCursor)
{
    UserInterfaceManager manager;
    manager.SetCursorPosition(12.0f, 34.0f);
    InputEvent event{};
    event.m_type = (InputEventKind::Button << 16) | InputEventBits::Pressed;
    event.m_button.m_key = 42;
    const InputEventParameters p = InputEventParameters::CreateNewAt(&event, 0);
    EXPECT_EQ(p.key, 1);
    EXPECT_EQ(p.keyPressed, 1);
    EXPECT_EQ(p.value, 42u);
    EXPECT_EQ(p.pointerPressed, 0);
    EXPECT_EQ(p.primaryPointer, 0);
    EXPECT_FLOAT_EQ(p.position[0], 12.0f);
    EXPECT_FLOAT_EQ(p.position[1], 34.0f);
    event.m_button.m_key = 130;
    EXPECT_EQ(InputEventParameters::CreateNewAt(&event, 0).key, 0);
}
TEST(GameCoreEditorTool, OutsideEditModeTheDefaultToolDoesNothing)
{
    GameCore::Tools::GameCoreEditorToolDefault& tool = GameCore::Tools::GameCoreEditorToolDefault::GetInstance();
    EXPECT_STREQ(tool.GetName()._GetPtr(), "default");
    EXPECT_TRUE(tool.GetParams().IsEmpty());
    const InputEventParameters p;
    EXPECT_FALSE(tool.OnCursorPressed(p));
    EXPECT_FALSE(tool.OnCursorMoved(p));
    EXPECT_FALSE(tool.OnCursorReleased(p));
    EXPECT_FALSE(tool.OnKeyPressed(p));
    EXPECT_FALSE(tool.OnKeyDown(p));
    EXPECT_FALSE(tool.OnKeyReleased(p));
    tool.Enter(AsciiString("a"));
    EXPECT_STREQ(tool.GetParams()._GetPtr(), "a");
    tool.SetParams(AsciiString());
}
} // namespace
