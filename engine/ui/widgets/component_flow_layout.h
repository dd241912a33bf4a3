#pragma once

#include "engine/ui/core/component_visual.h"

namespace Plinth
{
// Lines its enabled visual children (and visual grandchildren under non-visual children) up in one
// row, left to right without gaps, each centred on the tallest, and places the row in its rectangle
// by "contentAlignment" (0 left or top, 1 right or bottom). It never wraps.
class ComponentFlow : public ComponentVisual
{
public:
    static UIComponentTypeInfo TypeInfo;
    static void GetContracts(UIComponentTypeInfo::EntityContractSets& sets);

    ComponentFlow();
    ~ComponentFlow() override = default;

    void OnFinishedLoading() override;
    void OnPropertyChanged(const UIPropertyMapEntryGeneric* entry) override;
    void PerformLayout() override;

    const _Vector2<float>& GetContentAlignment() const { return m_contentAlignment.GetValue(); }

private:
    UIProperty<_Vector2<float>> m_contentAlignment;
};
} // namespace Plinth
