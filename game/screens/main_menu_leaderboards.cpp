// The menu's side of the leaderboard screen: the row taps that open and close the medal tally,
// and the paging through the boards.
#include "game/screens/main_menu.h"

#include "engine/platform/platform_log.h"
#include "engine/ui/core/component_screen.h"
#include "engine/ui/core/data_source.h"
#include "engine/ui/widgets/component_swipie.h"
#include "game/core/singleton.h"
#include "game/economy/leaderboard_manager.h"
#include "game/screens/leaderboard_screen.h"

#include <json/value.h>

using namespace Plinth;

void MainMenu::OnLeaderboardPressed()
{
    // The boards are built by the menu's periodic refresh and by the ladder's reading of its online
    // settings; a game that has had neither (offline, in its first visits) would open on empty
    // boards where the player's own row belongs.
    const Json::Value& boards =
        Lattice::DataSourceManager::GetInstance().GetSource(AsciiString("Leaderboards"))->GetData();
    if (!boards.isMember("List") && !boards.isMember("ClassicList"))
    {
        PlatformLog("Leaderboards: no board built yet, refreshing them");
        RefreshLeaderboards();
    }
    OpenScreen(LeaderboardScreen::c_screenName);
}

void MainMenu::OnLeaderboardPageTapped(Component* list, int& index, bool&)
{
    LeaderboardTapped(list, index);
}

void MainMenu::LeaderboardTappedHighlighted(Component* list, bool&)
{
    if (auto* swipie = Component::TryCast<ComponentSwipie>(list))
        LeaderboardTapped(swipie, swipie->GetCurrentPage());
}

void MainMenu::LeaderboardTapped(Component* list, int index)
{
    LeaderboardScreen* screen = m_leaderboards.get();
    if (screen == nullptr)
        return;
    if (screen->m_tallyOpenedWithoutTap)
    {
        screen->InvokeCodeTrigger(AsciiString("HideMedalTally"));
        return;
    }
    auto* swipie = Component::TryCast<ComponentSwipie>(list);
    if (swipie == nullptr && screen->GetScreenPtr() != nullptr)
        swipie = Component::TryCast<ComponentSwipie>(
            screen->GetScreenPtr()->GetComponent(AsciiString("@EventAnchor@LeaderboardSwipie")));
    if (swipie != nullptr)
    {
        swipie->PlayAnimation(AsciiString("deselected"), true);
        if (ComponentSwipiePage* page = swipie->GetPage(index))
            page->PlayAnimation(AsciiString("selected"), true);
    }
    const Json::Value& rows =
        Lattice::DataSourceManager::GetInstance().GetSource(AsciiString("Leaderboards"))->GetData()["List"];
    bool own = false;
    if (rows.isArray() && index >= 0 && static_cast<Json::ArrayIndex>(index) < rows.size())
    {
        const Json::Value& flag = rows[static_cast<Json::ArrayIndex>(index)]["IsCurrentUser"];
        own = flag.isBool() && flag.asBool();
    }
    screen->m_tallyOpenedWithoutTap = list == nullptr;
    screen->ShowMedalTally(index, !own);
}

void MainMenu::NextLeaderboardPage()
{
    Singleton<LeaderboardManager>::Create()->ShowNextPage();
}

void MainMenu::PrevLeaderboardPage()
{
    Singleton<LeaderboardManager>::Create()->ShowPrevPage();
}

void MainMenu::NextClassicLeaderboardPage()
{
    Singleton<LeaderboardManager>::Create()->ShowNextPageClassic();
}
