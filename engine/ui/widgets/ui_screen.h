#pragma once

#include "engine/core/ascii_string.h"
#include "engine/ui/core/ui_callback.h"

namespace Plinth
{
class ComponentScreen;
class UserInterfaceManager;
class ComponentTrigger;
class Component;
namespace GameCore
{
class IGameTask;
}

namespace Lattice
{
// How game code owns a screen by name without owning its components. A handle binds itself to the
// screen of its name whenever one is loaded, unbinds when it goes, puts its own script callbacks on
// the bound screen, and loads, shows, hides and unloads it. The game's screens derive from it and
// fetch their components when a screen binds. Main thread only.
class UIScreen
{
public:
    // Loading a screen by name belongs to the manager's screen loading; until the shell installs
    // it, a handle binds only screens that something else loaded. Answers the screen when the load
    // finished at once, else null (an asynchronous load binds when it is announced).
    using ScreenLoader = ComponentScreen* (*)(const AsciiString& name, bool display, bool asynchronous);
    static void SetScreenLoader(ScreenLoader loader);
    static ScreenLoader GetScreenLoader();

    // An empty name makes every operation do nothing. The task, when given, is handed to every
    // screen the handle binds.
    explicit UIScreen(const AsciiString& name, GameCore::IGameTask* task = nullptr);
    virtual ~UIScreen();
    UIScreen(const UIScreen&) = delete;
    UIScreen& operator=(const UIScreen&) = delete;

    virtual void Update(float) {}

    void Load(bool display, bool asynchronous);
    bool IsLoaded() const { return m_screen != nullptr; }
    bool IsEnabled() const;
    void Display() { SetEnabled(true); }
    void SetEnabled(bool enabled);
    const AsciiString& GetId() const { return m_name; }
    ComponentScreen* GetScreenPtr() const { return m_screen; }
    GameCore::IGameTask* GetGameTask() const { return m_gameTask; }
    void SetScreenPtr(ComponentScreen* screen);
    void Unload();
    void UnloadTransitionOut();
    void HideTransitionOut();
    // The bound screen's code trigger at "triggers" / "code" / id, made when missing; null without
    // a screen. Invoking looks it up without making anything and fires it.
    ComponentTrigger* GetCodeTrigger(const AsciiString& id);
    bool InvokeCodeTrigger(const AsciiString& id);

    // The callbacks this handle puts on whichever screen it binds; it owns them.
    UICallbackList& GetCallbacks() { return m_callbacks; }

    bool IsListeningForLoads() const { return m_listeningForLoads; }
    bool IsListeningForRemovals() const { return m_listeningForRemovals; }

    // The manager's announcements and the screen's last words.
    void CallbackScreenLoaded(ComponentScreen* screen);
    void CallbackScreenRemoved(ComponentScreen* screen);
    void OnScreenDeleted(ComponentScreen* screen);

protected:
    virtual void OnScreenPtrBound() {}
    virtual void OnScreenPtrUnbound() {}

private:
    void InitScreenPtr();
    void DeInitScreenPtr();
    void RememberListenManager(UserInterfaceManager* manager);
    UserInterfaceManager* ListenManager() const;
    void RegisterCallbackScreenLoaded();
    void UnregisterCallbackScreenLoaded();
    void RegisterCallbackScreenRemoved();
    void UnregisterCallbackScreenRemoved();
    void AddUICallbacksToScreen();
    void RemoveUICallbacksFromScreen();
    void OnCallbackAdded(UICallbackList* list, UICallback* callback);
    void OnCallbackRemoved(UICallbackList* list, UICallback* callback);
    void OnCallbacksCleared(UICallbackList* list);
    // The screen of the handle's name among the loaded ones, or null.
    ComponentScreen* FindLoadedScreen() const;

    AsciiString m_name;
    ComponentScreen* m_screen = nullptr;
    GameCore::IGameTask* m_gameTask = nullptr;
    bool m_listeningForLoads = false;
    bool m_listeningForRemovals = false;
    // The manager that took the listeners: a screen handle outliving the manager's time as current
    // (a game ended before its screens' owner goes) still takes them back from it.
    UserInterfaceManager* m_listenManager = nullptr;
    unsigned m_listenGeneration = 0;
    UICallbackList m_callbacks;
};
} // namespace Lattice
} // namespace Plinth
