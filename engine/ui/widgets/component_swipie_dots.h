#pragma once

#include "engine/core/colour.h"
#include "engine/ui/core/component_visual.h"
#include "engine/ui/core/entity_weak_ptr.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace Plinth
{
class ComponentSwipie;

// The Swipie's row of page dots: one per page, centred, the current page's highlighted. Dots of
// separators and disabled pages are disabled and left out of the row. A tap beside the current
// dot asks the Swipie for the next or the previous page. Only works as a Swipie's child.
class ComponentSwipieDotsContainer : public ComponentVisual
{
public:
    static UIComponentTypeInfo TypeInfo;
    static void GetContracts(UIComponentTypeInfo::EntityContractSets& sets);

    ComponentSwipieDotsContainer();
    ~ComponentSwipieDotsContainer() override = default;

    void Update(float dt) override;
    using ComponentVisual::OnChildAdded;
    using ComponentVisual::OnChildRemoved;
    void OnChildRemoved(Component* child) override;
    void OnTouchDown(const _Vector2<float>& point, bool& handled) override;
    void OnTouchUp(const _Vector2<float>& point, bool& handled) override;
    void PerformLayout() override;

    void RebuildCachedDotsArray();
    void SetDotActive(unsigned int index, bool active);
    bool IsDotComponent(const Component* component) const;
    size_t GetDotCount() const { return m_dots.size(); }
    ComponentVisual* GetDot(size_t index) const { return index < m_dots.size() ? m_dots[index].dot->Get() : nullptr; }
    bool IsDotActive(size_t index) const { return index < m_dots.size() && m_dots[index].active; }
    ComponentVisual* GetDotTemplate() const { return m_dotTemplate.Get(); }

private:
    struct DotSlot
    {
        std::unique_ptr<GameCore::GameCoreEntityWeakPtr<ComponentVisual>> dot;
        bool active = false;
    };

    ComponentSwipie* GetSwipie() const;

    UIProperty<Colour> m_dimmedColour;
    UIProperty<Colour> m_highlightedColour;
    UIProperty<float> m_dimmingRate;
    UIProperty<float> m_highlightingRate;
    UIProperty<AsciiString> m_dotAnimationHighlighted;
    UIProperty<AsciiString> m_dotAnimationNotHighlighted;

    GameCore::GameCoreEntityWeakPtr<ComponentVisual> m_dotTemplate;
    std::vector<DotSlot> m_dots;
    int32_t m_dotsDirty = 1;
    int32_t m_lastCurrentPage = -1;
};
} // namespace Plinth
