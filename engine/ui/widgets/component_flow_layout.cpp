/*
 * Places child items in a row with two walks over the same set of children: the first measures the
 * total width and greatest height, the second moves each item. ForEachItem decides for both walks
 * what counts as an item, so measuring and placing cannot disagree. A changed alignment is
 * clamped, stored back and followed by a layout invalidation; PerformLayout does the placing.
 */
#include "engine/ui/widgets/component_flow_layout.h"

#include "engine/ui/core/entity_system.h"

#include <algorithm>

namespace Plinth
{
namespace
{
_Vector2<float> ClampAlignment(const _Vector2<float>& value)
{
    return _Vector2<float>(std::clamp(value.x, 0.0f, 1.0f), std::clamp(value.y, 0.0f, 1.0f));
}

// Depth first in child order: an enabled visual component is an item and its children are not
// entered; a disabled one is passed over with everything below it.
template <typename Visit>
void ForEachItem(Component& parent, const Visit& visit)
{
    // The next sibling is read after the visit, so a visitor must not move or remove the child it
    // is given.
    for (Component* child = parent.GetFirstChild(); child != nullptr; child = child->GetNextSibling())
    {
        if (!child->IsEnabled())
            continue;
        // A component that is not visual takes no place of its own, but its children join the row
        // as if they were direct children.
        if (ComponentVisual* visual = Component::TryCast<ComponentVisual>(child))
            visit(*visual);
        else
            ForEachItem(*child, visit);
    }
}
} // namespace

UIComponentTypeInfo
    ComponentFlow::TypeInfo("ComponentFlow", GenerateCustomTypeId(), 1, &ComponentFlow::GetContracts,
                            &ComponentVisual::TypeInfo,
                            new GameCore::Entities::EntityBuilder<ComponentFlow>("ComponentFlow"));

void ComponentFlow::GetContracts(UIComponentTypeInfo::EntityContractSets& sets)
{
    Component::GetContracts(sets);
}

ComponentFlow::ComponentFlow()
{
    m_contentAlignment.Init(this, UIPropertyMap::Name("contentAlignment"), _Vector2<float>(0.0f, 0.0f));
}

void ComponentFlow::OnFinishedLoading()
{
    ComponentVisual::OnFinishedLoading();
}

void ComponentFlow::OnPropertyChanged(const UIPropertyMapEntryGeneric* entry)
{
    ComponentVisual::OnPropertyChanged(entry);
    if (entry == nullptr || entry != m_contentAlignment.GetEntry())
        return;
    const _Vector2<float> clamped = ClampAlignment(m_contentAlignment.GetValue());
    // An alignment of (1.5, -0.2) is stored back as (1, 0). The comparison stops the writing once
    // the value is in range, so a change notice caused by this write does not write again.
    if (clamped.x != m_contentAlignment.GetValue().x || clamped.y != m_contentAlignment.GetValue().y)
        m_contentAlignment.SetValue(clamped);
    InvalidateLayout();
}

void ComponentFlow::PerformLayout()
{
    ComponentVisual::PerformLayout();
    if (!IsEnabled())
        return;
    const PlinthRectangleT<float> bounds = GetClientSpaceLayoutBounds();
    const float width = bounds.right - bounds.left;
    const float height = bounds.bottom - bounds.top;
    // Clamped again, so that the layout does not rely on the stored value having passed through
    // OnPropertyChanged.
    const _Vector2<float> alignment = ClampAlignment(m_contentAlignment.GetValue());

    float total = 0.0f;
    float tallest = 0.0f;
    int count = 0;
    ForEachItem(*this,
                [&](ComponentVisual& item)
                {
                    const PlinthRectangleT<float> local = item.GetLocalBounds();
                    total += local.right - local.left;
                    tallest = std::max(tallest, local.bottom - local.top);
                    ++count;
                });
    if (count == 0)
        return;

    // In a width of 300, items of 50 and 70 with alignment 0.5 start at (300 - 120) * 0.5 = 90,
    // and the second sits at 140. A row wider than the rectangle makes the free space negative, so
    // any alignment above 0 pushes its start past the left edge.
    float x = (width - total) * alignment.x;
    const float top = (height - tallest) * alignment.y;
    ForEachItem(*this,
                [&](ComponentVisual& item)
                {
                    const PlinthRectangleT<float> local = item.GetLocalBounds();
                    const float itemHeight = local.bottom - local.top;
                    const _Vector3<float>& at = item.GetPosition();
                    // The position is shifted by the distance from the present edge to the wanted
                    // one, which keeps an item's offset between the two: position 20 with left
                    // edge 15 and x = 90 gives 95. A height of 20 beside a tallest of 40 adds 10
                    // for centring.
                    item.SetPosition(_Vector3<float>(
                        at.x + x - local.left, at.y + top + (tallest - itemHeight) * 0.5f - local.top, at.z));
                    x += local.right - local.left;
                });
}
} // namespace Plinth
