// The screen callbacks: loading, showing, hiding, removing and switching screens from scripts.
#include "engine/ui/widgets/ui_builtin_callbacks.h"

#include "engine/core/smart_ptr.h"
#include "engine/ui/core/screen_xml_data.h"
#include "engine/ui/core/user_interface_manager.h"
#include "engine/ui/widgets/component_trigger.h"

namespace Plinth
{
namespace
{
// The callbacks here read a null result as "no such screen". The path "Menu.Button", for example,
// finds a button and so gives null.
ComponentScreen* AsScreen(Component* component)
{
    return Component::TryCast<ComponentScreen>(component);
}

// An optional trigger argument: absent gives no trigger; present (even empty) must name one.
bool ResolveTriggerArgument(Component* caller, const OptionalParam<AsciiString>& argument, ComponentTrigger*& trigger)
{
    // Cleared first, so the output is null for an absent argument as well as after a refusal, and
    // no caller sees an old pointer.
    trigger = nullptr;
    if (!argument.present)
        return true;
    Component* found = UICallback::GetComponent(caller, argument.value);
    if (!Lattice::IsTriggerComponent(found))
        return false;
    trigger = static_cast<ComponentTrigger*>(found);
    return true;
}
} // namespace

namespace Lattice
{
LoadScreenTriggerEventListener::LoadScreenTriggerEventListener(const AsciiString& screenName, ComponentTrigger* trigger)
    : m_screenName(screenName), m_trigger(trigger)
{
}

// The listener lives on through the smart pointer the delegate is built from; a load or transition
// may end long after this function returned.
Delegate<void(ScreenXmlData&)> LoadScreenTriggerEventListener::QReferencedCallee(const AsciiString& screenName,
                                                                                  ComponentTrigger* trigger)
{
    SmartPtr<LoadScreenTriggerEventListener> listener(new LoadScreenTriggerEventListener(screenName, trigger));
    return Delegate<void(ScreenXmlData&)>(listener, &LoadScreenTriggerEventListener::Callback);
}

// The record's name is compared without regard to case, so a script that asked for "menu" is still
// told about the record named "Menu". A trigger that is gone by then is passed over.
void LoadScreenTriggerEventListener::Callback(ScreenXmlData& record)
{
    if (!record.m_name.EqualsI(m_screenName))
        return;
    if (ComponentTrigger* trigger = m_trigger.Get())
        trigger->Fire();
}
} // namespace Lattice

// Screens.
unsigned int UICallback_DisplayScreen::PerformCall(const AsciiString& screenName, bool display, bool async,
                                                   ComponentTrigger* onLoaded, ComponentTrigger* onTransitionInComplete)
{
    // An empty name is refused with 2, but a missing manager gives 0, so a script goes on when
    // there is no interface to act on.
    if (screenName.IsEmpty())
        return 2;
    UserInterfaceManager* manager = UserInterfaceManager::GetCurrent();
    if (manager == nullptr)
        return 0;
    UserInterfaceManager::ScreenCallback loaded;
    if (onLoaded != nullptr)
        loaded = Lattice::LoadScreenTriggerEventListener::QReferencedCallee(screenName, onLoaded);
    UserInterfaceManager::ScreenCallback transitionIn;
    if (onTransitionInComplete != nullptr)
        transitionIn = Lattice::LoadScreenTriggerEventListener::QReferencedCallee(screenName, onTransitionInComplete);
    manager->BeginLoadScreen(screenName, display, async, loaded, transitionIn);
    return 0;
}

// Loads within the call and shows the screen; the trigger is tied to the end of the transition in.
// On a screen that is already loaded and idle it fires during this call, so a script must be ready
// for that.
unsigned int UICallback_DisplayScreen::Call(Component* caller, const AsciiString& screenName,
                                            OptionalParam<AsciiString> trigger)
{
    ComponentTrigger* resolved = nullptr;
    // Resolved before any loading starts, so a wrong trigger path gives 2 and leaves the screen
    // unloaded.
    if (!ResolveTriggerArgument(caller, trigger, resolved))
        return 2;
    return PerformCall(screenName, true, false, nullptr, resolved);
}

// Differs from DisplayScreen only in the async flag; the trigger still waits for the transition
// in, not for the load.
unsigned int UICallback_BeginDisplayScreen::Call(Component* caller, const AsciiString& screenName,
                                                 OptionalParam<AsciiString> trigger)
{
    ComponentTrigger* resolved = nullptr;
    if (!ResolveTriggerArgument(caller, trigger, resolved))
        return 2;
    return UICallback_DisplayScreen::PerformCall(screenName, true, true, nullptr, resolved);
}

// Loads without showing, so the trigger goes into the load slot instead: no transition in is asked
// for that could fire it.
unsigned int UICallback_BeginLoadScreen::Call(Component* caller, const AsciiString& screenName,
                                              OptionalParam<AsciiString> trigger)
{
    ComponentTrigger* resolved = nullptr;
    if (!ResolveTriggerArgument(caller, trigger, resolved))
        return 2;
    return UICallback_DisplayScreen::PerformCall(screenName, false, true, resolved, nullptr);
}

unsigned int UICallback_LoadScreen::Call(Component*, const AsciiString& screenName)
{
    if (UserInterfaceManager* manager = UserInterfaceManager::GetCurrent())
        manager->LoadScreen(screenName);
    return 0;
}

unsigned int UICallback_HideScreen::Call(Component* caller, OptionalParam<AsciiString> screenArgument,
                                         OptionalParam<bool> removeWhenFinished, OptionalParam<AsciiString> onFinished)
{
    static const AsciiString s_this("this");
    static const AsciiString s_parentScreen("parentscreen");
    UserInterfaceManager* manager = UserInterfaceManager::GetCurrent();
    if (manager == nullptr)
        return 0;
    const AsciiString& text = screenArgument.value;
    ComponentScreen* screen = nullptr;
    // An absent argument is treated like an empty one, which relies on value being empty when
    // nothing was passed. Both words match in any case here, so "ParentScreen" works too.
    if (text.IsEmpty() || text.EqualsI(s_this) || text.EqualsI(s_parentScreen))
        screen = caller ? AsScreen(caller->GetParentScreen()) : nullptr;
    else
        screen = AsScreen(manager->FindComponent(text));
    if (screen == nullptr)
        return 0;
    // Looked up even when no trigger is given, so a screen the manager holds no record for gives 2
    // and is not hidden.
    Lattice::ScreenXmlData* record = manager->GetLoadedScreenData(screen->GetId());
    if (record == nullptr)
        return 2;
    // An empty trigger path counts as none here, whereas the display and load callbacks refuse it
    // with 2.
    if (onFinished.present && !onFinished.value.IsEmpty())
    {
        Component* found = UICallback::GetComponent(caller, onFinished.value);
        if (!Lattice::IsTriggerComponent(found))
            return 2;
        // Added before TransitionOut is called, so an end raised during that very call would still
        // reach the trigger.
        record->m_onTransitionOutComplete.Add(Lattice::LoadScreenTriggerEventListener::QReferencedCallee(
            screen->GetId(), static_cast<ComponentTrigger*>(found)));
    }
    // Without the flag the screen is hidden but stays loaded, and can be enabled again later.
    screen->TransitionOut(removeWhenFinished.present && removeWhenFinished.value);
    return 0;
}

// Removal is only queued, so the caller's own screen is still there while its script finishes.
// "This" is queued as an ordinary screen name, and a caller outside every screen queues nothing.
unsigned int UICallback_RemoveScreen::Call(Component* caller, const AsciiString& screenName)
{
    static const AsciiString s_this("this");
    UserInterfaceManager* manager = UserInterfaceManager::GetCurrent();
    if (manager == nullptr)
        return 0;
    // Only the lower-case word means the caller's own screen here.
    if (screenName.Equals(s_this))
    {
        Component* screen = caller ? caller->GetParentScreen() : nullptr;
        if (screen != nullptr)
            manager->RemoveScreenDelayed(screen->GetId());
        return 0;
    }
    manager->RemoveScreenDelayed(screenName);
    return 0;
}

// Needs exactly two parameters, source and target. Only the source is touched here; the target
// waits for TransitionOutCallback, so it does not appear before the source has gone.
unsigned int UICallback_TransitionToScreen::Call(Component* caller, const Params& params)
{
    static const AsciiString s_this("this");
    UserInterfaceManager* manager = UserInterfaceManager::GetCurrent();
    if (params.size() != 2 || manager == nullptr)
        return 0;
    const AsciiString& sourceName = params[0].GetValue();
    ComponentScreen* source = nullptr;
    if (sourceName.EqualsI(s_this))
        source = caller ? AsScreen(caller->GetParentScreen()) : nullptr;
    else
        source = AsScreen(manager->FindComponent(sourceName));
    // Only a screen with the widgets' behaviour runs a transition that can carry the target.
    if (source == nullptr || !source->HasTransitionBehaviour())
        return 0;
    // A copy, because the callback reads the parameters after this call has returned and the
    // caller's list may be gone.
    ComponentScreenTransitionDelegate::Params stored(params.begin(), params.end());
    // The cast relies on the HasTransitionBehaviour check above. The delegate holds this callback
    // object by plain pointer, so the object must outlive the transition.
    static_cast<ComponentScreenWidget*>(source)->TransitionOut(ComponentScreenTransitionDelegate(
        ComponentScreenTransitionDelegate::Function(this, &UICallback_TransitionToScreen::TransitionOutCallback),
        stored));
    return 0;
}

void UICallback_TransitionToScreen::TransitionOutCallback(ComponentScreen*,
                                                          const ComponentScreenTransitionDelegate::Params& params)
{
    // Fetched and checked again, since time has passed since the transition began and the manager
    // of that moment may no longer be current.
    UserInterfaceManager* manager = UserInterfaceManager::GetCurrent();
    if (params.size() != 2 || manager == nullptr)
        return;
    const AsciiString& targetName = params[1].GetValue();
    // A target that is already there is enabled as it stands and keeps its state; only one that is
    // not found is loaded through DisplayScreen.
    if (ComponentScreen* target = AsScreen(manager->FindComponent(targetName)))
    {
        target->SetEnabled(true);
        return;
    }
    manager->DisplayScreen(targetName);
}
} // namespace Plinth
