#pragma once

#include "engine/ui/widgets/ui_screen.h"

class GameContext;
class Level;
namespace Plinth
{
class ComponentTrigger;
class Component;
} // namespace Plinth

// The game's handle on "InGame", the layer over the level during a run: distance, score, coins,
// heart pips, the medal targets and toasts of an event run, the event banner or the classic score
// display, the buy-ammunition button, the pause button and the Cogling counter. It only feeds the
// layout: keys of the "InGame" data source, the screen's code triggers and a few components by path.
// The level makes one with itself. Main thread only.
class InGameScreen : public Plinth::Lattice::UIScreen
{
public:
    static constexpr int c_pipCount = 10;

    explicit InGameScreen(Level& level);
    ~InGameScreen() override;

    // Every frame of a run: the per-frame keys and the medal toasts.
    void UpdateScreen(GameContext& game);
    // Once as a run loads: an event run's banner and targets, or the classic display.
    void ShowEventBanner(GameContext& game);
    void ShowClassicSprint(GameContext& game);
    // Shows the buy-ammunition button, once a run.
    void ShowBuyAmmoButton(GameContext& game);
    void SetHeartState(GameContext& game, int index, bool full);
    // The ammunition has been paid for: the hero gets the run weapon again.
    void OnBuyAmmoPressed(GameContext& game);

    // Whether the run weapon may offer special ammunition: not the shotgun, the jetpack or the
    // bike, nor without a weapon, nor in single-shot mode.
    static bool RunWeaponQualifies(GameContext& game);
    // The score label of an event run's scoring statistic, under the tuning's tracked monster.
    static const char* ScoreTextFor(const char* statistic);
    bool GetHeartState(int index) const { return index >= 0 && index < c_pipCount && m_heartStates[index]; }
    // The picture of heart pip index for maximum and current life points (10 a heart): life above
    // the maximum shows as armour on the top hearts.
    static const char* HeartPicture(int index, int maximumLife, int life);
    // The pips for the maximum life points and the life the hearts show: "Pips" entries and hearts.
    void UpdatePips(GameContext& game, int maximumLife, int shownLife);
    // An event run's medal toast for the score against the three targets: only the highest medal
    // passed and not yet held toasts, none during an environment change.
    void MedalToasts(GameContext& game, int score, int bronze, int silver, int gold);

protected:
    void OnScreenPtrBound() override;

private:
    void OnBuyAmmoTriggered(Plinth::ComponentTrigger* trigger, Plinth::Component* sender);
    void CanShowAmmoButtonCallback(Plinth::ComponentTrigger* trigger, Plinth::Component* sender);
    void PauseGameTriggered(Plinth::ComponentTrigger* trigger, Plinth::Component* sender);
    void HideEventBanner(Plinth::ComponentTrigger* trigger, Plinth::Component* sender);
    void UpdateGemCount(Plinth::ComponentTrigger* trigger, Plinth::Component* sender);
    void OnSpecialAttack(Plinth::ComponentTrigger* trigger, Plinth::Component* sender);
    void DisplayPreviousCoglingCount(Plinth::ComponentTrigger* trigger, Plinth::Component* sender);
    void DisplayCurrentCoglingCount(Plinth::ComponentTrigger* trigger, Plinth::Component* sender);
    void ShowCoglingCount(int count);
    void Invoke(const char* trigger);

    Level* m_level;
    bool m_heartStates[c_pipCount];
};
