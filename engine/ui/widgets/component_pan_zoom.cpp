#include "engine/ui/widgets/component_pan_zoom.h"

#include "engine/ui/core/entity_system.h"
#include "engine/ui/core/user_interface_manager.h"
#include "engine/ui/widgets/component_swipie.h"

#include <cmath>

namespace Plinth
{
namespace
{
constexpr float c_dragThreshold = 3.5f;
constexpr float c_settled = 0.0001f;

bool TouchHeld()
{
    const UserInterfaceManager* manager = UserInterfaceManager::GetCurrent();
    return manager != nullptr && manager->GetPointerTouchInfo().state == 1;
}
} // namespace

UIComponentTypeInfo ComponentPanZoom::TypeInfo("ComponentPanZoom", GenerateCustomTypeId(), 1,
                                               &ComponentPanZoom::GetContracts,
                                               &ComponentGenericScrollingPane::TypeInfo,
                                               new GameCore::Entities::EntityBuilder<ComponentPanZoom>("ComponentPanZoom"));

void ComponentPanZoom::GetContracts(UIComponentTypeInfo::EntityContractSets& sets)
{
    Component::GetContracts(sets);
}

ComponentPanZoom::ComponentPanZoom()
{
    m_draggedMovementDelta.Init(this, UIPropertyMap::Name("draggedMovementDelta"), 0.95f);
    m_outOfBoundsMovementDraggedDelta.Init(this, UIPropertyMap::Name("outOfBoundsMovementDraggedDelta"), 0.8f);
    m_outOfBoundsMovementDriftDelta.Init(this, UIPropertyMap::Name("outOfBoundsMovementDriftDelta"), 0.4f);
    m_driftDelta.Init(this, UIPropertyMap::Name("driftDelta"), 0.65f);
    m_allowPanHorizontal.Init(this, UIPropertyMap::Name("allowPanHorizontal"), true);
    m_allowPanVertical.Init(this, UIPropertyMap::Name("allowPanVertical"), true);
    // A drag that starts on a button inside the pane still moves the pane.
    SetReceivesOthersTouchMoves(true);
    SetReceivesObscuredTouchDown(true);
}

void ComponentPanZoom::PostCreate()
{
    ComponentGenericScrollingPane::PostCreate();
    InvalidateLayout();
}

void ComponentPanZoom::OnFinishedLoading()
{
    ComponentGenericScrollingPane::OnFinishedLoading();
    if (ComponentScrollableSpace* space = GetScrollableSpace())
    {
        space->SetOriginFromCenter(false);
        space->SetOrigin(_Vector3<float>(0.0f, 0.0f, 0.0f));
    }
}

_Vector2<float> ComponentPanZoom::GetMinScrollPos() const
{
    const ComponentScrollableSpace* space = GetScrollableSpace();
    if (space == nullptr)
        return _Vector2<float>(0.0f, 0.0f);
    return _Vector2<float>(GetWidth() - space->GetWidth(), GetHeight() - space->GetHeight());
}

void ComponentPanZoom::TouchDownHandler_Internal(const _Vector2<float>& point, bool obscured, bool& handled)
{
    if (!IsEnabled() || !GetInputEnabledEntry()->GetValue())
        return;
    if (!obscured)
        RequestFocus();
    m_touchDownPosition = point;
    m_touchPosition = point;
    m_scrollAtTouchDown = GetScrollPosition();
    m_motionState = Dragging;
    FireScrollStartedEvent();
    handled = true;
}

void ComponentPanZoom::OnTouchDown(const _Vector2<float>& point, bool& handled)
{
    ComponentGenericScrollingPane::OnTouchDown(point, handled);
    TouchDownHandler_Internal(point, false, handled);
}

void ComponentPanZoom::OnTouchDownObscured(const _Vector2<float>& point, bool& handled)
{
    ComponentGenericScrollingPane::OnTouchDownObscured(point, handled);
    TouchDownHandler_Internal(point, true, handled);
}

void ComponentPanZoom::OnTouchMoved(const _Vector2<float>& point, bool& handled)
{
    ComponentGenericScrollingPane::OnTouchMoved(point, handled);
    if (!ContainsFocus())
        return;
    _Vector2<float> position = point;
    if (!m_allowPanHorizontal.GetValue())
        position.x = m_touchDownPosition.x;
    if (!m_allowPanVertical.GetValue())
        position.y = m_touchDownPosition.y;
    if (TouchHeld() && (!HasFocus() || !m_dragStarted))
    {
        const float dx = position.x - m_touchDownPosition.x;
        const float dy = position.y - m_touchDownPosition.y;
        if (std::sqrt(dx * dx + dy * dy) >= c_dragThreshold)
        {
            m_dragStarted = true;
            if (!IsChildScrolling())
                RequestFocus();
        }
    }
    if (!HasFocus() && IsCurrentlyFocusedOnScrollable())
        return;
    m_touchPosition = position;
}

void ComponentPanZoom::OnTouchMovedOutside(const _Vector2<float>& point, bool& handled)
{
    ComponentGenericScrollingPane::OnTouchMovedOutside(point, handled);
    if (HasFocus())
        m_touchPosition = point;
}

void ComponentPanZoom::OnTouchUp(const _Vector2<float>& point, bool& handled)
{
    ComponentGenericScrollingPane::OnTouchUp(point, handled);
    if (!IsEnabled() || !GetInputEnabledEntry()->GetValue())
        return;
    m_dragStarted = false;
    DropFocus();
    handled = true;
}

void ComponentPanZoom::OnTouchUpHeldOutside(const _Vector2<float>& point, bool& handled)
{
    ComponentGenericScrollingPane::OnTouchUpHeldOutside(point, handled);
    m_dragStarted = false;
    DropFocus();
}

void ComponentPanZoom::Update(float dt)
{
    ComponentGenericScrollingPane::Update(dt);
    UpdateScrolling(dt);
}

void ComponentPanZoom::UpdateScrolling(float)
{
    if (m_motionState == Dragging && !TouchHeld())
        m_motionState = Drifting;
    const _Vector2<float> p = GetScrollPosition();
    _Vector2<float> step(0.0f, 0.0f);
    if (m_motionState == Dragging)
    {
        const float delta = m_draggedMovementDelta.GetValue();
        step.x = delta * (m_scrollAtTouchDown.x + (m_touchPosition.x - m_touchDownPosition.x) - p.x);
        step.y = delta * (m_scrollAtTouchDown.y + (m_touchPosition.y - m_touchDownPosition.y) - p.y);
    }
    else if (m_motionState == Drifting)
    {
        step.x = m_driftDelta.GetValue() * m_velocity.x;
        step.y = m_driftDelta.GetValue() * m_velocity.y;
    }
    const _Vector2<float> low = GetMinScrollPos();
    const float k = m_motionState == Dragging ? m_outOfBoundsMovementDraggedDelta.GetValue()
                                              : m_outOfBoundsMovementDriftDelta.GetValue();
    auto correction = [k](float n, float min) { return n < min ? k * (min - n) : n > 0.0f ? k * (0.0f - n) : 0.0f; };
    const float cx = correction(p.x + step.x, low.x);
    const float cy = correction(p.y + step.y, low.y);
    if (m_motionState == Drifting && std::fabs(step.x) < c_settled && std::fabs(step.y) < c_settled &&
        std::fabs(cx) < c_settled && std::fabs(cy) < c_settled)
    {
        m_motionState = Idle;
        step = _Vector2<float>(0.0f, 0.0f);
        FireScrollStoppedEvent();
    }
    m_velocity = step;
    const bool moveX = step.x + cx != 0.0f;
    const bool moveY = step.y + cy != 0.0f;
    if (moveX || moveY)
        SetScrollPosition(_Vector2<float>(moveX ? p.x + step.x + cx : p.x, moveY ? p.y + step.y + cy : p.y));
}
} // namespace Plinth
