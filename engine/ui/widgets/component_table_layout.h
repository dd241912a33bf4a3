#pragma once

#include "engine/ui/core/component_visual.h"

namespace Plinth
{
// Stacks its table rows under one another at full width and lines each row's visual children up
// as cells, every column as wide as the first cell that row order gives it. It can stretch the
// columns to its width, or take its width or height from what it holds.
class ComponentTableLayout : public ComponentVisual
{
public:
    static UIComponentTypeInfo TypeInfo;
    static void GetContracts(UIComponentTypeInfo::EntityContractSets& sets);

    ComponentTableLayout();
    ~ComponentTableLayout() override = default;

    void OnPropertyChanged(const UIPropertyMapEntryGeneric* entry) override;
    void PerformLayout() override;
    void PerformTableLayout();

private:
    UIProperty<bool> m_autoSizeColumnsToFit;
    UIProperty<bool> m_autoSizeContainerWidth;
    UIProperty<bool> m_autoSizeContainerHeight;
};

// One row of a table; whatever invalidates it, such as a cell changing size, lays the table out
// again.
class ComponentTableRow : public ComponentVisual
{
public:
    static UIComponentTypeInfo TypeInfo;
    static void GetContracts(UIComponentTypeInfo::EntityContractSets& sets);

    ComponentTableRow() = default;
    ~ComponentTableRow() override = default;

    void InvalidateLayout() override;
};
} // namespace Plinth
