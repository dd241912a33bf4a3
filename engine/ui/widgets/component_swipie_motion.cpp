// Touches on the Swipie become motion of its scroll position: a drag that follows the finger past
// a threshold, a decaying drift, an eased snap to a page, an approach to a requested position and
// a pull-back of content beyond its range. Motion advances by fixed fractions per update.
#include "engine/ui/widgets/component_swipie.h"

#include "engine/ui/animation/ui_animation_lerp.h"
#include "engine/ui/core/lattice_util.h"
#include "engine/ui/core/user_interface_manager.h"

#include <algorithm>
#include <cmath>

namespace Plinth
{
namespace
{
constexpr float c_thresholdFloor = 3.0f;
} // namespace

float ComponentSwipie::StartThreshold() const
{
    return std::max(m_startMovementThreshold.GetValue(), c_thresholdFloor);
}

float ComponentSwipie::StopThreshold() const
{
    return m_stopMovementThreshold.GetValue();
}

// --- Touch handlers --------------------------------------------------------------------------------

void ComponentSwipie::OnTouchDown(const _Vector2<float>& point, bool& handled)
{
    ComponentGenericPageArray::OnTouchDown(point, handled);
    if (!GetMultiTouchEnabled())
        TouchDownHandler_Internal(point, false, handled);
}

void ComponentSwipie::OnTouchDownObscured(const _Vector2<float>& point, bool& handled)
{
    ComponentGenericPageArray::OnTouchDownObscured(point, handled);
    if (!GetMultiTouchEnabled())
        TouchDownHandler_Internal(point, true, handled);
}

void ComponentSwipie::TouchDownHandler_Internal(const _Vector2<float>& point, bool obscured, bool& handled)
{
    if (!IsEnabled() || !GetInputEnabledEntry()->GetValue())
    {
        handled = false;
        return;
    }
    if (!obscured)
        RequestFocus();
    DragBegin(point);
    UserInterfaceManager* manager = UserInterfaceManager::GetCurrent();
    m_dragTouchId = manager ? manager->GetCapturedPointerId() : 0u;
    handled = true;
}

void ComponentSwipie::OnTouchMoved(const _Vector2<float>& point, bool& handled)
{
    ComponentGenericPageArray::OnTouchMoved(point, handled);
    if (!ContainsFocus() || IsChildScrolling() || GetMultiTouchEnabled())
        return;
    DragContinue(point);
    if (IsScrolling() && !HasFocus())
        RequestFocus();
}

void ComponentSwipie::OnTouchMovedOutside(const _Vector2<float>& point, bool& handled)
{
    ComponentGenericPageArray::OnTouchMovedOutside(point, handled);
    if (!GetMultiTouchEnabled() && IsScrolling())
        DragContinue(point);
}

void ComponentSwipie::OnTouchUp(const _Vector2<float>& point, bool& handled)
{
    ComponentGenericPageArray::OnTouchUp(point, handled);
    if (IsEnabled() && GetInputEnabledEntry()->GetValue() && !GetMultiTouchEnabled())
    {
        DragEnd(point);
        m_dragTouchId = 0;
        handled = true;
        return;
    }
    handled = false;
}

void ComponentSwipie::OnTouchUpHeldOutside(const _Vector2<float>& point, bool& handled)
{
    ComponentGenericPageArray::OnTouchUpHeldOutside(point, handled);
    if (!GetMultiTouchEnabled())
    {
        DragEnd(point);
        m_dragTouchId = 0;
    }
}

void ComponentSwipie::OnMultiTouchDown(const UITouchInfo& touch, bool& handled)
{
    ComponentGenericPageArray::OnMultiTouchDown(touch, handled);
    if (m_dragTouchId != 0 || IsScrolling())
        return;
    DragBegin(ScreenToClient(_Vector2<float>(touch.position[0], touch.position[1])));
    m_dragTouchId = touch.touchId;
    handled = true;
}

void ComponentSwipie::OnMultiTouchMoved(const UITouchInfo& touch, bool& handled)
{
    ComponentGenericPageArray::OnMultiTouchMoved(touch, handled);
    if (touch.touchId != m_dragTouchId || IsChildScrolling())
        return;
    const ComponentGenericScrollingPane* ownerPane = TryCast<ComponentGenericScrollingPane>(touch.owner);
    if (touch.owner != this && ownerPane != nullptr && ownerPane->IsScrolling())
        return;
    DragContinue(ScreenToClient(_Vector2<float>(touch.position[0], touch.position[1])));
    if (IsScrolling() && touch.owner != this)
    {
        UserInterfaceManager* manager = UserInterfaceManager::GetCurrent();
        if (manager != nullptr)
        {
            if (Component* focused = manager->GetFocusedComponent(); focused != nullptr && focused != this)
                focused->DropFocus();
            manager->RequestTouchOwnership(touch.touchId, this);
        }
    }
    handled = true;
}

void ComponentSwipie::OnMultiTouchUp(const UITouchInfo& touch, bool& handled)
{
    ComponentGenericPageArray::OnMultiTouchUp(touch, handled);
    if (touch.touchId != m_dragTouchId)
        return;
    DragEnd(ScreenToClient(_Vector2<float>(touch.position[0], touch.position[1])));
    m_dragTouchId = 0;
    handled = true;
}

// --- Drag ------------------------------------------------------------------------------------------

void ComponentSwipie::DragBegin(const _Vector2<float>& point)
{
    m_dragStartTouch = point;
    m_lastTouch = point;
    m_dragStartScroll = GetScrollPosition();
    m_tappedPage = -1;
    Component* root = m_pagesRoot.Get();
    Component* hit = nullptr;
    if (root != nullptr && root->FindChildComponentAtPoint(ClientToScreen(point), hit))
    {
        const ComponentSwipiePage* page = TryCast<ComponentSwipiePage>(hit);
        if (page != nullptr && !page->IsSeparator() && !page->IsExcludedFromLayout())
            m_tappedPage = page->GetPageIndex();
    }
    m_velocity = _Vector2<float>(0.0f, 0.0f);
    m_scrollState = Idle;
    m_targetPage.SetValue(-1);
}

void ComponentSwipie::DragContinue(const _Vector2<float>& point)
{
    if (!IsScrolling())
    {
        if (std::fabs(Axis(point) - Axis(m_dragStartTouch)) < StartThreshold())
            return;
        m_scrollState = Dragged;
        // Re-based where the threshold was passed, so the content does not jump.
        m_dragStartTouch = point;
        m_lastTouch = point;
        m_dragStartScroll = GetScrollPosition();
        m_onDragStartedEvent.Raise(this);
    }
    m_lastTouch = point;
}

void ComponentSwipie::DragEnd(const _Vector2<float>& point)
{
    if (GetCanTapPages() && m_tappedPage >= 0 && PointInside(ClientToScreen(point)))
    {
        const int tapped = m_tappedPage;
        m_tappedPage = -1;
        OnChildPageTapped(tapped);
        if (!m_scrollToTappedPage.GetValue())
            RecalculateVelocityToLandOnPage();
    }
    else
    {
        if (IsScrolling())
            m_onDragStoppedEvent.Raise(this);
        RecalculateVelocityToLandOnPage();
    }
    DropFocus();
}

bool ComponentSwipie::GetCanTapPages() const
{
    if (IsScrolling())
        return false;
    return std::fabs(GetAxisVelocity()) < StartThreshold();
}

void ComponentSwipie::OnChildPageTapped(int index)
{
    if (!IsEnabled() || !GetInputEnabledEntry()->GetValue())
        return;
    bool handled = false;
    if (index == m_currentPage.GetValue())
    {
        m_onHighlightedPageTappedEvent.Raise(this, handled);
    }
    else
    {
        int page = index;
        m_onPageTappedEvent.Raise(this, page, handled);
        if (m_scrollToTappedPage.GetValue())
        {
            m_targetPage.SetValue(page);
            return;
        }
    }
    if (m_snapToPages.GetValue())
        RecalculateVelocityToLandOnPage();
}

void ComponentSwipie::OnChildPageTapped(ComponentSwipiePage* page)
{
    if (page == nullptr || !IsEnabled() || !GetInputEnabledEntry()->GetValue() || page->GetParentSwipie() != this)
        return;
    const int index = page->GetPageIndex();
    if (index >= 0 && index < GetNumPages())
        OnChildPageTapped(index);
}

// --- Landing -------------------------------------------------------------------------------------

float ComponentSwipie::ProjectDrift(float position, float velocity, float decay, float stopThreshold)
{
    // A decay of 1 keeps the speed for ever, so the projection would never end.
    if (!(decay >= 0.0f && decay < 1.0f))
        return position;
    float m = position;
    float v = velocity;
    while (!LatticeUtil::FloatZero(v, stopThreshold))
    {
        v *= decay;
        m += v;
    }
    return m;
}

void ComponentSwipie::RecalculateVelocityToLandOnPage()
{
    if (!m_snapToPages.GetValue() || m_pages.empty() || GetNumPages() == 0)
        return;
    float v = GetAxisVelocity();
    const int lo = GetMinPageIndex();
    const int hi = GetMaxPageIndex();
    m_targetPage.SetValue(-1);
    const float p = GetAxisScrollPosition();
    const float low = GetMinScrollPos();
    const float high = GetMaxScrollPos();
    int landing = 0;
    float resting = 0.0f;
    if (p < low)
    {
        v = 0.0f;
        landing = hi;
    }
    else if (p > high)
    {
        v = 0.0f;
        landing = lo;
    }
    else if (LatticeUtil::FloatZero(v, StopThreshold()))
    {
        GetClosestPageAtPosition(p, resting, landing);
        landing = std::clamp(landing, lo, hi);
    }
    else
    {
        float m = ProjectDrift(p, v, m_driftDelta.GetValue(), StopThreshold());
        if (m < low)
            landing = hi;
        else if (m > high)
            landing = lo;
        else
        {
            if (m_allowSwipieFlick.GetValue())
                m = GetCentreOfClosestPageExcluding(m, p);
            GetClosestPageAtPosition(m, resting, landing);
            landing = std::clamp(landing, lo, hi);
        }
    }
    if (IsHorizontal())
        m_velocity.x = v;
    else
        m_velocity.y = v;
    m_targetPage.SetValue(landing);
}

float ComponentSwipie::GetCentreOfClosestPageExcluding(float projected, float position) const
{
    float r = 0.0f;
    int a = -1;
    GetClosestPageAtPosition(projected, r, a);
    float ignored = 0.0f;
    int b = -1;
    GetClosestPageAtPosition(position, ignored, b);
    if (a != b)
        return r;
    if ((position > projected) == (r < position))
        return r;
    const int step = projected > position ? -1 : 1;
    const int count = static_cast<int>(std::min<size_t>(m_pages.size(), GetNumPages()));
    for (int i = a + step; i >= 0 && i < count; i += step)
    {
        const ComponentSwipiePage* page = GetPageAtReadOnly(static_cast<unsigned int>(i));
        if (page != nullptr && !page->IsExcludedFromLayout())
            return GetPageScrollPosition(static_cast<unsigned int>(i));
    }
    return r;
}

// --- Per-frame motion ------------------------------------------------------------------------------

void ComponentSwipie::UpdateScrolling(float dt)
{
    const float viewport = GetSwipieScrolledDimension();
    const float length = GetScrollableSpaceLength();
    if (m_necLock.GetValue() && length < viewport + 0.001f)
    {
        m_velocity = _Vector2<float>(0.0f, 0.0f);
        SetAxisScrollPosition((viewport - length) * m_necAlign.GetValue());
        m_scrollState = Idle;
        return;
    }
    const float p = GetAxisScrollPosition();
    const float low = GetMinScrollPos();
    const float high = GetMaxScrollPos();
    const UserInterfaceManager* manager = UserInterfaceManager::GetCurrent();
    const bool held = manager != nullptr && manager->GetPointerTouchInfo().state == 1;
    if (m_scrollState == Dragged && !held)
    {
        m_scrollState = Drifting;
        if (p < low || p > high)
            m_velocity = _Vector2<float>(0.0f, 0.0f);
    }
    const float e = StopThreshold();
    float m = 0.0f;
    switch (m_scrollState)
    {
    case Dragged:
        m = m_draggedMovementDelta.GetValue() * (Axis(m_dragStartScroll) + (Axis(m_lastTouch) - Axis(m_dragStartTouch)) - p);
        break;
    case Drifting:
        m = m_driftDelta.GetValue() * GetAxisVelocity();
        break;
    case ScrollTo:
    {
        const float c = m_scrollToTarget <= low ? low : std::min(m_scrollToTarget, high);
        m = m_scrollToDelta.GetValue() * (c - p);
        break;
    }
    default:
        break;
    }
    const float q = p + m;
    const float f = m_scrollState == Dragged ? m_outOfBoundsMovementDraggedDelta.GetValue()
                                             : m_outOfBoundsMovementDriftDelta.GetValue();
    float k = q < low ? f * (low - q) : q > high ? f * (high - q) : 0.0f;
    if (m_scrollState == ScrollTo)
    {
        if (LatticeUtil::FloatZero(m, e))
        {
            if (m_snapToPages.GetValue())
            {
                GetClosestPageAtPosition(p, m_snapTargetPosition, m_snapPageIndex);
                m_targetPage.SetValue(m_snapPageIndex);
            }
            else
            {
                m_scrollState = Idle;
                m = 0.0f;
            }
        }
        if (k != 0.0f)
        {
            m_scrollState = Idle;
            m = 0.0f;
        }
    }
    else if (m_scrollState == SnapToPage && m_snapToPages.GetValue())
    {
        const float c = m_snapTargetPosition <= low ? low : std::min(m_snapTargetPosition, high);
        m_snapElapsed += dt;
        if (m_snapDuration <= 0.0f || m_snapDuration <= m_snapElapsed)
        {
            SetAxisScrollPosition(c);
            m_scrollState = Idle;
            if (IsHorizontal())
                m_velocity.x = 0.0f;
            else
                m_velocity.y = 0.0f;
            return;
        }
        m = m_snapStartPosition +
            (c - m_snapStartPosition) * UIAnimationLerp::LerpFactor(m_snapLerpMode, m_snapElapsed / m_snapDuration) - p;
        k = 0.0f;
    }
    if (m_scrollState == Drifting && LatticeUtil::FloatZero(m, e) && LatticeUtil::FloatZero(k, e))
    {
        m_scrollState = Idle;
        m = 0.0f;
    }
    if (IsHorizontal())
        m_velocity.x = m;
    else
        m_velocity.y = m;
    if (m + k != 0.0f)
        SetAxisScrollPosition(p + m + k);
}
} // namespace Plinth
