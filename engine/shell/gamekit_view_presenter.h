#pragma once

// Shows the game network's views as the user interface's screens above the game: the sign-in
// ("GameKitSignIn"), the boards ("GameKitLeaderboard", today, this week and all time), the
// achievements ("GameKitAchievements") and the friend request ("GameKitFriendRequest"). What they
// show is written to the data source "GameKit"; their Done, Sign In and Cancel finish the view.
// Main thread only: the network's answers are handed to the main queue before they are shown.

#include "engine/core/ascii_string.h"
#include "engine/platform/kits/gamekit/game_kit.h"

#include <cstdint>
#include <string>

namespace Plinth
{
class Component;
class ComponentTrigger;

class GameKitViewPresenter : public Kits::GameKit::IViewPresenter
{
public:
    // Rows of a board or of the achievements the screens have room for.
    static constexpr int c_rows = 6;
    static constexpr const char* c_dataSource = "GameKit";

    static GameKitViewPresenter& Get();
    // The screen that shows a kind of view.
    static const char* ScreenName(int kind);

    // A second view takes the first one's place on screen; the first stays unfinished.
    void Present(Kits::GameKit::ViewController* view) override;
    void Dismiss(Kits::GameKit::ViewController* view) override;
    Kits::GameKit::ViewController* GetShown() const { return m_view; }
    // The board shown and its time scope.
    const std::string& GetCategory() const { return m_category; }
    int GetTimeScope() const { return m_timeScope; }

    // What the screens' buttons call: "GameKitDone", "GameKitSignIn", "GameKitCancel", and the
    // board's "GameKitToday", "GameKitWeek" and "GameKitAllTime".
    void OnTrigger(const char* id);

private:
    void OnFired(ComponentTrigger* trigger, Component* sender);
    void TakeScreenDown();
    void ShowBoard(int timeScope);
    void ShowAchievements();

    Kits::GameKit::ViewController* m_view = nullptr;
    AsciiString m_screen;
    std::string m_category;
    int m_timeScope = 0;
    // Answers for a view or a scope no longer shown are dropped.
    uint64_t m_generation = 0;
};
} // namespace Plinth
