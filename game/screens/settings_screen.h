#pragma once

#include "game/screens/prepared_screen.h"

#include "game/screens/credits_screen.h"

#include <string>

class MainMenu;
namespace Plinth
{
class ComponentTrigger;
class Component;
class ComponentScreen;
} // namespace Plinth

// The settings: the audio, music and control-layout switches and the links to the account, the
// credits, support, privacy, news and purchase restoring. The switches are the local settings
// ("settings.xml"); the game follows their changes. The credits are opened from here. Main thread
// only.
class SettingsScreen : public PreparedScreen
{
public:
    explicit SettingsScreen(MainMenu& menu);
    ~SettingsScreen() override;

    // Whether the screen is playing its leave animation.
    bool IsLeaving() const;
    // "Build <version>": the build has no number of its own beside its version.
    static std::string BuildString(const char* version);

    // The handlers, by trigger.
    void OnExitPressed();
    void OnMusicPressed();
    void OnAudioPressed();
    void OnControlsPressed();
    void OnCreditsPressed();
    void OnAccountPressed();
    void OnSupportPressed();
    void OnSettingsClosed();
    void OnScreenLoaded();

protected:
    void OnScreenPtrBound() override;
    // Built ahead, the screen shows the control layout in force at the show, in that frame.
    void OnBoundForShow() override { OnScreenLoaded(); }

private:
    void OnTrigger(Plinth::ComponentTrigger* trigger, Plinth::Component* sender);
    void OnTransitionInComplete(Plinth::Component* screen);
    void ShowControlLayout();

    MainMenu& m_menu;
    // Made with the settings and kept while they are.
    CreditsScreen m_credits;
};
