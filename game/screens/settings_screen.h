#pragma once

#include "engine/ui/widgets/ui_screen.h"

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
class SettingsScreen : public Plinth::Lattice::UIScreen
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

    // Builds the screen hidden on a screen-load worker, so that its first show makes only what
    // showing it makes. Its binding then leaves the control layout to `BeforeShow`: the layout in
    // force is the one at the show, and what the layout's trigger does belongs to that frame.
    void Prepare();
    // Called by whoever shows the screen, just before it shows.
    void BeforeShow();

protected:
    void OnScreenPtrBound() override;
    void OnScreenPtrUnbound() override;

private:
    void OnTrigger(Plinth::ComponentTrigger* trigger, Plinth::Component* sender);
    void OnTransitionInComplete(Plinth::Component* screen);
    void ShowControlLayout();

    MainMenu& m_menu;
    // A hidden build is in flight, and a screen it bound has not had its layout shown yet.
    bool m_preparing = false;
    bool m_layoutPending = false;
    // Made with the settings and kept while they are.
    CreditsScreen m_credits;
};
