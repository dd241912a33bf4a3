#pragma once

#include "engine/ui/core/component_visual.h"

namespace Plinth
{
// Moves its "content" child steadily at a set speed; an item of the content that leaves the
// marquee is moved round to the far end of the row or column, so the content scrolls for ever.
class ComponentMarquee : public ComponentVisual
{
public:
    static UIComponentTypeInfo TypeInfo;
    static void GetContracts(UIComponentTypeInfo::EntityContractSets& sets);

    ComponentMarquee();
    ~ComponentMarquee() override = default;

    void OnFinishedLoading() override;
    void OnPropertyChanged(const UIPropertyMapEntryGeneric* entry) override { ComponentVisual::OnPropertyChanged(entry); }
    void Update(float dt) override;

    void ResetContent(bool layOut);
    void PerformAutoLayout();
    ComponentVisual* GetContent() const { return m_content; }

private:
    // The offset that brings an item outside the marquee back in from the far side.
    static float WrapAxis(int sign, float nearEdge, float farEdge, float itemNear, float itemFar, float step);

    UIPropertyMapEntry<int>* m_spacing = nullptr;
    UIPropertyMapEntry<_Vector2<float>>* m_speed = nullptr;
    UIPropertyMapEntry<bool>* m_autoLayoutOnLoad = nullptr;
    UIPropertyMapEntry<bool>* m_performAutoLayout = nullptr;
    UIPropertyMapEntry<bool>* m_resetContent = nullptr;
    UIPropertyMapEntry<bool>* m_resetContentOnLoad = nullptr;
    ComponentVisual* m_content = nullptr;
    _Vector2<float> m_lastContentPosition{0.0f, 0.0f};
};
} // namespace Plinth
