/*
 * Routes each platform input event to the user interface and reports whether the game should be
 * denied it. Installed hooks forward a frame's begin, events and end to the current manager, and a
 * consumed event sets a latch that also covers the following frame. Routing first updates the
 * touch records, then offers the event to the input editor, the focused or owning component and
 * the components under the finger, topmost first, and last to externally set handlers. Handlers
 * may delete components or change focus in the middle of this, so shared state is read again after
 * calls and deleted components are blanked out by ForgetInputComponent.
 */
#include "engine/core/critical_section.h"
#include "engine/core/timing.h"
#include "engine/platform/input_manager.h"
#include "engine/platform/keyboard.h"
#include "engine/platform/ui_input_hooks.h"
#include "engine/ui/core/component.h"
#include "engine/ui/core/input_event_parameters.h"
#include "engine/ui/core/scene_change_lock.h"
#include "engine/ui/core/ui_scene.h"
#include "engine/ui/core/user_interface_manager.h"

#include <cmath>

namespace Plinth
{
using Lattice::Input::InputEventParameters;

namespace
{
void HookBeginHandleInput()
{
    if (UserInterfaceManager* manager = UserInterfaceManager::GetCurrent())
        manager->BeginHandleInput();
}

bool HookHandleInput(InputEvent* event)
{
    UserInterfaceManager* manager = UserInterfaceManager::GetCurrent();
    // With no current manager the event counts as not consumed, so the game still gets it.
    return manager != nullptr && manager->HandleInput(event);
}

void HookEndHandleInput()
{
    if (UserInterfaceManager* manager = UserInterfaceManager::GetCurrent())
        manager->EndHandleInput();
}

// A missing input manager gives false, which BeginHandleInput treats the same as all fingers being
// lifted.
bool AnyPointerStillDown()
{
    InputManager* input = InputManager::GetInstance();
    if (input == nullptr)
        return false;
    for (const PointerInputDevice* device : input->GetPointerDevices())
    {
        Enumerator<const PointerState> pointers = device->GetEnumerator();
        while (pointers.MoveNext())
        {
            if (pointers.Current().IsDown())
                return true;
        }
    }
    return false;
}

_Vector2<float> AsPoint(const float position[2])
{
    return _Vector2<float>(position[0], position[1]);
}
} // namespace

// The hooks look up the current manager on each call and hold no pointer to one, so they can be
// installed before a manager exists and keep working when it is replaced.
void UserInterfaceManager::InstallInputHooks()
{
    UserInterfaceInputHooks hooks;
    hooks.BeginHandleInput = &HookBeginHandleInput;
    hooks.HandleInput = &HookHandleInput;
    hooks.EndHandleInput = &HookEndHandleInput;
    SetUserInterfaceInputHooks(hooks);
}

// Must run before the frame's first HandleInput: it clears this frame's latch and keeps last
// frame's, which HandleInput still reads.
void UserInterfaceManager::BeginHandleInput()
{
    m_inputConsumedThisFrame = 0;
    m_pointerTouchInfo.previousPosition[0] = m_pointerTouchInfo.position[0];
    m_pointerTouchInfo.previousPosition[1] = m_pointerTouchInfo.position[1];
    // Kept apart from previousPosition as the reference for the hover test in RouteInput, which
    // asks whether the pointer has moved since the frame began.
    m_pointerPositionAtFrameStart[0] = m_pointerTouchInfo.position[0];
    m_pointerPositionAtFrameStart[1] = m_pointerTouchInfo.position[1];
    m_pointerHoverTested = 0;
    for (UITouchInfo& record : m_touchInfos)
    {
        if (record.state == 1)
        {
            record.previousPosition[0] = record.position[0];
            record.previousPosition[1] = record.position[1];
        }
    }
    // A primary touch whose release never came (the app lost its touches) must not outlive the
    // fingers, or the pointer would stay down and focus stay taken for good.
    if (m_pointerTouchInfo.touchId != 0 && !AnyPointerStillDown())
    {
        // Does nothing when no component has focus, since RequestComponentDropFocus returns on
        // null.
        RequestComponentDropFocus(m_focusedComponent);
        m_pointerTouchInfo.touchId = 0;
    }
}

bool UserInterfaceManager::EndHandleInput()
{
    // Overwriting last frame's latch here is what ends the withholding. If a press is consumed in
    // frame 1, events in frame 2 are still reported consumed; if nothing is consumed in frame 2,
    // frame 3 reaches the game again.
    m_inputConsumedLastFrame = m_inputConsumedThisFrame;
    return m_inputConsumedThisFrame == 1;
}

bool UserInterfaceManager::HandleInput(InputEvent* event)
{
    // A null event routes nothing and just asks for the current answer of the two latches.
    if (event == nullptr)
        return m_inputConsumedThisFrame == 1 || m_inputConsumedLastFrame == 1;
    if (RouteInput(event))
        m_inputConsumedThisFrame = 1;
    return m_inputConsumedThisFrame == 1 || m_inputConsumedLastFrame == 1;
}

bool UserInterfaceManager::RouteInput(InputEvent* event)
{
    if (m_initialised != 1)
        return false;
    // Comes before the touch bookkeeping, so a touch made while input is blocked leaves no record
    // and no primary touch id behind.
    if (m_inputBlocked == 1)
        return true;
    // A touch's script may load a screen, which takes the entity lock: it is taken first here too.
    Lattice::SceneChangeLock lock;
    const InputEventParameters parameters = InputEventParameters::CreateNew(event);
    if (parameters.isPointer)
        UpdateTouchBookkeeping(parameters);

    bool consumed = false;
    if (m_rootComponent != nullptr)
    {
        // The editor runs after the bookkeeping, so touch records stay current even when it takes
        // the event and components and external handlers hear nothing.
        if (HandleInputEditor(parameters))
            return true;
        if (parameters.keyPressed)
            consumed = HandleKeyPressed(parameters);
        if (!consumed && parameters.isPointer)
        {
            if (UITouchInfo* touch = FindRoutedTouch(parameters))
            {
                // Handlers may make or reuse touch records, which can move the vector: the record
                // is found again by index for each step.
                const size_t index = touch == &m_pointerTouchInfo ? static_cast<size_t>(-1)
                                                                   : static_cast<size_t>(touch - m_touchInfos.data());
                // The shared pointer record is not in the vector, so the largest size_t value
                // stands for it.
                auto record = [&]() -> UITouchInfo& {
                    return index == static_cast<size_t>(-1) ? m_pointerTouchInfo : m_touchInfos[index];
                };
                // The three steps are separate tests, not alternatives: an event that carries both
                // a press and a move runs both, even if the first was already consumed.
                if (parameters.pointerPressed && HandleTouchPressed(parameters, record()))
                    consumed = true;
                if (parameters.pointerMoved && HandleTouchMoved(parameters, record()))
                    consumed = true;
                if (parameters.pointerReleased && HandleTouchReleased(parameters, record()))
                    consumed = true;
            }
        }

        if (m_inputConsumedThisFrame == 1 || consumed)
        {
            consumed = true;
        }
        else if (m_focusedComponent != nullptr)
        {
            // While a component holds focus, every event that gets this far counts as consumed,
            // keys included and even if that component refused it, so the external handlers stay
            // silent.
            consumed = true;
        }
        else
        {
            const float* pointer = m_pointerTouchInfo.position;
            // The latch already holds an earlier positive answer at the same spot this frame.
            const bool sameSpot = std::fabs(pointer[0] - m_pointerPositionAtFrameStart[0]) <= 1e-4f &&
                                  std::fabs(pointer[1] - m_pointerPositionAtFrameStart[1]) <= 1e-4f;
            if (!(m_pointerHoverTested == 1 && sameSpot))
            {
                // Nothing took the event, but a pointer resting over a blocking component still
                // withholds it from the game. The first event of a frame pays for the tree search;
                // later ones repeat it only if the pointer has moved more than 0.0001 on either
                // axis since the frame began.
                consumed = m_rootComponent->PointInsideBlockingComponent(AsPoint(pointer));
                m_pointerHoverTested = 1;
            }
        }
    }
    // Also reached when there is no root component, so external handlers work without a screen.
    if (!consumed)
        consumed = RunExternalHandlers(parameters);
    return consumed;
}

void UserInterfaceManager::UpdateTouchBookkeeping(const InputEventParameters& parameters)
{
    if (parameters.primaryPressed)
        m_pointerTouchInfo.touchId = parameters.pointerId;
    else if (parameters.primaryReleased)
        m_pointerTouchInfo.touchId = 0;
    if (parameters.primaryPointer)
    {
        m_pointerTouchInfo.position[0] = parameters.position[0];
        m_pointerTouchInfo.position[1] = parameters.position[1];
    }
    // Id 0 means no touch, as it does in m_pointerTouchInfo.touchId, so it gets no record.
    if (parameters.pointerId == 0)
        return;
    UITouchInfo* record = GetOrCreateTouchInfo(parameters.pointerId);
    record->position[0] = parameters.position[0];
    record->position[1] = parameters.position[1];
    if (parameters.pointerPressed)
    {
        // Setting previousPosition as well makes the travel zero on the press. A reused record
        // would otherwise show a jump from where its last finger was.
        record->startPosition[0] = record->previousPosition[0] = parameters.position[0];
        record->startPosition[1] = record->previousPosition[1] = parameters.position[1];
        record->startTime = Timing::GetCurrentMilliseconds();
        record->state = 1;
    }
    else if (parameters.pointerReleased)
    {
        record->startPosition[0] = record->startPosition[1] = 0.0f;
        record->startTime = 0;
        // State 0 stops BeginHandleInput from carrying the position forward. Position and owner
        // are left alone, because HandleTouchReleased runs next and needs both.
        record->state = 0;
    }
}

// The shared pointer record stands in only for a primary pointer without a record of its own. Null
// for other pointers means that neither components nor external handlers hear the touch.
UITouchInfo* UserInterfaceManager::FindRoutedTouch(const InputEventParameters& parameters)
{
    if (UITouchInfo* record = GetTouchInfo(parameters.pointerId))
        return record;
    return parameters.primaryPointer ? &m_pointerTouchInfo : nullptr;
}

// Needs a root component. The list runs from bottom to top, so callers walk it from the end. It is
// a member and not a local so that ForgetInputComponent can blank entries while a walk is under
// way.
void UserInterfaceManager::CollectTouchedComponents(const InputEventParameters& parameters, const UITouchInfo& touch)
{
    m_touchedComponents.clear();
    const float* at = parameters.primaryPointer ? m_pointerTouchInfo.position : touch.position;
    m_rootComponent->FindTouchedComponents(AsPoint(at), m_touchedComponents);
}

bool UserInterfaceManager::HandleKeyPressed(const InputEventParameters& parameters)
{
    const unsigned int key = parameters.keyType;
    // A focused component that refuses the key does not end the search: the keyboard and then the
    // whole tree are tried.
    if (m_focusedComponent != nullptr && m_focusedComponent->SendKeyPressedEvent(key))
        return true;
    Keyboard* keyboard = Keyboard::GetInstance();
    // A visible keyboard, or one with an active field, takes the key without being asked whether
    // it used it.
    if (keyboard != nullptr && (keyboard->IsShown() || keyboard->GetActiveField() != nullptr))
    {
        keyboard->KeyPressed(static_cast<Keyboard::KeyCode>(key));
        return true;
    }
    m_touchedComponents.clear();
    m_rootComponent->FindKeyPressComponents(key, m_touchedComponents);
    bool handled = false;
    for (size_t i = m_touchedComponents.size(); i-- > 0;)
    {
        Component* component = TouchedAt(i);
        // After one component has handled the key, only those that ask for obscured keys still
        // hear it. With Upper over Lower, both using key 40, Lower hears it only if it has that
        // setting.
        if (component == nullptr || (handled && !component->GetReceivesObscuredKeyPressed()))
            continue;
        if (component->SendKeyPressedEvent(key))
            handled = true;
    }
    m_touchedComponents.clear();
    return handled;
}

bool UserInterfaceManager::HandleTouchPressed(const InputEventParameters& parameters, UITouchInfo& touch)
{
    const bool primary = parameters.primaryPointer == 1;
    const _Vector2<float> pointer = AsPoint(m_pointerTouchInfo.position);
    if (primary)
        m_pointerTouchInfo.state = 1;
    bool consumed = false;
    if (Component* focused = m_focusedComponent)
    {
        // A focused multi-touch component hears every finger. A single-touch one is told here only
        // of a primary press outside it, since a press inside reaches it through the walk below.
        if (focused->GetMultiTouchEnabled())
            consumed = focused->SendMultiTouchDownEvent(touch);
        else if (primary && !focused->PointInside(pointer))
            consumed = focused->SendTouchDownOutsideEvent(pointer);
    }

    CollectTouchedComponents(parameters, touch);
    bool taken = false;
    for (size_t i = m_touchedComponents.size(); i-- > 0;)
    {
        Component* component = TouchedAt(i);
        if (component == nullptr)
            continue;
        if (component->GetMultiTouchEnabled())
        {
            // Only the first component to accept sets taken; answers from obscured ones are
            // ignored. For two overlapping buttons pressed at 150,150, the upper takes the touch,
            // and the lower hears it, flagged as obscured, only if it asked to.
            if (!taken)
                taken = component->SendMultiTouchDownEvent(touch);
            else if (component->GetReceivesObscuredTouchDown())
                component->SendMultiTouchDownEvent(touch);
        }
        else if (primary)
        {
            if (!taken)
                taken = component->SendTouchDownEvent(pointer, false);
            else if (component->GetReceivesObscuredTouchDown())
                component->SendTouchDownEvent(pointer, true);
        }
        // A handler may have deleted it (which empties its slot) or started a walk of its own.
        if (Component* still = TouchedAt(i); still != nullptr && still->GetBlocksInputFromGame())
        {
            // A blocking component consumes the touch and hides everything beneath it even when it
            // refused the event itself.
            consumed = true;
            break;
        }
    }
    m_touchedComponents.clear();
    return consumed || taken;
}

bool UserInterfaceManager::HandleTouchMoved(const InputEventParameters& parameters, UITouchInfo& touch)
{
    const bool primary = parameters.primaryPointer == 1;
    const _Vector2<float> pointer = AsPoint(m_pointerTouchInfo.position);
    Component* owner = touch.owner;
    Component* focused = m_focusedComponent;
    // Fixed before any handler runs, so a handler that drops focus or ownership does not open this
    // move to every component in the walk.
    const bool taken = owner != nullptr || focused != nullptr;
    bool consumed = false;
    if (focused != nullptr)
    {
        if (focused->GetMultiTouchEnabled())
            consumed = focused->SendMultiTouchMovedEvent(touch);
        else if (primary)
            consumed = focused->SendTouchMovedEvent(pointer);
    }
    // The handlers above may have deleted the owner, which clears the record's claim.
    owner = touch.owner;
    // The owner hears the move if nothing had focus, or if it is not the focused component and
    // asks for others' moves. From here on the focused pointer is only compared, never followed,
    // as a handler may have deleted that component.
    if (owner != nullptr && (focused == nullptr || (owner != focused && owner->GetReceivesOthersTouchMoves())))
    {
        if (owner->SendMultiTouchMovedEvent(touch))
            consumed = true;
    }

    CollectTouchedComponents(parameters, touch);
    bool last = false;
    for (size_t i = m_touchedComponents.size(); i-- > 0;)
    {
        Component* component = TouchedAt(i);
        if (component == nullptr)
            continue;
        // In a touch already taken, the focused component and the owner have had their turn above,
        // and others hear the move only if they ask for others' moves.
        const bool skipped =
            taken && (component == focused || component == owner || !component->GetReceivesOthersTouchMoves());
        if (!skipped)
        {
            if (component->GetMultiTouchEnabled())
                last = component->SendMultiTouchMovedEvent(touch);
            else if (primary)
                last = component->SendTouchMovedEvent(pointer);
            else
                last = false;
        }
        // Checked for skipped components too, so a panel blocks the game even when it was not sent
        // the move.
        if (Component* still = TouchedAt(i); still != nullptr && still->GetBlocksInputFromGame())
        {
            consumed = true;
            break;
        }
        if (last)
            break;
    }
    m_touchedComponents.clear();
    return consumed || last;
}

bool UserInterfaceManager::HandleTouchReleased(const InputEventParameters& parameters, UITouchInfo& touch)
{
    const bool primary = parameters.primaryPointer == 1;
    const _Vector2<float> pointer = AsPoint(m_pointerTouchInfo.position);
    if (primary)
        m_pointerTouchInfo.state = 0;
    // Both are read before any handler runs, and the walk tests these copies: a component that
    // gives up focus on hearing the release does not cause a second one to be told.
    Component* owner = touch.owner;
    Component* focused = m_focusedComponent;
    bool consumed = false;
    if (focused != nullptr)
    {
        if (focused->GetMultiTouchEnabled())
            consumed = focused->SendMultiTouchUpEvent(touch);
        else if (primary)
            consumed = focused->SendTouchUpEvent(pointer);
    }
    else if (owner != nullptr)
    {
        consumed = owner->SendMultiTouchUpEvent(touch);
    }

    CollectTouchedComponents(parameters, touch);
    bool last = false;
    for (size_t i = m_touchedComponents.size(); i-- > 0;)
    {
        Component* component = TouchedAt(i);
        if (component == nullptr)
            continue;
        // Only multi-touch components get a release from the walk, and only if there was neither
        // focus nor owner. A single-touch component hears it only by holding focus, even when the
        // finger has since left it. The walk still runs in the other cases to find blocking
        // components.
        if (focused == nullptr && owner == nullptr && component->GetMultiTouchEnabled())
            last = component->SendMultiTouchUpEvent(touch);
        if (Component* still = TouchedAt(i); still != nullptr && still->GetBlocksInputFromGame())
        {
            consumed = true;
            break;
        }
        if (last)
            break;
    }
    m_touchedComponents.clear();
    return consumed || last;
}

bool UserInterfaceManager::RunExternalHandlers(const InputEventParameters& parameters)
{
    bool handled = false;
    if (parameters.keyPressed)
    {
        m_keyPressedHandlerA(parameters.keyType, handled);
    }
    else if (parameters.keyReleased)
    {
        m_keyPressedHandlerB(parameters.keyType, handled);
    }
    else if (parameters.isPointer)
    {
        const UITouchInfo* touch = FindRoutedTouch(parameters);
        if (touch == nullptr)
            return false;
        // Copied: a handler may make touch records, which can move the one it was handed.
        const UITouchInfo record = *touch;
        // One event can call several handlers in this order, so a tap is reported after its
        // release. They share one flag by reference, and the last to write it decides the result.
        if (parameters.pointerPressed)
            m_touchHandlers[0](record, handled);
        if (parameters.pointerMoved)
            m_touchHandlers[1](record, handled);
        if (parameters.pointerReleased)
            m_touchHandlers[2](record, handled);
        if (parameters.pointerTapped)
            m_touchHandlers[3](record, handled);
    }
    return handled;
}

void UserInterfaceManager::RequestComponentFocus(Component* component, bool exclusive)
{
    // A repeated request by the holder sends no second notification and leaves the exclusive
    // setting as it was.
    if (component == m_focusedComponent)
        return;
    // A holder marked for deletion cannot defend its focus, even an exclusive one, and is replaced
    // without being told.
    if (m_focusedComponent != nullptr && !m_focusedComponent->IsMarkedForDeletion())
    {
        if (m_focusExclusive == 1)
            return;
        RequestComponentDropFocus(m_focusedComponent);
    }
    // The holder is stored before it is notified, so its handler already sees itself focused.
    // Passing null just clears a focus that is not exclusive.
    m_focusedComponent = component;
    m_focusExclusive = exclusive ? 1 : 0;
    if (component != nullptr)
        component->NotifyFocusGained();
}

void UserInterfaceManager::RequestComponentDropFocus(Component* component)
{
    if (component == nullptr || component != m_focusedComponent || component->IsMarkedForDeletion())
        return;
    // Cleared before the notification, so a handler that asks for focus finds it free instead of
    // having its request undone afterwards.
    m_focusedComponent = nullptr;
    m_focusExclusive = 0;
    component->NotifyFocusLost();
}

// Drops every reference to a component that is going away, without notifying it. Null forgets all
// components.
void UserInterfaceManager::ForgetInputComponent(const Component* component)
{
    if (component == nullptr || component == m_focusedComponent)
    {
        m_focusedComponent = nullptr;
        m_focusExclusive = 0;
    }
    if (component == nullptr || m_pointerTouchInfo.owner == component)
        m_pointerTouchInfo.owner = nullptr;
    for (UITouchInfo& record : m_touchInfos)
    {
        if (component == nullptr || record.owner == component)
            record.owner = nullptr;
    }
    for (Component*& entry : m_touchedComponents)
    {
        // The slot is emptied, not erased, so the indices of a walk in progress still point at the
        // right components.
        if (component == nullptr || entry == component)
            entry = nullptr;
    }
}

// The first claim wins: the owner may ask again and gets true, while others get false until it
// lets go. An id without a record cannot be claimed.
bool UserInterfaceManager::RequestTouchOwnership(unsigned int touchId, Component* component)
{
    UITouchInfo* record = GetTouchInfo(touchId);
    if (record == nullptr)
        return false;
    if (record->owner == component)
        return true;
    if (record->owner != nullptr)
        return false;
    record->owner = component;
    return true;
}

void UserInterfaceManager::DropTouchOwnership(unsigned int touchId, const Component* component)
{
    UITouchInfo* record = GetTouchInfo(touchId);
    // A component that is not the owner cannot release another's claim.
    if (record != nullptr && record->owner == component)
        record->owner = nullptr;
}
} // namespace Plinth
