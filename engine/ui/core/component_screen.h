#pragma once

#include "engine/core/vector.h"
#include "engine/core/version.h"
#include "engine/ui/core/component.h"
#include "engine/ui/core/ui_callback.h"

namespace Plinth
{
namespace Lattice
{
class UIScreen;
}
namespace GameCore
{
class IGameTask;
}

// The screen component. Its record lives beside Component because the tree itself asks whether a
// component is a screen (the ":" step, "parentscreen"); the screen's own behaviour belongs to the
// widgets, which build on this type.
class ComponentScreen : public Component
{
public:
    static UIComponentTypeInfo TypeInfo;
    static void GetContracts(UIComponentTypeInfo::EntityContractSets& sets);

    ComponentScreen() = default;
    // Detaches the game task (the task is told).
    ~ComponentScreen() override;

    // The screen's own callbacks, which its scripts find before the global ones. A refused callback
    // (its name is taken) stays the caller's.
    bool AddUICallback(UICallback* callback);
    bool RemoveUICallback(UICallback* callback);
    UICallback* FindUICallback(const UIEventCommand::Name& name) const { return m_callbacks.Find(name); }
    const Lattice::UICallbackList& GetMemberCallbacks() const { return m_callbacks; }

    // The data sources of the screen are its direct data-source children, by id; lookups from
    // below stop here.
    const Lattice::IDataSourceReference* GetDataSource(const AsciiString& name) override;
    Lattice::DataSourceReferenceMap GetDataSources() override;

    // What the manager and the game-side handle ask of every screen. The record answers as an idle
    // screen that never transitions; the widgets library's screen gives the answers their behaviour
    // and installs the factory, so that every "ComponentScreen" built by name is one of its own.
    using Factory = ComponentScreen* (*)();
    static void SetFactory(Factory factory);
    static Factory GetFactory();
    // An open dialog freezes the screens behind it until it starts to transition out.
    virtual bool IsDialog() const { return false; }
    virtual bool IsTransitioningIn() const { return false; }
    virtual bool IsTransitioningOut() const { return false; }
    // Whether the screen is the widgets' screen, whose transitions carry completion delegates.
    virtual bool HasTransitionBehaviour() const { return false; }
    // Hides the screen, and when asked removes it once hidden; the record only disables itself.
    virtual void TransitionOut(bool removeWhenFinished);
    // The size of the screen's client space as its definition gives it; (-1, -1) until set.
    virtual void SetWorkspaceSize(const _Vector2<float>& size) { m_workspaceSize = size; }
    const _Vector2<float>& GetWorkspaceSize() const { return m_workspaceSize; }
    // Lays out the screen's children; the widgets' screen does so by percentages, anchors and
    // docking. UpdateLayout runs it only when something invalidated the layout since the last one.
    virtual void PerformLayout() {}
    virtual void UpdateLayout() {}
    // The manager raises "OnScreenRemoved" through this just before it deletes the screen.
    virtual void FireScreenRemovedEvent() {}
    // The game-side handle bound to the screen; not owned.
    virtual void SetScreenInterfacePtr(Lattice::UIScreen* handle) { m_screenInterface = handle; }
    Lattice::UIScreen* GetScreenInterfacePtr() const { return m_screenInterface; }
    // The game task the screen belongs to; not owned. A new task is told of the attachment, the
    // one it replaces of the detachment, each with this screen.
    void SetIGameTask(GameCore::IGameTask* task);
    GameCore::IGameTask* GetIGameTask() const { return m_gameTask; }
    // The version of the definition the screen was made from.
    void SetVersion(const Version& version) { m_version = version; }
    const Version& GetVersion() const { return m_version; }

protected:
    // Tells the manager, while there is one, that every callback of the screen goes; the removals
    // that follow as the screen comes apart are not told again.
    void NotifyCallbacksGoing();

private:
    Lattice::UICallbackList m_callbacks;
    bool m_callbacksGoing = false;
    _Vector2<float> m_workspaceSize{-1.0f, -1.0f};
    Lattice::UIScreen* m_screenInterface = nullptr;
    Version m_version;
    GameCore::IGameTask* m_gameTask = nullptr;
};
} // namespace Plinth
