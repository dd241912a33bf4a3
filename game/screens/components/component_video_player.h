#pragma once

#include "engine/ui/core/component_visual.h"
#include "engine/ui/core/ui_event.h"
#include "engine/ui/core/ui_message.h"

#include <memory>

namespace Plinth
{
class UserInterfaceManager;
namespace Youtube
{
class EmbeddedPlayer;
}
} // namespace Plinth

// A video of the video service inside a screen: the command "UIMT_VideoPlayerLaunchEvent" (a UI
// message of type "Command", as a screen's "SendMessage" sends it) makes the platform's embedded
// player load the video, and once it has loaded the player is placed over the component's rectangle;
// "UIMT_VideoPlayerDismissEvent" removes it. The outcome is told through the events
// "OnVideoFinishedLoading", "OnVideoError" and "OnVideoTimeOut". It draws nothing itself.
class ComponentVideoPlayer : public Plinth::ComponentVisual
{
public:
    static Plinth::UIComponentTypeInfo TypeInfo;
    static void GetContracts(Plinth::UIComponentTypeInfo::EntityContractSets& sets);

    enum Phase : int
    {
        Idle = 0,
        Loading = 1,
        Loaded = 2,
        Error = 3,
        TimedOut = 4,
    };
    using VideoEvent = Plinth::UIEvent<Plinth::Component*>;

    static constexpr const char* c_launchCommand = "UIMT_VideoPlayerLaunchEvent";
    static constexpr const char* c_dismissCommand = "UIMT_VideoPlayerDismissEvent";

    ComponentVideoPlayer();
    ~ComponentVideoPlayer() override;

    void OnFinishedLoading() override;
    void OnPropertyChanged(const Plinth::UIPropertyMapEntryGeneric* entry) override;
    void Update(float dt) override;
    void Draw(Plinth::VertBatchLayer* layer) override;

    void Launch();
    void Dismiss();

    int GetPhase() const { return m_phase; }
    float GetElapsed() const { return m_elapsed; }
    bool IsRepositionNeeded() const { return m_repositionNeeded; }
    Plinth::Youtube::EmbeddedPlayer* GetPlayer() const { return m_player.get(); }
    VideoEvent& GetOnVideoError() { return m_onVideoError; }
    VideoEvent& GetOnVideoFinishedLoading() { return m_onVideoFinishedLoading; }
    VideoEvent& GetOnVideoTimeOut() { return m_onVideoTimeOut; }

private:
    void OnMessage(const Plinth::UIMessage& message, int32_t& response, bool& handled);

    Plinth::UIProperty<Plinth::AsciiString> m_youtubeId;
    Plinth::UIProperty<Plinth::AsciiString> m_registeredVar;
    Plinth::UIProperty<float> m_timeOutLength;
    const Plinth::UIPropertyMapEntryGeneric* m_widthEntry = nullptr;
    const Plinth::UIPropertyMapEntryGeneric* m_heightEntry = nullptr;
    const Plinth::UIPropertyMapEntryGeneric* m_positionEntry = nullptr;

    VideoEvent m_onVideoError{this};
    VideoEvent m_onVideoFinishedLoading{this};
    VideoEvent m_onVideoTimeOut{this};

    std::unique_ptr<Plinth::Youtube::EmbeddedPlayer> m_player;
    std::unique_ptr<Plinth::UIMessageListener> m_listener;
    Plinth::UserInterfaceManager* m_listeningTo = nullptr;
    int m_phase = Idle;
    float m_elapsed = 0.0f;
    bool m_repositionNeeded = false;
    bool m_finishedLoading = false;
};
