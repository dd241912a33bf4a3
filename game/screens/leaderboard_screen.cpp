/*
 * Joins the loaded "Leaderboards" layout to the menu and the leaderboard manager. Binding sends
 * row taps straight to the menu and funnels the code triggers into OnTrigger, which tells them
 * apart by id and calls the menu or a handler here. Values pass to and from the layout through the
 * "Leaderboards" and "Globals" data sources. The open tally row lives in m_tallyIndex, which is
 * set by ShowMedalTally and reset when the "HideMedalTally" trigger comes back round. A toggle
 * raises m_shudderPending, and Update polls the shown list until its rows can play.
 */
#include "game/screens/leaderboard_screen.h"

#include "engine/services/dashboard_launch_context.h"
#include "engine/services/service_interfaces.h"
#include "engine/services/service_manager.h"
#include "engine/ui/core/component_screen.h"
#include "engine/ui/core/data_source.h"
#include "engine/ui/widgets/component_swipie.h"
#include "engine/ui/widgets/component_trigger.h"
#include "game/core/singleton.h"
#include "game/economy/leaderboard_manager.h"
#include "game/economy/notice_dialog.h"
#include "game/screens/main_menu.h"

#include <json/value.h>

#include <algorithm>
#include <memory>

using namespace Plinth;

namespace
{
// Hands out the data source manager's own pointer by reference, so reads and writes by name meet
// in the same source.
SmartPtr<Lattice::DataSource>& Source(const char* name)
{
    return Lattice::DataSourceManager::GetInstance().GetSource(AsciiString(name));
}

// Gives a reference into the source's data, not a copy. Callers test the type before converting,
// because a JsonCpp conversion throws on a value it cannot convert.
const Json::Value& Read(const char* source, const char* key)
{
    return Source(source)->GetData()[key];
}

// The screen's code triggers, in the order they are bound; each has one listener.
constexpr const char* c_triggers[] = {"LoadMorePages",       "LoadMorePagesClassic", "NextLeaderboardPage",
                                      "PrevLeaderboardPage", "AeuiButtonPressed",    "InviteButtonPressed",
                                      "StartNewEvent",       "HideMedalTally",       "TickUpTally",
                                      "GCAchievements",      "GCLeaderboards",       "ToggleLeaderboards"};
} // namespace

LeaderboardScreen::LeaderboardScreen(MainMenu* mainMenu) : UIScreen(AsciiString(c_screenName)), m_mainMenu(mainMenu)
{
    // The lambda holds a bare this, so the destructor has to take the callback back before the
    // screen's memory goes.
    Singleton<LeaderboardManager>::Create()->SetPlayerFoundCallback([this]() { ScrollToCurrentPlayer(); });
}

LeaderboardScreen::~LeaderboardScreen()
{
    // The manager outlives the screen in a test; it must not call into a screen that has gone.
    if (Singleton<LeaderboardManager>::Exists())
        Singleton<LeaderboardManager>::instance->SetPlayerFoundCallback({});
}

void LeaderboardScreen::OnScreenPtrBound()
{
    ComponentScreen* screen = GetScreenPtr();
    if (screen == nullptr)
        return;
    MainMenu* menu = m_mainMenu != nullptr ? m_mainMenu : Singleton<MainMenu>::Create();
    // Only the event list's rows open a medal tally; the classic list's take no taps.
    if (auto* list = Component::TryCast<ComponentSwipie>(screen->GetComponent(AsciiString("@EventAnchor@LeaderboardSwipie"))))
    {
        list->GetOnPageTappedEvent().AddDelegate(
            ComponentSwipie::PageTappedEvent::DelegateType(menu, &MainMenu::OnLeaderboardPageTapped));
        list->GetOnHighlightedPageTappedEvent().AddDelegate(
            ComponentSwipie::ComponentFlagEvent::DelegateType(menu, &MainMenu::LeaderboardTappedHighlighted));
    }
    for (const char* name : c_triggers)
    {
        // A trigger the layout does not have is skipped, so a layout may leave out buttons without
        // breaking the rest.
        if (ComponentTrigger* trigger = GetCodeTrigger(AsciiString(name)))
            trigger->GetOnFiredEvent().Add(ComponentTrigger::FiredByEvent::DelegateType(this, &LeaderboardScreen::OnTrigger));
    }
    // Both paths are members and outlast one binding, so they are refreshed for the newly bound
    // screen before Update reads the lists through them.
    m_eventList.ForceRefresh();
    m_classicList.ForceRefresh();
}

// Shared listener of the bound triggers. The id alone picks the branch, so a name added to the
// bound table also needs a branch here; an id that matches none is ignored.
void LeaderboardScreen::OnTrigger(ComponentTrigger* trigger, Component*)
{
    if (trigger == nullptr)
        return;
    MainMenu* menu = m_mainMenu != nullptr ? m_mainMenu : Singleton<MainMenu>::Create();
    const AsciiString& id = trigger->GetId();
    if (id == AsciiString("LoadMorePages"))
        LoadMoreRows(false);
    else if (id == AsciiString("NextLeaderboardPage"))
        menu->NextLeaderboardPage();
    else if (id == AsciiString("LoadMorePagesClassic"))
        LoadMoreRows(true);
    else if (id == AsciiString("PrevLeaderboardPage"))
        menu->PrevLeaderboardPage();
    else if (id == AsciiString("AeuiButtonPressed"))
        menu->OnAeuiPressed();
    else if (id == AsciiString("InviteButtonPressed"))
        menu->OnInvitePressed();
    else if (id == AsciiString("StartNewEvent"))
        StartNewEvent(trigger);
    else if (id == AsciiString("HideMedalTally"))
        HideMedalTallyCallback(trigger);
    else if (id == AsciiString("TickUpTally"))
        CollectMedalCallback(trigger);
    else if (id == AsciiString("GCAchievements"))
        OnGCAchievements(trigger);
    else if (id == AsciiString("GCLeaderboards"))
        OnGCLeaderboards(trigger);
    else if (id == AsciiString("ToggleLeaderboards"))
        OnToggleLeaderboards(trigger);
}

// With nothing open the index is -1. A tap on row 3 sets 3 and shows the tally; row 4 then sets 4
// and shows it again without hiding first; row 4 once more hides it. Since -1 means closed,
// callers pass a row of 0 or more.
void LeaderboardScreen::ShowMedalTally(int index, bool smallFrame)
{
    if (index == m_tallyIndex)
    {
        // m_tallyIndex is not reset here: the trigger comes back through OnTrigger to
        // HideMedalTallyCallback, which does it. Without that listener the next tap on the same
        // row would hide again instead of opening.
        InvokeCodeTrigger(AsciiString("HideMedalTally"));
        return;
    }
    m_tallyIndex = index;
    InvokeCodeTrigger(AsciiString("ShowMedalTally"));
    InvokeCodeTrigger(AsciiString(smallFrame ? "SetTallyToSmallFrame" : "SetTallyToLargeFrame"));
}

// Runs however the trigger was fired, by a second tap or by the layout. Clearing the three medals
// keeps the next tally from starting with those of the row just closed.
void LeaderboardScreen::HideMedalTallyCallback(ComponentTrigger*)
{
    {
        Lattice::DataSourceModifier tally = Source("Leaderboards")->GetModifier()["CurrentTally"];
        tally["BronzeMedalAwarded"] = false;
        tally["SilverMedalAwarded"] = false;
        tally["GoldMedalAwarded"] = false;
    }
    m_tallyIndex = -1;
    m_tallyOpenedWithoutTap = false;
}

void LeaderboardScreen::CollectMedalCallback(ComponentTrigger*)
{
    MainMenu* menu = m_mainMenu != nullptr ? m_mainMenu : Singleton<MainMenu>::Create();
    // The index goes over unchecked, so the menu has to cope with -1 when the trigger fires with
    // no tally open.
    menu->UpdateCurrentMedalTallyDataSource(m_tallyIndex);
}

void LeaderboardScreen::ScrollToCurrentPlayer()
{
    // The manager may report the player while no layout is bound; that report is dropped.
    ComponentScreen* screen = GetScreenPtr();
    if (screen == nullptr)
        return;
    const Json::Value& has = Read("Leaderboards", "HasCurrentPosition");
    const Json::Value& position = Read("Leaderboards", "CurrentPosition");
    if (!has.isBool() || !has.asBool() || !position.isIntegral())
        return;
    auto* list = Component::TryCast<ComponentSwipie>(screen->GetComponent(AsciiString("@LeaderBoardAnchor@LeaderboardSwipie")));
    if (list == nullptr)
        return;
    // One row a page: the first position is page 0.
    const Json::Int64 page = std::clamp<Json::Int64>(position.asInt64() - 1, 0, std::max(0, list->GetNumPages() - 1));
    // Position 4 of ten rows gives page 3, position 0 is raised to page 0 and 25 is lowered to
    // page 9. With no pages the upper bound is max(0, -1) = 0, which keeps it from falling below
    // the lower one, as clamp requires.
    list->SetCurrentPage(static_cast<int>(page), false);
}

// Each flag is inverted by itself, so the pair must start out opposite: true and false become
// false and true, but equal flags stay equal. A missing or non-boolean flag counts as false.
void LeaderboardScreen::OnToggleLeaderboards(ComponentTrigger*)
{
    {
        Lattice::DataSourceModifier globals = Source("Globals")->GetModifier();
        const Json::Value& data = Source("Globals")->GetData();
        // Both flags are copied out before either is written, since data refers to the source
        // being changed.
        const bool event = data["ShowEventLeaderboard"].isBool() && data["ShowEventLeaderboard"].asBool();
        const bool classic = data["ShowClassicLeaderboard"].isBool() && data["ShowClassicLeaderboard"].asBool();
        globals["ShowEventLeaderboard"] = !event;
        globals["ShowClassicLeaderboard"] = !classic;
    }
    if (ComponentScreen* screen = GetScreenPtr())
        screen->PlayAnimation(AsciiString("shudder"), true);
    // The screen's own animation starts at once, but the rows may not have content yet, so theirs
    // is left to Update.
    m_shudderPending = true;
}

void LeaderboardScreen::Update(float)
{
    if (!m_shudderPending)
        return;
    const Json::Value& showEvent = Read("Globals", "ShowEventLeaderboard");
    // The list is chosen anew on each call, so a second toggle during the wait moves the wait to
    // the other list; the two toggles end in one row shudder.
    ComponentSwipie* list = (showEvent.isBool() && showEvent.asBool() ? m_eventList : m_classicList).getAs<ComponentSwipie>();
    if (list == nullptr)
        return;
    // Twelve pages need five ready, three need all three. Ready pages count wherever they stand in
    // the list, not just from the top.
    const int count = list->GetNumPages();
    int ready = 0;
    for (int j = 0; j < count; ++j)
    {
        const ComponentSwipiePage* page = list->GetPage(j);
        if (page != nullptr && page->GetContentLoaded() && page->IsEnabled())
            ++ready;
    }
    // An empty list never reaches either case: its shudder waits for pages.
    if (ready < std::min(count, c_shudderPages) || count < 1)
        return;
    // A list of one page passes the wait but plays no row animation; its flag is simply dropped
    // below.
    if (count > 1)
    {
        for (int j = 0; j < count; ++j)
        {
            ComponentSwipiePage* page = list->GetPage(j);
            if (page == nullptr)
                continue;
            // Each row starts further down than the one above, so the rows settle one by one.
            if (page->IsEnabled())
            {
                // Row 0 starts at y 6, row 1 at 12 and row 4 at 30. The step follows the page
                // index, so disabled pages in between still take up their share.
                if (auto* root = Component::TryCast<ComponentVisual>(page->GetComponent(AsciiString("@root"))))
                    root->SetPosition(_Vector3<float>(0.0f, 6.0f * static_cast<float>(j) + 6.0f, 0.0f));
            }
            page->PlayAnimation(AsciiString("shudder2"), true);
        }
    }
    m_shudderPending = false;
}

void LeaderboardScreen::OnGCLeaderboards(ComponentTrigger*)
{
    LaunchGameCenter("LeaderboardScreen");
}

void LeaderboardScreen::OnGCAchievements(ComponentTrigger*)
{
    LaunchGameCenter("AchievementScreen");
}

// Any result other than the two tested here raises no notice.
void LeaderboardScreen::LoadMoreRows(bool classic)
{
    // The more-rows button says why no rows come, where a swipe to the next page stays quiet.
    LeaderboardManager* boards = Singleton<LeaderboardManager>::Create();
    const LeaderboardManager::NextPage asked = classic ? boards->ShowNextPageClassic() : boards->ShowNextPage();
    if (asked == LeaderboardManager::NextPage::NoBoard)
        ShowNoticeDialog("LeaderboardsUnavailable", "LeaderboardsUnavailableDesc");
    else if (asked == LeaderboardManager::NextPage::LastPage)
        ShowNoticeDialog("NoMoreRows", "NoMoreRowsDesc");
}

void LeaderboardScreen::LaunchGameCenter(const char* screen)
{
    IDashboardService* dashboard = ServiceManager::GetInstance()->GetService<IDashboardService>("Provider_GameCenter");
    // HasDashboard is asked first, so no context is requested for a screen the service lacks. A
    // missing service, a missing screen and a failed creation all end as null and share one
    // notice.
    IDashboardLaunchContext* context =
        dashboard != nullptr && dashboard->HasDashboard(AsciiString(screen)) ? dashboard->CreateLaunchContext(screen)
                                                                              : nullptr;
    if (context == nullptr)
    {
        // No game centre shows the boards and awards here: the player is told so.
        ShowNoticeDialog("BoardsUnavailable", "BoardsUnavailableDesc");
        return;
    }
    // The launch reads the context; it stays the caller's.
    std::unique_ptr<IDashboardLaunchContext> owned(context);
    // A context here implies a dashboard, so the pointer needs no second test. The context is
    // deleted as the function returns, so Launch must not hold on to it.
    dashboard->Launch(context);
}
