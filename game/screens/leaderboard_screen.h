#pragma once

#include "engine/ui/widgets/ui_screen.h"
#include "game/screens/ui_component_path.h"

class MainMenu;
namespace Plinth
{
class Component;
class ComponentTrigger;
} // namespace Plinth

// The event and classic boards ("Leaderboards"), opened from the menu. Thin: the menu answers
// the paging, dashboard and row-tap triggers; this handle keeps the medal tally's open row, scrolls
// to the player's row once the leaderboard manager finds it, and lets the newly shown list shudder
// once enough of its pages have their content. Main thread only.
class LeaderboardScreen : public Plinth::Lattice::UIScreen
{
public:
    static constexpr const char* c_screenName = "Leaderboards";
    // Pages that must have content before the shudder plays (fewer when the list holds fewer).
    static constexpr int c_shudderPages = 5;

    explicit LeaderboardScreen(MainMenu* mainMenu);
    ~LeaderboardScreen() override;

    void Update(float dt) override;

    // The menu's row tap: a second tap on the open row closes the tally; another row moves it.
    void ShowMedalTally(int index, bool smallFrame);
    void HideMedalTallyCallback(Plinth::ComponentTrigger* trigger);
    void CollectMedalCallback(Plinth::ComponentTrigger* trigger);
    void ScrollToCurrentPlayer();
    void OnToggleLeaderboards(Plinth::ComponentTrigger* trigger);
    void OnGCLeaderboards(Plinth::ComponentTrigger* trigger);
    void OnGCAchievements(Plinth::ComponentTrigger* trigger);
    void StartNewEvent(Plinth::ComponentTrigger*) {}
    // Opens one of the game network's own screens ("LeaderboardScreen", "AchievementScreen"); the
    // player is told when there is none.
    static void LaunchGameCenter(const char* screen);

    // Written by the menu's row tap: set when it was called without a list, so that the next tap
    // closes the tally instead.
    bool m_tallyOpenedWithoutTap = false;

    int GetTallyIndex() const { return m_tallyIndex; }
    bool IsShudderPending() const { return m_shudderPending; }

protected:
    void OnScreenPtrBound() override;
    void OnScreenPtrUnbound() override {}

private:
    void OnTrigger(Plinth::ComponentTrigger* trigger, Plinth::Component* sender);
    // The more-rows button of the event board or of the classic one.
    void LoadMoreRows(bool classic);

    MainMenu* m_mainMenu = nullptr;
    int m_tallyIndex = -1;
    bool m_shudderPending = false;
    UIComponentPath m_eventList{".Leaderboards@EventAnchor@LeaderboardSwipie"};
    UIComponentPath m_classicList{".Leaderboards@ClassicAnchor@LeaderboardSwipie"};
};
