#pragma once

#include "engine/core/ascii_string.h"
#include "engine/ui/core/component_visual.h"
#include "engine/ui/core/ui_event.h"

namespace Plinth
{
namespace Lattice
{
class ScreenXmlData;
}

// Loads another screen while it is visible and takes that screen's content in as its own
// children: moved out of a screen it loaded itself (which is then removed), cloned from one that
// was already loaded elsewhere (which stays). It plays an entry animation when the content
// arrives and an exit animation before dropping it, when hidden or pointed at another screen. The
// screen's data sources stay with the screen.
class ComponentLazyLoader : public ComponentVisual
{
public:
    static UIComponentTypeInfo TypeInfo;

    using LoaderEvent = UIEvent<ComponentLazyLoader*>;

    enum State : int
    {
        Idle = 0,
        Loading = 1,
        Entering = 2,
        Loaded = 3,
        Leaving = 4,
        Unload = 5,
        Switching = 6,
        Reload = 7,
    };

    ComponentLazyLoader();
    ~ComponentLazyLoader() override = default;

    void OnPropertyChanged(const UIPropertyMapEntryGeneric* entry) override;
    void Update(float dt) override;

    // Starts the load of the screen the loaded name names.
    void BeginLoad();
    // Polls the load in flight.
    void UpdateStateLoading();
    // Takes the content of the record's screen.
    void OnScreenLoadFinished(Lattice::ScreenXmlData& record);

    State GetState() const { return m_state; }
    const AsciiString& GetLoadedName() const { return m_loadedName; }
    bool GetMovesContent() const { return m_moveContent; }
    bool IsReloadPending() const { return m_reloadPending; }

    LoaderEvent& GetOnLoadingStartedEvent() { return m_onLoadingStarted; }
    LoaderEvent& GetOnLoadingFailedEvent() { return m_onLoadingFailed; }
    LoaderEvent& GetOnLoadingFinishedEvent() { return m_onLoadingFinished; }

private:
    // Gives up on the load: one line says why, and the loader passes through unload to idle, where
    // a loader that is still shown hides itself.
    void Fail(const char* why);
    float PlayExitAnimation();

    AsciiString m_loadedName;
    UIProperty<AsciiString> m_screenName;
    UIProperty<AsciiString> m_transitionInAnimation;
    UIProperty<AsciiString> m_transitionOutAnimation;
    LoaderEvent m_onLoadingStarted{this};
    LoaderEvent m_onLoadingFailed{this};
    LoaderEvent m_onLoadingFinished{this};
    State m_state = Idle;
    float m_elapsed = 0.0f;
    float m_duration = 0.0f;
    bool m_moveContent = true;
    bool m_reloadPending = false;
};
} // namespace Plinth
