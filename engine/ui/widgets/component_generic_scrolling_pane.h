#pragma once

#include "engine/core/vector.h"
#include "engine/ui/core/entity_weak_ptr.h"
#include "engine/ui/core/component_visual.h"
#include "engine/ui/core/ui_event.h"

#include <cstdint>

namespace Plinth
{
// The child whose position is a scrolling view's offset. Its type alone is what lets the pane
// recognise it; it behaves as any visual component.
class ComponentScrollableSpace : public ComponentVisual
{
public:
    static UIComponentTypeInfo TypeInfo;
    static void GetContracts(UIComponentTypeInfo::EntityContractSets& sets);

    ComponentScrollableSpace() = default;
    ~ComponentScrollableSpace() override = default;
};

// The common base of the scrolling views: content lives in the scrollable space, and moving the
// space scrolls it under the pane. The drag physics belong to the views derived from it, which
// also raise the start and stop events.
class ComponentGenericScrollingPane : public ComponentVisual
{
public:
    static UIComponentTypeInfo TypeInfo;
    static void GetContracts(UIComponentTypeInfo::EntityContractSets& sets);

    using ScrollEvent = UIEvent<Component*, bool&>;

    ComponentGenericScrollingPane();
    ~ComponentGenericScrollingPane() override;

    void OnFinishedLoading() override;
    void OnPropertyChanged(const UIPropertyMapEntryGeneric* entry) override;
    void PostCreate() override;

    virtual bool IsScrolling() const { return false; }
    // Finds the "scrollableSpace" child, turning one of another type into a scrollable space, or
    // makes one; nothing once the link is made.
    virtual void InitChildPointers();

    // The space's position measured from the pane's top-left corner.
    _Vector2<float> GetScrollPosition() const;
    void SetScrollPosition(const _Vector2<float>& position);
    // The part of the space that shows through the pane's clipping, in the space's coordinates;
    // an axis on which nothing shows has its maximum equal to its minimum.
    _Vector2<float> GetMinVisibleScrollSpacePosition() const;
    _Vector2<float> GetMaxVisibleScrollSpacePosition() const;
    // Whether a pane nested inside this one holds the focus and is scrolling: an outer view keeps
    // still meanwhile.
    bool IsChildScrolling() const;

    bool FireScrollStartedEvent();
    bool FireScrollStoppedEvent();

    ComponentScrollableSpace* GetScrollableSpace() const { return m_scrollableSpace.Get(); }
    int32_t GetSpaceMoveCount() const { return m_spaceMoveCount; }
    ScrollEvent& GetOnScrollStartedEvent() { return m_onScrollStartedEvent; }
    ScrollEvent& GetOnScrollStoppedEvent() { return m_onScrollStoppedEvent; }

    // The manager's focused component when it is a pane, else null.
    static ComponentGenericScrollingPane* GetCurrentlyFocusedPane();

private:
    void OnScrollableSpacePropertyChangedHandler(Component* component, const UIPropertyMapEntryGeneric* entry,
                                                 bool& handled);
    _Vector2<float> GetOriginOffset() const;
    void GetVisibleRange(_Vector2<float>& minimum, _Vector2<float>& maximum) const;

    ScrollEvent m_onScrollStartedEvent{this};
    ScrollEvent m_onScrollStoppedEvent{this};
    // Weak: the space is the tree's, and the delete queue may take it before the pane.
    GameCore::GameCoreEntityWeakPtr<ComponentScrollableSpace> m_scrollableSpace;
    int32_t m_spaceMoveCount = 0;
};
} // namespace Plinth
