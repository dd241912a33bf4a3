/*
 * Runs a panel that opens and closes through a four-state machine, two resting states and two
 * animated ones. Taps and property changes go through SetDesiredState, which picks the animated
 * state that leads to the wanted end, and SetCurrentState does the change, resets the timer,
 * writes the properties back and raises events. Update then moves the height along and calls
 * SetCurrentState again when the time is up. Property writes and state changes can trigger each
 * other, so m_inSetCurrentState marks the writes made from inside a state change. The header and
 * content children are found or made on demand and cached.
 */
#include "engine/ui/widgets/component_expanding_item.h"

#include "engine/ui/animation/ui_animation_lerp.h"
#include "engine/ui/core/entity_system.h"
#include "engine/ui/core/user_interface_manager.h"

#include <cmath>

namespace Plinth
{
const UIPropertyMap::Name ContractedHeight_Property("contractedHeight");
const UIPropertyMap::Name ExpandedHeight_Property("expandedHeight");
const UIPropertyMap::Name ExpandTime_Property("expandTime");
const UIPropertyMap::Name IsExpanded_Property("isExpanded");
const UIPropertyMap::Name IsExpandedDesired_Property("isExpandedDesired");

using State = ComponentExpandingItemState::Type;

UIComponentTypeInfo ComponentExpandingItem::TypeInfo(
    "ComponentExpandingItem", GenerateCustomTypeId(), 1, &ComponentExpandingItem::GetContracts,
    &ComponentWindow::TypeInfo,
    new GameCore::Entities::EntityBuilder<ComponentExpandingItem>("ComponentExpandingItem"));

void ComponentExpandingItem::GetContracts(UIComponentTypeInfo::EntityContractSets& sets)
{
    Component::GetContracts(sets);
}

ComponentExpandingItem::ComponentExpandingItem()
{
    // Heights are in layout units, while expandTime is in milliseconds: the default 300 becomes
    // 0.3 in SetCurrentState, to match the seconds that Update adds up.
    m_contractedHeight.Init(this, ContractedHeight_Property, 100.0f);
    m_expandedHeight.Init(this, ExpandedHeight_Property, 200.0f);
    m_expandTime.Init(this, ExpandTime_Property, 300.0f);
    m_isExpanded.Init(this, IsExpanded_Property, false);
    m_isExpandedDesired.Init(this, IsExpandedDesired_Property, false);
    m_canExpand.Init(this, UIPropertyMap::Name("canExpand"), true);
    AddEvent(UIEventName("OnExpanded"), &m_onExpanded);
    AddEvent(UIEventName("OnContracted"), &m_onContracted);
    AddEvent(UIEventName("OnExpandingStarted"), &m_onExpandingStarted);
    AddEvent(UIEventName("OnContractingStarted"), &m_onContractingStarted);
    AddEvent(UIEventName("OnClickedExpand"), &m_onClickedExpand);
    AddEvent(UIEventName("OnClickedContract"), &m_onClickedContract);
}

void ComponentExpandingItem::OnFinishedLoading()
{
    ComponentWindow::OnFinishedLoading();
    // Both children are fetched before the first state change, because SetContentVisible does
    // nothing while m_content is null.
    GetHeaderComponent();
    GetContentComponent();
    // When isExpanded loads as true, this call also sets isExpandedDesired to true, so a saved
    // false there has no effect. When it loads as false, the state is already Contracted, the call
    // returns early, and a saved isExpandedDesired of true starts the opening animation on the
    // next line.
    SetCurrentState(m_isExpanded.GetValue() ? ComponentExpandingItemState::Expanded
                                            : ComponentExpandingItemState::Contracted);
    SetDesiredState(m_isExpandedDesired.GetValue() ? ComponentExpandingItemState::Expanded
                                                   : ComponentExpandingItemState::Contracted);
}

void ComponentExpandingItem::OnPropertyChanged(const UIPropertyMapEntryGeneric* entry)
{
    ComponentWindow::OnPropertyChanged(entry);
    // Changes that arrive before loading ends are dropped here; OnFinishedLoading reads the final
    // values instead.
    if (entry == nullptr || !IsLoaded())
        return;
    if (entry == m_isExpanded.GetEntry())
    {
        // With the guard set, the write came from SetCurrentState itself, so only the content's
        // visibility follows it. An outside write jumps to the end state without animating.
        if (m_inSetCurrentState == 0)
            SetCurrentState(m_isExpanded.GetValue() ? ComponentExpandingItemState::Expanded
                                                    : ComponentExpandingItemState::Contracted);
        SetContentVisible(m_isExpanded.GetValue());
        if (m_inSetCurrentState == 0)
            SetCurrentState(m_isExpanded.GetValue() ? ComponentExpandingItemState::Expanded
                                                    : ComponentExpandingItemState::Contracted);
    }
    else if (entry == m_isExpandedDesired.GetEntry())
    {
        // Unlike isExpanded, this property goes through SetDesiredState, so writing it from a
        // resting state animates.
        if (m_inSetCurrentState == 0)
            SetDesiredState(m_isExpandedDesired.GetValue() ? ComponentExpandingItemState::Expanded
                                                           : ComponentExpandingItemState::Contracted);
    }
    else if (entry == m_canExpand.GetEntry())
    {
        // A change of canExpand in either direction folds the item; one that is already contracted
        // stays as it is.
        SetDesiredState(ComponentExpandingItemState::Contracted);
    }
}

void ComponentExpandingItem::Update(float dt)
{
    SetClipsChildren(true);
    // Both heights are read afresh on each update, so an edited property shows at the next update
    // even at rest, and moves the target of a running animation.
    const float contracted = m_contractedHeight.GetValue();
    const float expanded = m_expandedHeight.GetValue();
    switch (m_state)
    {
    case ComponentExpandingItemState::Contracted:
        SetHeight(contracted);
        break;
    case ComponentExpandingItemState::Expanded:
        SetHeight(expanded);
        break;
    case ComponentExpandingItemState::Contracting:
    case ComponentExpandingItemState::Expanding:
    {
        m_elapsed += dt;
        const bool opening = m_state == ComponentExpandingItemState::Expanding;
        // The zero test ends an animation without length on its first update and keeps the
        // division by m_duration below to positive values.
        if (m_elapsed >= m_duration || m_duration <= 0.0f)
        {
            SetCurrentState(opening ? ComponentExpandingItemState::Expanded
                                    : ComponentExpandingItemState::Contracted);
            break;
        }
        const float target = opening ? expanded : contracted;
        // Starting at 100 with a target of 200, an eased value of 0.9 gives 100 + 100 * 0.9 = 190.
        SetHeight(m_startHeight + (target - m_startHeight) *
                                      UIAnimationLerp::LerpFunctionEaseOutQuint(m_elapsed / m_duration));
        break;
    }
    default:
        SetCurrentState(ComponentExpandingItemState::Contracted);
        break;
    }
    // The getter looks the child up again if it has left this parent, and the flags are set on
    // every update, so hiding the header from outside lasts only until the next one.
    if (ComponentVisual* header = GetHeaderComponent())
    {
        header->SetEnabled(true);
        header->SetVisible(true);
        header->SetUpdating(true);
    }
    // Content stays shown while the panel closes, although isExpanded is already false then and
    // OnPropertyChanged may have hidden it.
    SetContentVisible(m_state != ComponentExpandingItemState::Contracted);
    ComponentWindow::Update(dt);
}

void ComponentExpandingItem::SetCurrentState(State state)
{
    // Asking for the present state changes nothing, so it neither restarts a running animation nor
    // raises events. Values outside 0 to 3 are dropped too.
    if (state == m_state || static_cast<int32_t>(state) > ComponentExpandingItemState::Expanding ||
        static_cast<int32_t>(state) < 0)
        return;
    // The old value is put back at the end instead of zero, so a nested call from an event handler
    // does not lift the guard of the outer one.
    const int32_t wasInside = m_inSetCurrentState;
    m_inSetCurrentState = 1;
    const State before = m_state;
    const float contracted = m_contractedHeight.GetValue();
    const float expanded = m_expandedHeight.GetValue();
    const float fullTime = m_expandTime.GetValue() * 0.001f;
    // The share of the full travel still ahead when an animation turns back from the height reached.
    const auto remaining = [&](float from, float to)
    {
        // With heights 100 and 200, turning back to 100 from 150 gives 50 / 100 = 0.5, so a 0.3
        // second travel takes 0.15. Equal heights would divide by zero, so they count as the full
        // travel.
        const float range = std::fabs(expanded - contracted);
        return range > 0.0f ? std::fabs(to - from) / range : 1.0f;
    };
    m_elapsed = 0.0f;
    m_duration = 0.0f;
    switch (state)
    {
    case ComponentExpandingItemState::Contracted:
        SetHeight(contracted);
        m_state = ComponentExpandingItemState::Contracted;
        break;
    case ComponentExpandingItemState::Expanded:
        SetHeight(expanded);
        m_state = ComponentExpandingItemState::Expanded;
        break;
    case ComponentExpandingItemState::Contracting:
        // There is nothing to close, so m_state stays Contracted and no event is raised.
        if (m_state == ComponentExpandingItemState::Contracted)
        {
            SetHeight(contracted);
            break;
        }
        if (m_state == ComponentExpandingItemState::Expanding)
        {
            m_startHeight = GetHeight();
            m_duration = fullTime * remaining(m_startHeight, contracted);
        }
        else
        {
            SetHeight(expanded);
            m_startHeight = expanded;
            m_duration = fullTime;
        }
        // Raised before m_state changes, so a handler that calls GetState() still sees the state
        // being left.
        m_onContractingStarted.Raise(this);
        m_state = ComponentExpandingItemState::Contracting;
        break;
    case ComponentExpandingItemState::Expanding:
        if (m_state == ComponentExpandingItemState::Expanded)
        {
            SetHeight(expanded);
            break;
        }
        if (m_state == ComponentExpandingItemState::Contracting)
        {
            m_startHeight = GetHeight();
            m_duration = fullTime * remaining(m_startHeight, expanded);
        }
        else
        {
            SetHeight(contracted);
            m_startHeight = contracted;
            m_duration = fullTime;
        }
        // The content is shown before the delegate and the event run, so listeners find it
        // enabled.
        SetContentVisible(true);
        if (!m_expandingStartedDelegate.IsEmpty())
            m_expandingStartedDelegate(this);
        m_onExpandingStarted.Raise(this);
        m_state = ComponentExpandingItemState::Expanding;
        break;
    }
    // Both properties are true only in the Expanded state. They read false during either
    // animation, also while opening.
    m_isExpanded.SetValue(m_state == ComponentExpandingItemState::Expanded);
    m_isExpandedDesired.SetValue(m_isExpanded.GetValue());
    // End events come after the property writes, so their handlers read the new isExpanded.
    // Entering an animated state raises none here.
    if (m_state != before)
    {
        if (m_state == ComponentExpandingItemState::Contracted)
            m_onContracted.Raise(this);
        else if (m_state == ComponentExpandingItemState::Expanded)
            m_onExpanded.Raise(this);
    }
    m_inSetCurrentState = wasInside;
}

void ComponentExpandingItem::SetDesiredState(State state)
{
    if (state == m_state || static_cast<int32_t>(state) > ComponentExpandingItemState::Expanding ||
        static_cast<int32_t>(state) < 0)
        return;
    // Contracted or Contracting with a wish for Expanded turns into Expanding. Expanding with a
    // wish for Expanded matches neither branch, so SetCurrentState gets Expanded itself and jumps
    // to the end.
    if ((m_state == ComponentExpandingItemState::Contracted ||
         m_state == ComponentExpandingItemState::Contracting) &&
        state == ComponentExpandingItemState::Expanded)
        state = ComponentExpandingItemState::Expanding;
    else if ((m_state == ComponentExpandingItemState::Expanded ||
              m_state == ComponentExpandingItemState::Expanding) &&
             state == ComponentExpandingItemState::Contracted)
        state = ComponentExpandingItemState::Contracting;
    SetCurrentState(state);
}

void ComponentExpandingItem::SetContentVisible(bool visible)
{
    // Before loading made the child there is nothing to show or hide.
    if (m_content == nullptr)
        return;
    m_content->SetEnabled(visible);
    m_content->SetVisible(visible);
    m_content->SetUpdating(visible);
}

ComponentVisual* ComponentExpandingItem::FindOrMakeChild(const char* id)
{
    Component* found = GetComponent(AsciiString(id));
    ComponentVisual* child = nullptr;
    if (found == nullptr)
    {
        // Without a current manager the result is null; the getters then keep a null cache and try
        // again at their next call.
        UserInterfaceManager* manager = UserInterfaceManager::GetCurrent();
        if (manager != nullptr)
            child = manager->CreateComponent<ComponentVisual>(this, AsciiString(id));
    }
    else
    {
        child = ConvertComponentToType<ComponentVisual>(found);
    }
    if (child != nullptr)
    {
        // The child is looked up by its id, so renaming or deleting it is turned off.
        child->SetCanRename(false);
        child->SetCanDelete(false);
    }
    return child;
}

ComponentVisual* ComponentExpandingItem::GetHeaderComponent()
{
    if (m_header == nullptr || m_header->GetParent() != this)
        m_header = FindOrMakeChild("Header");
    return m_header;
}

ComponentVisual* ComponentExpandingItem::GetContentComponent()
{
    if (m_content == nullptr || m_content->GetParent() != this)
        m_content = FindOrMakeChild("Content");
    return m_content;
}

void ComponentExpandingItem::OnTouchDown(const _Vector2<float>& point, bool& handled)
{
    // During an animation, or with canExpand off, the touch is left alone: no focus, and handled
    // keeps its value.
    if ((m_state != ComponentExpandingItemState::Contracted &&
         m_state != ComponentExpandingItemState::Expanded) ||
        !m_canExpand.GetValue())
        return;
    RequestFocus();
    handled = true;
    ComponentWindow::OnTouchDown(point, handled);
}

void ComponentExpandingItem::OnTouchUp(const _Vector2<float>& point, bool& handled)
{
    DropFocus();
    handled = true;
    if (m_state == ComponentExpandingItemState::Contracting ||
        m_state == ComponentExpandingItemState::Expanding)
        return;
    // Only resting states get this far, so isExpanded tells the two apart. The click event goes
    // out before the state changes, so it precedes the matching start event.
    if (m_isExpanded.GetValue())
    {
        m_onClickedContract.Raise(this);
        SetDesiredState(ComponentExpandingItemState::Contracted);
    }
    else
    {
        m_onClickedExpand.Raise(this);
        SetDesiredState(ComponentExpandingItemState::Expanded);
    }
    ComponentWindow::OnTouchUp(point, handled);
}

void ComponentExpandingItem::OnTouchUpHeldOutside(const _Vector2<float>& point, bool& handled)
{
    // A release outside gives up the focus taken in OnTouchDown without toggling the panel.
    DropFocus();
    ComponentWindow::OnTouchUpHeldOutside(point, handled);
}

void ComponentExpandingItem::OnTouchMovedOutside(const _Vector2<float>& point, bool& handled)
{
    ComponentWindow::OnTouchMovedOutside(point, handled);
}
} // namespace Plinth
