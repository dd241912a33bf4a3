#pragma once

#include "engine/core/delegate.h"
#include "engine/ui/core/ui_event.h"
#include "engine/ui/widgets/component_window.h"

#include <cstdint>

namespace Plinth
{
namespace ComponentExpandingItemState
{
enum Type : int32_t
{
    Contracted = 0,
    Expanded = 1,
    Contracting = 2,
    Expanding = 3,
};
} // namespace ComponentExpandingItemState

extern const UIPropertyMap::Name ContractedHeight_Property;
extern const UIPropertyMap::Name ExpandedHeight_Property;
extern const UIPropertyMap::Name ExpandTime_Property;
extern const UIPropertyMap::Name IsExpanded_Property;
extern const UIPropertyMap::Name IsExpandedDesired_Property;

// A collapsible panel: a nine-patch whose "Header" child always shows and whose "Content" child
// shows while it is open. A tap eases its height between the contracted and the expanded height;
// a request to turn back midway runs back from the height reached.
class ComponentExpandingItem : public ComponentWindow
{
public:
    static UIComponentTypeInfo TypeInfo;
    static void GetContracts(UIComponentTypeInfo::EntityContractSets& sets);

    using ItemEvent = UIEvent<ComponentExpandingItem*>;
    using StartedDelegate = Delegate<void(ComponentExpandingItem*)>;

    ComponentExpandingItem();
    ~ComponentExpandingItem() override = default;

    void OnFinishedLoading() override;
    void OnPropertyChanged(const UIPropertyMapEntryGeneric* entry) override;
    void Update(float dt) override;
    void OnTouchDown(const _Vector2<float>& point, bool& handled) override;
    void OnTouchUp(const _Vector2<float>& point, bool& handled) override;
    void OnTouchUpHeldOutside(const _Vector2<float>& point, bool& handled) override;
    void OnTouchMovedOutside(const _Vector2<float>& point, bool& handled) override;

    using ComponentWindow::SetCurrentState;
    // At once, firing the start events of an animation it begins and the end events of a state it
    // reaches.
    void SetCurrentState(ComponentExpandingItemState::Type state);
    // Animates towards the state; asking for the end an animation is heading to ends it at once.
    void SetDesiredState(ComponentExpandingItemState::Type state);
    void SetContentVisible(bool visible);
    ComponentVisual* GetHeaderComponent();
    ComponentVisual* GetContentComponent();

    ComponentExpandingItemState::Type GetState() const { return m_state; }
    void SetExpandingStartedDelegate(const StartedDelegate& hook) { m_expandingStartedDelegate = hook; }
    ItemEvent& GetOnExpandedEvent() { return m_onExpanded; }
    ItemEvent& GetOnContractedEvent() { return m_onContracted; }
    ItemEvent& GetOnExpandingStartedEvent() { return m_onExpandingStarted; }
    ItemEvent& GetOnContractingStartedEvent() { return m_onContractingStarted; }
    ItemEvent& GetOnClickedExpandEvent() { return m_onClickedExpand; }
    ItemEvent& GetOnClickedContractEvent() { return m_onClickedContract; }

private:
    ComponentVisual* FindOrMakeChild(const char* id);

    UIProperty<float> m_contractedHeight;
    UIProperty<float> m_expandedHeight;
    UIProperty<float> m_expandTime;
    UIProperty<bool> m_isExpanded;
    UIProperty<bool> m_isExpandedDesired;
    UIProperty<bool> m_canExpand;
    ItemEvent m_onExpanded{this};
    ItemEvent m_onContracted{this};
    ItemEvent m_onExpandingStarted{this};
    ItemEvent m_onContractingStarted{this};
    ItemEvent m_onClickedExpand{this};
    ItemEvent m_onClickedContract{this};

    ComponentVisual* m_header = nullptr;
    ComponentVisual* m_content = nullptr;
    ComponentExpandingItemState::Type m_state = ComponentExpandingItemState::Contracted;
    float m_elapsed = 0.0f;
    float m_duration = 0.0f;
    // Where the running animation started: the far end's height, or the height reached when it
    // turned back.
    float m_startHeight = 0.0f;
    int32_t m_inSetCurrentState = 0;
    StartedDelegate m_expandingStartedDelegate;
};
} // namespace Plinth
