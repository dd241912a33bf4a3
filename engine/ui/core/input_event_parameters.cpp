#include "engine/ui/core/input_event_parameters.h"

#include "engine/core/timing.h"
#include "engine/platform/input_event.h"
#include "engine/platform/input_manager.h"
#include "engine/ui/core/user_interface_manager.h"

#include <cmath>

namespace Plinth
{
namespace Lattice
{
namespace Input
{
InputEventParameters InputEventParameters::CreateNew(const InputEvent* event)
{
    return CreateNewAt(event, Timing::GetCurrentMilliseconds());
}

void InputEventParameters::GetCursorPosition(float& x, float& y)
{
    const UserInterfaceManager* manager = UserInterfaceManager::GetCurrent();
    x = manager ? manager->GetCursorPosition()[0] : 0.0f;
    y = manager ? manager->GetCursorPosition()[1] : 0.0f;
}

InputEventParameters InputEventParameters::CreateNewAt(const InputEvent* event, uint64_t now)
{
    InputEventParameters p;
    if (event == nullptr)
        return p;
    UserInterfaceManager* manager = UserInterfaceManager::GetCurrent();
    p.event = event;
    p.keyType = event->GetKeyType();
    p.isPointer = p.keyType == InputKey::Pointer ? 1 : 0;
    p.value = p.isPointer ? 0u : p.keyType;
    const unsigned int bits = event->GetEventBits();
    p.pressed = (bits & 1u) ? 1 : 0;
    p.down = (bits & 2u) ? 1 : 0;
    p.released = (bits & 4u) ? 1 : 0;
    bool tapped = false;
    const PointerState* state = p.isPointer ? event->m_pointer.m_pointer.m_state : nullptr;
    if (state != nullptr)
    {
        p.pointerId = state->m_pointerId;
        p.pointerDownState = state->m_currentState;
        p.pointerWentDown = (state->IsDown() && !state->WasDown()) ? 1 : 0;
        p.pointerWentUp = (state->WasDown() && !state->IsDown()) ? 1 : 0;
        float minX = 0.0f;
        float minY = 0.0f;
        float maxX = 1.0f;
        float maxY = 1.0f;
        if (InputManager* input = InputManager::GetInstance())
        {
            const InputManager::PointerRange& range = input->GetPointerRange();
            minX = range.m_minX;
            minY = range.m_minY;
            maxX = range.m_maxX;
            maxY = range.m_maxY;
        }
        const float* scale = manager ? manager->GetInputScale() : nullptr;
        p.position[0] = (state->m_x - minX) / (maxX - minX) * (scale ? scale[0] : 1.0f);
        p.position[1] = (state->m_y - minY) / (maxY - minY) * (scale ? scale[1] : 1.0f);
        const UITouchInfo* record = manager ? manager->GetTouchInfo(p.pointerId) : nullptr;
        if (record != nullptr)
        {
            p.moved = (std::fabs(p.position[0] - record->position[0]) >= 1e-4f ||
                       std::fabs(p.position[1] - record->position[1]) >= 1e-4f)
                          ? 1
                          : 0;
            const float dx = record->position[0] - record->startPosition[0];
            const float dy = record->position[1] - record->startPosition[1];
            tapped = (record->state == 1 || p.pointerWentUp == 1 || p.released == 1) &&
                     dx * dx + dy * dy < c_tapDistanceSquared && now - record->startTime < c_tapMilliseconds;
        }
    }
    else
    {
        GetCursorPosition(p.position[0], p.position[1]);
    }
    p.stateChanged = (p.pressed || p.released || p.pointerWentDown || p.pointerWentUp) ? 1 : 0;
    const uint32_t captured = manager ? manager->GetCapturedPointerId() : 0;
    p.primaryPointer = (p.isPointer && (captured == 0 || captured == p.pointerId)) ? 1 : 0;
    p.key = (!p.isPointer && p.keyType >= 1 && p.keyType <= 107) ? 1 : 0;
    if (p.primaryPointer)
    {
        p.primaryPressed = p.pressed;
        p.primaryDown = p.down;
        p.primaryReleased = p.released;
        p.primaryMoved = p.moved;
    }
    if (p.key)
    {
        p.keyPressed = p.pressed;
        p.keyDown = p.down;
        p.keyReleased = p.released;
    }
    if (p.isPointer)
    {
        p.pointerPressed = p.pressed;
        p.pointerDown = p.down;
        p.pointerReleased = p.released;
        p.pointerMoved = p.moved;
        p.pointerTapped = (p.released && tapped) ? 1 : 0;
    }
    return p;
}
} // namespace Input
} // namespace Lattice
} // namespace Plinth
