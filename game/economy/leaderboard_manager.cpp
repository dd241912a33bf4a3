/*
 * Submits run scores to two providers' boards and fills the "Leaderboards" data source.
 * RefreshLeaderboards picks the board to show, then builds both lists: from the online service for
 * a signed-in player who is connected, otherwise as one local row. StartLoad asks for the first
 * page and the player's rank; PageLoaded adds the rows and, through ShowNext, asks for further
 * pages until the player's own row turns up or the pages end. Answers come through delegates, so a
 * load carries a generation number, and an answer from an outdated load is dropped. Profile images
 * are written into rows already listed.
 */
#include "game/economy/leaderboard_manager.h"

#include "engine/core/string_format.h"
#include "engine/services/service_interfaces.h"
#include "engine/services/service_manager.h"
#include "engine/services/user.h"
#include "engine/ui/core/data_source.h"
#include "game/core/settings.h"
#include "game/core/singleton.h"
#include "game/economy/daily_event_manager.h"
#include "game/economy/game_economy.h"
#include "game/economy/player_cosmetics.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace
{
// Scores go to both providers, but FindView reads rows and ranks back from this one alone.
constexpr const char* c_onlineProvider = "Provider_Aerie";
constexpr const char* c_platformProvider = "Provider_GameCenter";
constexpr const char* c_specialEventKey = "FrGe";
constexpr Plinth::LeaderboardViewOptions c_viewOptions = 1;

Plinth::SmartPtr<Plinth::Lattice::DataSource>& Source(const char* name)
{
    return Plinth::Lattice::DataSourceManager::GetInstance().GetSource(name);
}

// A list of "Leaderboards" as it stands; null when the source holds none.
const Json::Value& List(const char* key)
{
    // Static, because the function returns a reference and a local value would be gone by the time
    // the caller reads it. Reading a missing key through the const data also yields null and
    // inserts nothing.
    static const Json::Value c_none;
    const Json::Value& data = Source("Leaderboards")->GetData();
    return data.isObject() ? data[key] : c_none;
}

Plinth::ILeaderboardService* LeaderboardService(const char* provider)
{
    return Plinth::ServiceManager::GetInstance()->GetService<Plinth::ILeaderboardService>(provider);
}

bool IsSignedIn()
{
    const Plinth::User* user = Plinth::ServiceManager::GetDefaultUser();
    return user != nullptr && !user->IsGuest();
}

// Empty when there is no user. The code that compares ids has to rule out the empty string, or a
// row without an id would pass for the player's own.
std::string OwnId()
{
    const Plinth::User* user = Plinth::ServiceManager::GetDefaultUser();
    return user != nullptr ? std::string(user->GetId()) : std::string();
}

// The name the player's own row shows: their display name once signed in; the device's guest has
// none of its own, so the row says whose it is.
std::string OwnName()
{
    const Plinth::User* user = Plinth::ServiceManager::GetDefaultUser();
    if (user != nullptr && !user->IsGuest() && user->GetDisplayName()[0] != '\0')
        return user->GetDisplayName();
    return "You";
}

// Another player's row shows the name the service gives them, or none.
std::string PlayerName(const Plinth::IPlayer* player)
{
    const char* name = player != nullptr ? player->GetDisplayName() : nullptr;
    return name != nullptr ? std::string(name) : std::string();
}

// Sends a score without waiting for the outcome: the delegate is empty, so a failed submission is
// not reported back. With no service, an empty board name or a board the service does not return,
// the score is dropped quietly.
void Submit(const char* provider, const std::string& board, int score)
{
    Plinth::ILeaderboardService* service = LeaderboardService(provider);
    if (service == nullptr || board.empty())
        return;
    if (Plinth::ILeaderboard* leaderboard = service->GetLeaderboard(board.c_str()))
        leaderboard->SubmitScore(Plinth::ServiceManager::GetDefaultUser(), score,
                                 Plinth::Delegate1<void, Plinth::LeaderboardErrorType>());
}
} // namespace

LeaderboardManager::LeaderboardManager()
{
    Source("Leaderboards")->GetModifier()["HasCurrentPosition"] = Json::Value(false);
}

// A ladder given through SetDailyEvents wins over the game's own. Both may be missing, so callers
// test the result for null.
DailyEventManager* LeaderboardManager::Events() const
{
    return m_events != nullptr ? m_events : Singleton<DailyEventManager>::instance;
}

// Tests the goals from the highest down, so the first one reached decides, and reaching a goal
// exactly counts. With goals 100, 200 and 300, a score of 250 gives 2 and 300 gives 3. A gold goal
// of 0 means no medals at all; without that test a score of 0 would earn gold.
int LeaderboardManager::MedalForGoals(long long score, long long bronze, long long silver, long long gold)
{
    if (gold == 0)
        return 0;
    if (score >= gold)
        return 3;
    if (score >= silver)
        return 2;
    if (score >= bronze)
        return 1;
    return 0;
}

const char* LeaderboardManager::MedalSprite(int medal)
{
    static const char* const c_sprites[] = {"", "medal_bronze.png", "medal_silver.png", "medal_gold.png"};
    // The medal is used as an index into the table, so a value outside 0 to 3 has to be caught
    // here.
    return medal >= 0 && medal <= 3 ? c_sprites[medal] : "";
}

const char* LeaderboardManager::MedalColour(int medal)
{
    static const char* const c_colours[] = {"0,0,0,255", "205,133,63,255", "192,192,192,255",
                                            "225,215,0,255"};
    // An unknown medal takes the colour of having none.
    return medal >= 0 && medal <= 3 ? c_colours[medal] : c_colours[0];
}

int LeaderboardManager::GetMedalForScore(long long score) const
{
    const DailyEventManager* events = Events();
    if (events == nullptr)
        return 0;
    return MedalForGoals(score, events->GetGoal(0), events->GetGoal(1), events->GetGoal(2));
}

std::string LeaderboardManager::GetMedalSpriteForScore(long long score) const
{
    return MedalSprite(GetMedalForScore(score));
}

std::string LeaderboardManager::GetMedalColourForScore(long long score) const
{
    return MedalColour(GetMedalForScore(score));
}

// The current event names a board for each provider. An event with just one of the two names still
// submits to that one, since Submit skips an empty name.
void LeaderboardManager::SubmitEventScore(int score) const
{
    const DailyEventManager* events = Events();
    if (events == nullptr)
        return;
    Submit(c_onlineProvider, events->GetLeaderboard(), score);
    Submit(c_platformProvider, events->GetGCLeaderboard(), score);
}

void LeaderboardManager::SubmitClassicSprintScore(int score) const
{
    Submit(c_onlineProvider, ClassicBoard, score);
    Submit(c_platformProvider, ClassicPlatformBoard, score);
}

long long LeaderboardManager::CurrentEventScore() const
{
    const DailyEventManager* events = Events();
    // The event names the attribute that holds its score, so what is counted changes with the
    // event. Without a ladder the score is 0.
    return events != nullptr ? GameGetAttr(events->GetCurrentAttr().c_str()) : 0;
}

void LeaderboardManager::RefreshLeaderboards(bool lastWeek)
{
    const DailyEventManager* events = Events();
    const bool special = events != nullptr && events->GetCurrentEventNameKey() == c_specialEventKey;
    {
        // The braces end this modifier before the builders below run, because
        // LoadCurrentEventLeaderboard opens one of its own on "Globals".
        Plinth::Lattice::DataSourceModifier globals = Source("Globals")->GetModifier();
        globals["ShowStandardEventLeaderboard"] = Json::Value(!special);
        globals["ShowSpecialEventLeaderboard"] = Json::Value(special);
        // The tutorial lasts until its end level is unlocked: with an end level of 5, a highest
        // level of 4 is still inside it and 5 is not.
        const bool inTutorial = GameHighestUnlockedLevel() < GameTutorialEndLevel();
        // The classic board takes precedence when the game is offline, in the tutorial or has just
        // seen a new classic best. The event flag is its opposite, so exactly one of the two
        // boards is shown.
        const bool classic = !m_connected || inTutorial || m_newClassicBest;
        globals["ShowClassicLeaderboard"] = Json::Value(classic);
        globals["ShowEventLeaderboard"] = Json::Value(!classic);
    }
    if (special)
    {
        const int shards = static_cast<int>(Settings::SPAWN_GEM_SHARDS);
        std::string score;
        // The target falls back to 5 when the setting is 0: three shards collected then read
        // "3/5".
        Plinth::StringFormat(score, "{0}/{1}", GameGetAttr("shardsCollected"), shards != 0 ? shards : 5);
        Source("InGame")->GetModifier()["CurrentScore"] = Json::Value(score);
    }
    // Set before the builders run, because FindView picks the event view by this span.
    m_eventTimeSpan = lastWeek ? Plinth::LeaderboardTimeSpan_LastWeek : Plinth::LeaderboardTimeSpan_ThisWeek;
    BuildEventLeaderboard(special);
    BuildClassicLeaderboard();
}

// Makes the player's own row the whole list, which is why its position is fixed at 1. The classic
// list asks for no medal, as the goals belong to the event.
void LeaderboardManager::AppendOfflineRow(const char* listKey, long long score, bool withMedal)
{
    Json::Value row(Json::objectValue);
    row["Position"] = 1;
    row["Score"] = Json::Value(static_cast<Json::Int64>(score));
    if (withMedal)
    {
        row["Medal"] = GetMedalSpriteForScore(score);
        row["MedalColour"] = GetMedalColourForScore(score);
    }
    row["IsCurrentUser"] = true;
    row["Name"] = OwnName();
    row["AvatarSprite"] = PlayerCosmetics::GetCurrentCharacterPortraitSpriteName();
    // A list rebuilt whole: no handle into the old one survives its replacement.
    Json::Value list(Json::arrayValue);
    list.append(row);
    Source("Leaderboards")->GetModifier()[listKey] = list;
}

void LeaderboardManager::BuildEventLeaderboard(bool special)
{
    // A special event keeps the local row even for a signed-in player online, since its score is a
    // count the game holds itself.
    if (IsSignedIn() && m_connected && !special)
    {
        LoadCurrentEventLeaderboard();
        return;
    }
    // An offline build ends any load still under way.
    ++m_event.generation;
    // The page that would have ended the search is now outdated and will be dropped, so the flag
    // has to be cleared here.
    m_event.searching = false;
    AppendOfflineRow("List", special ? GameGetAttr("gemsCreated") : CurrentEventScore(), true);
}

void LeaderboardManager::BuildClassicLeaderboard()
{
    if (IsSignedIn() && m_connected)
    {
        LoadClassicSprintLeaderboard();
        return;
    }
    // Outdates a classic load in progress, as the event board does above; otherwise a late page
    // would replace the local row.
    ++m_classic.generation;
    m_classic.searching = false;
    AppendOfflineRow("ClassicList", GameGetAttr("maxDistRanClassic"), false);
}

// Looks the view up afresh on each call instead of keeping a pointer. Null means that the service,
// the ladder, the board's name or the board itself is missing. The event board follows the chosen
// week, while the classic board covers all time.
Plinth::ILeaderboardView* LeaderboardManager::FindView(Board board) const
{
    Plinth::ILeaderboardService* service = LeaderboardService(c_onlineProvider);
    if (service == nullptr)
        return nullptr;
    const DailyEventManager* events = Events();
    if (board == Board::Event && events == nullptr)
        return nullptr;
    // The event's board name changes with the event and may be empty, in which case no board is
    // asked for.
    const std::string name = board == Board::Event ? events->GetLeaderboard() : std::string(ClassicBoard);
    Plinth::ILeaderboard* leaderboard = name.empty() ? nullptr : service->GetLeaderboard(name.c_str());
    if (leaderboard == nullptr)
        return nullptr;
    return leaderboard->GetView(Plinth::LeaderboardGlobality_Friends,
                                board == Board::Event ? m_eventTimeSpan
                                                      : Plinth::LeaderboardTimeSpan_AllTime);
}

void LeaderboardManager::LoadCurrentEventLeaderboard()
{
    {
        Plinth::Lattice::DataSourceModifier globals = Source("Globals")->GetModifier();
        globals["ShowStandardEventLeaderboard"] = Json::Value(m_connected);
        globals["ShowSpecialEventLeaderboard"] = Json::Value(false);
        globals["HasCurrentPosition"] = Json::Value(false);
    }
    StartLoad(Board::Event);
}

void LeaderboardManager::LoadClassicSprintLeaderboard()
{
    StartLoad(Board::Classic);
}

// Begins a board's load from page 1. The generation is raised before any delegate is made, so that
// the page and rank delegates both carry the new number. Without a view the list keeps its present
// rows.
void LeaderboardManager::StartLoad(Board board)
{
    BoardState& state = State(board);
    // A new load outdates every page and rank still on its way from the one before.
    const uint32_t generation = ++state.generation;
    // Cleared first, so that leaving early for want of a view does not show a search that nothing
    // will finish.
    state.searching = false;
    Plinth::ILeaderboardView* view = FindView(board);
    if (view == nullptr)
        return;
    // Set before asking: a provider with the page at hand answers inside the call.
    state.searching = true;
    view->LoadPage(1, PageSize, c_viewOptions, PageDelegateFor(board, true), true);
    // OnUserRankLoaded takes no generation, so the test for an outdated rank is made here, before
    // it is called.
    auto rank = [this, generation, board](Plinth::LeaderboardErrorType error, long long value)
    {
        if (State(board).generation == generation)
            OnUserRankLoaded(error, value);
    };
    view->GetRank(Plinth::ServiceManager::GetDefaultUser(),
                  Plinth::ILeaderboardView::RankDelegate(rank, &decltype(rank)::operator()));
}

Plinth::ILeaderboardView::PageDelegate LeaderboardManager::PageDelegateFor(Board board, bool first)
{
    // Taken when the page is asked for, not when it arrives. A page asked for under generation 3
    // that arrives after a refresh has made it 4 no longer matches and is dropped by PageLoaded.
    const uint32_t generation = State(board).generation;
    auto loaded = [this, board, generation, first](Plinth::LeaderboardErrorType error,
                                                   const Plinth::ILeaderboardPage* page,
                                                   Plinth::LeaderboardDownloadStatus status)
    { PageLoaded(board, generation, first, error, page, status); };
    return Plinth::ILeaderboardView::PageDelegate(loaded, &decltype(loaded)::operator());
}

// Turns a finished page into rows, stores them, starts the missing image downloads and then either
// continues or ends the search for the player. That order matters, because both images and further
// pages may be answered inside the call that asks for them.
void LeaderboardManager::PageLoaded(Board board, uint32_t generation, bool first,
                                    Plinth::LeaderboardErrorType error, const Plinth::ILeaderboardPage* page,
                                    Plinth::LeaderboardDownloadStatus status)
{
    BoardState& state = State(board);
    if (generation != state.generation)
        return;
    // A failed or unfinished page leaves the list and the remembered page as they were.
    if (error != Plinth::LeaderboardError_None || status != Plinth::LeaderboardDownload_Finished ||
        page == nullptr)
        return;
    const char* listKey = board == Board::Event ? "List" : "ClassicList";
    // Remembered before the search goes on, because ShowNext asks for the page that follows this
    // one.
    state.page = page;

    const std::string ownId = OwnId();
    Json::Value rows(Json::arrayValue);
    // Collected here and started after the list is stored: ProfileImageDownloaded looks for the
    // row by its id, and an image delivered at once would otherwise find none.
    std::vector<Plinth::IPlayer*> toDownload;
    long long foundRank = 0;
    bool found = false;
    std::string ownAvatar;
    const unsigned int size = page->GetSize();
    for (unsigned int i = 0; i < size; ++i)
    {
        const Plinth::ILeaderboardEntry* entry = page->GetEntry(i);
        if (entry == nullptr)
            continue;
        const Plinth::ILeaderboardEntryUser* user = entry->GetUser();
        // A row whose player the service no longer knows still holds its place on the board: it
        // shows its rank and score alone.
        if (user == nullptr)
        {
            Json::Value row(Json::objectValue);
            row["Position"] = Json::Value(static_cast<Json::Int64>(entry->GetRank()));
            row["Score"] = Json::Value(static_cast<Json::Int64>(entry->GetScore()));
            row["IsCurrentUser"] = false;
            rows.append(row);
            continue;
        }
        Plinth::IPlayer* player = user->GetPlayer();
        const std::string id = user->GetID() != nullptr ? user->GetID() : "";
        // A null id has become the empty string above, so without the first test it would match a
        // missing user's empty id.
        const bool current = !ownId.empty() && id == ownId;
        Json::Value row(Json::objectValue);
        row["PlayerId"] = id;
        row["Position"] = Json::Value(static_cast<Json::Int64>(entry->GetRank()));
        row["Score"] = Json::Value(static_cast<Json::Int64>(entry->GetScore()));
        row["Medal"] = GetMedalSpriteForScore(entry->GetScore());
        row["MedalColour"] = GetMedalColourForScore(entry->GetScore());
        row["IsCurrentUser"] = current;
        row["Name"] = current ? OwnName() : PlayerName(player);
        if (player != nullptr && player->HasDownloadedProfileImage())
        {
            row["Avatar"] = player->GetProfileImage();
            if (current)
                ownAvatar = player->GetProfileImage();
        }
        else if (player != nullptr && !player->IsDownloadingProfileImage() &&
                 std::find(toDownload.begin(), toDownload.end(), player) == toDownload.end())
        {
            // The search through the vector keeps a player who appears in two rows of the page
            // from being asked for twice.
            toDownload.push_back(player);
        }
        // Should the player appear more than once, the first row gives the rank.
        if (current && !found)
        {
            found = true;
            foundRank = entry->GetRank();
        }
        rows.append(row);
    }

    {
        // The modifier ends with this block, before image callbacks or another page open their own
        // on the same source.
        Plinth::Lattice::DataSourceModifier leaderboards = Source("Leaderboards")->GetModifier();
        // Only a first page starts the list afresh; every later one follows the rows before it.
        Json::Value list = first ? Json::Value(Json::arrayValue) : List(listKey);
        // A later page may find no list stored under its key; its rows then start a new one.
        if (!list.isArray())
            list = Json::Value(Json::arrayValue);
        for (const Json::Value& row : rows)
            list.append(row);
        leaderboards[listKey] = list;
        if (!ownAvatar.empty())
            leaderboards["CurrentAvatar"] = ownAvatar;
    }

    for (Plinth::IPlayer* player : toDownload)
        player->LoadProfileImage(Plinth::Delegate2<void, Plinth::IPlayer*, const char*>(
                                     this, &LeaderboardManager::ProfileImageDownloaded),
                                 false);

    // Continues page by page while the player is missing. With full pages of 20 and ranks without
    // gaps, a player ranked 45 is found on the third page, after two further requests.
    if (state.searching)
    {
        if (!found)
        {
            // Returns straight after, because the next page may already have been handled inside
            // this call, its rows added and the search ended.
            ShowNext(board);
            return;
        }
        {
            Plinth::Lattice::DataSourceModifier leaderboards = Source("Leaderboards")->GetModifier();
            leaderboards["CurrentPosition"] = Json::Value(static_cast<Json::Int64>(foundRank));
            leaderboards["HasCurrentPosition"] = Json::Value(true);
        }
        // Cleared before the callback, so that a callback asking IsSearchingEvent or
        // IsSearchingClassic sees the search as over.
        state.searching = false;
        if (m_playerFound)
            m_playerFound();
    }
    else if (found && m_playerFound)
    {
        // Outside a search, a page that holds the player's row still reports it, for example one
        // reached through ShowNextPage.
        m_playerFound();
    }
}

// Handles the service's direct answer for the rank, which does not depend on the player's row
// having been reached and may come before or after it. An error leaves the position shown so far.
void LeaderboardManager::OnUserRankLoaded(Plinth::LeaderboardErrorType error, long long rank)
{
    if (error != Plinth::LeaderboardError_None)
        return;
    Source("Leaderboards")->GetModifier()["CurrentPosition"] = Json::Value(static_cast<Json::Int64>(rank));
    // The modifier above lasts for its own statement, so it is gone by the time the callback runs.
    if (m_rankReached)
        m_rankReached(rank);
    Plinth::Lattice::DataSourceModifier leaderboards = Source("Leaderboards")->GetModifier();
    leaderboards["CurrentMedalColour"] = GetMedalColourForScore(CurrentEventScore());
    leaderboards["HasCurrentPosition"] = Json::Value(true);
}

// Asks for the page after the last one received, and serves both the screen's requests and the
// search in PageLoaded. A page of 19 rows ends the board, while one of exactly 20 leads to another
// request, since more rows may follow.
LeaderboardManager::NextPage LeaderboardManager::ShowNext(Board board)
{
    BoardState& state = State(board);
    Plinth::ILeaderboardView* view = FindView(board);
    if (view == nullptr || state.page == nullptr)
        return NextPage::NoBoard;
    // A page short of a full one is the board's last.
    if (state.page->GetSize() != PageSize)
        return NextPage::LastPage;
    view->LoadNextPage(state.page, PageDelegateFor(board, false));
    return NextPage::Asked;
}

LeaderboardManager::NextPage LeaderboardManager::ShowNextPage()
{
    return ShowNext(Board::Event);
}

LeaderboardManager::NextPage LeaderboardManager::ShowNextPageClassic()
{
    return ShowNext(Board::Classic);
}

void LeaderboardManager::ShowPrevPage()
{
    // Loads start at page 1, so there is nothing before it to ask for.
    if (m_event.page == nullptr || m_event.page->GetPageNumber() <= 1)
        return;
    Plinth::ILeaderboardView* view = FindView(Board::Event);
    if (view != nullptr)
        view->LoadPreviousPage(m_event.page, PageDelegateFor(Board::Event, false));
}

// The callback does not say which board wanted the image, so both lists are tried; a player may be
// on either or on both.
void LeaderboardManager::ProfileImageDownloaded(Plinth::IPlayer* player, const char* path)
{
    if (player == nullptr || path == nullptr)
        return;
    const char* raw = player->GetId("aerieId");
    // An id that is null becomes empty, which matches neither the player nor a row, so the image
    // is then not shown anywhere.
    const std::string id = raw != nullptr ? raw : "";
    if (!id.empty() && id == OwnId())
        Source("Leaderboards")->GetModifier()["CurrentAvatar"] = path;
    UpdatePlayerImageInDataSource("List", id, path);
    UpdatePlayerImageInDataSource("ClassicList", id, path);
}

// Fills in the image of the first row with this id and leaves the rest of the list alone, so that
// rows need not be loaded again. The list may have been rebuilt since the download began; without
// a matching row nothing changes.
void LeaderboardManager::UpdatePlayerImageInDataSource(const char* listKey, const std::string& id,
                                                       const char* path)
{
    const Json::Value& list = List(listKey);
    if (!list.isArray() || id.empty())
        return;
    for (Json::ArrayIndex i = 0; i < list.size(); ++i)
    {
        // The type test passes over rows without a "PlayerId", such as the local row and those of
        // players the service no longer knows.
        if (list[i].isObject() && list[i]["PlayerId"].isString() && list[i]["PlayerId"].asString() == id)
        {
            // The list read above is const, so the change goes through a modifier, using the same
            // index.
            Source("Leaderboards")->GetModifier()[listKey][i]["Avatar"] = path;
            return;
        }
    }
}
