#pragma once

#include "engine/ui/widgets/component_generic_scrolling_pane.h"

#include <cstdint>

namespace Plinth
{
// A pane whose content is dragged freely in two dimensions: it follows the finger with a lag,
// drifts after release and is pulled back elastically beyond its bounds. Either axis may be
// locked. It pans only; there is no zoom gesture.
class ComponentPanZoom : public ComponentGenericScrollingPane
{
public:
    static UIComponentTypeInfo TypeInfo;
    static void GetContracts(UIComponentTypeInfo::EntityContractSets& sets);

    enum MotionState : int32_t
    {
        Idle = 0,
        Dragging = 1,
        Drifting = 2,
    };

    ComponentPanZoom();
    ~ComponentPanZoom() override = default;

    void OnFinishedLoading() override;
    void Update(float dt) override;
    void PostCreate() override;
    void PerformLayout() override {}
    void OnTouchDown(const _Vector2<float>& point, bool& handled) override;
    void OnTouchDownObscured(const _Vector2<float>& point, bool& handled) override;
    void OnTouchUp(const _Vector2<float>& point, bool& handled) override;
    void OnTouchUpHeldOutside(const _Vector2<float>& point, bool& handled) override;
    void OnTouchMoved(const _Vector2<float>& point, bool& handled) override;
    void OnTouchMovedOutside(const _Vector2<float>& point, bool& handled) override;

    _Vector2<float> GetMinScrollPos() const;
    void UpdateScrolling(float dt);
    MotionState GetMotionState() const { return static_cast<MotionState>(m_motionState); }
    bool GetDragStarted() const { return m_dragStarted; }
    const _Vector2<float>& GetVelocity() const { return m_velocity; }

private:
    void TouchDownHandler_Internal(const _Vector2<float>& point, bool obscured, bool& handled);

    UIProperty<float> m_draggedMovementDelta;
    UIProperty<float> m_outOfBoundsMovementDraggedDelta;
    UIProperty<float> m_outOfBoundsMovementDriftDelta;
    UIProperty<float> m_driftDelta;
    UIProperty<bool> m_allowPanHorizontal;
    UIProperty<bool> m_allowPanVertical;

    _Vector2<float> m_touchDownPosition{0.0f, 0.0f};
    _Vector2<float> m_touchPosition{0.0f, 0.0f};
    _Vector2<float> m_scrollAtTouchDown{0.0f, 0.0f};
    _Vector2<float> m_velocity{0.0f, 0.0f};
    int32_t m_motionState = Idle;
    bool m_dragStarted = false;
};
} // namespace Plinth
