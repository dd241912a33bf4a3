/*
 * Scrolls a strip of items by moving their shared parent, the content, and shifting single items
 * back to the entry side once they have left the marquee. Loading finds or creates the content and
 * turns the on-load settings into request flags, which the next Update carries out and clears.
 * Update then steps the content, works out the direction from how far it really moved, and wraps
 * items that lie outside. The last recorded content position links these steps: loading and
 * resetting set it too, so that neither counts as movement.
 */
#include "engine/ui/widgets/component_marquee.h"

#include "engine/ui/core/entity_system.h"
#include "engine/ui/core/lattice_util.h"
#include "engine/ui/core/user_interface_manager.h"

#include <algorithm>
#include <cmath>

namespace Plinth
{
namespace
{
// Serves both for speeds and for the content's movement between two recorded positions.
constexpr float c_tolerance = 0.0001f;

// Looks at the component and its direct children only. Selecting the marquee or its content holds
// the scrolling, while selecting an item inside the content does not.
bool AnySelected(const Component& component)
{
    if (component.IsSelected())
        return true;
    for (Component* child = component.GetFirstChild(); child != nullptr; child = child->GetNextSibling())
        if (child->IsSelected())
            return true;
    return false;
}

// Touching edges count as outside.
bool Overlaps(const PlinthRectangleT<float>& a, const PlinthRectangleT<float>& b)
{
    // The strict comparisons matter to wrapping: an item parked exactly against the entry edge is
    // still outside, and WrapAxis then gives it an offset of 0.
    return a.left < b.right && a.right > b.left && a.top < b.bottom && a.bottom > b.top;
}
} // namespace

UIComponentTypeInfo ComponentMarquee::TypeInfo("ComponentMarquee", GenerateCustomTypeId(), 1,
                                               &ComponentMarquee::GetContracts, &ComponentVisual::TypeInfo,
                                               new GameCore::Entities::EntityBuilder<ComponentMarquee>(
                                                   "ComponentMarquee"));

void ComponentMarquee::GetContracts(UIComponentTypeInfo::EntityContractSets& sets)
{
    Component::GetContracts(sets);
}

ComponentMarquee::ComponentMarquee()
{
    // The entry pointers start null and are filled here; the other methods read them unchecked.
    UIPropertyMap& map = GetPropertyMap();
    map.SetProperty<int>(UIPropertyMap::Name("marqueeSpacing"), 5, &m_spacing);
    map.SetProperty<_Vector2<float>>(UIPropertyMap::Name("marqueeScrollSpeed"), _Vector2<float>(5.0f, 0.0f), &m_speed);
    map.SetProperty<bool>(UIPropertyMap::Name("autoLayoutOnLoad"), false, &m_autoLayoutOnLoad);
    map.SetProperty<bool>(UIPropertyMap::Name("performAutoLayout"), false, &m_performAutoLayout);
    map.SetProperty<bool>(UIPropertyMap::Name("resetMarqueeContent"), false, &m_resetContent);
    map.SetProperty<bool>(UIPropertyMap::Name("resetMarqueeContentOnLoad"), false, &m_resetContentOnLoad);
}

void ComponentMarquee::OnFinishedLoading()
{
    ComponentVisual::OnFinishedLoading();
    Component* found = FindChildComponent(AsciiString("content"));
    if (found == nullptr)
    {
        if (UserInterfaceManager* manager = UserInterfaceManager::GetCurrent())
            found = manager->CreateComponent<ComponentVisual>(this, AsciiString("content"));
    }
    else
        found = Component::ConvertComponentToType<ComponentVisual>(found);
    // Can stay null when no content could be found or made, hence the null checks in the other
    // methods.
    m_content = TryCast<ComponentVisual>(found);
    if (m_content != nullptr)
    {
        // The content is looked up by name at load and then held as a plain pointer, so a rename
        // would break the next lookup and a deletion would leave the pointer dangling.
        m_content->SetCanRename(false);
        m_content->SetCanDelete(false);
        const _Vector3<float>& p = m_content->GetPosition();
        // Without this baseline the first Update would take the loaded position for movement.
        m_lastContentPosition = _Vector2<float>(p.x, p.y);
    }
    // Only requests the work; items added between loading and the first Update are therefore laid
    // out as well.
    m_performAutoLayout->SetValue(m_autoLayoutOnLoad->GetValue());
    m_resetContent->SetValue(m_resetContentOnLoad->GetValue());
}

// Puts the content back at its origin. Wrapped items keep their own positions unless layOut is
// true.
void ComponentMarquee::ResetContent(bool layOut)
{
    m_resetContent->SetValue(false);
    if (m_content != nullptr)
        m_content->SetPosition(_Vector3<float>(0.0f, 0.0f, 0.0f));
    m_lastContentPosition = _Vector2<float>(0.0f, 0.0f);
    if (layOut)
        PerformAutoLayout();
}

// Places the items one after another from the origin, against the direction of travel. At speed
// (5, 0) and spacing 5, items 30 wide land at x = 0, -35 and -70. Any vertical speed makes a
// column, even with a horizontal one beside it; with no speed the row runs to the right.
void ComponentMarquee::PerformAutoLayout()
{
    m_performAutoLayout->SetValue(false);
    if (m_content == nullptr)
        return;
    const _Vector2<float>& speed = m_speed->GetValue();
    const int sx = LatticeUtil::CompareFloats(speed.x, 0.0f, c_tolerance);
    const int sy = LatticeUtil::CompareFloats(speed.y, 0.0f, c_tolerance);
    const float spacing = float(m_spacing->GetValue());
    float x = 0.0f;
    float y = 0.0f;
    for (Component* child = m_content->GetFirstChild(); child != nullptr; child = child->GetNextSibling())
    {
        ComponentVisual* item = TryCast<ComponentVisual>(child);
        if (item == nullptr)
            continue;
        item->SetPosition(_Vector3<float>(x, y, 0.0f));
        const PlinthRectangleT<float> bounds = item->GetLocalBounds();
        if (sy != 0)
            y += -float(sy) * (spacing + (bounds.bottom - bounds.top));
        else
            x += (spacing + (bounds.right - bounds.left)) * (sx != 0 ? -float(sx) : 1.0f);
    }
}

// Returns 0 for sign 0 and for an item already waiting beyond the entry edge.
float ComponentMarquee::WrapAxis(int sign, float nearEdge, float farEdge, float itemNear, float itemFar, float step)
{
    // sign 1: the item left past the far edge (right or bottom) and comes back before the near
    // one; -1 the other way round. A step that is not above 0 could never bring it back, so the
    // item goes straight to the edge instead.
    float offset = 0.0f;
    if (sign > 0)
    {
        // Whole steps, counted rather than looped: a tiny step over a long way would take ages.
        if (step > 0.0f && itemNear > farEdge)
            offset -= step * std::ceil((itemNear - farEdge) / step);
        // Whole steps may end inside the marquee, where the item would pop into view, so it is
        // pushed out until it just touches the entry edge.
        if (itemFar + offset > nearEdge)
            offset -= itemFar + offset - nearEdge;
    }
    else if (sign < 0)
    {
        if (step > 0.0f && itemFar < nearEdge)
            offset += step * std::ceil((nearEdge - itemFar) / step);
        // Moving left with edges 100 and 200 and a step of 105, an item at 60..90 takes one step
        // to 165..195, then 35 more to start at 200.
        if (itemNear + offset < farEdge)
            offset += farEdge - (itemNear + offset);
    }
    return offset;
}

void ComponentMarquee::Update(float dt)
{
    ComponentVisual::Update(dt);
    if (m_resetContent->GetValue())
        ResetContent(m_autoLayoutOnLoad->GetValue());
    if (m_performAutoLayout->GetValue())
        PerformAutoLayout();
    if (m_content == nullptr)
        return;
    // A copy taken before this frame's step, so the comparison below sees the movement up to the
    // previous frame.
    const _Vector3<float> p = m_content->GetPosition();
    const _Vector2<float>& speed = m_speed->GetValue();
    if (!AnySelected(*this))
        m_content->SetPosition(_Vector3<float>(p.x + speed.x * dt, p.y + speed.y * dt, p.z));
    const int mx = LatticeUtil::CompareFloats(p.x - m_lastContentPosition.x, 0.0f, c_tolerance);
    const int my = LatticeUtil::CompareFloats(p.y - m_lastContentPosition.y, 0.0f, c_tolerance);
    // Returning before the position is recorded lets tiny moves add up: at 0.00004 a frame, the
    // third frame passes the tolerance.
    if (mx == 0 && my == 0)
        return;
    m_lastContentPosition = _Vector2<float>(p.x, p.y);

    bool any = false;
    PlinthRectangleT<float> extent;
    for (Component* child = m_content->GetFirstChild(); child != nullptr; child = child->GetNextSibling())
    {
        const ComponentVisual* item = TryCast<ComponentVisual>(child);
        if (item == nullptr)
            continue;
        const PlinthRectangleT<float> b = item->GetLocalBounds();
        if (!any)
            extent = b;
        else
        {
            extent.left = std::min(extent.left, b.left);
            extent.top = std::min(extent.top, b.top);
            extent.right = std::max(extent.right, b.right);
            extent.bottom = std::max(extent.bottom, b.bottom);
        }
        any = true;
    }
    if (!any)
        return;
    const float spacing = float(m_spacing->GetValue());
    // Three items 30 wide with spacing 5 span 100, giving a step of 105. A negative spacing wider
    // than the span makes it negative, which WrapAxis handles.
    const float stepX = (extent.right - extent.left) + spacing;
    const float stepY = (extent.bottom - extent.top) + spacing;
    const PlinthRectangleT<float> m = GetScreenBounds();
    // Needs a second pass, as the step depends on the extent of all the items.
    for (Component* child = m_content->GetFirstChild(); child != nullptr; child = child->GetNextSibling())
    {
        ComponentVisual* item = TryCast<ComponentVisual>(child);
        if (item == nullptr)
            continue;
        const PlinthRectangleT<float> c = item->GetScreenBounds();
        if (Overlaps(c, m))
            continue;
        // Moving right the far edge is the marquee's right one and the item comes back at its
        // left; moving left the other way round.
        const float dx = mx > 0 ? WrapAxis(1, m.left, m.right, c.left, c.right, stepX)
                                : WrapAxis(mx, m.left, m.right, c.left, c.right, stepX);
        const float dy = my > 0 ? WrapAxis(1, m.top, m.bottom, c.top, c.bottom, stepY)
                                : WrapAxis(my, m.top, m.bottom, c.top, c.bottom, stepY);
        if (dx == 0.0f && dy == 0.0f)
            continue;
        const _Vector3<float>& at = item->GetPosition();
        item->SetPosition(_Vector3<float>(at.x + dx, at.y + dy, at.z));
    }
}
} // namespace Plinth
