/*
 * Keeps a roll's settings in named properties and its touch and motion state in private fields
 * that the touch handlers and UpdateScrolling share. The pages, their root and the template are
 * held through weak pointers, so code using them has to allow for null. Scrolling works on the
 * single axis that m_orientation selects, and SetOrientation writes the orientation property to
 * keep the two in step.
 */
#pragma once

#include "engine/ui/core/entity_weak_ptr.h"
#include "engine/ui/widgets/component_generic_page.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace Plinth
{
namespace ComponentCreditsOrientation
{
enum Type : int32_t
{
    // The axis helpers test for Horizontal alone, so None works on y just as Vertical does.
    None = 0,
    Horizontal = 1,
    Vertical = 2,
};
} // namespace ComponentCreditsOrientation

// A one-axis roll of pages, cloned from a template, that scrolls by itself at a set speed, follows
// a finger with drift after release and, when looped, reappears from the far edge once it has
// left the view.
class ComponentCredits : public ComponentGenericPageArray
{
public:
    static UIComponentTypeInfo TypeInfo;
    static void GetContracts(UIComponentTypeInfo::EntityContractSets& sets);

    // A touch sets Dragging and its release Drifting. A drift that settles becomes Idle. Idle, or
    // a drift in the set direction, becomes AutoScrolling when that is enabled, and AutoScrolling
    // falls back to Drifting when it is turned off.
    enum MotionState : int32_t
    {
        Idle = 0,
        Dragging = 1,
        Drifting = 2,
        AutoScrolling = 3,
    };

    ComponentCredits();
    ~ComponentCredits() override = default;

    void OnFinishedLoading() override;
    void OnPropertyChanged(const UIPropertyMapEntryGeneric* entry) override;
    void Update(float dt) override;
    void PostCreate() override;
    void PerformLayout() override;
    // True only once a touch has passed the drag threshold, whereas the motion state is Dragging
    // from touch-down on.
    bool IsScrolling() const override { return m_dragStarted; }
    void InitChildPointers() override;
    int GetNumPages() const override;
    ComponentGenericPage* GetGenericPage(int index) const override;
    ComponentGenericPage* GetGenericPageAt(unsigned int index) const override;
    void ResizePageArray(int count) override;
    void RebuildNow() override;
    void OnTouchDown(const _Vector2<float>& point, bool& handled) override;
    void OnTouchDownObscured(const _Vector2<float>& point, bool& handled) override;
    void OnTouchUp(const _Vector2<float>& point, bool& handled) override;
    void OnTouchUpHeldOutside(const _Vector2<float>& point, bool& handled) override;
    void OnTouchMoved(const _Vector2<float>& point, bool& handled) override;
    void OnTouchMovedOutside(const _Vector2<float>& point, bool& handled) override;

    Component* GetPage(int index) const;
    Component* GetPageAt(unsigned int index) const;
    void SetOrientation(ComponentCreditsOrientation::Type orientation);
    bool IsHorizontal() const { return m_orientation == ComponentCreditsOrientation::Horizontal; }
    void SetOrientedScrollPosition(float value);
    float GetOrientedScrollPosition() const;
    float GetMinScrollPos() const;
    float GetMaxScrollPos() const;
    void UpdateScrolling(float dt);
    MotionState GetMotionState() const { return static_cast<MotionState>(m_motionState); }
    float GetAxisVelocity() const { return IsHorizontal() ? m_velocity.x : m_velocity.y; }
    Component* GetPagesRoot() const { return m_pagesRoot.Get(); }
    ComponentGenericPage* GetPageTemplate() const { return m_pageTemplate.Get(); }

private:
    void ResizePageArray_Internal();
    void TouchDownHandler_Internal(const _Vector2<float>& point, bool obscured, bool& handled);
    float Axis(const _Vector2<float>& v) const { return IsHorizontal() ? v.x : v.y; }
    float Length(const ComponentVisual& visual) const { return IsHorizontal() ? visual.GetWidth() : visual.GetHeight(); }
    void ApplyOrientationName();

    UIProperty<int> m_numPages;
    UIProperty<bool> m_autoShowTemplate;
    // This and the next three are fractions applied once per update without regard to dt, so how
    // quickly the roll follows or slows depends on the update rate.
    UIProperty<float> m_draggedMovementDelta;
    UIProperty<float> m_outOfBoundsMovementDraggedDelta;
    UIProperty<float> m_outOfBoundsMovementDriftDelta;
    UIProperty<float> m_driftDelta;
    UIProperty<bool> m_autoScrollEnabled;
    // Distance per unit of dt; the sign gives the direction.
    UIProperty<float> m_autoScrollSpeed;
    UIProperty<bool> m_contentIsLooped;
    UIProperty<AsciiString> m_orientationName;
    UIProperty<bool> m_childrenCodeGenerated;

    // Entry n stands for the child SwipiePage_n. An entry does not keep its page alive and may
    // have become empty.
    std::vector<std::unique_ptr<GameCore::GameCoreEntityWeakPtr<Component>>> m_pages;
    GameCore::GameCoreEntityWeakPtr<ComponentGenericPage> m_pageTemplate;
    GameCore::GameCoreEntityWeakPtr<Component> m_pagesRoot;
    _Vector2<float> m_touchDownPosition{0.0f, 0.0f};
    _Vector2<float> m_touchPosition{0.0f, 0.0f};
    _Vector2<float> m_scrollAtTouchDown{0.0f, 0.0f};
    // The last step on the axis in use, without the pull back into the limits.
    _Vector2<float> m_velocity{0.0f, 0.0f};
    ComponentCreditsOrientation::Type m_orientation = ComponentCreditsOrientation::None;
    int32_t m_motionState = Idle;
    bool m_dragStarted = false;
};
} // namespace Plinth
