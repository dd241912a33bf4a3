// Friends' leaderboards, their per-user cache files and the offline score cache.

#include "online/client/social/friend_leaderboards.h"

#include <algorithm>
#include <cstring>
#include <ctime>

#include "online/client/client.h"
#include "online/client/core/device_clock.h"
#include "online/client/net/server_time.h"
#include "online/client/platform/platform.h"
#include "online/client/user/user.h"

namespace Aerie
{

namespace
{

// Returns nullptr for a null object, a value that is not an object or an absent name, so lookups
// can be nested without checks between them. A member that is present but JSON null is a separate
// case, which callers test with IsNull.
IValue* Member(IValue* object, const char* name)
{
    if (!object || !object->IsObject() || !object->HasMember(name))
        return nullptr;
    return object->GetMember(name);
}

// An error array carries its text in the second element: [5, "timeout"] gives "timeout". Every
// other shape, a bare string included, gives "error". The pointer belongs to the error value, so
// it must be used while that value lives.
const char* FailureMessage(IValue* error)
{
    if (error->IsArray() && error->Size() > 1)
    {
        IValue* text = error->GetAt(1);
        if (text && text->IsString())
            return text->AsString("error");
    }
    return "error";
}

// Puts the parameters common to the leaderboard calls first: auth token, device property, build
// id. Callers append their own with PushBack, so the order of those appends is part of the
// request. The user must not be null.
ServiceCall LeaderboardCall(Client* owner, User* user, const char* method)
{
    ServiceCall call("leaderboards", method);
    IPlatform* platform = owner ? owner->GetPlatform() : nullptr;
    const char* device = platform ? platform->GetDeviceProperty(0) : nullptr;
    call.AddParams(user->GetAuthTokenString(), device ? device : "", owner ? owner->GetBuildId() : "");
    return call;
}

int32_t ScoreOf(IValue* record)
{
    IValue* score = Member(record, "score");
    return score ? score->AsInt() : 0;
}

uint32_t TimestampOf(IValue* record)
{
    IValue* time = Member(record, "timestamp");
    return time ? time->AsUInt() : 0;
}

} // namespace

// The text becomes part of a cache file's name, so separators are refused along with every
// character outside letters, digits, '_', '-' and '.'. A leading dot and an empty text are refused
// too: "race-1" passes, while "a/b" and ".race" do not.
bool IsPlainFileNamePart(const char* text)
{
    if (!text || !*text || *text == '.')
        return false;
    for (const char* c = text; *c; ++c)
    {
        const bool plain = (*c >= 'a' && *c <= 'z') || (*c >= 'A' && *c <= 'Z') || (*c >= '0' && *c <= '9') ||
                           *c == '_' || *c == '-' || *c == '.';
        if (!plain)
            return false;
    }
    return true;
}

// Both boundaries are UTC wherever the device is: a local-time conversion would move them with
// the device's zone.
int64_t UtcDayStart(int64_t time)
{
    const time_t seconds = static_cast<time_t>(time);
    struct tm fields = {};
    gmtime_r(&seconds, &fields);
    fields.tm_hour = 0;
    fields.tm_min = 0;
    fields.tm_sec = 0;
    return static_cast<int64_t>(timegm(&fields));
}

// Weeks begin on Monday at 00:00 UTC, while tm_wday counts from Sunday as 0. For 1000000, a
// Monday, day is 950400 and sunday 864000, so sunday + 86400 = 950400 is returned. For 900000, a
// Sunday, 950400 is still ahead, so the result steps back to 864000 - 518400 = 345600, the Monday
// before.
int64_t UtcWeekStart(int64_t time)
{
    const int64_t day = UtcDayStart(time);
    const time_t seconds = static_cast<time_t>(day);
    struct tm fields = {};
    gmtime_r(&seconds, &fields);
    const int64_t sunday = day - static_cast<int64_t>(fields.tm_wday) * 86400;
    return sunday + 86400 <= time ? sunday + 86400 : sunday - 6 * 86400;
}

// ---------------------------------------------------------------------------------------------------
// Entries

LeaderboardEntry::LeaderboardEntry(Player* player, int32_t score, const IValue& metaData)
    : m_player(player), m_score(score)
{
    m_metaData.Assign(metaData);
}

Player* LeaderboardEntry::GetPlayer() const
{
    if (m_player)
        m_player->AddRef();
    return m_player.Get();
}

void LeaderboardEntry::SetScore(int32_t score, const IValue& metaData)
{
    m_score = score;
    m_metaData.Assign(metaData);
}

// ---------------------------------------------------------------------------------------------------
// One user's board

UserLeaderboard::UserLeaderboard(Client* owner, Leaderboard* leaderboard, const char* timeSpan, User* user,
                                 bool viewOption)
    : m_owner(owner), m_user(user), m_leaderboard(leaderboard), m_timeSpan(timeSpan ? timeSpan : ""),
      m_viewOption(viewOption)
{
    const std::string referenceId = leaderboard != nullptr ? leaderboard->GetReferenceId() : "";
    // Without a plain reference id and time span m_cacheName stays empty. LoadCache then creates
    // no file, and the board works from service replies alone. "race" with "weekly" gives
    // "leaderboard_raceweekly.json".
    if (IsPlainFileNamePart(referenceId.c_str()) && IsPlainFileNamePart(m_timeSpan.c_str()))
        m_cacheName = "leaderboard_" + referenceId + m_timeSpan + ".json";
    LoadCache();
}

UserLeaderboard::~UserLeaderboard()
{
    ReleaseEntries();
    for (IUserLeaderboardListener* listener : m_listeners)
        listener->Release();
}

void UserLeaderboard::AddListener(IUserLeaderboardListener* listener)
{
    // insert reports whether the listener was new, so adding it twice still takes one reference,
    // which matches the single Release in RemoveListener or the destructor.
    if (listener && m_listeners.insert(listener).second)
        listener->AddRef();
}

void UserLeaderboard::RemoveListener(IUserLeaderboardListener* listener)
{
    if (listener && m_listeners.erase(listener) > 0)
        listener->Release();
}

// The entry comes with a reference that the caller must release. An index past the end gives
// nullptr.
LeaderboardEntry* UserLeaderboard::GetEntry(uint32_t index) const
{
    if (index >= m_entries.size())
        return nullptr;
    m_entries[index]->AddRef();
    return m_entries[index];
}

bool UserLeaderboard::Now(uint32_t& now) const
{
    ServerTime* time = m_owner && m_leaderboard ? m_owner->GetServerTimeSystem() : nullptr;
    return time && time->GetServerTime(now);
}

// Listeners are called from a copy that holds references, because a callback may add or remove
// listeners and so change m_listeners during the loop. The extra reference on this keeps the board
// alive if a callback drops the last other one.
void UserLeaderboard::Tell(const char* message, int32_t ttl, int32_t expiry)
{
    std::vector<StrongPtr<IUserLeaderboardListener>> listeners;
    for (IUserLeaderboardListener* listener : m_listeners)
        listeners.emplace_back(listener);
    StrongPtr<UserLeaderboard> keep(this);
    for (const StrongPtr<IUserLeaderboardListener>& listener : listeners)
        listener->OnLeaderboardUpdated(message, this, ttl, expiry);
}

void UserLeaderboard::LoadCache()
{
    if (!m_owner || !m_user || m_cacheName.empty())
        return;
    // m_file is set even when loading fails, since OnRefreshReply writes through it later. A first
    // run with no cache on disk therefore still ends up with one.
    m_file = m_owner->CreateJsonFile(m_owner->GetUserFilePath(m_cacheName.c_str(), m_user->GetId()).c_str());
    if (!m_file->Load())
        return;
    uint32_t now = 0;
    // Without server time the age of the cache can't be judged, so nothing is read from it, but
    // the file is left as it is for a later start.
    if (!Now(now))
        return;
    IValue& data = m_file->GetData();
    IValue* ttl = Member(&data, "ttlUTC");
    IValue* expiry = Member(&data, "expiryUTC");
    m_ttlUtc = ttl ? ttl->AsUInt() : 0;
    m_expiryUtc = expiry ? expiry->AsUInt() : 0;
    // A missing expiry reads as 0 and so counts as expired. Between ttlUTC and expiryUTC the
    // entries are still loaded and can be shown, although Refresh will ask the service again.
    if (m_expiryUtc < now)
    {
        m_file->Clear();
        m_file->Save();
        return;
    }
    m_expiredTokens.clear();
    if (IValue* tokens = Member(&data, "expiredTokens"); tokens && tokens->IsArray())
    {
        for (uint32_t i = 0; i < tokens->Size(); ++i)
        {
            IValue* name = tokens->GetAt(i);
            const char* text = name ? name->AsString("") : "";
            if (text && *text)
                m_expiredTokens.emplace_back(text);
        }
    }
    if (IValue* entries = Member(&data, "leaderboard"))
        ReadEntries(*entries);
}

// The cached board is reusable only before its ttl and while the user's expired tokens are the
// ones it was built with, because a token that changed state can change which friends appear.
// Order doesn't matter: {a, b} against {b, a} finds two matches for a count of 2.
bool UserLeaderboard::IsCacheValid(uint32_t now)
{
    if (!(now < m_ttlUtc) || !m_user)
        return false;
    const uint32_t count = m_user->GetExpiredTokenCount();
    if (count != m_expiredTokens.size())
        return false;
    uint32_t equal = 0;
    for (const std::string& mine : m_expiredTokens)
    {
        for (uint32_t i = 0; i < count; ++i)
        {
            const char* theirs = m_user->GetExpiredToken(i);
            if (theirs && mine == theirs)
                ++equal;
        }
    }
    return equal == count;
}

// Either answers at once through Tell or dispatches one request. m_refreshing makes calls during a
// request return silently; their callers hear the result when OnRefreshReply tells all listeners.
void UserLeaderboard::Refresh()
{
    if (m_refreshing || !m_leaderboard)
        return;
    if (!m_owner || !m_user)
    {
        Tell("error", 0, 0);
        return;
    }
    if (!m_user->IsMember())
    {
        Tell("guest user", 0, 0);
        return;
    }
    uint32_t now = 0;
    if (!Now(now))
    {
        Tell("error", 0, 0);
        return;
    }
    if (IsCacheValid(now))
    {
        Tell("cache returned", static_cast<int32_t>(m_ttlUtc - now), static_cast<int32_t>(m_expiryUtc - now));
        return;
    }
    // A provisional ttl that holds until the reply sets the real one. The "no aerie universe"
    // reply returns before that point, so there these 120 seconds stay in force.
    m_ttlUtc = now + 120;
    m_hasData = false;
    m_refreshing = true;
    ServiceCall call = LeaderboardCall(m_owner, m_user.Get(), "getFriendLeaderboard");
    call.GetParams().PushBack(m_leaderboard->GetReferenceId());
    call.GetParams().PushBack(m_timeSpan.c_str());
    call.GetParams().PushBack(m_viewOption);
    call.Dispatch(m_owner, this, &UserLeaderboard::OnRefreshReply, m_user.Get(), 0, 0);
}

void UserLeaderboard::OnRefreshReply(ServiceCall& call, IValue* error, IValue* result)
{
    // The listeners told below may release the board, so it is held until the method ends.
    StrongPtr<UserLeaderboard> keep(this);
    m_refreshing = false;
    if (error->IsString() && std::strcmp(error->AsString(""), "no aerie universe") == 0)
    {
        Tell("no aerie universe", 0, 0);
        return;
    }
    IValue* ttlValue = call.GetReplyMember("ttl");
    IValue* expiryValue = call.GetReplyMember("expiry");
    const int32_t ttl = ttlValue && !ttlValue->IsNull() ? ttlValue->AsInt() : 120;
    int32_t expiry = expiryValue && !expiryValue->IsNull() ? expiryValue->AsInt() : 600;
    // expiry is never below ttl, so a board can't expire while it still counts as fresh. A ttl of
    // 900 with no expiry gives 600 at first and 900 after this line.
    expiry = std::max(expiry, ttl);
    uint32_t now = 0;
    // If the server time is unknown, now stays 0 and both times land near 1970. The next Refresh
    // with a working clock then sees the ttl as past and asks again.
    Now(now);
    m_ttlUtc = now + static_cast<uint32_t>(ttl);
    m_expiryUtc = now + static_cast<uint32_t>(expiry);
    // The new ttl and expiry are already set, so they apply to a failed request as well. The
    // entries from before are kept, but m_hasData stays false as Refresh left it.
    if (!error->IsNull())
    {
        Tell(FailureMessage(error), ttl, expiry);
        return;
    }
    IValue* data = Member(result, "data");
    IValue* handler = Member(result, "errorHandler");
    if (!data || !data->IsArray() || !handler || !handler->IsObject())
    {
        Tell("no valid data or errorHandler", ttl, expiry);
        return;
    }
    JsonValue invalid;
    // Made an array up front, so a reply without expired tokens still caches a list, the one form
    // LoadCache accepts for expiredTokens.
    invalid.Parse("[]");
    // Runs before the LEADERBOARD_ERROR check so that the user's expired tokens are brought up to
    // date even when the board itself failed.
    ProcessFriendErrors(Member(handler, "FRIEND_ERROR"), invalid);
    if (IValue* boardError = Member(handler, "LEADERBOARD_ERROR"); boardError && !boardError->IsNull())
    {
        // A bool is excluded by name so that a bare flag is reported as "error" and not as its own
        // text.
        const bool text = boardError->IsString() || (boardError->IsNumber() && !boardError->IsBool());
        const std::string message = text ? boardError->AsString("error") : "error";
        Tell(message.c_str(), ttl, expiry);
        return;
    }
    ReadEntries(*data);
    if (m_file)
    {
        // The service's raw records are stored rather than the sorted entries, so LoadCache can
        // pass them through the same ReadEntries. The times are absolute, which keeps them
        // meaningful after a restart.
        JsonValue cache;
        cache["leaderboard"].Assign(*data);
        cache["ttlUTC"] = m_ttlUtc;
        cache["expiryUTC"] = m_expiryUtc;
        cache["expiredTokens"].Assign(invalid);
        m_file->GetData().Assign(cache);
        m_file->Save();
    }
    // Listeners get a null message for full success. "invalid tokens" also comes with fresh
    // entries, but tells them that some friends could not be read.
    Tell(m_user && m_user->GetExpiredTokenCount() > 0 ? "invalid tokens" : nullptr, ttl, expiry);
}

void UserLeaderboard::ProcessFriendErrors(IValue* errors, JsonValue& invalid)
{
    if (!m_user)
        return;
    JsonValue earlier;
    // The old list must be copied before ClearExpiredTokens empties it, because
    // ReportExpiredTokenChanges needs it at the end.
    earlier.Assign(*m_user->GetExpiredTokens());
    m_user->ClearExpiredTokens();
    m_expiredTokens.clear();
    if (!errors || !errors->IsObject())
        return;
    for (uint32_t i = 0; i < errors->Size(); ++i)
    {
        IValue* name = errors->GetMemberName(i);
        IValue* flag = Member(errors->GetMemberAt(i), "ERROR_INVALID_TOKEN");
        // {"x": {"ERROR_INVALID_TOKEN": true}} marks "x". What counts is that the flag is there
        // and not null, so even false marks the name. Entries without a usable name are passed
        // over.
        if (!name || !name->IsString() || !flag || flag->IsNull() || !*name->AsString(""))
            continue;
        // The same name goes to the user, to this board and to the list for the cache file.
        // IsCacheValid compares the first two, so leaving one out would make the cache look stale
        // at every Refresh.
        m_user->MarkTokenExpired(name->AsString(""));
        m_expiredTokens.emplace_back(name->AsString(""));
        invalid.PushBack(name->AsString(""));
    }
    m_user->ReportExpiredTokenChanges(earlier);
}

void UserLeaderboard::ReleaseEntries()
{
    for (LeaderboardEntry* entry : m_entries)
        entry->Release();
    m_entries.clear();
}

// Replaces all entries with those in data, from the cache file or from a reply. Data that is not
// an array, or a missing pool, leaves the board empty but still sets m_hasData.
void UserLeaderboard::ReadEntries(IValue& data)
{
    ReleaseEntries();
    PlayerPoolSystem* pools = m_owner ? m_owner->GetPlayerPoolSystem() : nullptr;
    StrongPtr<PlayerPool> pool = pools && m_user ? StrongPtr<PlayerPool>::Adopt(pools->GetPlayerPool(m_user.Get()))
                                                 : StrongPtr<PlayerPool>();
    const uint32_t count = data.IsArray() ? data.Size() : 0;
    for (uint32_t i = 0; i < count && pool; ++i)
    {
        IValue* element = data.GetAt(i);
        IValue* id = Member(element, "aerieId");
        if (!id || id->IsNull())
            continue;
        const char* idText = id->AsString("");
        // Looking in the pool first lets the record update the Player already there. Adopt takes
        // over the reference that GetPlayer returns, so no extra one is left behind.
        StrongPtr<Player> player = StrongPtr<Player>::Adopt(pool->GetPlayer("aerieId", idText ? idText : ""));
        if (!player)
        {
            player = StrongPtr<Player>(new Player(m_owner));
            player->SetId("aerieId", idText ? idText : "");
        }
        player->ReadFromJson(*element);
        pool->AddPlayer(player.Get());
        // The pool may have merged the record into the one it holds.
        StrongPtr<Player> pooled = StrongPtr<Player>::Adopt(pool->GetPlayer("aerieId", idText ? idText : ""));
        IValue* score = Member(element, "score");
        IValue* meta = Member(element, "metaData");
        static const JsonValue none;
        const IValue& metaValue = meta ? static_cast<const IValue&>(*meta) : static_cast<const IValue&>(none);
        LeaderboardEntry* entry =
            new LeaderboardEntry(pooled ? pooled.Get() : player.Get(), score ? score->AsInt() : 0, metaValue);
        // This is the list's own reference, given back by ReleaseEntries.
        entry->AddRef();
        m_entries.push_back(entry);
    }
    SortAndRank();
    m_hasData = true;
}

// Orders by score from high to low, then entries with a player before those without, then by
// display name in byte order, so "Zed" comes before "amy". Ranks are plain positions: scores 50,
// 50, 30 get 1, 2, 3, and ties don't share a rank. The stable sort keeps full ties in their
// incoming order.
void UserLeaderboard::SortAndRank()
{
    std::stable_sort(m_entries.begin(), m_entries.end(), [](LeaderboardEntry* a, LeaderboardEntry* b) {
        if (a->GetScore() != b->GetScore())
            return a->GetScore() > b->GetScore();
        if (!a->PlayerLink() || !b->PlayerLink())
            return a->PlayerLink() != nullptr && b->PlayerLink() == nullptr;
        return std::strcmp(a->PlayerLink()->GetDisplayName(), b->PlayerLink()->GetDisplayName()) < 0;
    });
    for (size_t i = 0; i < m_entries.size(); ++i)
        m_entries[i]->SetRank(static_cast<int32_t>(i + 1));
}

// Shows the user's new score on the board without waiting for the service. A user who has no entry
// yet is not added, and then no listener is told.
void UserLeaderboard::ApplyLocalScore(int32_t score, const IValue& metaData)
{
    const char* aerieId = m_user ? m_user->GetAerieId() : nullptr;
    if (!aerieId)
        return;
    LeaderboardEntry* mine = nullptr;
    for (LeaderboardEntry* entry : m_entries)
    {
        const char* id = entry->PlayerLink() ? entry->PlayerLink()->GetId("aerieId") : nullptr;
        if (id && std::strcmp(id, aerieId) == 0)
        {
            mine = entry;
            break;
        }
    }
    if (!mine)
        return;
    // Only a better score replaces the entry and its metadata: 250 leaves a held 300 alone.
    // Listeners are still told afterwards. The cache file is not rewritten here.
    if (mine->GetScore() < score)
        mine->SetScore(score, metaData);
    SortAndRank();
    uint32_t now = 0;
    if (Now(now) && now != 0)
        Tell(nullptr, static_cast<int32_t>(m_ttlUtc - now), static_cast<int32_t>(m_expiryUtc - now));
}

// ---------------------------------------------------------------------------------------------------
// Definitions

Leaderboard::~Leaderboard()
{
    for (auto& [user, boards] : m_boards)
    {
        for (auto& [span, board] : boards)
            board->Release();
        user->Release();
    }
}

// Creates a board on first use for each user and time span and returns the same one after that.
// viewOption is handed to the board when it is created, so it has no effect on one that exists.
// The caller must release the result.
UserLeaderboard* Leaderboard::GetUserLeaderboard(User* user, const char* timeSpan, bool, bool viewOption)
{
    if (!user || !timeSpan)
        return nullptr;
    m_viewOption = viewOption;
    auto boards = m_boards.find(user);
    if (boards == m_boards.end())
    {
        // The map is keyed by the pointer, so the user is kept alive: a freed address could be
        // reused and match someone else's boards. The destructor gives this reference back.
        user->AddRef();
        boards = m_boards.emplace(user, std::map<std::string, UserLeaderboard*>()).first;
    }
    UserLeaderboard*& board = boards->second[timeSpan];
    if (!board)
    {
        board = new UserLeaderboard(m_owner, this, timeSpan, user, m_viewOption);
        // One reference is for the map and the next one is for the caller.
        board->AddRef();
    }
    board->AddRef();
    return board;
}

// A missing or non-string member keeps its earlier value, so partial data never blanks a
// leaderboard.
void Leaderboard::ReadStaticData(IValue& object)
{
    if (IValue* id = Member(&object, "referenceId"); id && id->IsString())
        m_referenceId = id->AsString("");
    if (IValue* name = Member(&object, "leaderboardName"); name && name->IsString())
        m_name = name->AsString("");
}

void Leaderboard::ApplyLocalScore(User* user, int32_t score, const IValue& metaData)
{
    const auto boards = m_boards.find(user);
    if (boards == m_boards.end())
        return;
    for (auto& [span, board] : boards->second)
    {
        // Past periods are closed: a new score never lands on them.
        if (span != "weekly_lastweek" && span != "daily_yesterday")
            board->ApplyLocalScore(score, metaData);
    }
}

// ---------------------------------------------------------------------------------------------------
// The system

FriendLeaderboardSystem::~FriendLeaderboardSystem()
{
    for (auto& [id, leaderboard] : m_leaderboards)
        leaderboard->Release();
    for (ILeaderboardProviderListener* listener : m_listeners)
        listener->Release();
}

void FriendLeaderboardSystem::AddListener(ILeaderboardProviderListener* listener)
{
    if (listener && m_listeners.insert(listener).second)
        listener->AddRef();
}

void FriendLeaderboardSystem::RemoveListener(ILeaderboardProviderListener* listener)
{
    if (listener && m_listeners.erase(listener) > 0)
        listener->Release();
}

// Gives a snapshot with references, so callbacks may add or remove listeners while the caller
// loops over it.
std::vector<StrongPtr<ILeaderboardProviderListener>> FriendLeaderboardSystem::ListenerCopy() const
{
    std::vector<StrongPtr<ILeaderboardProviderListener>> listeners;
    for (ILeaderboardProviderListener* listener : m_listeners)
        listeners.emplace_back(listener);
    return listeners;
}

// Until this has run m_scoreCache is null, and CacheScore and SubmitOfflineScores return without
// doing anything.
void FriendLeaderboardSystem::Initialise()
{
    if (!m_owner)
        return;
    m_scoreCache = m_owner->CreateJsonFile(m_owner->GetStoragePath("ScoreCache.json").c_str());
    m_scoreCache->Load();
}

void FriendLeaderboardSystem::Update()
{
    if (m_offlineSubmitted)
        return;
    // Spent on the first Update, even if no member is active then. Later attempts come from
    // OnSubmitScoreReply after a successful submission.
    m_offlineSubmitted = true;
    SubmitOfflineScores();
}

Leaderboard* FriendLeaderboardSystem::GetLeaderboard(const char* referenceId) const
{
    if (!referenceId)
        return nullptr;
    const auto found = m_leaderboards.find(referenceId);
    if (found == m_leaderboards.end())
        return nullptr;
    found->second->AddRef();
    return found->second;
}

// Known leaderboards are updated in place, so pointers handed out by GetLeaderboard stay current.
// Those absent from data are kept, and elements without a string referenceId are skipped.
void FriendLeaderboardSystem::ApplyLeaderboards(IValue& data)
{
    const uint32_t count = data.IsArray() ? data.Size() : 0;
    for (uint32_t i = 0; i < count; ++i)
    {
        IValue* element = data.GetAt(i);
        IValue* id = Member(element, "referenceId");
        if (!id || !id->IsString())
            continue;
        Leaderboard*& leaderboard = m_leaderboards[id->AsString("")];
        if (!leaderboard)
        {
            leaderboard = new Leaderboard(m_owner);
            leaderboard->AddRef();
        }
        leaderboard->ReadStaticData(*element);
    }
    StrongPtr<FriendLeaderboardSystem> keep(this);
    for (const StrongPtr<ILeaderboardProviderListener>& listener : ListenerCopy())
        listener->OnLeaderboardsChanged(this);
}

// Raises the user's entry on loaded boards first, then sends the score. Guests get "user is a
// guest" at once, and nothing is sent or cached for them. A null metaData is treated as an empty
// value.
void FriendLeaderboardSystem::SubmitScore(User* user, const char* referenceId, int32_t score, const IValue* metaData)
{
    StrongPtr<FriendLeaderboardSystem> keep(this);
    if (!user || !user->IsMember())
    {
        for (const StrongPtr<ILeaderboardProviderListener>& listener : ListenerCopy())
            listener->OnScoreSubmitted("user is a guest");
        return;
    }
    const JsonValue none;
    const IValue& meta = metaData ? *metaData : none;
    if (StrongPtr<Leaderboard> leaderboard = StrongPtr<Leaderboard>::Adopt(GetLeaderboard(referenceId)))
        leaderboard->ApplyLocalScore(user, score, meta);
    int32_t tag = 0;
    NextRequestId(&tag);
    // Recorded before Dispatch, so the reply can find the submission by its tag however soon it
    // arrives. The score and metadata are copied here because OnSubmitScoreReply needs them to
    // cache a failed attempt.
    PendingScoreSubmission& pending = m_pending[tag];
    pending.m_user = user;
    pending.m_referenceId = referenceId ? referenceId : "";
    pending.m_score = score;
    pending.m_metaData.Assign(meta);
    ServiceCall call = LeaderboardCall(m_owner, user, "submitScoreFriendLeaderboard");
    call.GetParams().PushBack(referenceId ? referenceId : "");
    call.GetParams().PushBack(score);
    call.GetParams().PushBack(meta);
    call.Dispatch(m_owner, this, &FriendLeaderboardSystem::OnSubmitScoreReply, user, tag, 0);
}

void FriendLeaderboardSystem::OnSubmitScoreReply(ServiceCall& call, IValue* error, IValue*)
{
    StrongPtr<FriendLeaderboardSystem> keep(this);
    const bool success = error->IsNull();
    // Only the submission this reply answers completes: the others are still in flight.
    const auto pending = m_pending.find(call.GetTag());
    if (pending != m_pending.end())
    {
        if (!success)
        {
            if (StrongPtr<User> user = StrongPtr<User>(pending->second.m_user.Get()))
                CacheScore(user.Get(), pending->second.m_referenceId.c_str(), pending->second.m_score,
                           pending->second.m_metaData);
        }
        // Erased before the listeners are told, so a callback that submits again finds this
        // submission already closed.
        m_pending.erase(pending);
    }
    const char* message = success ? nullptr : FailureMessage(error);
    for (const StrongPtr<ILeaderboardProviderListener>& listener : ListenerCopy())
        listener->OnScoreSubmitted(message);
    // A success shows that the service can be reached, so cached scores are sent now. The reply to
    // that goes to OnSubmitOfflineScoresReply, which submits nothing, so the two can't trigger
    // each other endlessly.
    if (success)
        SubmitOfflineScores();
}

// Keeps the best records in a tree of user id, then reference id, then "allTime", "weekly" and
// "daily". A value that is not an object at one of the first three levels is reset to an empty one
// before use. Without a user id nothing is kept.
void FriendLeaderboardSystem::CacheScore(User* user, const char* referenceId, int32_t score, const IValue& metaData)
{
    const char* aerieId = user ? user->GetAerieId() : nullptr;
    if (!aerieId || !*aerieId || !m_scoreCache)
        return;
    const int64_t now = GetDeviceTime();
    JsonValue record;
    record["score"] = score;
    record["meta"].Assign(metaData);
    record["timestamp"] = static_cast<uint32_t>(now);
    IValue& data = m_scoreCache->GetData();
    if (!data.IsObject())
        data.Parse("{}");
    IValue& mine = data[aerieId];
    if (!mine.IsObject())
        mine.Parse("{}");
    IValue& node = mine[referenceId ? referenceId : ""];
    if (!node.IsObject())
    {
        node.Parse("{}");
        node["allTime"].Assign(record);
        node["weekly"].Assign(record);
        node["daily"].Assign(record);
    }
    else
    {
        const int64_t week = UtcWeekStart(now);
        const int64_t day = UtcDayStart(now);
        if (ScoreOf(&node["allTime"]) < score)
            node["allTime"].Assign(record);
        // A record from an earlier week gives way even to a lower score. With 500 as allTime and
        // 300 as weekly from last week, a new 200 leaves allTime at 500 but replaces weekly. The
        // daily check works the same way with the day's start, and equal scores within the period
        // change nothing.
        if (ScoreOf(&node["weekly"]) < score || static_cast<int64_t>(TimestampOf(&node["weekly"])) < week)
            node["weekly"].Assign(record);
        if (ScoreOf(&node["daily"]) < score || static_cast<int64_t>(TimestampOf(&node["daily"])) < day)
            node["daily"].Assign(record);
    }
    m_scoreCache->Save();
}

// Sends the active user's cached scores in one call and removes none of them. They leave the cache
// only when the reply lists them as saved, so a lost reply means that they are sent again later.
void FriendLeaderboardSystem::SubmitOfflineScores()
{
    StrongPtr<User> user = m_owner ? m_owner->GetActiveUser() : StrongPtr<User>();
    if (!user || !user->IsMember() || !m_scoreCache)
        return;
    const char* aerieId = user->GetAerieId();
    IValue& data = m_scoreCache->GetData();
    if (!aerieId || !data.IsObject())
        return;
    IValue* node = Member(&data, aerieId);
    if (!node || node->IsNull())
        return;
    JsonValue copy;
    copy.Assign(*node);
    JsonValue scores;
    scores.Parse("{}");
    for (uint32_t i = 0; copy.IsObject() && i < copy.Size(); ++i)
    {
        IValue* name = copy.GetMemberName(i);
        IValue* records = copy.GetMemberAt(i);
        if (!name || !records)
            continue;
        // ScoreOf gives 0 for a missing record as well as for a zero score, so a leaderboard is
        // sent if at least one of its three periods has a nonzero score.
        if (ScoreOf(Member(records, "daily")) != 0 || ScoreOf(Member(records, "weekly")) != 0 ||
            ScoreOf(Member(records, "allTime")) != 0)
            scores[name->AsString("")].Assign(*records);
    }
    if (scores.Size() == 0)
        return;
    ServiceCall call = LeaderboardCall(m_owner, user.Get(), "submitScoreOfflineFriendLeaderboard");
    call.GetParams().PushBack(scores);
    call.Dispatch(m_owner, this, &FriendLeaderboardSystem::OnSubmitOfflineScoresReply, user.Get(), 0, 0);
}

void FriendLeaderboardSystem::OnSubmitOfflineScoresReply(ServiceCall&, IValue* error, IValue* result)
{
    IValue* owner = Member(result, "user");
    if (!error->IsNull() || !owner || owner->IsNull() || !m_scoreCache)
        return;
    IValue* saved = Member(result, "saved");
    if (!saved || !saved->IsArray() || saved->Size() == 0)
        return;
    JsonValue names;
    names.Assign(*saved);
    const char* ownerId = owner->AsString("");
    // The node is found by the user named in the reply, not by the active user, who may have
    // changed since the request was sent.
    IValue* node = Member(&m_scoreCache->GetData(), ownerId ? ownerId : "");
    if (!node || node->IsNull())
        return;
    for (uint32_t i = 0; i < names.Size(); ++i)
    {
        // Each name in "saved" is a reference id, and removing it drops all three of its periods
        // together. Leaderboards that are not listed stay for the next attempt.
        const char* name = names.GetAt(i)->AsString(nullptr);
        if (name && node->IsObject() && node->HasMember(name))
            node->RemoveMember(name);
    }
    m_scoreCache->Save();
}

} // namespace Aerie
