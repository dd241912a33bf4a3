#pragma once

#include "engine/ui/widgets/ui_screen.h"

class MainMenu;
namespace Plinth
{
class ComponentTrigger;
class Component;
} // namespace Plinth

// The first screen after start-up: leaving it brings up the main menu. Its triggers are bound
// each time the screen binds. Main thread only.
class TitleScreen : public Plinth::Lattice::UIScreen
{
public:
    explicit TitleScreen(MainMenu& menu);
    ~TitleScreen() override;

protected:
    void OnScreenPtrBound() override;
    void OnScreenPtrUnbound() override;

private:
    void OnTitleWillTransitionOut(Plinth::ComponentTrigger* trigger, Plinth::Component* sender);
    void OnSettingsPressed(Plinth::ComponentTrigger* trigger, Plinth::Component* sender);
    void OnSignInPressed(Plinth::ComponentTrigger* trigger, Plinth::Component* sender);

    MainMenu& m_menu;
};
