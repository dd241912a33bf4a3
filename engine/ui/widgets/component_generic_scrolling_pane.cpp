/*
 * Scrolling comes down to moving one child: the pane links itself to that child, listens to its
 * property changes, and turns its position into scroll positions and visible ranges. PostCreate
 * and OnFinishedLoading both lead to InitChildPointers, which has to run before positions mean
 * anything. Until then the getters read the space's position as zero and SetScrollPosition does
 * nothing. Whether a nested pane scrolls is worked out from the manager's focused component, so
 * panes keep no record of one another.
 */
#include "engine/ui/widgets/component_generic_scrolling_pane.h"

#include "engine/ui/core/entity_system.h"
#include "engine/ui/core/user_interface_manager.h"

#include <algorithm>

namespace Plinth
{
UIComponentTypeInfo ComponentGenericScrollingPane::TypeInfo(
    "ComponentGenericScrollingPane", GenerateCustomTypeId(), 1, &ComponentGenericScrollingPane::GetContracts,
    &ComponentVisual::TypeInfo,
    new GameCore::Entities::EntityBuilder<ComponentGenericScrollingPane>("ComponentGenericScrollingPane"));

UIComponentTypeInfo ComponentScrollableSpace::TypeInfo(
    "ComponentScrollableSpace", GenerateCustomTypeId(), 1, &ComponentScrollableSpace::GetContracts,
    &ComponentVisual::TypeInfo,
    new GameCore::Entities::EntityBuilder<ComponentScrollableSpace>("ComponentScrollableSpace"));

void ComponentScrollableSpace::GetContracts(UIComponentTypeInfo::EntityContractSets& sets)
{
    Component::GetContracts(sets);
}

void ComponentGenericScrollingPane::GetContracts(UIComponentTypeInfo::EntityContractSets& sets)
{
    Component::GetContracts(sets);
}

ComponentGenericScrollingPane::ComponentGenericScrollingPane()
{
    // Registering by name lets GetEvent find these two as well as the typed accessors.
    AddEvent(UIEventName("OnScrollStartedEvent"), &m_onScrollStartedEvent);
    AddEvent(UIEventName("OnScrollStoppedEvent"), &m_onScrollStoppedEvent);
}

// The delegate is built afresh here, so it must name the same object and method as the one added
// in InitChildPointers.
ComponentGenericScrollingPane::~ComponentGenericScrollingPane()
{
    // The space may outlive the pane for a moment in the delete queue; it must not call back.
    if (ComponentScrollableSpace* space = m_scrollableSpace.Get())
        space->GetOnPropertyChangedEvent().RemoveDelegate(Component::PropertyChangedEvent::DelegateType(
            this, &ComponentGenericScrollingPane::OnScrollableSpacePropertyChangedHandler));
}

// A pane built from a file has its children by now, so its own space is found instead of a second
// one being made.
void ComponentGenericScrollingPane::OnFinishedLoading()
{
    InitChildPointers();
    ComponentVisual::OnFinishedLoading();
}

void ComponentGenericScrollingPane::OnPropertyChanged(const UIPropertyMapEntryGeneric* entry)
{
    ComponentVisual::OnPropertyChanged(entry);
}

void ComponentGenericScrollingPane::PostCreate()
{
    ComponentVisual::PostCreate();
    InitChildPointers();
}

void ComponentGenericScrollingPane::InitChildPointers()
{
    // Going on with a link in place would add the delegate again, and each move would then be
    // counted twice.
    if (m_scrollableSpace)
        return;
    static const AsciiString s_name("scrollableSpace");
    Component* found = GetComponent(s_name);
    ComponentScrollableSpace* space = nullptr;
    if (found == nullptr)
    {
        UserInterfaceManager* manager = UserInterfaceManager::GetCurrent();
        if (manager != nullptr)
            space = manager->CreateComponent<ComponentScrollableSpace>(this, s_name);
    }
    else
    {
        // Conversion gives back a different object that takes over the id, the children and the
        // place among the siblings, so "found" must not be used after it.
        space = ConvertComponentToType<ComponentScrollableSpace>(found);
    }
    // With no current manager, or when making or converting fails, the pane stays unlinked and a
    // later call can try again.
    if (space == nullptr)
        return;
    space->SetCanRename(false);
    space->SetCanDelete(false);
    space->GetOnPropertyChangedEvent().AddDelegate(Component::PropertyChangedEvent::DelegateType(
        this, &ComponentGenericScrollingPane::OnScrollableSpacePropertyChangedHandler));
    // The space reports its property changes only when asked to.
    space->SetFirePropertyChangedEvent(true);
    // Set last: the handler ignores any component that is not the linked one, so nothing raised
    // during the setup above is counted.
    m_scrollableSpace.Set(space);
}

void ComponentGenericScrollingPane::OnScrollableSpacePropertyChangedHandler(Component* component,
                                                                            const UIPropertyMapEntryGeneric* entry,
                                                                            bool&)
{
    if (!GetFinishedLoading() || component == nullptr || component != m_scrollableSpace.Get())
        return;
    // Entries are compared by address with the space's own map entry. Once loaded, a SetPosition
    // that changes the position adds one, while a change of width or colour adds none.
    if (entry != nullptr && entry == component->GetPropertyMap().GetProperty(AsciiString("position")))
        ++m_spaceMoveCount;
}

// For a 200 by 100 pane with its origin at the centre this is (100, 50), and an origin of (10,
// -20) makes it (110, 30).
_Vector2<float> ComponentGenericScrollingPane::GetOriginOffset() const
{
    const _Vector3<float> origin = GetOriginFromPosition();
    return _Vector2<float>(origin.x, origin.y);
}

_Vector2<float> ComponentGenericScrollingPane::GetScrollPosition() const
{
    const ComponentScrollableSpace* space = m_scrollableSpace.Get();
    if (space == nullptr)
        return _Vector2<float>(0.0f, 0.0f);
    const _Vector3<float>& position = space->GetPosition();
    const _Vector2<float> offset = GetOriginOffset();
    return _Vector2<float>(position.x + offset.x, position.y + offset.y);
}

// Inverse of GetScrollPosition: with an offset of (100, 50), scrolling to (-50, 0) puts the space
// at (-150, -50). Depth is reset to 0.
void ComponentGenericScrollingPane::SetScrollPosition(const _Vector2<float>& position)
{
    ComponentScrollableSpace* space = m_scrollableSpace.Get();
    if (space == nullptr)
        return;
    const _Vector2<float> offset = GetOriginOffset();
    space->SetPosition(_Vector3<float>(position.x - offset.x, position.y - offset.y, 0.0f));
}

void ComponentGenericScrollingPane::GetVisibleRange(_Vector2<float>& minimum, _Vector2<float>& maximum) const
{
    const PlinthRectangleT<float> screenClip = GetScreenSpaceClippingBounds().GetBounds();
    const PlinthRectangleT<float> k = UIComponentTransform::Transform(GetAbsoluteTransformInverse(), screenClip);
    const PlinthRectangleT<float> c = GetClientBounds();
    _Vector3<float> space(0.0f, 0.0f, 0.0f);
    if (const ComponentScrollableSpace* scrollable = m_scrollableSpace.Get())
        space = scrollable->GetPosition();
    // The larger left and top edges begin the overlap of the clip, brought into pane coordinates,
    // with the client area.
    const float left = std::max(k.left, c.left);
    const float top = std::max(k.top, c.top);
    minimum = _Vector2<float>(left - space.x, top - space.y);
    // Raising the far edge to at least the near one stops an inverted range. If k spans -150 to
    // -50 and c spans 0 to 200, left is 0 and the right edge of -50 becomes 0.
    maximum = _Vector2<float>(std::max(std::min(k.right, c.right), left) - space.x,
                              std::max(std::min(k.bottom, c.bottom), top) - space.y);
}

_Vector2<float> ComponentGenericScrollingPane::GetMinVisibleScrollSpacePosition() const
{
    _Vector2<float> minimum;
    _Vector2<float> maximum;
    GetVisibleRange(minimum, maximum);
    return minimum;
}

_Vector2<float> ComponentGenericScrollingPane::GetMaxVisibleScrollSpacePosition() const
{
    _Vector2<float> minimum;
    _Vector2<float> maximum;
    GetVisibleRange(minimum, maximum);
    return maximum;
}

ComponentGenericScrollingPane* ComponentGenericScrollingPane::GetCurrentlyFocusedPane()
{
    UserInterfaceManager* manager = UserInterfaceManager::GetCurrent();
    if (manager == nullptr)
        return nullptr;
    return TryCast<ComponentGenericScrollingPane>(manager->GetFocusedComponent());
}

bool ComponentGenericScrollingPane::IsChildScrolling() const
{
    // A pane that scrolls or holds the focus itself answers for itself, whatever its children do.
    if (IsScrolling() || HasFocus())
        return false;
    const ComponentGenericScrollingPane* focused = GetCurrentlyFocusedPane();
    if (focused == nullptr || focused == this)
        return false;
    // The climb starts at the parent and may pass through other panes, so with three nested panes
    // and the innermost focused and scrolling, both outer ones get true.
    for (const Component* up = focused->GetParent(); up != nullptr; up = up->GetParent())
    {
        if (up == this)
            return focused->IsScrolling();
    }
    return false;
}

bool ComponentGenericScrollingPane::FireScrollStartedEvent()
{
    // Starts false, so with no listener the result is false; a listener sets it to true to report
    // the event as handled.
    bool handled = false;
    m_onScrollStartedEvent.Raise(this, handled);
    return handled;
}

bool ComponentGenericScrollingPane::FireScrollStoppedEvent()
{
    bool handled = false;
    m_onScrollStoppedEvent.Raise(this, handled);
    return handled;
}
} // namespace Plinth
