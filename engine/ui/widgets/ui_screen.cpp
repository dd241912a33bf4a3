/*
 * Ties a named handle to whichever loaded screen carries that name and keeps the tie correct as
 * screens come and go. While unbound, the handle listens to the manager's load announcements;
 * while bound, it listens for removals, and SetScreenPtr switches it from one to the other. The
 * handle's callback list reports its changes here, so the bound screen mirrors it. Load,
 * SetEnabled and Unload act on the bound screen or go through the installed loader and the
 * manager, whose announcements lead back into the same binding path.
 */
#include "engine/ui/widgets/ui_screen.h"

#include "engine/ui/core/component_screen.h"
#include "engine/ui/core/ui_scene.h"
#include "engine/ui/core/user_interface_manager.h"
#include "engine/ui/widgets/component_trigger.h"

namespace Plinth
{
namespace Lattice
{
namespace
{
// Shared by all handles. While it is null, Load on an unbound handle returns without doing
// anything.
UIScreen::ScreenLoader s_screenLoader = nullptr;

using ScreenListener = DelegateEvent<void(ComponentScreen*)>::DelegateType;
} // namespace

void UIScreen::SetScreenLoader(ScreenLoader loader)
{
    s_screenLoader = loader;
}

UIScreen::ScreenLoader UIScreen::GetScreenLoader()
{
    return s_screenLoader;
}

UIScreen::UIScreen(const AsciiString& name, GameCore::IGameTask* task) : m_name(name), m_gameTask(task)
{
    // Hooked up before InitScreenPtr, so the list already reports its changes by the time a screen
    // may be bound.
    m_callbacks.SetAddedEvent(UICallbackList::ListEvent(this, &UIScreen::OnCallbackAdded));
    m_callbacks.SetRemovedEvent(UICallbackList::ListEvent(this, &UIScreen::OnCallbackRemoved));
    m_callbacks.SetClearedEvent(UICallbackList::ClearedEvent(this, &UIScreen::OnCallbacksCleared));
    InitScreenPtr();
}

UIScreen::~UIScreen()
{
    // Unbinding comes first: the callbacks must be off the screen before the list that owns them
    // lets them go, or the screen would keep pointers to deleted objects.
    DeInitScreenPtr();
    m_callbacks.ClearUICallbacks();
}

// --- Binding ---------------------------------------------------------------------------------------------

ComponentScreen* UIScreen::FindLoadedScreen() const
{
    // Looks only at the root's direct children and returns the first match. Ids compare without
    // regard to case, so a handle named "mainmenu" finds "MainMenu". Screens still loading are
    // skipped, since their announcement binds them later, and so are those marked for deletion.
    const UserInterfaceManager* manager = UserInterfaceManager::GetCurrent();
    if (manager == nullptr || manager->GetRootComponent() == nullptr)
        return nullptr;
    for (Component* c = manager->GetRootComponent()->GetFirstChild(); c; c = c->GetNextSibling())
    {
        if (!c->IsMarkedForDeletion() && c->GetInheritsFrom(ComponentScreen::TypeInfo) && c->GetFinishedLoading() &&
            c->GetId().EqualsI(m_name))
            return static_cast<ComponentScreen*>(c);
    }
    return nullptr;
}

void UIScreen::InitScreenPtr()
{
    if (m_name.IsEmpty())
        return;
    if (ComponentScreen* screen = FindLoadedScreen())
    {
        // Bound directly: a derived handle is not constructed yet, so only the base hears of it.
        m_screen = screen;
        RegisterCallbackScreenRemoved();
        screen->SetScreenInterfacePtr(this);
        // A null task is not passed on, so a handle without one leaves the screen's task as it
        // was.
        if (m_gameTask != nullptr)
            screen->SetIGameTask(m_gameTask);
        AddUICallbacksToScreen();
        UIScreen::OnScreenPtrBound();
        return;
    }
    RegisterCallbackScreenLoaded();
}

// Undoes the binding for the destructor. OnScreenPtrUnbound is not called, because the derived
// part of the object is already gone by then.
void UIScreen::DeInitScreenPtr()
{
    if (m_name.IsEmpty())
        return;
    if (m_screen == nullptr)
    {
        UnregisterCallbackScreenLoaded();
        return;
    }
    RemoveUICallbacksFromScreen();
    // Several handles can share a screen, but it holds one interface pointer, set by the last to
    // bind. If A binds and then B, the pointer is B's, and A going must not clear it.
    if (m_screen->GetScreenInterfacePtr() == this)
        m_screen->SetScreenInterfacePtr(nullptr);
    m_screen = nullptr;
    UnregisterCallbackScreenRemoved();
}

// The switch between screens, or to none. Moving straight from one screen to another calls
// OnScreenPtrBound again with no OnScreenPtrUnbound between, so an override must replace what it
// fetched before.
void UIScreen::SetScreenPtr(ComponentScreen* screen)
{
    // Makes a repeated bind harmless: when the announcement binds the screen during a load, the
    // same screen returned by the loader stops here and OnScreenPtrBound runs once.
    if (screen == m_screen)
        return;
    if (m_screen != nullptr)
    {
        // The callbacks stay the handle's: a screen left holding them would delete them again.
        RemoveUICallbacksFromScreen();
        if (m_screen->GetScreenInterfacePtr() == this)
            m_screen->SetScreenInterfacePtr(nullptr);
        UnregisterCallbackScreenRemoved();
    }
    else
    {
        UnregisterCallbackScreenLoaded();
    }
    m_screen = screen;
    if (screen != nullptr)
    {
        UnregisterCallbackScreenLoaded();
        RegisterCallbackScreenRemoved();
        screen->SetScreenInterfacePtr(this);
        if (m_gameTask != nullptr)
            screen->SetIGameTask(m_gameTask);
        AddUICallbacksToScreen();
        OnScreenPtrBound();
        return;
    }
    UnregisterCallbackScreenRemoved();
    // Listening for loads again lets the handle pick up the next screen of its name.
    RegisterCallbackScreenLoaded();
    OnScreenPtrUnbound();
}

void UIScreen::CallbackScreenLoaded(ComponentScreen* screen)
{
    if (m_screen == nullptr && screen != nullptr && screen->GetId().EqualsI(m_name))
        SetScreenPtr(screen);
}

void UIScreen::CallbackScreenRemoved(ComponentScreen* screen)
{
    // Reached both from the manager's announcement and from OnScreenDeleted. Whichever comes first
    // clears m_screen, so a second call for the same screen stops here and the unbound hook runs
    // once.
    if (screen == nullptr || screen != m_screen)
        return;
    RemoveUICallbacksFromScreen();
    SetScreenPtr(nullptr);
}

void UIScreen::OnScreenDeleted(ComponentScreen* screen)
{
    CallbackScreenRemoved(screen);
}

void UIScreen::RememberListenManager(UserInterfaceManager* manager)
{
    m_listenManager = manager;
    m_listenGeneration = UserInterfaceManager::GetLifetimeGeneration();
}

UserInterfaceManager* UIScreen::ListenManager() const
{
    // With no current manager, the remembered pointer is used only if the lifetime generation
    // still equals the one saved with it. Otherwise the answer is null and the callers skip the
    // removal.
    if (UserInterfaceManager* current = UserInterfaceManager::GetCurrent())
        return current;
    return m_listenGeneration == UserInterfaceManager::GetLifetimeGeneration() ? m_listenManager : nullptr;
}

void UIScreen::RegisterCallbackScreenLoaded()
{
    UserInterfaceManager* manager = UserInterfaceManager::GetCurrent();
    // The flag keeps the listener from being added twice. Without a manager it stays false, so the
    // matching unregister has nothing to take back.
    if (m_listeningForLoads || manager == nullptr)
        return;
    manager->m_onScreenLoaded.Add(ScreenListener(this, &UIScreen::CallbackScreenLoaded));
    m_listeningForLoads = true;
    RememberListenManager(manager);
}

void UIScreen::UnregisterCallbackScreenLoaded()
{
    if (!m_listeningForLoads)
        return;
    // The listener is rebuilt from the same object and method to match the one added, so none has
    // to be stored.
    if (UserInterfaceManager* manager = ListenManager())
        manager->m_onScreenLoaded.Remove(ScreenListener(this, &UIScreen::CallbackScreenLoaded));
    m_listeningForLoads = false;
}

void UIScreen::RegisterCallbackScreenRemoved()
{
    UserInterfaceManager* manager = UserInterfaceManager::GetCurrent();
    if (m_listeningForRemovals || manager == nullptr)
        return;
    manager->m_onScreenRemoved.Add(ScreenListener(this, &UIScreen::CallbackScreenRemoved));
    m_listeningForRemovals = true;
    RememberListenManager(manager);
}

void UIScreen::UnregisterCallbackScreenRemoved()
{
    if (!m_listeningForRemovals)
        return;
    if (UserInterfaceManager* manager = ListenManager())
        manager->m_onScreenRemoved.Remove(ScreenListener(this, &UIScreen::CallbackScreenRemoved));
    m_listeningForRemovals = false;
}

// --- Callbacks -------------------------------------------------------------------------------------------

void UIScreen::AddUICallbacksToScreen()
{
    if (m_screen == nullptr)
        return;
    ComponentScreen* screen = m_screen;
    m_callbacks.ForEach([screen](UICallback* callback) { screen->AddUICallback(callback); });
}

void UIScreen::RemoveUICallbacksFromScreen()
{
    if (m_screen == nullptr)
        return;
    ComponentScreen* screen = m_screen;
    // Only what the screen holds of ours: a name the screen already had stays with its owner.
    m_callbacks.ForEach([screen](UICallback* callback) {
        if (screen->FindUICallback(UIEventCommand::Name(callback->GetName())) == callback)
            screen->RemoveUICallback(callback);
    });
}

void UIScreen::OnCallbackAdded(UICallbackList* list, UICallback* callback)
{
    // While unbound, the callback just waits in the list; AddUICallbacksToScreen puts it on the
    // screen at the next bind.
    if (list == &m_callbacks && m_screen != nullptr)
        m_screen->AddUICallback(callback);
}

void UIScreen::OnCallbackRemoved(UICallbackList* list, UICallback* callback)
{
    if (list == &m_callbacks && m_screen != nullptr &&
        m_screen->FindUICallback(UIEventCommand::Name(callback->GetName())) == callback)
        m_screen->RemoveUICallback(callback);
}

void UIScreen::OnCallbacksCleared(UICallbackList* list)
{
    // The removal walks the list, so this event has to arrive while the entries are still in it.
    if (list == &m_callbacks)
        RemoveUICallbacksFromScreen();
}

// --- Loading, showing and hiding ---------------------------------------------------------------------------

void UIScreen::Load(bool display, bool asynchronous)
{
    if (m_name.IsEmpty())
        return;
    if (m_screen != nullptr)
    {
        // Display can only show a bound screen: Load(false, ...) on a visible one leaves it
        // visible.
        if (display && !m_screen->GetEnabledEntry()->GetValue())
            m_screen->SetEnabled(true);
        return;
    }
    if (s_screenLoader == nullptr)
        return;
    // Null means the load failed or is still running. Either way the handle stays unbound, and a
    // later announcement can bind it.
    if (ComponentScreen* loaded = s_screenLoader(m_name, display, asynchronous))
        SetScreenPtr(loaded);
}

bool UIScreen::IsEnabled() const
{
    return m_screen != nullptr && m_screen->IsEnabled();
}

void UIScreen::SetEnabled(bool enabled)
{
    if (m_name.IsEmpty())
        return;
    if (m_screen != nullptr)
    {
        if (m_screen->GetEnabledEntry()->GetValue() != enabled)
            m_screen->SetEnabled(enabled);
        return;
    }
    // Hiding a screen that is not loaded must not load it.
    if (!enabled)
        return;
    // Loaded synchronously so that m_screen can be set by the next line; it is still null if the
    // load failed.
    Load(true, false);
    if (m_screen != nullptr)
        m_screen->SetEnabled(true);
}

void UIScreen::Unload()
{
    UserInterfaceManager* manager = UserInterfaceManager::GetCurrent();
    if (m_screen == nullptr || m_name.IsEmpty() || manager == nullptr)
        return;
    // The manager's removal announces the screen as removed, which unbinds this handle and every
    // other bound to it, and lets the screen's own listeners and its load record go with it. While
    // deletes must wait it is removed at the manager's next update, announced then.
    const AsciiString name(m_name);
    // Under deferral this returns even when the call answers false, so the direct deletion below
    // never runs while deletes must wait.
    if (manager->RemoveActiveScreen(name) || manager->GetShouldDeferComponentDeletes())
        return;
    // The search by name met another component of that id first: the bound screen goes itself.
    ComponentScreen* screen = m_screen;
    // Read after the manager call, since a removal announced during it may already have unbound
    // the handle.
    if (screen != nullptr)
        manager->DeleteScreenInternal(screen);
}

void UIScreen::UnloadTransitionOut()
{
    // A screen that is not enabled has nothing to transition, so it is unloaded directly; with no
    // screen bound, Unload returns without effect.
    if (m_screen != nullptr && m_screen->GetEnabledEntry()->GetValue())
        m_screen->TransitionOut(true);
    else
        Unload();
}

void UIScreen::HideTransitionOut()
{
    if (m_screen != nullptr && m_screen->GetEnabledEntry()->GetValue())
        m_screen->TransitionOut(false);
}

ComponentTrigger* UIScreen::GetCodeTrigger(const AsciiString& id)
{
    if (m_screen == nullptr)
        return nullptr;
    Component* trigger = m_screen->GetCodeTrigger(id);
    // The screen hands back a plain Component, so its type is checked before the downcast, and
    // another type gives null.
    return trigger != nullptr && trigger->GetInheritsFrom(ComponentTrigger::TypeInfo)
               ? static_cast<ComponentTrigger*>(trigger)
               : nullptr;
}

bool UIScreen::InvokeCodeTrigger(const AsciiString& id)
{
    return m_screen != nullptr && m_screen->InvokeCodeTrigger(id);
}
} // namespace Lattice
} // namespace Plinth
