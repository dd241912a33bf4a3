/*
 * Offers the game network's leaderboards as engine services: boards read from the configuration,
 * views of a board by globality and time span, and pages of entries that a view owns. A page load
 * asks for scores, then for the players behind them, then, if the options say so, for friends to
 * take the places left. Answers come on the network's thread, where what is needed is copied and
 * passed with a lifetime token to PostWhileAlive, so a view's state changes on the main thread.
 * Pages go through these steps as raw pointers, and each posted step asks Holds before using one.
 * The friend list is shared by all pages of a view, and a reload drops it.
 */
#include "engine/services/providers/gamecenter/leaderboard_service_gamecenter.h"

#include "engine/platform/kits/gamekit/game_kit.h"
#include "engine/platform/platform_log.h"
#include "engine/platform/reachability.h"
#include "engine/services/service_manager.h"

#include <tinyxml.h>

#include <algorithm>
#include <cstring>

namespace Plinth
{
namespace GameKit = Kits::GameKit;

namespace
{
const char c_gameCenterIdName[] = "gameCenter";

bool IsReachable()
{
    return Reachability::ReachabilityForInternetConnection() != Reachability::NotReachable;
}

// Copies an answer into shared ownership so that a step posted to the main thread can read it
// after the network's callback has returned. Null stays null, which the callers use as the sign of
// a missing answer.
template <typename T>
std::shared_ptr<T> Held(const T* answer)
{
    return answer != nullptr ? std::make_shared<T>(*answer) : nullptr;
}

// A missing XML attribute comes as null, from which a std::string must not be built; it becomes an
// empty string here.
std::string Text(const char* text)
{
    return text != nullptr ? text : "";
}
} // namespace

// Looks the player up in the default user's friend list on each call and keeps nothing. The result
// is null without a default user, a friends service or a list, so callers have to test it.
IPlayer* LeaderboardEntryUser_GameCenter::GetPlayer() const
{
    User* user = ServiceManager::GetDefaultUser();
    IFriendsService* friends = ServiceManager::GetInstance()->GetService<IFriendsService>(
        GameCenter::ProviderName()._GetPtr());
    IFriends* list = user != nullptr && friends != nullptr ? friends->GetFriendList(user) : nullptr;
    return list != nullptr ? list->GetFriendWithId(c_gameCenterIdName, m_playerId.c_str()) : nullptr;
}

// The view pointer is not owned. The view owns its pages and so outlives them, which lets a page
// ask it for id, category, globality and time span instead of keeping copies.
LeaderboardPage_GameCenter::LeaderboardPage_GameCenter(const LeaderboardView_GameCenter* view,
                                                       LeaderboardViewOptions options, unsigned int number,
                                                       unsigned int size, const PageDelegate& callback)
    : m_view(view), m_options(options), m_number(number), m_size(size), m_callback(callback)
{
}

const char* LeaderboardPage_GameCenter::GetID() const
{
    return m_view->GetID().c_str();
}

const char* LeaderboardPage_GameCenter::GetProviderID() const
{
    return m_view->GetCategory().c_str();
}

LeaderboardGlobality LeaderboardPage_GameCenter::GetGlobality() const
{
    return m_view->GetGlobality();
}

LeaderboardTimeSpan LeaderboardPage_GameCenter::GetTimeSpan() const
{
    return m_view->GetTimeSpan();
}

LeaderboardView_GameCenter::LeaderboardView_GameCenter(std::string id, std::string category, std::string displayText,
                                                       LeaderboardGlobality globality, LeaderboardTimeSpan timeSpan)
    : m_id(std::move(id)), m_category(std::move(category)), m_displayText(std::move(displayText)),
      m_globality(globality), m_timeSpan(timeSpan)
{
}

LeaderboardView_GameCenter::~LeaderboardView_GameCenter() = default;

// Any globality other than Global counts as friends only.
int LeaderboardView_GameCenter::PlayerScope() const
{
    return m_globality != LeaderboardGlobality_Global ? GameKit::Leaderboard::PlayerScopeFriendsOnly
                                                      : GameKit::Leaderboard::PlayerScopeGlobal;
}

// Time spans without a scope of their own fall through to all time. GetView turns LastWeek and
// Yesterday away, so a view it makes does not show all-time scores under those names.
int LeaderboardView_GameCenter::TimeScope() const
{
    if (m_timeSpan == LeaderboardTimeSpan_ThisWeek)
        return GameKit::Leaderboard::TimeScopeWeek;
    if (m_timeSpan == LeaderboardTimeSpan_Today)
        return GameKit::Leaderboard::TimeScopeToday;
    return GameKit::Leaderboard::TimeScopeAllTime;
}

// The page joins m_pages before the delegate hears of it, so the delegate is handed a page that
// Holds already knows. Each page sits behind a unique_ptr: its address stays the same when the
// vector grows, which the raw pointers in the network callbacks depend on.
LeaderboardPage_GameCenter* LeaderboardView_GameCenter::MakePage(LeaderboardViewOptions options, unsigned int number,
                                                                 unsigned int size, const PageDelegate& delegate)
{
    m_pages.push_back(std::make_unique<LeaderboardPage_GameCenter>(this, options, number, size, delegate));
    LeaderboardPage_GameCenter* page = m_pages.back().get();
    delegate(LeaderboardError_None, page, LeaderboardDownload_InProgress);
    return page;
}

// Compares addresses and reads nothing from the page, since the page asked about may have been
// destroyed by a reload while its answer was on the way.
bool LeaderboardView_GameCenter::Holds(const LeaderboardPage_GameCenter* page) const
{
    return std::any_of(m_pages.begin(), m_pages.end(), [page](const auto& held) { return held.get() == page; });
}

void LeaderboardView_GameCenter::Deliver(LeaderboardPage_GameCenter* page, LeaderboardErrorType error,
                                         LeaderboardDownloadStatus status)
{
    // Cleared before the callback runs, because LoadPage refuses to reload a page that is marked
    // as loading and the delegate may ask for just that.
    if (status != LeaderboardDownload_InProgress)
        page->m_loading = false;
    // A copy: the delegate may reload the page, which destroys it.
    const PageDelegate callback = page->m_callback;
    callback(error, page, status);
}

void LeaderboardView_GameCenter::Finish(LeaderboardPage_GameCenter* page, LeaderboardErrorType error)
{
    // The sort is stable, so equal scores keep the order they were added in. Friends filled in
    // with a score of 0 therefore stay behind board entries that also have 0.
    std::stable_sort(page->m_entries.begin(), page->m_entries.end(),
                     [](const auto& a, const auto& b) { return a->GetScore() > b->GetScore(); });
    Deliver(page, error, LeaderboardDownload_Finished);
}

// Answers from the held page where it can and goes to the network otherwise. The return value is
// true on every path; refusals reach the caller through the delegate alone, and without an
// authenticated player the delegate gets a null page.
bool LeaderboardView_GameCenter::LoadPage(unsigned int number, unsigned int size, LeaderboardViewOptions options,
                                          const PageDelegate& delegate, bool reload)
{
    const auto found = std::find_if(m_pages.begin(), m_pages.end(),
                                    [number](const auto& page) { return page->GetPageNumber() == number; });
    if (!GameKit::LocalPlayer::IsAuthenticated())
    {
        delegate(LeaderboardError_NotAllowed, nullptr, LeaderboardDownload_NotStarted);
        return true;
    }
    if (found != m_pages.end())
    {
        // Tested before reload is looked at: a page in flight is never replaced here, even when a
        // reload is asked for.
        if ((*found)->m_loading)
        {
            delegate(LeaderboardError_AlreadyLoading, found->get(), LeaderboardDownload_InProgress);
            return true;
        }
        if (!reload)
        {
            delegate(LeaderboardError_None, found->get(), LeaderboardDownload_Finished);
            return true;
        }
        // The old page is destroyed, so pointers to it that the caller kept are dead from here on.
        // The friend list goes too, because earlier fills have thinned it and the new page needs a
        // full one.
        m_pages.erase(found);
        m_friendIds.reset();
    }
    LeaderboardPage_GameCenter* page = MakePage(options, number, std::min(size, c_maxPageSize), delegate);
    RunPageLoad(page);
    return true;
}

// Expects a page that is not marked as loading and sets the mark itself. From here the page ends
// in Deliver or Finish, unless it or the view goes away first.
void LeaderboardView_GameCenter::RunPageLoad(LeaderboardPage_GameCenter* page)
{
    const GameCenter::Lifetime::Token alive = m_lifetime.GetToken();
    if (page->m_loading)
        return Deliver(page, LeaderboardError_AlreadyLoading, LeaderboardDownload_NotStarted);
    page->m_loading = true;
    GameKit::Leaderboard board;
    board.SetCategory(m_category);
    board.SetTimeScope(TimeScope());
    board.SetPlayerScope(PlayerScope());
    // The range starts at 1 and is given as start and length: page 3 with 25 entries asks for (3 -
    // 1) * 25 + 1 = 51 and a length of 25. The widening to 64 bits comes first, so a high page
    // number does not wrap.
    board.SetRange((static_cast<int64_t>(page->m_number) - 1) * page->m_size + 1, page->m_size);
    if (!IsReachable())
    {
        // Posted like a network answer instead of called directly, so the delegate hears of the
        // failure by the same path as every other end of a load.
        GameCenter::PostWhileAlive(alive, 
            [this, alive, page]
            {
                if (Holds(page))
                    Deliver(page, LeaderboardError_NoConnection, LeaderboardDownload_Finished);
            });
        return;
    }
    // The network answers on its own thread; the page and the view are the main thread's.
    board.LoadScores(
        [this, alive, page](const GameKit::Leaderboard::Answer* answer, const GameKit::Error* error)
        {
            if (error != nullptr || answer == nullptr)
            {
                GameCenter::PostWhileAlive(alive, 
                    [this, alive, page]
                    {
                        if (Holds(page))
                            Deliver(page, LeaderboardError_Failed, LeaderboardDownload_Finished);
                    });
                return;
            }
            if (answer->scores.empty())
            {
                GameCenter::PostWhileAlive(alive, 
                    [this, alive, page]
                    {
                        if (!Holds(page))
                            return;
                        if ((page->m_options & c_fillWithFriends) != 0 && m_friendIds != nullptr && !m_friendIds->empty())
                            RunFriendFill(page);
                        else
                            Deliver(page, LeaderboardError_NothingFound, LeaderboardDownload_Finished);
                    });
                return;
            }
            // Scores carry only player ids, so a second request fetches the players. The scores
            // are copied to last until its answer has reached the main thread.
            std::shared_ptr<std::vector<GameKit::Score>> scores = Held(&answer->scores);
            std::vector<std::string> ids;
            for (const GameKit::Score& score : *scores)
                ids.push_back(score.playerID);
            GameKit::Player::LoadPlayersForIdentifiers(
                ids,
                [this, alive, page, scores](const std::vector<GameKit::Player>* players, const GameKit::Error* error)
                {
                    std::shared_ptr<std::vector<GameKit::Player>> held =
                        error == nullptr ? Held(players) : nullptr;
                    GameCenter::PostWhileAlive(alive, 
                        [this, alive, page, scores, held]
                        {
                            if (!Holds(page))
                                return;
                            if (held == nullptr)
                                return Deliver(page, LeaderboardError_Failed, LeaderboardDownload_Finished);
                            const User* user = ServiceManager::GetDefaultUser();
                            const char* own = user != nullptr ? user->GetId(GameCenter::c_userIdKey) : nullptr;
                            for (const GameKit::Score& score : *scores)
                            {
                                // Players are matched by id and not by position, as their answer
                                // need not have the order or the length of the request. A score
                                // without a player is left out: 25 scores with 24 known players
                                // give 24 entries.
                                const auto player = std::find_if(held->begin(), held->end(), [&](const auto& candidate)
                                                                 { return candidate.playerID == score.playerID; });
                                if (player == held->end())
                                    continue;
                                // The entry of the default user is tied to that user; other
                                // entries get null.
                                const bool mine = own != nullptr && score.playerID == own;
                                page->m_entries.push_back(std::make_unique<LeaderboardEntry_GameCenter>(
                                    score.value, score.rank,
                                    std::make_unique<LeaderboardEntryUser_GameCenter>(player->playerID, player->alias,
                                                                                      mine ? user : nullptr)));
                            }
                            if ((page->m_options & c_fillWithFriends) != 0)
                                RunFriendFill(page);
                            else
                                Finish(page, LeaderboardError_None);
                        });
                });
        });
}

// Makes sure the friend list is there before the fill. A null m_friendIds means not loaded yet, an
// empty one means loaded with nobody left to add; only the first leads to a request.
void LeaderboardView_GameCenter::RunFriendFill(LeaderboardPage_GameCenter* page)
{
    const GameCenter::Lifetime::Token alive = m_lifetime.GetToken();
    if (ServiceManager::GetDefaultUser() == nullptr)
        return Finish(page, LeaderboardError_Failed);
    if (m_friendIds == nullptr)
    {
        GameKit::LocalPlayer::LoadFriends(
            [this, alive, page](const std::vector<std::string>* ids, const GameKit::Error* error)
            {
                std::shared_ptr<std::vector<std::string>> held = error == nullptr ? Held(ids) : nullptr;
                const bool failed = error != nullptr;
                GameCenter::PostWhileAlive(alive, 
                    [this, alive, page, held, failed]
                    {
                        if (!Holds(page))
                            return;
                        if (failed)
                            return Finish(page, LeaderboardError_Failed);
                        // An answer without an error and without a list counts as no friends. It
                        // is stored as an empty list, so later pages do not ask again.
                        m_friendIds = std::make_unique<std::vector<std::string>>(
                            held != nullptr ? *held : std::vector<std::string>());
                        if (page->m_entries.size() < page->m_size)
                            FillWithFriends(page);
                        else
                            Finish(page, LeaderboardError_None);
                    });
            });
        return;
    }
    if (page->m_entries.size() >= page->m_size || m_friendIds->empty())
        return Finish(page, LeaderboardError_None);
    FillWithFriends(page);
}

// Adds friends who have no score to the places left on the page. It asks for the scores of all
// listed friends, strikes out those who have one, then loads the players for the rest and appends
// them with a score of 0.
void LeaderboardView_GameCenter::FillWithFriends(LeaderboardPage_GameCenter* page)
{
    const GameCenter::Lifetime::Token alive = m_lifetime.GetToken();
    if (m_friendIds == nullptr || m_friendIds->empty())
        return Finish(page, LeaderboardError_None);
    GameKit::Leaderboard board(*m_friendIds);
    board.SetCategory(m_category);
    board.SetPlayerScope(PlayerScope());
    // One place for each friend asked about, so that nobody with a score is cut off and taken for
    // a friend without one.
    board.SetRange(1, static_cast<int64_t>(m_friendIds->size()));
    board.LoadScores(
        [this, alive, page](const GameKit::Leaderboard::Answer* answer, const GameKit::Error* error)
        {
            std::shared_ptr<GameKit::Leaderboard::Answer> held = error == nullptr ? Held(answer) : nullptr;
            GameCenter::PostWhileAlive(alive, 
                [this, alive, page, held]
                {
                    if (!Holds(page))
                        return;
                    // Finish and not Deliver: the board entries already on the page are sorted and
                    // handed over along with the error.
                    if (held == nullptr)
                        return Finish(page, LeaderboardError_Failed);
                    // A reload dropped the list meanwhile: the page ends with what it holds.
                    if (m_friendIds == nullptr)
                        return Finish(page, LeaderboardError_None);
                    // Friends with a score are on the board already; the list stays thinned for
                    // later pages.
                    for (const GameKit::Score& score : held->scores)
                        m_friendIds->erase(std::remove(m_friendIds->begin(), m_friendIds->end(), score.playerID),
                                           m_friendIds->end());
                    if (m_friendIds->empty())
                        return Finish(page, LeaderboardError_None);
                    GameKit::Player::LoadPlayersForIdentifiers(
                        *m_friendIds,
                        [this, alive, page](const std::vector<GameKit::Player>* players, const GameKit::Error* error)
                        {
                            std::shared_ptr<std::vector<GameKit::Player>> found =
                                error == nullptr ? Held(players) : nullptr;
                            GameCenter::PostWhileAlive(alive, 
                                [this, alive, page, found]
                                {
                                    if (!Holds(page))
                                        return;
                                    if (found == nullptr)
                                        return Finish(page, LeaderboardError_Failed);
                                    for (const GameKit::Player& player : *found)
                                    {
                                        if (page->m_entries.size() >= page->m_size)
                                            break;
                                        // Ranks go on from the entries already there: on page 2 of
                                        // size 25 with 10 entries the next friend gets 10 + 25 * 1
                                        // + 1 = 36. The size of the page is read anew for each
                                        // friend, so the ranks rise by one.
                                        const long long rank = static_cast<long long>(page->m_entries.size()) +
                                                               static_cast<long long>(page->m_size) *
                                                                   (static_cast<long long>(page->m_number) - 1) +
                                                               1;
                                        page->m_entries.push_back(std::make_unique<LeaderboardEntry_GameCenter>(
                                            0, rank,
                                            std::make_unique<LeaderboardEntryUser_GameCenter>(player.playerID,
                                                                                              player.alias, nullptr)));
                                    }
                                    Finish(page, LeaderboardError_None);
                                });
                        });
                });
        });
}

// Finds the user's rank first and loads the page that rank falls on. The rank is remembered by
// user pointer, so a later call without reload turns it straight into a page number.
bool LeaderboardView_GameCenter::LoadPageThatUserIsOn(const User* user, unsigned int size,
                                                      LeaderboardViewOptions options, const PageDelegate& delegate,
                                                      bool reload)
{
    if (user == nullptr || !user->HasId(GameCenter::c_userIdKey))
    {
        delegate(LeaderboardError_NotAllowed, nullptr, LeaderboardDownload_NotStarted);
        return true;
    }
    const unsigned int capped = std::min(size, c_maxPageSize);
    const auto known = m_userRanks.find(user);
    if (known != m_userRanks.end())
    {
        if (!reload)
        {
            // Ranks count from 1, hence the shift before the division: with size 10, rank 40 gives
            // 39 / 10 + 1 = 4 and rank 41 gives 5. A size of 0 would divide by zero and is sent to
            // page 1.
            const unsigned int number =
                capped == 0 ? 1u : static_cast<unsigned int>((known->second - 1) / static_cast<long long>(capped) + 1);
            return LoadPage(number, capped, options, delegate, false);
        }
        m_userRanks.erase(known);
        m_friendIds.reset();
    }
    // The number is 0 until the rank is known; RunRankLookup then writes the real one.
    LeaderboardPage_GameCenter* page = MakePage(options, 0, capped, delegate);
    RunRankLookup(page, user->GetId(GameCenter::c_userIdKey), user);
    return true;
}

void LeaderboardView_GameCenter::RunRankLookup(LeaderboardPage_GameCenter* page, const std::string& playerId,
                                               const User* user)
{
    const GameCenter::Lifetime::Token alive = m_lifetime.GetToken();
    if (page->m_loading)
        return Deliver(page, LeaderboardError_AlreadyLoading, LeaderboardDownload_NotStarted);
    GameKit::Leaderboard board({playerId});
    board.SetCategory(m_category);
    board.SetPlayerScope(m_globality == LeaderboardGlobality_Friends ? GameKit::Leaderboard::PlayerScopeFriendsOnly
                                                                     : GameKit::Leaderboard::PlayerScopeGlobal);
    board.SetRange(1, 2);
    page->m_loading = true;
    board.LoadScores(
        [this, alive, page, user](const GameKit::Leaderboard::Answer* answer, const GameKit::Error* error)
        {
            const bool failed = error != nullptr || answer == nullptr;
            // A player without a score on the board gets rank 0, which is not an error.
            const long long rank = !failed && answer->hasLocalPlayerScore ? answer->localPlayerScore.rank : 0;
            GameCenter::PostWhileAlive(alive, 
                [this, alive, page, user, failed, rank]
                {
                    if (!Holds(page))
                        return;
                    if (failed)
                        return Deliver(page, LeaderboardError_Failed, LeaderboardDownload_Finished);
                    // Kept for later calls. Rank 0 also leads to a page: with size 10, (0 - 1) /
                    // 10 is cut towards zero, so the number is 1 and the user sees the top of the
                    // board.
                    m_userRanks.emplace(user, rank);
                    // The page's own size, capped: the page the rank is on is the one loaded.
                    page->m_number = page->m_size == 0
                                         ? 1u
                                         : static_cast<unsigned int>((rank - 1) / static_cast<long long>(page->m_size) + 1);
                    // The mark belonged to the rank lookup. Left set, it would make RunPageLoad
                    // answer AlreadyLoading instead of asking for the page.
                    page->m_loading = false;
                    RunPageLoad(page);
                });
        });
}

// The new page takes its size, options and callback from the page given; the delegate passed in
// hears only a refusal.
bool LeaderboardView_GameCenter::LoadNextPage(const ILeaderboardPage* page, const PageDelegate& delegate)
{
    const auto* held = static_cast<const LeaderboardPage_GameCenter*>(page);
    // Holds comes before any read of the page, as the caller may still have a pointer to one that
    // a reload destroyed. The cast above only changes the pointer's type.
    if (page == nullptr || !Holds(held))
    {
        delegate(LeaderboardError_NotAllowed, nullptr, LeaderboardDownload_NotStarted);
        return false;
    }
    return LoadPage(held->GetPageNumber() + 1, held->GetPageSize(), held->GetOptions(), *held->GetCallback(), false);
}

bool LeaderboardView_GameCenter::LoadPreviousPage(const ILeaderboardPage* page, const PageDelegate& delegate)
{
    const auto* held = static_cast<const LeaderboardPage_GameCenter*>(page);
    // Pages count from 1, so the first has none before it; a page whose number is still 0 is
    // refused as well.
    if (page == nullptr || !Holds(held) || held->GetPageNumber() <= 1)
    {
        delegate(LeaderboardError_NotAllowed, nullptr, LeaderboardDownload_NotStarted);
        return false;
    }
    return LoadPage(held->GetPageNumber() - 1, held->GetPageSize(), held->GetOptions(), *held->GetCallback(), false);
}

// Serves both GetScore and GetRank, with the flag choosing which number of the found score is
// passed on. Unlike a page load, a refusal or a missing connection is answered before the call
// returns.
bool LeaderboardView_GameCenter::LookUp(const User* user, const RankDelegate& delegate, bool rank)
{
    const GameCenter::Lifetime::Token alive = m_lifetime.GetToken();
    if (user == nullptr || !user->HasId(GameCenter::c_userIdKey))
    {
        delegate(LeaderboardError_NothingFound, 0);
        return true;
    }
    if (!IsReachable())
    {
        delegate(LeaderboardError_NoConnection, 0);
        return true;
    }
    // Copied, since the answer is matched by id later and the user pointer is not carried along.
    const std::string id = user->GetId(GameCenter::c_userIdKey);
    GameKit::Leaderboard board({id});
    board.SetCategory(m_category);
    board.SetTimeScope(TimeScope());
    // A rank depends on whom the player is compared with, so a friends view asks among friends. A
    // score does not, and is asked for globally in either view.
    board.SetPlayerScope(rank && m_globality == LeaderboardGlobality_Friends ? GameKit::Leaderboard::PlayerScopeFriendsOnly
                                                                             : GameKit::Leaderboard::PlayerScopeGlobal);
    board.LoadScores(
        [alive, delegate, id, rank](const GameKit::Leaderboard::Answer* answer, const GameKit::Error* error)
        {
            std::shared_ptr<GameKit::Leaderboard::Answer> held = error == nullptr ? Held(answer) : nullptr;
            const bool failed = error != nullptr;
            GameCenter::PostWhileAlive(alive, 
                [delegate, id, rank, held, failed]
                {
                    // A failure also leaves held null, so the next test ends the step and the
                    // delegate is called once.
                    if (failed)
                        delegate(LeaderboardError_Failed, 0);
                    if (held == nullptr)
                        return;
                    for (const GameKit::Score& score : held->scores)
                        if (score.playerID == id)
                            delegate(LeaderboardError_None, rank ? score.rank : score.value);
                });
        });
    return true;
}

bool LeaderboardView_GameCenter::GetScore(const User* user, const RankDelegate& delegate)
{
    return LookUp(user, delegate, false);
}

void LeaderboardView_GameCenter::GetRank(const User* user, const RankDelegate& delegate)
{
    LookUp(user, delegate, true);
}

// Views are made on first request and kept, so the same pair gives the same pointer, with its
// pages and ranks, for as long as the board lives. Time spans the network has no scope for give
// null, which callers must test for.
ILeaderboardView* Leaderboard_GameCenter::GetView(LeaderboardGlobality globality, LeaderboardTimeSpan timeSpan)
{
    if (timeSpan == LeaderboardTimeSpan_LastWeek || timeSpan == LeaderboardTimeSpan_Yesterday)
        return nullptr;
    for (const std::unique_ptr<LeaderboardView_GameCenter>& view : m_views)
        if (view->GetGlobality() == globality && view->GetTimeSpan() == timeSpan)
            return view.get();
    m_views.push_back(std::make_unique<LeaderboardView_GameCenter>(m_id, m_category, m_displayText, globality, timeSpan));
    return m_views.back().get();
}

void Leaderboard_GameCenter::SubmitScore(const User*, long long score, const char*,
                                         const Delegate1<void, LeaderboardErrorType>& completion)
{
    const GameCenter::Lifetime::Token alive = m_lifetime.GetToken();
    GameKit::Score report;
    report.category = m_category;
    report.value = score;
    // The answer may come after this call has returned, so the callback owns copies of the
    // category and the score.
    const std::string category = m_category;
    report.ReportScore(
        [alive, completion, score, category](const GameKit::Error* error)
        {
            // With no delegate nothing is posted, and neither of the log lines below is written.
            if (completion.IsEmpty())
                return;
            std::shared_ptr<GameKit::Error> held = Held(error);
            // The game's delegate runs on the main thread.
            GameCenter::PostWhileAlive(alive, 
                [completion, score, category, held]
                {
                    if (held != nullptr)
                    {
                        completion(LeaderboardError_Failed);
                        PlatformLog(("There was an error submitting the score: " + held->description).c_str());
                        return;
                    }
                    completion(LeaderboardError_None);
                    PlatformLog(("Successfully submitted the score '" + std::to_string(score) + "' to '" + category +
                                 "'")
                                    .c_str());
                });
        });
}

// Without its element in the configuration the service fails to initialise. An attribute that is
// absent gives the board an empty string and does not stop the others.
bool LeaderboardService_GameCenter::Initialise()
{
    if (!IService::Initialise())
        return false;
    const TiXmlElement* element = GameCenter::ServiceConfig("ILeaderboardService");
    if (element == nullptr)
        return false;
    for (const TiXmlElement* entry = element->FirstChildElement("leaderboard"); entry != nullptr;
         entry = entry->NextSiblingElement("leaderboard"))
        m_boards.push_back(std::make_unique<Leaderboard_GameCenter>(
            Text(entry->Attribute("id")), Text(entry->Attribute("providerID")), Text(entry->Attribute("displayText"))));
    return true;
}

void LeaderboardService_GameCenter::SetLeaderboardScore(const User* user, const char* id, long long score,
                                                        const Delegate1<void, LeaderboardErrorType>& completion)
{
    // Reports to every board with this id, so an id configured twice sends the score twice and the
    // completion hears of each. A null id matches no board and ends as NotAllowed.
    bool found = false;
    for (const std::unique_ptr<Leaderboard_GameCenter>& board : m_boards)
    {
        if (id == nullptr || std::strcmp(board->GetID(), id) != 0)
            continue;
        found = true;
        board->SubmitScore(user, score, nullptr, completion);
    }
    if (!found)
        completion(LeaderboardError_NotAllowed);
}

// The first board with the id wins. The service keeps ownership, and null stands for an unknown or
// null id.
ILeaderboard* LeaderboardService_GameCenter::GetLeaderboard(const char* id) const
{
    if (id == nullptr)
        return nullptr;
    for (const std::unique_ptr<Leaderboard_GameCenter>& board : m_boards)
        if (std::strcmp(board->GetID(), id) == 0)
            return board.get();
    return nullptr;
}
} // namespace Plinth
