/*
 * Keeps one dot child per page of the parent Swipie and shows which page is current. Each update
 * compares the dots with the page count: if they agree, it refreshes which dots are active, and if
 * not, or if a dot was removed, it rebuilds the row by reusing children found by name and cloning
 * a hidden template for the rest. Layout then centres the active dots, and the update ends by
 * animating or tinting them. Slots hold weak pointers, so a dot may vanish between updates and is
 * tested for null before use. Touches travel the other way, as a new value in the Swipie's
 * "targetPage" property.
 */
#include "engine/ui/widgets/component_swipie_dots.h"

#include "engine/ui/core/entity_system.h"
#include "engine/ui/core/lattice_util.h"
#include "engine/ui/core/user_interface_manager.h"
#include "engine/ui/widgets/component_quad.h"
#include "engine/ui/widgets/component_swipie.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace Plinth
{
namespace
{
Component* DirectChildNamed(const Component* parent, const AsciiString& wanted)
{
    for (Component* child = parent->GetFirstChild(); child != nullptr; child = child->GetNextSibling())
    {
        if (child->GetId().EqualsI(wanted))
            return child;
    }
    return nullptr;
}

// Keeps a rate taken from a property between 0.0001 and 1 before it reaches the tween: 0 becomes
// 0.0001 and 3 becomes 1.
float ClampRate(float rate)
{
    return rate < 0.0001f ? 0.0001f : rate > 1.0f ? 1.0f : rate;
}
} // namespace

UIComponentTypeInfo ComponentSwipieDotsContainer::TypeInfo(
    "ComponentSwipieDotsContainer", GenerateCustomTypeId(), 1, &ComponentSwipieDotsContainer::GetContracts,
    &ComponentVisual::TypeInfo,
    new GameCore::Entities::EntityBuilder<ComponentSwipieDotsContainer>("ComponentSwipieDotsContainer"));

void ComponentSwipieDotsContainer::GetContracts(UIComponentTypeInfo::EntityContractSets& sets)
{
    Component::GetContracts(sets);
}

// Both default colours are opaque, with alpha in the top byte. The rates set how fast Update moves
// a dot towards each colour, and matter only for dots with no animation to play.
ComponentSwipieDotsContainer::ComponentSwipieDotsContainer()
{
    m_dimmedColour.Init(this, UIPropertyMap::Name("dimmedColour"), Colour(0xFF8F8F8Fu));
    m_highlightedColour.Init(this, UIPropertyMap::Name("highlightedColour"), Colour(0xFFFFFFFFu));
    m_dimmingRate.Init(this, UIPropertyMap::Name("dimmingRate"), 0.35f);
    m_highlightingRate.Init(this, UIPropertyMap::Name("highlightingRate"), 0.45f);
    m_dotAnimationHighlighted.Init(this, UIPropertyMap::Name("dotAnimationHighlighted"), AsciiString());
    m_dotAnimationNotHighlighted.Init(this, UIPropertyMap::Name("dotAnimationNotHighlighted"), AsciiString());
}

ComponentSwipie* ComponentSwipieDotsContainer::GetSwipie() const
{
    return TryCast<ComponentSwipie>(GetParent());
}

// Goes by the slots, not by name, so the template and other children do not count as dots.
bool ComponentSwipieDotsContainer::IsDotComponent(const Component* component) const
{
    if (component == nullptr)
        return false;
    for (const DotSlot& slot : m_dots)
    {
        if (slot.dot->Get() == component)
            return true;
    }
    return false;
}

// Brings the dots into line with the page count. Without a Swipie parent or a manager it returns
// with the dirty flag untouched, so Update tries again.
void ComponentSwipieDotsContainer::RebuildCachedDotsArray()
{
    ComponentSwipie* swipie = GetSwipie();
    UserInterfaceManager* manager = UserInterfaceManager::GetCurrent();
    if (swipie == nullptr || manager == nullptr)
        return;
    if (!m_dotTemplate)
    {
        // A child already named "dotTemplate" is used as it stands; the default look below is
        // built only when there is none.
        ComponentVisual* made = TryCast<ComponentVisual>(DirectChildNamed(this, AsciiString("dotTemplate")));
        if (made == nullptr)
        {
            made = manager->CreateComponent<ComponentVisual>(this, AsciiString("dotTemplate"));
            if (made != nullptr)
            {
                const PlinthRectangleT<float> client = GetClientBounds();
                // The template is a square as tall as the row but at least 15: a row 25 high gives
                // 25, a row 10 high gives 15.
                const float side = std::max(client.bottom - client.top, 15.0f);
                made->SetSize(_Vector2<float>(side, side));
                made->SetLayoutMargins(PlinthRectangleT<float>(5.0f, 5.0f, 5.0f, 5.0f));
                Component* icon = DirectChildNamed(made, AsciiString("dotIconQuad"));
                ComponentQuad* quad = icon == nullptr
                                          ? manager->CreateComponent<ComponentQuad>(made, AsciiString("dotIconQuad"))
                                          : ConvertComponentToType<ComponentQuad>(icon);
                if (quad != nullptr)
                {
                    quad->SetSize(_Vector2<float>(5.0f, 5.0f));
                    quad->SetDock(Lattice::UIDock::Fill);
                }
            }
        }
        m_dotTemplate.Set(made);
    }
    // The template is never shown itself: dots are clones of it.
    if (ComponentVisual* dotTemplate = m_dotTemplate.Get())
        dotTemplate->SetEnabled(false);
    const size_t count = static_cast<size_t>(swipie->GetNumPages());
    // Surplus dots go from the end. Deletion is allowed first because dots are otherwise locked
    // against it. Once its slot is popped, a dot whose removal is reported later no longer matches
    // IsDotComponent and does not cause another rebuild.
    while (m_dots.size() > count)
    {
        if (ComponentVisual* dot = m_dots.back().dot->Get())
        {
            dot->SetCanDelete(true);
            manager->MarkComponentForDelete(dot);
        }
        m_dots.pop_back();
    }
    // Only the slots are dropped here. The child components remain, and the loop below finds them
    // again as "dot_0", "dot_1" and so on.
    m_dots.clear();
    for (size_t i = 0; i < count; ++i)
    {
        const std::string name = "dot_" + std::to_string(i);
        Component* existing = DirectChildNamed(this, AsciiString(name.c_str()));
        ComponentVisual* dot = nullptr;
        // A child already marked for deletion must not be taken back, so a fresh clone is made in
        // its place.
        if (existing != nullptr && !existing->IsMarkedForDeletion())
            dot = ConvertComponentToType<ComponentVisual>(existing);
        else if (const ComponentVisual* source = m_dotTemplate.Get())
        {
            dot = TryCast<ComponentVisual>(source->Clone());
            if (dot != nullptr)
            {
                // Renaming is opened for the clone to get its own name and closed again below,
                // since the next rebuild finds the dot by that name.
                dot->SetCanRename(true);
                dot->SetId(AsciiString(name.c_str()));
                AddChild(dot, GameCore::HierarchyChangeReason::Detach);
            }
        }
        // Stopping early leaves fewer slots than pages, which Update notices by the count, so it
        // rebuilds again next time.
        if (dot == nullptr)
            break;
        dot->SetCanRename(false);
        dot->SetCanDelete(false);
        // Dots follow from the page count and are made again at run time, so they stay out of the
        // saved screen.
        dot->SetIsIncludedInSave(false);
        dot->FinishLoading(true);
        const ComponentSwipiePage* page = swipie->GetPageAt(static_cast<unsigned int>(i));
        const bool active = page != nullptr && page->IsPageActive();
        dot->SetEnabled(active);
        DotSlot slot;
        slot.dot = std::make_unique<GameCore::GameCoreEntityWeakPtr<ComponentVisual>>(dot);
        slot.active = active;
        m_dots.push_back(std::move(slot));
    }
    m_dotsDirty = 0;
    InvalidateLayout();
}

// An unchanged state returns early, so Update can call this for each dot on each update without
// invalidating the layout. An index past the end is ignored.
void ComponentSwipieDotsContainer::SetDotActive(unsigned int index, bool active)
{
    if (index >= m_dots.size() || m_dots[index].active == active)
        return;
    m_dots[index].active = active;
    if (ComponentVisual* dot = m_dots[index].dot->Get())
        dot->SetEnabled(active);
    InvalidateLayout();
}

void ComponentSwipieDotsContainer::Update(float dt)
{
    ComponentVisual::Update(dt);
    ComponentSwipie* swipie = GetSwipie();
    if (swipie == nullptr)
        return;
    const size_t count = static_cast<size_t>(swipie->GetNumPages());
    if (m_dotsDirty == 0 && m_dots.size() == count)
    {
        for (size_t i = 0; i < count; ++i)
        {
            const ComponentSwipiePage* page = swipie->GetPageAt(static_cast<unsigned int>(i));
            SetDotActive(static_cast<unsigned int>(i), page != nullptr && page->IsPageActive());
        }
        UpdateLayout();
    }
    else
    {
        RebuildCachedDotsArray();
    }
    const int current = swipie->GetCurrentPage();
    // The old page is kept aside before the member is overwritten, because the loop needs both.
    // The member starts at -1, so the first update with a valid page counts as a change.
    const int previous = m_lastCurrentPage;
    m_lastCurrentPage = current;
    const AsciiString& on = m_dotAnimationHighlighted.GetValue();
    const AsciiString& off = m_dotAnimationNotHighlighted.GetValue();
    for (size_t i = 0; i < m_dots.size(); ++i)
    {
        ComponentVisual* dot = m_dots[i].dot->Get();
        if (dot == nullptr)
            continue;
        const bool highlighted = static_cast<int>(i) == current;
        const AsciiString& play = highlighted ? on : off;
        const AsciiString& other = highlighted ? off : on;
        // With an animation set for its state, a dot plays it only when the current page changes,
        // and its colour is left alone. The two states are judged separately: if only the
        // highlighted one has an animation, the other dots still tween their colour.
        if (!play.IsEmpty())
        {
            if (current != previous)
            {
                if (!other.IsEmpty())
                    dot->StopAnimation(other, true);
                dot->PlayAnimation(play, true);
            }
            continue;
        }
        const Colour target = highlighted ? m_highlightedColour.GetValue() : m_dimmedColour.GetValue();
        const float rate = ClampRate(highlighted ? m_highlightingRate.GetValue() : m_dimmingRate.GetValue());
        dot->SetColour(LatticeUtil::TweenWithDT(dot->GetColour(), target, rate, dt));
    }
}

void ComponentSwipieDotsContainer::OnChildRemoved(Component* child)
{
    ComponentVisual::OnChildRemoved(child);
    // Only marks the row; the rebuild waits for the next Update instead of changing children
    // during a removal.
    if (IsDotComponent(child))
        m_dotsDirty = 1;
}

// Inactive dots take no room. In a row 200 wide, three active dots of 15 total 45 and start at
// 77.5, 92.5 and 107.5. If the dots are wider than the row the start turns negative and they stick
// out equally on both sides.
void ComponentSwipieDotsContainer::PerformLayout()
{
    ComponentVisual::PerformLayout();
    if (m_dots.empty())
        return;
    float total = 0.0f;
    for (const DotSlot& slot : m_dots)
    {
        if (const ComponentVisual* dot = slot.dot->Get(); dot != nullptr && slot.active)
        {
            const PlinthRectangleT<float> bounds = dot->GetLocalBounds();
            total += bounds.right - bounds.left;
        }
    }
    const PlinthRectangleT<float> client = GetClientBounds();
    const float width = std::max(client.right - client.left, 0.0f);
    float x = client.left + (width - total) / 2.0f;
    for (const DotSlot& slot : m_dots)
    {
        ComponentVisual* dot = slot.dot->Get();
        if (dot == nullptr || !slot.active)
            continue;
        const PlinthRectangleT<float> bounds = dot->GetLocalBounds();
        dot->SetLocalTopLeft(_Vector3<float>(x, client.top, 0.0f));
        x += bounds.right - bounds.left;
    }
}

void ComponentSwipieDotsContainer::OnTouchDown(const _Vector2<float>& point, bool& handled)
{
    ComponentVisual::OnTouchDown(point, handled);
    if (GetSwipie() == nullptr || m_dots.empty())
        return;
    handled = true;
    RequestFocus();
}

// What counts is the side of the current dot that was tapped, not which dot was hit, so a tap
// moves one page at most. With the current dot from 100 to 120, a touch at 120 or beyond asks for
// the next page and one at 100 or less for the previous; between them the touch is handled but
// nothing moves.
void ComponentSwipieDotsContainer::OnTouchUp(const _Vector2<float>& point, bool& handled)
{
    ComponentVisual::OnTouchUp(point, handled);
    ComponentSwipie* swipie = GetSwipie();
    if (swipie == nullptr || m_dots.empty())
        return;
    const int current = swipie->GetCurrentPage();
    if (current < 0 || static_cast<size_t>(current) >= m_dots.size())
        return;
    handled = true;
    const ComponentVisual* dot = m_dots[static_cast<size_t>(current)].dot->Get();
    if (dot == nullptr)
        return;
    const PlinthRectangleT<float> screen = dot->GetScreenBounds();
    // The bounds come in screen coordinates while the touch point is compared in the row's own, so
    // the centre is converted first.
    const _Vector2<float> centre =
        ScreenToClient(_Vector2<float>((screen.left + screen.right) / 2.0f, (screen.top + screen.bottom) / 2.0f));
    const float tolerance = std::fabs(screen.right - screen.left) / 2.0f;
    UIPropertyMapEntry<int>* target = swipie->GetPropertyMap().GetProperty<int>(AsciiString("targetPage"));
    if (point.x - centre.x >= tolerance)
    {
        if (current + 1 < swipie->GetNumPages())
            target->SetValue(current + 1);
    }
    else if (centre.x - point.x >= tolerance)
    {
        if (current > 0)
            target->SetValue(current - 1);
    }
}
} // namespace Plinth
