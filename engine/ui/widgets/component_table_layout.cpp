#include "engine/ui/widgets/component_table_layout.h"

#include "engine/ui/core/entity_system.h"

#include <cmath>
#include <cstdint>
#include <vector>

namespace Plinth
{
namespace
{
// Sizes round up unless they are within 0.05 below a whole unit, so a 30.06 row takes 31. Sizes
// past any screen's (or not numbers at all) are held to what a float counts exactly, so the cast
// stays defined.
int32_t Snap(float value)
{
    constexpr float c_largest = 16777216.0f;
    const float snapped = value + 0.95f;
    if (!(snapped > -c_largest))
        return snapped < 0.0f ? -16777216 : 0;
    return static_cast<int32_t>(snapped < c_largest ? snapped : c_largest);
}

void ResetPlacement(ComponentVisual& component, const _Vector3<float>& position)
{
    component.SetRotation(ComponentRotation(0.0f, 0.0f, 0.0f));
    component.SetScale(_Vector3<float>(1.0f, 1.0f, 1.0f));
    component.SetPosition(position);
    component.SetDock(Lattice::UIDock::None);
}
} // namespace

UIComponentTypeInfo ComponentTableLayout::TypeInfo(
    "ComponentTableLayout", GenerateCustomTypeId(), 1, &ComponentTableLayout::GetContracts,
    &ComponentVisual::TypeInfo,
    new GameCore::Entities::EntityBuilder<ComponentTableLayout>("ComponentTableLayout"));

UIComponentTypeInfo ComponentTableRow::TypeInfo(
    "ComponentTableRow", GenerateCustomTypeId(), 1, &ComponentTableRow::GetContracts,
    &ComponentVisual::TypeInfo,
    new GameCore::Entities::EntityBuilder<ComponentTableRow>("ComponentTableRow"));

void ComponentTableLayout::GetContracts(UIComponentTypeInfo::EntityContractSets& sets)
{
    Component::GetContracts(sets);
}

void ComponentTableRow::GetContracts(UIComponentTypeInfo::EntityContractSets& sets)
{
    Component::GetContracts(sets);
}

ComponentTableLayout::ComponentTableLayout()
{
    m_autoSizeColumnsToFit.Init(this, UIPropertyMap::Name("autoSizeColumnsToFit"), false);
    m_autoSizeContainerWidth.Init(this, UIPropertyMap::Name("autoSizeContainerWidth"), false);
    m_autoSizeContainerHeight.Init(this, UIPropertyMap::Name("autoSizeContainerHeight"), false);
}

void ComponentTableLayout::OnPropertyChanged(const UIPropertyMapEntryGeneric* entry)
{
    ComponentVisual::OnPropertyChanged(entry);
    if (entry == nullptr || !IsLoaded())
        return;
    if (entry == m_autoSizeColumnsToFit.GetEntry() || entry == m_autoSizeContainerWidth.GetEntry() ||
        entry == m_autoSizeContainerHeight.GetEntry())
        InvalidateLayout();
}

void ComponentTableLayout::PerformLayout()
{
    ComponentVisual::PerformLayout();
    PerformTableLayout();
}

void ComponentTableLayout::PerformTableLayout()
{
    // Layout runs only when something invalidated it, so the lists are made afresh each time.
    std::vector<ComponentTableRow*> rows;
    for (Component* child = GetFirstChild(); child != nullptr; child = child->GetNextSibling())
    {
        if (ComponentTableRow* row = TryCast<ComponentTableRow>(child))
            rows.push_back(row);
    }
    if (rows.empty())
        return;

    // Each column is as wide as the first cell that reaches it, which keeps its own width.
    std::vector<int32_t> columnWidths;
    for (ComponentTableRow* row : rows)
    {
        size_t column = 0;
        for (Component* child = row->GetFirstChild(); child != nullptr; child = child->GetNextSibling())
        {
            const ComponentVisual* cell = TryCast<ComponentVisual>(child);
            if (cell == nullptr)
                continue;
            if (column == columnWidths.size())
                columnWidths.push_back(Snap(cell->GetWidth()));
            ++column;
        }
    }
    int64_t totalWidth = 0;
    for (int32_t width : columnWidths)
        totalWidth += width;

    const _Vector3<float> origin = GetOriginFromPosition();
    const PlinthRectangleT<float> margins = GetLayoutMargins();
    const int32_t contentWidth = Snap(GetWidth() - margins.left - margins.right);
    // Columns of no width have nothing to stretch: they keep their widths rather than divide by 0.
    const bool fit = !m_autoSizeContainerWidth.GetValue() && m_autoSizeColumnsToFit.GetValue() &&
                     contentWidth != totalWidth && totalWidth != 0;
    const float factor = fit ? float(contentWidth) / float(totalWidth) : 1.0f;

    // Every cell is written once with where it ends, so a settled table writes the same values and
    // does not invalidate itself through its rows.
    int64_t y = 0;
    size_t columnsSeen = 0;
    for (ComponentTableRow* row : rows)
    {
        row->SetWidth(float(contentWidth));
        const _Vector3<float> rowOrigin = row->GetOriginFromPosition();
        ResetPlacement(*row, _Vector3<float>(margins.left - origin.x + rowOrigin.x,
                                             margins.top + float(y) - origin.y + rowOrigin.y,
                                             rowOrigin.z - origin.z));
        const int32_t rowHeight = Snap(row->GetHeight());
        float x = 0.0f;
        size_t column = 0;
        for (Component* child = row->GetFirstChild(); child != nullptr; child = child->GetNextSibling())
        {
            ComponentVisual* cell = TryCast<ComponentVisual>(child);
            if (cell == nullptr)
                continue;
            const bool opensColumn = column == columnsSeen;
            if (opensColumn)
                ++columnsSeen;
            float width = float(columnWidths[column]);
            if (fit)
            {
                width = factor * width;
                cell->SetWidth(width);
            }
            else if (!opensColumn)
            {
                cell->SetWidth(width);
            }
            cell->SetHeight(float(rowHeight));
            const _Vector3<float> cellOrigin = cell->GetOriginFromPosition();
            ResetPlacement(*cell, _Vector3<float>(x + cellOrigin.x - rowOrigin.x, cellOrigin.y - rowOrigin.y,
                                                  cellOrigin.z - rowOrigin.z));
            ++column;
            x += width;
        }
        y += rowHeight;
    }

    const int64_t totalHeight = y;
    bool heightChanged = false;
    if (m_autoSizeContainerHeight.GetValue())
    {
        SetHeight(float(totalHeight) + margins.top + margins.bottom);
        heightChanged = true;
    }
    if (m_autoSizeContainerWidth.GetValue())
        SetWidth(float(totalWidth) + margins.left + margins.right);
    else if (fit && !heightChanged)
        return;

    // Resizing moves the origin of a table placed from its centre; the rows keep their place
    // against its top-left corner.
    const _Vector3<float> moved = GetOriginFromPosition();
    if (std::fabs(moved.x - origin.x) >= 0.001f || std::fabs(moved.y - origin.y) >= 0.001f ||
        std::fabs(moved.z - origin.z) >= 0.001f)
    {
        const _Vector3<float> shift(origin.x - moved.x, origin.y - moved.y, origin.z - moved.z);
        for (ComponentTableRow* row : rows)
        {
            const _Vector3<float>& at = row->GetPosition();
            row->SetPosition(_Vector3<float>(at.x + shift.x, at.y + shift.y, at.z + shift.z));
        }
    }
}

void ComponentTableRow::InvalidateLayout()
{
    ComponentVisual::InvalidateLayout();
    InvalidateParentLayout();
}
} // namespace Plinth
