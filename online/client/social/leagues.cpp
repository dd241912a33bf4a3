// The league calls of the "leagues" service, their throttle windows and the league records read
// from the replies.

#include "online/client/social/leagues.h"

#include <algorithm>
#include <cstring>

#include "online/client/client.h"
#include "online/client/json/ivalue_members.h"
#include "online/client/net/server_time.h"
#include "online/client/state/error.h"
#include "online/client/user/user.h"

namespace Aerie
{

namespace
{

// Sends the league requests, answers repeated reads from memory while their window is open, and
// turns replies into leagues, lists, feeds and entries. The request methods go through Send, which
// hands out an id, lets AnsweredInWindow reply from kept data, or dispatches the call. Replies
// reach OnReply, which renews the window, maps errors to codes, fills the kept object and passes
// it to Tell for the listeners. Windows, league ids, top lists and feeds are kept per user, while
// filed leagues are shared by league id.
std::string TextMember(IValue* object, const char* name)
{
    const char* text = StringMember(object, name);
    return text ? text : "";
}

// A member of another type counts as missing: the text "30" gives the fallback, not 30.
uint32_t UnsignedMember(IValue* object, const char* name, uint32_t fallback)
{
    IValue* value = Member(object, name);
    return value && value->IsNumber() ? value->AsUInt(fallback) : fallback;
}

const char* Text(const char* text)
{
    return text ? text : "";
}

// Send indexes this table with the LeagueCall value, so its order must be that of the enum.
const char* const c_methods[] = {
    "getLeagueData",  "getRecentActivity", "getCurrentTopLeagues", "getPreviousTopLeagues",
    "getGrandTopLeagues", "getRecommendedLeagueExtended", "getUserInfo", "joinLeague",
    "leaveLeague",    "updateLeagueScore", "updateUser",
};

// The kinds below this bound, league data, recent activity and the three top lists, have windows.
// A kind inserted among them would shift this bound as well as the method table.
constexpr int32_t c_throttledCalls = 5;
// In seconds; holds from the sending of a call until its reply, and after a reply that gives no
// ttl as a number.
constexpr uint32_t c_defaultWindow = 30;

bool IsThrottled(LeagueCall kind)
{
    return kind < c_throttledCalls;
}

// Element 1 of the error array when it is a text: the service's own words.
std::string ErrorMessage(IValue* error)
{
    if (error && error->IsArray() && error->Size() > 1 && error->GetAt(1)->IsString())
        return error->GetAt(1)->AsString("error");
    // No code table lists this text, so ErrorCode turns it into 2.
    return "error";
}

struct MessageCode
{
    const char* m_message;
    int32_t m_code;
};

constexpr MessageCode c_joinCodes[] = {
    {"league name contains inappropriate word", 4},
    {"new league is full", 5},
    {"leagueId too short", 6},
    {"leagueId too long", 7},
};
constexpr MessageCode c_readCodes[] = {
    {"league deleted", 8},
    {"failed to load league user", 9},
};

// The service's texts are compared exactly: any other wording is a plain failure.
int32_t ErrorCode(LeagueCall kind, const std::string& message)
{
    // Generic because the two tables are arrays of different lengths. "new league is full" gives 5
    // for a join but 2 for the other kinds, which do not consult that table.
    const auto pick = [&](const auto& table) {
        for (const MessageCode& entry : table)
        {
            if (message == entry.m_message)
                return entry.m_code;
        }
        return int32_t(2);
    };
    if (kind == LeagueCall_Join)
        return pick(c_joinCodes);
    if (kind == LeagueCall_LeagueData || kind == LeagueCall_UserInfo)
        return pick(c_readCodes);
    return 2;
}

// The pool comes with a reference added, so callers adopt it. Null without an owner, a user or a
// pool system.
PlayerPool* PoolOf(Client* owner, User* user)
{
    PlayerPoolSystem* pools = owner && user ? owner->GetPlayerPoolSystem() : nullptr;
    return pools ? pools->GetPlayerPool(user) : nullptr;
}

// A reply of one call for one user; the user and the system stay while the call is in flight.
class LeagueReply : public RefCounted
{
public:
    // Ties the kind and the user to the call, so that different kinds can share the one handler in
    // LeagueSystem.
    LeagueReply(LeagueSystem* system, User* user, LeagueCall kind) : m_system(system), m_user(user), m_kind(kind) {}
    void OnReply(ServiceCall& call, IValue* error, IValue* result)
    {
        m_system->OnReply(m_kind, m_user.Get(), call, error, result);
    }

private:
    StrongPtr<LeagueSystem> m_system;
    StrongPtr<User> m_user;
    LeagueCall m_kind;
};

} // namespace

// Looks the player up by id, so a person met in several leagues stays one record in the pool. A
// known player is updated from the object; a new one takes only its id and displayName from it.
Player* PooledLeaguePlayer(Client* owner, PlayerPool& pool, const char* aerieId, IValue& object)
{
    StrongPtr<Player> player = StrongPtr<Player>::Adopt(pool.GetPlayer("aerieId", aerieId));
    if (player)
        player->ReadFromJson(object);
    else
        player = new Player(owner, aerieId, StringMember(&object, "displayName"));
    pool.AddPlayer(player.Get());
    // This reference is for the caller, who must adopt it; the local pointer gives up its own on
    // return.
    player->AddRef();
    return player.Get();
}

// --- LeagueEntry ---

LeagueEntry::LeagueEntry(Client* owner, Player* player, IValue* object, const char* leagueName)
    : m_owner(owner), m_leagueName(Text(leagueName)), m_player(player)
{
    // m_player is already set by the initialiser, so the entry has its player even when the object
    // is unusable and Parse returns at once.
    Parse(player, object);
}

Player* LeagueEntry::GetPlayer() const
{
    if (m_player)
        m_player->AddRef();
    return m_player.Get();
}

int32_t LeagueEntry::GetRank(int32_t frame) const
{
    const auto found = m_ranks.find(frame);
    // Ranks count from 1, so 0 means that no rank was given for this frame.
    return found == m_ranks.end() ? 0 : found->second;
}

int32_t LeagueEntry::GetScore(int32_t frame) const
{
    const auto found = m_scores.find(frame);
    // League::Rank sorts by this value, so an entry without a score ranks level with one that
    // scored 0.
    return found == m_scores.end() ? 0 : found->second;
}

const char* LeagueEntry::GetScoreMetaData(int32_t frame) const
{
    const auto found = m_scoreMetaData.find(frame);
    // Null means nothing was stored for the frame, which differs from a stored empty text.
    return found == m_scoreMetaData.end() ? nullptr : found->second.c_str();
}

uint32_t LeagueEntry::GetScoreTimestamp(int32_t frame) const
{
    const auto found = m_scoreTimestamps.find(frame);
    return found == m_scoreTimestamps.end() ? 0 : found->second;
}

uint32_t LeagueEntry::GetTrophyCount(int32_t scope, int32_t type) const
{
    // Scope 0 is userTrophies and 1 leagueTrophies; type 0 is gold, 1 silver and 2 bronze, as
    // Parse fills them.
    if (scope < 0 || scope > 1 || type < 0 || type > 2)
        return 0;
    return m_trophies[scope][type];
}

void LeagueEntry::SetToday(int32_t score, const char* metaData)
{
    // Today's timestamp and the rank are not touched; League::ApplyLocalScore ranks the entries
    // again afterwards.
    m_scores[LeagueTimeFrame_Today] = score;
    m_scoreMetaData[LeagueTimeFrame_Today] = Text(metaData);
}

// Texts, scores and timestamps missing from the object keep their earlier values, while the tags
// are replaced as a whole. Anything but an object changes nothing, not even the player.
void LeagueEntry::Parse(Player* player, IValue* object)
{
    if (!object || !object->IsObject())
        return;
    m_player = player;
    if (const char* text = StringMember(object, "userMetaData"))
        m_userMetaData = text;
    if (const char* text = StringMember(object, "countryId"))
        m_countryId = text;
    // Row 0 is today and row 1 yesterday. The row number is also the key of the score maps, so it
    // must match the LeagueTimeFrame values.
    static const char* const c_frames[2][3] = {
        {"todayScore", "todayScoreMetaData", "todayScoreTs"},
        {"yesterdayScore", "yesterdayScoreMetaData", "yesterdayScoreTs"},
    };
    for (int32_t frame = 0; frame < 2; ++frame)
    {
        if (IValue* score = Member(object, c_frames[frame][0]); score && score->IsNumber())
            m_scores[frame] = score->AsInt();
        if (const char* text = StringMember(object, c_frames[frame][1]))
            m_scoreMetaData[frame] = text;
        if (IValue* time = Member(object, c_frames[frame][2]); time && time->IsNumber())
            m_scoreTimestamps[frame] = time->AsUInt();
    }
    m_tags.clear();
    if (IValue* tags = Member(object, "tags"); tags && tags->IsArray())
    {
        for (uint32_t i = 0; i < tags->Size(); ++i)
        {
            IValue* tag = tags->GetAt(i);
            if (tag && tag->IsString())
                m_tags.emplace_back(tag->AsString(""));
        }
    }
    static const char* const c_scopes[2] = {"userTrophies", "leagueTrophies"};
    static const char* const c_types[3] = {"gold", "silver", "bronze"};
    for (int32_t scope = 0; scope < 2; ++scope)
    {
        IValue* trophies = Member(object, c_scopes[scope]);
        // Without the trophy object the earlier counts stay; inside one that is present, a missing
        // type becomes 0.
        if (!trophies || !trophies->IsObject())
            continue;
        for (int32_t type = 0; type < 3; ++type)
            m_trophies[scope][type] = UnsignedMember(trophies, c_types[type], 0);
    }
}

// --- League ---

League::League(Client* owner, User* user) : m_owner(owner), m_user(user) {}

// The entry comes with a reference added, which the caller must release; null past the end.
LeagueEntry* League::GetLeagueEntry(uint32_t index) const
{
    if (index >= m_entries.size())
        return nullptr;
    m_entries[index]->AddRef();
    return m_entries[index].Get();
}

bool League::GetTotalScore(int32_t* score) const
{
    // A negative score stands for unknown: the caller then gets 0 in `score` and false as the
    // result.
    const bool known = m_score >= 0;
    if (score)
        *score = known ? m_score : 0;
    return known;
}

// Id and name are kept when the object lacks them, but the total score falls back to -1, unknown.
// The entries are replaced only when there is a results object and a pool to take players from.
void League::Parse(IValue& object)
{
    if (const char* id = StringMember(&object, "leagueId"))
        m_id = id;
    if (const char* name = StringMember(&object, "displayName"))
        m_name = name;
    IValue* score = Member(&object, "score");
    m_score = score && score->IsNumber() ? score->AsInt(-1) : -1;
    IValue* results = Member(&object, "results");
    StrongPtr<PlayerPool> pool = StrongPtr<PlayerPool>::Adopt(PoolOf(m_owner, m_user.Get()));
    if (!results || !results->IsObject() || !pool)
        return;
    m_entries.clear();
    for (uint32_t i = 0; i < results->Size(); ++i)
    {
        IValue* name = results->GetMemberName(i);
        IValue* value = results->GetMemberAt(i);
        // The member's name is the player's id and its value the record; one without an id or a
        // display name is left out.
        if (!name || !name->IsString() || !*name->AsString("") || !value || !value->IsObject())
            continue;
        const char* displayName = StringMember(value, "displayName");
        if (!displayName || !*displayName)
            continue;
        StrongPtr<Player> player =
            StrongPtr<Player>::Adopt(PooledLeaguePlayer(m_owner, *pool, name->AsString(""), *value));
        // Each entry is given the league's name, which is why the name is read before the results.
        m_entries.emplace_back(new LeagueEntry(m_owner, player.Get(), value, m_name.c_str()));
    }
    Rank();
}

// Sorts by yesterday's scores and then by today's, so the entries end in today's order. The sort
// is stable, so players level today keep yesterday's order: with A at 10 today and 5 yesterday and
// B at 10 and 8, B ranks first on both days. Level scores still get different ranks.
void League::Rank()
{
    const auto byScore = [](int32_t frame) {
        return [frame](const StrongPtr<LeagueEntry>& a, const StrongPtr<LeagueEntry>& b) {
            return a->GetScore(frame) > b->GetScore(frame);
        };
    };
    for (int32_t frame : {int32_t(LeagueTimeFrame_Yesterday), int32_t(LeagueTimeFrame_Today)})
    {
        std::stable_sort(m_entries.begin(), m_entries.end(), byScore(frame));
        for (size_t i = 0; i < m_entries.size(); ++i)
            m_entries[i]->SetRank(frame, static_cast<int32_t>(i + 1));
    }
}

void League::ApplyLocalScore(const char* aerieId, int32_t score, const char* metaData)
{
    for (const StrongPtr<LeagueEntry>& entry : m_entries)
    {
        const char* id = entry->PlayerLink() ? entry->PlayerLink()->GetId("aerieId") : nullptr;
        if (!aerieId || !id || std::strcmp(id, aerieId) != 0)
            continue;
        // A lower score is ignored and an equal one replaces the metadata: at 100 today, 80
        // changes nothing and another 100 stores its text. Without metadata the entry stays as it
        // is.
        if (metaData && score >= entry->GetScore(LeagueTimeFrame_Today))
            entry->SetToday(score, metaData);
        break;
    }
    Rank();
}

// --- LeagueFeedEntry, LeagueFeed ---

Player* LeagueFeedEntry::GetPlayer() const
{
    if (m_player)
        m_player->AddRef();
    return m_player.Get();
}

// A known player is updated in the pool and an unknown one is made empty, filled from the event
// and then added. The event's own fields are read afterwards, with 0 or an empty text for those
// missing.
void LeagueFeedEntry::Parse(PlayerPool& pool, IValue& object)
{
    const char* aerieId = StringMember(&object, "aerieId");
    // An event that names no player is listed all the same, empty.
    if (!aerieId)
        return;
    StrongPtr<Player> player = StrongPtr<Player>::Adopt(pool.GetPlayer("aerieId", aerieId));
    if (!player)
        player = new Player(m_owner);
    player->ReadFromJson(object);
    pool.AddPlayer(player.Get());
    m_player = player;
    IValue* score = Member(&object, "score");
    m_score = score && score->IsNumber() ? static_cast<float>(score->AsDouble()) : 0.0f;
    m_timestamp = UnsignedMember(&object, "ts", 0);
    m_scoreMetaData = TextMember(&object, "scoreMetaData");
    m_userMetaData = TextMember(&object, "userMetaData");
    m_leagueId = TextMember(&object, "leagueId");
    m_leagueName = TextMember(&object, "leagueName");
    m_countryId = TextMember(&object, "countryId");
}

LeagueFeedEntry* LeagueFeed::GetLeagueFeedEntry(uint32_t index) const
{
    if (index >= m_entries.size())
        return nullptr;
    m_entries[index]->AddRef();
    return m_entries[index].Get();
}

void LeagueFeed::Parse(IValue* object)
{
    StrongPtr<PlayerPool> pool = StrongPtr<PlayerPool>::Adopt(PoolOf(m_owner, m_user.Get()));
    // Without a results object or a pool the earlier events stay.
    if (!object || !object->IsObject() || !pool)
        return;
    m_entries.clear();
    for (uint32_t i = 0; i < object->Size(); ++i)
    {
        IValue* value = object->GetMemberAt(i);
        if (!value || !value->IsObject())
            continue;
        StrongPtr<LeagueFeedEntry> entry(new LeagueFeedEntry(m_owner));
        entry->Parse(*pool, *value);
        m_entries.push_back(entry);
    }
    // Oldest first; events with the same timestamp keep the order of the reply.
    std::stable_sort(m_entries.begin(), m_entries.end(),
                     [](const StrongPtr<LeagueFeedEntry>& a, const StrongPtr<LeagueFeedEntry>& b) {
                         return a->GetTimestamp() < b->GetTimestamp();
                     });
}

// --- LeaguesList ---

League* LeaguesList::GetLeague(uint32_t index) const
{
    if (index >= m_leagues.size())
        return nullptr;
    m_leagues[index]->AddRef();
    return m_leagues[index].Get();
}

void LeaguesList::Parse(IValue* object)
{
    if (!object || !object->IsObject())
        return;
    m_leagues.clear();
    for (uint32_t i = 0; i < object->Size(); ++i)
    {
        IValue* value = object->GetMemberAt(i);
        if (!value || !value->IsObject())
            continue;
        // Leagues in a list are made anew for it and are not the ones LeagueSystem files by id, so
        // a score applied locally does not show here.
        StrongPtr<League> league(new League(m_owner, m_user.Get()));
        league->Parse(*value);
        m_leagues.push_back(league);
    }
    // Highest total first. GetTotalScore gives 0 for an unknown total, so such a league sorts
    // level with one at 0.
    std::stable_sort(m_leagues.begin(), m_leagues.end(), [](const StrongPtr<League>& a, const StrongPtr<League>& b) {
        int32_t first = 0;
        int32_t second = 0;
        a->GetTotalScore(&first);
        b->GetTotalScore(&second);
        return first > second;
    });
}

// --- LeagueSystem ---

LeagueSystem::~LeagueSystem()
{
    m_listeners.Clear();
}

void LeagueSystem::AddListener(ILeagueListener* listener)
{
    m_listeners.Add(listener);
}

void LeagueSystem::RemoveListener(ILeagueListener* listener)
{
    m_listeners.Remove(listener);
}

// Every answer to the listeners but the trophy count goes through here. On success `error` is
// null; on failure it is set and `object` is null. `leagueId` and `count` matter for a join alone.
void LeagueSystem::Tell(LeagueCall kind, uint32_t id, Error* error, RefCounted* object, const char* leagueId,
                        uint32_t count)
{
    // A callback may drop the last outside reference to the system, or start something that
    // replaces the object, so both are held until all listeners have been told.
    StrongPtr<LeagueSystem> keep(this);
    StrongPtr<RefCounted> held(object);
    m_listeners.Notify([&](ILeagueListener& listener) {
        // The casts below are not checked: a caller must pass an object of the type that belongs
        // to its kind.
        switch (kind)
        {
        case LeagueCall_LeagueData:
            listener.OnLeagueData(this, id, error, static_cast<League*>(object));
            break;
        case LeagueCall_RecentActivity:
            listener.OnRecentActivity(this, id, error, static_cast<LeagueFeed*>(object));
            break;
        case LeagueCall_CurrentTop:
            listener.OnCurrentTopLeagues(this, id, error, static_cast<LeaguesList*>(object));
            break;
        case LeagueCall_PreviousTop:
            listener.OnPreviousTopLeagues(this, id, error, static_cast<LeaguesList*>(object));
            break;
        case LeagueCall_GrandTop:
            listener.OnGrandTopLeagues(this, id, error, static_cast<LeaguesList*>(object));
            break;
        case LeagueCall_Recommended:
            listener.OnRecommendedLeague(this, id, error, static_cast<League*>(object));
            break;
        case LeagueCall_UserInfo:
            listener.OnUserInfo(this, id, error, static_cast<LeagueEntry*>(object));
            break;
        case LeagueCall_Join:
            listener.OnJoinLeague(this, id, error, leagueId, count);
            break;
        case LeagueCall_Leave:
            listener.OnLeaveLeague(this, id, error);
            break;
        case LeagueCall_UpdateScore:
            listener.OnUpdateLeagueScore(this, id, error);
            break;
        case LeagueCall_UpdateUser:
            listener.OnUpdateUser(this, id, error);
            break;
        }
    });
}

void LeagueSystem::Fail(LeagueCall kind, uint32_t id, int32_t code, const char* message)
{
    // The error is released when Fail returns, so a listener that wants to keep it needs a
    // reference of its own.
    StrongPtr<Error> error(new Error(code, message));
    Tell(kind, id, error.Get(), nullptr);
}

void LeagueSystem::TellTrophyCountChanged(User* user, uint32_t gold, uint32_t silver, uint32_t bronze)
{
    StrongPtr<LeagueSystem> keep(this);
    m_listeners.Notify(
        [&](ILeagueListener& listener) { listener.OnTrophyCountChanged(this, user, gold, silver, bronze); });
}

bool LeagueSystem::Now(uint32_t& now) const
{
    ServerTime* time = m_owner ? m_owner->GetServerTimeSystem() : nullptr;
    // Zeroed first because SetWindow and AnsweredInWindow use the value without looking at the
    // result.
    now = 0;
    return time && time->GetServerTime(now);
}

// Does nothing for kinds without a window, so Send may call it for every kind.
void LeagueSystem::SetWindow(LeagueCall kind, User* user, uint32_t seconds)
{
    if (!IsThrottled(kind) || !user || !m_owner || !m_owner->GetServerTimeSystem())
        return;
    uint32_t now = 0;
    Now(now);
    Window& window = m_windows[kind][user];
    window.m_user = user;
    window.m_value = now + seconds;
}

// True means that the listeners have been told, with kept data or with an error, and that Send
// must stop; false lets the call go out.
bool LeagueSystem::AnsweredInWindow(LeagueCall kind, User* user, uint32_t id)
{
    const auto found = m_windows[kind].find(user);
    if (found == m_windows[kind].end())
        return false;
    if (!m_owner || !m_owner->GetServerTimeSystem())
    {
        Fail(kind, id, 1, "ITimeProvider is null");
        return true;
    }
    uint32_t now = 0;
    Now(now);
    // The last second belongs to the window: opened at 1000 for 30 seconds, a request at 1030 is
    // answered from memory and one at 1031 is sent.
    if (found->second.m_value < now)
        return false;
    // League data takes two steps, from the user to the recorded league id and from that to the
    // filed league, because leagues are kept by id and not by user.
    if (kind == LeagueCall_LeagueData)
    {
        const auto recorded = m_leagueIds.find(user);
        // Happens while the first request is still in flight or after it failed, since the window
        // opens before there is a reply.
        if (recorded == m_leagueIds.end())
        {
            Fail(kind, id, 1, "User is timed out but we haven't recorded their league ID");
            return true;
        }
        const auto league = m_leagues.find(recorded->second.m_value);
        if (league == m_leagues.end())
            Fail(kind, id, 1, "User is timed out but we don't have league data");
        else
            Tell(kind, id, nullptr, league->second.Get());
        return true;
    }
    if (kind == LeagueCall_RecentActivity)
    {
        const auto feed = m_feeds.find(user);
        if (feed == m_feeds.end())
            Fail(kind, id, 1, "User is timed out but we don't have league data");
        else
            Tell(kind, id, nullptr, feed->second.m_value.Get());
        return true;
    }
    // The three top lists share one array, with the current one at 0, so their kinds must follow
    // each other in the enum. KeptList uses the same index.
    auto& lists = m_lists[kind - LeagueCall_CurrentTop];
    const auto list = lists.find(user);
    if (list == lists.end())
        Fail(kind, id, 1, "User is timed out but we don't have their LeagueList");
    else
        Tell(kind, id, nullptr, list->second.m_value.Get());
    return true;
}

// Lets the user's next reads go to the service again. The kept leagues, lists and feeds are not
// removed.
void LeagueSystem::ResetWindows(User* user)
{
    for (std::map<User*, Window>& windows : m_windows)
        windows.erase(user);
}

void LeagueSystem::Send(LeagueCall kind, User* user, uint32_t* requestId, const char* text, int32_t number)
{
    int32_t tag = 0;
    NextRequestId(&tag);
    const uint32_t id = static_cast<uint32_t>(tag);
    // Written before anything can be answered, because the checks below may tell the listeners
    // within this call and they are given the same id.
    if (requestId)
        *requestId = id;
    // No call can be sent for nobody: every operation answers a null user as the league data does.
    if (!user || !m_owner)
    {
        Fail(kind, id, 0, "user is null");
        return;
    }
    // Comes after the null check, as the windows are looked up by user.
    if (IsThrottled(kind) && AnsweredInWindow(kind, user, id))
        return;
    StrongPtr<LeagueReply> reply;
    // The two update kinds have handlers of their own in LeagueSystem and need no reply object.
    if (kind != LeagueCall_UpdateScore && kind != LeagueCall_UpdateUser)
        reply = new LeagueReply(this, user, kind);
    // Opened before the call is sent, so that a second read does not go out while the first is in
    // flight; the reply then replaces it with the service's ttl.
    SetWindow(kind, user, c_defaultWindow);
    ServiceCall call("leagues", c_methods[kind]);
    const std::string token = user->GetAuthTokenString();
    const char* device = m_owner->GetDeviceId();
    const char* build = m_owner->GetBuildId();
    // The parameters go by position: token, device and build for each kind, then the number before
    // the text for a score, or the text alone for a join or a user update.
    if (kind == LeagueCall_UpdateScore)
        call.AddParams(token, device, build, number, Text(text));
    else if (kind == LeagueCall_Join || kind == LeagueCall_UpdateUser)
        call.AddParams(token, device, build, Text(text));
    else
        call.AddParams(token, device, build);
    if (kind == LeagueCall_UpdateScore)
        call.Dispatch(m_owner, this, &LeagueSystem::OnUpdateScoreReply, user, tag, 0);
    else if (kind == LeagueCall_UpdateUser)
        call.Dispatch(m_owner, this, &LeagueSystem::OnUpdateUserReply, user, tag, 0);
    else
        call.Dispatch(m_owner, reply.Get(), &LeagueReply::OnReply, user, tag, 0);
}

void LeagueSystem::GetLeagueData(User* user, uint32_t* requestId)
{
    Send(LeagueCall_LeagueData, user, requestId);
}

void LeagueSystem::GetRecentActivity(User* user, uint32_t* requestId)
{
    Send(LeagueCall_RecentActivity, user, requestId);
}

void LeagueSystem::GetRecommendedLeagueExtended(User* user, uint32_t* requestId)
{
    Send(LeagueCall_Recommended, user, requestId);
}

void LeagueSystem::GetCurrentTopLeagues(User* user, uint32_t* requestId)
{
    Send(LeagueCall_CurrentTop, user, requestId);
}

void LeagueSystem::GetPreviousTopLeagues(User* user, uint32_t* requestId)
{
    Send(LeagueCall_PreviousTop, user, requestId);
}

void LeagueSystem::GetGrandTopLeagues(User* user, uint32_t* requestId)
{
    Send(LeagueCall_GrandTop, user, requestId);
}

void LeagueSystem::GetUserInfo(User* user, uint32_t* requestId)
{
    Send(LeagueCall_UserInfo, user, requestId);
}

void LeagueSystem::JoinLeague(User* user, uint32_t* requestId, const char* leagueName)
{
    Send(LeagueCall_Join, user, requestId, leagueName);
}

void LeagueSystem::LeaveLeague(User* user, uint32_t* requestId)
{
    Send(LeagueCall_Leave, user, requestId);
}

void LeagueSystem::UpdateLeagueScore(User* user, uint32_t* requestId, int32_t score, const char* scoreMetaData)
{
    // The user sees the new score in the filed league at once, whatever the service answers.
    if (const auto recorded = user ? m_leagueIds.find(user) : m_leagueIds.end(); recorded != m_leagueIds.end())
    {
        // The league id is recorded by a league data reply, so before the first one there is
        // nothing to change here and only the call goes out.
        const auto league = m_leagues.find(recorded->second.m_value);
        if (league != m_leagues.end())
            league->second->ApplyLocalScore(user->GetAerieId(), score, scoreMetaData);
    }
    Send(LeagueCall_UpdateScore, user, requestId, scoreMetaData, score);
}

void LeagueSystem::UpdateUser(User* user, uint32_t* requestId, const char* userMetaData)
{
    Send(LeagueCall_UpdateUser, user, requestId, userMetaData);
}

// Each id has one League object that later replies refill, so a pointer a host has kept shows the
// new data. It stays with the user it was first made for, whose pool supplies its players. The map
// owns it, and the pointer returned carries no reference.
League* LeagueSystem::FiledLeague(const std::string& id, User* user)
{
    StrongPtr<League>& filed = m_leagues[id];
    if (!filed)
        filed = new League(m_owner, user);
    return filed.Get();
}

// One list per kind and user, made at the first reply and refilled by later ones. The pointer
// returned carries no reference.
LeaguesList* LeagueSystem::KeptList(LeagueCall kind, User* user)
{
    Kept<StrongPtr<LeaguesList>>& kept = m_lists[kind - LeagueCall_CurrentTop][user];
    if (!kept.m_value)
    {
        kept.m_user = user;
        kept.m_value = new LeaguesList(m_owner, user);
    }
    return kept.m_value.Get();
}

void LeagueSystem::OnReply(LeagueCall kind, User* user, ServiceCall& call, IValue* error, IValue* result)
{
    // The listeners told below may release the system, which is still in use after they return.
    StrongPtr<LeagueSystem> keep(this);
    const uint32_t id = static_cast<uint32_t>(call.GetTag());
    // A failed read is not repeated at once either.
    if (IsThrottled(kind))
        SetWindow(kind, user, UnsignedMember(result, "ttl", c_defaultWindow));
    if (!error->IsNull())
    {
        // The text chooses the code and is also passed on: a failed join with "leagueId too long"
        // reaches the listeners as code 7 with that message.
        const std::string message = ErrorMessage(error);
        Fail(kind, id, ErrorCode(kind, message), message.c_str());
        return;
    }
    switch (kind)
    {
    case LeagueCall_LeagueData:
    case LeagueCall_Recommended:
    {
        const char* leagueId = StringMember(result, "leagueId");
        if (!leagueId)
        {
            // The same gap has two codes: 3 for the user's own league data and 2 for a
            // recommendation.
            if (kind == LeagueCall_LeagueData)
                Fail(kind, id, 3, "invalid league id in server response");
            else
                Fail(kind, id, 2, "Response did not contain a league ID");
            return;
        }
        const std::string filedId = leagueId;
        // Only the user's own league data records the id. A recommended league is filed too, but
        // must not become the league that local scores and window answers use.
        if (kind == LeagueCall_LeagueData)
        {
            Kept<std::string>& recorded = m_leagueIds[user];
            recorded.m_user = user;
            recorded.m_value = filedId;
        }
        // Held here so that the league outlives the callbacks even if the filed one is replaced
        // meanwhile.
        StrongPtr<League> league(FiledLeague(filedId, user));
        league->Parse(*result);
        Tell(kind, id, nullptr, league.Get());
        return;
    }
    case LeagueCall_RecentActivity:
    {
        Kept<StrongPtr<LeagueFeed>>& kept = m_feeds[user];
        if (!kept.m_value)
        {
            kept.m_user = user;
            kept.m_value = new LeagueFeed(m_owner, user);
        }
        StrongPtr<LeagueFeed> feed = kept.m_value;
        // When the results are missing, Parse leaves the feed as it was, and the listeners are
        // given the earlier events.
        feed->Parse(Member(result, "results"));
        Tell(kind, id, nullptr, feed.Get());
        return;
    }
    case LeagueCall_CurrentTop:
    case LeagueCall_PreviousTop:
    case LeagueCall_GrandTop:
    {
        StrongPtr<LeaguesList> list(KeptList(kind, user));
        list->Parse(Member(result, "results"));
        Tell(kind, id, nullptr, list.Get());
        return;
    }
    case LeagueCall_UserInfo:
        OnUserInfoReply(id, user, result);
        return;
    case LeagueCall_Join:
    {
        // Joining changes what the league reads return, so the windows end even if the id checked
        // next is missing. A reply with an error has returned above and leaves them open.
        ResetWindows(user);
        const std::string leagueId = TextMember(result, "leagueId");
        if (leagueId.empty())
        {
            Fail(kind, id, 3, "invalid league id in server response");
            return;
        }
        Tell(kind, id, nullptr, nullptr, leagueId.c_str(), UnsignedMember(result, "count", 0));
        return;
    }
    case LeagueCall_Leave:
        // As after a join, what was read before no longer fits, so the next reads go to the
        // service.
        ResetWindows(user);
        Tell(kind, id, nullptr, nullptr);
        return;
    case LeagueCall_UpdateScore:
    case LeagueCall_UpdateUser:
        Tell(kind, id, nullptr, nullptr);
        return;
    }
}

// The reply is an object whose member name is the player's id and whose value is the record. Only
// the first member is read, and each missing piece ends in code 2 with a message of its own.
void LeagueSystem::OnUserInfoReply(uint32_t id, User* user, IValue* result)
{
    if (!result || !result->IsObject() || result->Size() == 0)
    {
        Fail(LeagueCall_UserInfo, id, 2, "no user data in response");
        return;
    }
    IValue* name = result->GetMemberName(0);
    if (!name || !name->IsString())
    {
        Fail(LeagueCall_UserInfo, id, 2, "no aerie id for user in response");
        return;
    }
    IValue* data = result->GetMemberAt(0);
    if (!data || !data->IsObject())
    {
        Fail(LeagueCall_UserInfo, id, 2, "user data object is not in response");
        return;
    }
    StrongPtr<PlayerPool> pool = StrongPtr<PlayerPool>::Adopt(PoolOf(m_owner, user));
    StrongPtr<Player> player;
    // With no pool the player is made for this entry alone, so the listeners still get an answer.
    if (pool)
        player = StrongPtr<Player>::Adopt(PooledLeaguePlayer(m_owner, *pool, name->AsString(""), *data));
    else
        player = new Player(m_owner, name->AsString(""), StringMember(data, "displayName"));
    // The system does not keep this entry: it goes when the method returns, unless a listener has
    // taken a reference.
    StrongPtr<LeagueEntry> entry(new LeagueEntry(m_owner, player.Get(), data, StringMember(data, "leagueName")));
    Tell(LeagueCall_UserInfo, id, nullptr, entry.Get());
}

void LeagueSystem::OnUpdateScoreReply(ServiceCall& call, IValue* error, IValue* result)
{
    // No user is needed: an update has no window, and its branch in OnReply only tells the
    // listeners.
    OnReply(LeagueCall_UpdateScore, nullptr, call, error, result);
}

void LeagueSystem::OnUpdateUserReply(ServiceCall& call, IValue* error, IValue* result)
{
    // Passes a null user for the same reason as the score reply above.
    OnReply(LeagueCall_UpdateUser, nullptr, call, error, result);
}

} // namespace Aerie
