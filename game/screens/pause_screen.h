#pragma once

#include "engine/ui/widgets/ui_screen.h"
#include "game/screens/ui_component_path.h"

#include <cstdint>

class GameContext;
namespace Plinth
{
class ComponentTrigger;
class Component;
} // namespace Plinth

// The game's handle on "Pause", the menu over a paused run: resuming starts the game's resume
// countdown on the in-game screen, quitting leaves the run for the main menu. While it is up the
// in-game screen's event banner shows for an event run and the buy button's hiding waits; closing
// gives both back. Made as the game loads its content and kept for the program's life.
// Main thread only.
class PauseScreen : public Plinth::Lattice::UIScreen
{
public:
    static constexpr const char* c_screenName = "Pause";
    static constexpr int32_t c_defaultLayer = 5;

    // The game the buttons steer; the running game's when none is given.
    explicit PauseScreen(GameContext* game = nullptr);
    ~PauseScreen() override;

    // Keeps the bound screen in the stored draw layer.
    void Update(float dt) override;

    // The triggers' handlers: the resume countdown started, or the run left, and the menu closed.
    void ResumeGame();
    void QuitGame();
    // The barrier and the continue button off, the event banner out, the screen away with its
    // transition, the buy button's hiding played on, the game told the menu is no longer ready,
    // and the draw layer back to 5.
    void ClosePauseMenu();

    void SetLayer(int32_t layer);
    int32_t GetLayer() const { return m_layer; }
    bool IsEventRun() const { return m_eventRun; }
    bool WasBuyButtonHiding() const { return m_buyButtonHiding; }

protected:
    void OnScreenPtrBound() override;
    void OnScreenPtrUnbound() override;

private:
    GameContext* Game() const;
    // What the menu does each time it opens.
    void Opened();
    void OnResumePressed(Plinth::ComponentTrigger* trigger, Plinth::Component* sender);
    void OnQuitPressed(Plinth::ComponentTrigger* trigger, Plinth::Component* sender);

    GameContext* m_game = nullptr;
    bool m_eventRun = false;
    bool m_buyButtonHiding = false;
    int32_t m_layer = c_defaultLayer;

    UIComponentPath m_barrier{".Pause@Barrier"};
    UIComponentPath m_inGame{".InGame"};
    UIComponentPath m_eventBanner{".InGame@EventBanner"};
    UIComponentPath m_buyButton{".InGame@BuyButton"};
    UIComponentPath m_continueButton{".InGame@ContinueButton"};
};
