/*
 * Turns a network view into a screen: Present fills the data source, puts the screen up and hooks
 * its buttons, OnTrigger turns a button into a scope change or the view's answer, and Dismiss or
 * TakeScreenDown ends it. Scores and achievements come back asynchronously and hop through the
 * main queue before they are written. The generation counter ties these paths together: a load
 * remembers the value it started with, and its answer is dropped once the counter has moved on.
 * The counter, the current view and the screen's name are plain members without a lock, so they
 * may only be touched on the main thread.
 */
#include "engine/shell/gamekit_view_presenter.h"

#include "engine/platform/kits/sandbox/main_queue.h"
#include "engine/platform/platform_log.h"
#include "engine/services/service_configuration.h"
#include "engine/services/service_manager.h"
#include "engine/ui/core/component.h"
#include "engine/ui/core/data_source.h"
#include "engine/ui/core/user_interface_manager.h"
#include "engine/ui/widgets/component_trigger.h"

#include <json/value.h>
#include <tinyxml.h>

#include <cctype>
#include <cstring>
#include <vector>

namespace Plinth
{
namespace GameKit = Kits::GameKit;

namespace
{
// The ids Present looks for on a new screen. Each has its branch in OnTrigger, so a new button
// needs an entry in both places.
constexpr const char* c_triggers[] = {"GameKitDone",  "GameKitSignIn", "GameKitCancel",
                                      "GameKitToday", "GameKitWeek",   "GameKitAllTime"};

Lattice::DataSourceModifier Source()
{
    static const AsciiString s_name(GameKitViewPresenter::c_dataSource);
    return Lattice::DataSourceManager::GetInstance().GetSource(s_name)->GetModifier();
}

// The network provider's element of a service, or null.
const TiXmlElement* ServiceConfig(const char* service)
{
    ServiceManager* services = ServiceManager::GetInstance();
    ServiceConfiguration* configuration = services != nullptr ? services->GetConfiguration() : nullptr;
    return configuration != nullptr ? configuration->GetServiceConfig("Provider_GameCenter", service)
                                    : nullptr;
}

// Rows are counted from 0 in the code and from 1 in the data source: row 0 of "Shown" is "Shown1",
// and row 5 is "Shown6". The string is a temporary, so its c_str() holds only until the end of the
// statement that uses it.
std::string RowKey(const char* what, int row)
{
    return std::string(what) + std::to_string(row + 1);
}

// The boards the provider is configured with, in their order: the network's category and the text
// the player reads.
struct Board
{
    std::string category;
    std::string title;
};
// Without a configured service the loop never starts and the list is empty. An entry without a
// providerID is skipped, since no scores could be asked for; one without a displayText is titled
// by its category.
std::vector<Board> ConfiguredBoards()
{
    std::vector<Board> boards;
    const TiXmlElement* service = ServiceConfig("ILeaderboardService");
    for (const TiXmlElement* entry = service != nullptr ? service->FirstChildElement("leaderboard") : nullptr;
         entry != nullptr; entry = entry->NextSiblingElement("leaderboard"))
    {
        const char* category = entry->Attribute("providerID");
        const char* title = entry->Attribute("displayText");
        if (category != nullptr)
            boards.push_back({category, title != nullptr ? title : category});
    }
    return boards;
}

// "gc_distance_500" reads "DISTANCE 500".
std::string AchievementTitle(const std::string& identifier)
{
    // rfind with position 0 can match only at the start, so this is a prefix test: "gc_" further
    // inside an identifier stays. The cast below matters because toupper is undefined for a
    // negative char.
    std::string title = identifier.rfind("gc_", 0) == 0 ? identifier.substr(3) : identifier;
    for (char& c : title)
        c = c == '_' ? ' ' : static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return title;
}
} // namespace

GameKitViewPresenter& GameKitViewPresenter::Get()
{
    // Built on first use and alive until the program exits, which is what lets queued closures
    // hold a bare pointer to it.
    static GameKitViewPresenter s_presenter;
    return s_presenter;
}

const char* GameKitViewPresenter::ScreenName(int kind)
{
    switch (kind)
    {
    case GameKit::ViewController::SignIn:
        return "GameKitSignIn";
    case GameKit::ViewController::Leaderboards:
        return "GameKitLeaderboard";
    case GameKit::ViewController::Achievements:
        return "GameKitAchievements";
    // Any kind not listed above also ends up on the friend request screen.
    default:
        return "GameKitFriendRequest";
    }
}

void GameKitViewPresenter::Present(GameKit::ViewController* view)
{
    if (view == nullptr)
        return;
    // A view of the screen already up takes its place there: its removal, once queued, could not
    // be called back, and would take the new view's screen down with it.
    const bool keep = !m_screen.IsEmpty() && m_screen.Equals(AsciiString(ScreenName(view->GetKind())));
    if (!keep)
        TakeScreenDown();
    // Set before the content is loaded, because ShowBoard returns at once unless the current view
    // is a leaderboard. The new generation cuts off answers still on their way for the previous
    // view, also when its screen is kept.
    m_view = view;
    ++m_generation;
    Lattice::DataSourceModifier source = Source();
    const GameKit::Player player = GameKit::LocalPlayer::Current();
    source["PlayerName"] = player.alias;
    if (view->GetKind() == GameKit::ViewController::Leaderboards)
    {
        const std::vector<Board> boards = ConfiguredBoards();
        m_category = view->Category();
        // A category missing from the configuration is shown under its own identifier, as the loop
        // then finds no title to replace it.
        std::string title = m_category;
        for (const Board& board : boards)
            if (board.category == m_category)
                title = board.title;
        // A view that names no board opens on the first.
        if (m_category.empty() && !boards.empty())
        {
            m_category = boards.front().category;
            title = boards.front().title;
        }
        source["BoardTitle"] = title;
        ShowBoard(view->TimeScope());
    }
    else if (view->GetKind() == GameKit::ViewController::Achievements)
        ShowAchievements();
    // A kept screen already has its handlers; going on would display it again and add each handler
    // a second time, so that one press would fire twice.
    if (keep)
        return;
    UserInterfaceManager* ui = UserInterfaceManager::GetCurrent();
    if (ui == nullptr)
    {
        PlatformLog("Game network view: no user interface to show it on");
        return;
    }
    m_screen.Set(ScreenName(view->GetKind()));
    Component* root = ui->DisplayScreen(m_screen);
    if (root == nullptr)
    {
        PlatformLog(
            (std::string("Game network view: the screen ") + m_screen._GetPtr() + " did not show").c_str());
        return;
    }
    // One list serves all the screens: an id that yields no ComponentTrigger on this one is passed
    // over.
    for (const char* id : c_triggers)
        if (ComponentTrigger* trigger =
                Component::TryCast<ComponentTrigger>(root->GetCodeTrigger(AsciiString(id))))
            trigger->GetOnFiredEvent().Add(
                ComponentTrigger::FiredByEvent::DelegateType(this, &GameKitViewPresenter::OnFired));
}

void GameKitViewPresenter::Dismiss(GameKit::ViewController* view)
{
    // A view that was already replaced may still be dismissed later; it must not take its
    // successor's screen down.
    if (view == nullptr || view != m_view)
        return;
    m_view = nullptr;
    const uint64_t generation = ++m_generation;
    // The screen goes at the next pump of the main queue, unless a view of the same screen is
    // presented first (the dashboard takes one view down just before it shows the next).
    Kits::MainQueue::Get().Post(
        [this, generation]
        {
            // If a view was presented in the meantime, the generation has moved on and this does
            // nothing. That Present has then either kept the screen or taken it down itself.
            if (generation == m_generation && m_view == nullptr)
                TakeScreenDown();
        });
}

void GameKitViewPresenter::TakeScreenDown()
{
    m_view = nullptr;
    // Raised even when no screen is up, so that loads still running for the old view find nothing
    // to write to.
    ++m_generation;
    if (m_screen.IsEmpty())
        return;
    // Taken down after the frame's input: a button of the screen may be firing right now.
    if (UserInterfaceManager* ui = UserInterfaceManager::GetCurrent())
        ui->RemoveScreenDelayed(m_screen);
    m_screen.Set("");
}

void GameKitViewPresenter::OnFired(ComponentTrigger* trigger, Component*)
{
    if (trigger != nullptr)
        OnTrigger(trigger->GetId()._GetPtr());
}

void GameKitViewPresenter::OnTrigger(const char* id)
{
    // Kept in a local because TakeScreenDown clears m_view before the view is told its answer.
    GameKit::ViewController* view = m_view;
    if (view == nullptr || id == nullptr)
        return;
    if (std::strcmp(id, "GameKitToday") == 0)
        return ShowBoard(GameKit::Leaderboard::TimeScopeToday);
    if (std::strcmp(id, "GameKitWeek") == 0)
        return ShowBoard(GameKit::Leaderboard::TimeScopeWeek);
    if (std::strcmp(id, "GameKitAllTime") == 0)
        return ShowBoard(GameKit::Leaderboard::TimeScopeAllTime);
    // Sign In and Done finish the view with true, Cancel with false. Any other id is ignored and
    // the screen stays up.
    const bool accepted = std::strcmp(id, "GameKitSignIn") == 0 || std::strcmp(id, "GameKitDone") == 0;
    if (!accepted && std::strcmp(id, "GameKitCancel") != 0)
        return;
    // Down before the view hears its answer: the answer may free the view, or present the next.
    TakeScreenDown();
    view->Finish(accepted);
}

void GameKitViewPresenter::ShowBoard(int timeScope)
{
    if (m_view == nullptr || m_view->GetKind() != GameKit::ViewController::Leaderboards)
        return;
    m_timeScope = timeScope;
    // Each scope change starts a new generation. If Today was requested under 6 and the player
    // presses Week, the counter becomes 7 and a late answer for Today is dropped instead of
    // overwriting the week's rows.
    const uint64_t generation = ++m_generation;
    Lattice::DataSourceModifier source = Source();
    source["Today"] = timeScope == GameKit::Leaderboard::TimeScopeToday;
    source["Week"] = timeScope == GameKit::Leaderboard::TimeScopeWeek;
    source["AllTime"] = timeScope == GameKit::Leaderboard::TimeScopeAllTime;
    source["Loading"] = true;
    source["Empty"] = false;
    for (int row = 0; row < c_rows; ++row)
        source[RowKey("Shown", row).c_str()] = false;

    GameKit::Leaderboard board;
    board.SetCategory(m_category);
    board.SetTimeScope(timeScope);
    // Ranks are asked for from 1, as many as the screen has rows.
    board.SetRange(1, c_rows);
    board.LoadScores(
        [this, generation](const GameKit::Leaderboard::Answer* answer, const GameKit::Error* error)
        {
            // The scores arrive on the network's thread; the screen is written on the main one.
            std::vector<GameKit::Score> scores;
            if (answer != nullptr && error == nullptr)
                scores = answer->scores;
            // Kept apart from the scores, because a failed load and a board without scores both
            // leave the list empty.
            const bool failed = answer == nullptr || error != nullptr;
            Kits::MainQueue::Get().Post(
                [this, generation, scores = std::move(scores), failed]
                {
                    // Checked here, on the main thread, and again after the names arrive, since
                    // the view or scope can change during either wait.
                    if (generation != m_generation)
                        return;
                    std::vector<std::string> ids;
                    for (const GameKit::Score& score : scores)
                        ids.push_back(score.playerID);
                    GameKit::Player::LoadPlayersForIdentifiers(
                        ids,
                        [this, generation, scores, failed](const std::vector<GameKit::Player>* players,
                                                           const GameKit::Error*)
                        {
                            // Names are optional: without them the list stays empty and the rows
                            // fall back to player ids.
                            std::vector<GameKit::Player> known =
                                players != nullptr ? *players : std::vector<GameKit::Player>();
                            Kits::MainQueue::Get().Post(
                                [this, generation, scores, failed, known = std::move(known)]
                                {
                                    if (generation != m_generation)
                                        return;
                                    const std::string self = GameKit::LocalPlayer::Current().playerID;
                                    Lattice::DataSourceModifier out = Source();
                                    out["Loading"] = false;
                                    out["Empty"] = scores.empty();
                                    out["Failed"] = failed;
                                    for (int row = 0; row < c_rows; ++row)
                                    {
                                        // With four scores, rows 0 to 3 are filled and rows 4 and
                                        // 5 only get their Shown flag cleared.
                                        const bool shown = row < static_cast<int>(scores.size());
                                        out[RowKey("Shown", row).c_str()] = shown;
                                        if (!shown)
                                            continue;
                                        const GameKit::Score& score = scores[static_cast<size_t>(row)];
                                        std::string alias = score.playerID;
                                        for (const GameKit::Player& player : known)
                                            if (player.playerID == score.playerID)
                                                alias = player.alias;
                                        out[RowKey("Rank", row).c_str()] = std::to_string(score.rank);
                                        out[RowKey("Alias", row).c_str()] = alias;
                                        out[RowKey("Score", row).c_str()] = std::to_string(score.value);
                                        // Marks the local player's own row. The empty check keeps
                                        // a player without an id from matching a score that has
                                        // none either.
                                        out[RowKey("Lit", row).c_str()] =
                                            !self.empty() && score.playerID == self;
                                    }
                                });
                        });
                });
        });
}

void GameKitViewPresenter::ShowAchievements()
{
    // Not raised here: Present has just done so, and achievements have no scope to switch.
    const uint64_t generation = m_generation;
    Lattice::DataSourceModifier source = Source();
    source["Loading"] = true;
    for (int row = 0; row < c_rows; ++row)
        source[RowKey("Shown", row).c_str()] = false;
    // The total comes from the configuration, not from the answer, and is counted now so the
    // closures carry a plain number.
    int configured = 0;
    const TiXmlElement* service = ServiceConfig("IAchievementService");
    for (const TiXmlElement* entry = service != nullptr ? service->FirstChildElement("achievement") : nullptr;
         entry != nullptr; entry = entry->NextSiblingElement("achievement"))
        ++configured;
    GameKit::Achievement::LoadAchievements(
        [this, generation, configured](const std::vector<GameKit::Achievement>* achievements,
                                       const GameKit::Error*)
        {
            std::vector<GameKit::Achievement> held =
                achievements != nullptr ? *achievements : std::vector<GameKit::Achievement>();
            Kits::MainQueue::Get().Post(
                [this, generation, configured, held = std::move(held)]
                {
                    if (generation != m_generation)
                        return;
                    int done = 0;
                    for (const GameKit::Achievement& achievement : held)
                        if (achievement.percentComplete >= 100.0)
                            ++done;
                    Lattice::DataSourceModifier out = Source();
                    out["Loading"] = false;
                    out["Empty"] = held.empty();
                    // Counts all held achievements, not just the rows shown: with 100, 40 and 100
                    // percent held and 12 configured it reads "2 / 12".
                    out["Summary"] = std::to_string(done) + " / " + std::to_string(configured);
                    for (int row = 0; row < c_rows; ++row)
                    {
                        const bool shown = row < static_cast<int>(held.size());
                        out[RowKey("Shown", row).c_str()] = shown;
                        if (!shown)
                            continue;
                        const GameKit::Achievement& achievement = held[static_cast<size_t>(row)];
                        out[RowKey("Name", row).c_str()] = AchievementTitle(achievement.identifier);
                        // The cast cuts the fraction off, so 99.9 reads "99%" and stays unlit;
                        // "100%" does not appear before the achievement is complete.
                        out[RowKey("Percent", row).c_str()] =
                            std::to_string(static_cast<int>(achievement.percentComplete)) + "%";
                        out[RowKey("Lit", row).c_str()] = achievement.percentComplete >= 100.0;
                    }
                });
        });
}
} // namespace Plinth
