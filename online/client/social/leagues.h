#pragma once

// Leagues: the "leagues" service's groups of players who compete on daily scores. Every answer goes
// to the listeners tagged with the request id its call returned; the read calls' answers are kept
// per user and reused inside the time-to-live the service sends, and one league object per id is
// shared by every call that names it, so a held league changes when a later answer arrives.

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "online/client/core/ref_counted.h"
#include "online/client/json/ivalue.h"
#include "online/client/social/player.h"
#include "online/client/state/listener_set.h"
#include "online/client/transport/service_call.h"

namespace Aerie
{

class Client;
class Error;
class League;
class LeagueEntry;
class LeagueFeed;
class LeaguesList;
class LeagueSystem;
class PlayerPool;
class User;

// The first two arguments are always the system and the request id, the third the error or null;
// on an error the object (the joined league's id) is null.
class ILeagueListener : public RefCounted
{
public:
    virtual void OnJoinLeague(LeagueSystem*, uint32_t, Error*, const char*, uint32_t) {}
    virtual void OnLeaveLeague(LeagueSystem*, uint32_t, Error*) {}
    virtual void OnUpdateLeagueScore(LeagueSystem*, uint32_t, Error*) {}
    virtual void OnUpdateUser(LeagueSystem*, uint32_t, Error*) {}
    virtual void OnLeagueData(LeagueSystem*, uint32_t, Error*, League*) {}
    virtual void OnRecentActivity(LeagueSystem*, uint32_t, Error*, LeagueFeed*) {}
    virtual void OnRecommendedLeague(LeagueSystem*, uint32_t, Error*, League*) {}
    virtual void OnCurrentTopLeagues(LeagueSystem*, uint32_t, Error*, LeaguesList*) {}
    virtual void OnPreviousTopLeagues(LeagueSystem*, uint32_t, Error*, LeaguesList*) {}
    virtual void OnGrandTopLeagues(LeagueSystem*, uint32_t, Error*, LeaguesList*) {}
    virtual void OnUserInfo(LeagueSystem*, uint32_t, Error*, LeagueEntry*) {}
    // Raised by the synchronisation when a sync reply carries trophy changes.
    virtual void OnTrophyCountChanged(LeagueSystem*, User*, uint32_t, uint32_t, uint32_t) {}
};

enum LeagueTimeFrame : int32_t
{
    LeagueTimeFrame_Today = 0,
    LeagueTimeFrame_Yesterday = 1,
};

enum LeagueTrophyScope : int32_t
{
    LeagueTrophyScope_User = 0,
    LeagueTrophyScope_League = 1,
};

class LeagueEntry : public RefCounted
{
public:
    LeagueEntry(Client* owner, Player* player, IValue* object, const char* leagueName);

    Client* GetOwner() const { return m_owner; }
    const char* GetLeagueName() const { return m_leagueName.c_str(); }
    // With a reference added.
    Player* GetPlayer() const;
    Player* PlayerLink() const { return m_player.Get(); }
    // A frame the reply did not carry reads as 0 (its metadata as null).
    int32_t GetRank(int32_t frame) const;
    int32_t GetScore(int32_t frame) const;
    const char* GetScoreMetaData(int32_t frame) const;
    uint32_t GetScoreTimestamp(int32_t frame) const;
    uint32_t GetTrophyCount(int32_t scope, int32_t type) const;
    const char* GetPlayerMetaData() const { return m_userMetaData.c_str(); }
    const char* GetCountryId() const { return m_countryId.c_str(); }
    uint32_t GetTagCount() const { return static_cast<uint32_t>(m_tags.size()); }
    const char* GetTag(uint32_t index) const { return index < m_tags.size() ? m_tags[index].c_str() : nullptr; }

    void Parse(Player* player, IValue* object);
    void SetRank(int32_t frame, int32_t rank) { m_ranks[frame] = rank; }
    void SetToday(int32_t score, const char* metaData);

private:
    Client* m_owner;
    std::string m_leagueName;
    StrongPtr<Player> m_player;
    std::map<int32_t, int32_t> m_ranks;
    std::map<int32_t, int32_t> m_scores;
    std::map<int32_t, std::string> m_scoreMetaData;
    std::map<int32_t, uint32_t> m_scoreTimestamps;
    uint32_t m_trophies[2][3] = {};
    std::string m_userMetaData;
    std::string m_countryId;
    std::vector<std::string> m_tags;
};

class League : public RefCounted
{
public:
    League(Client* owner, User* user);

    const char* GetId() const { return m_id.c_str(); }
    const char* GetName() const { return m_name.c_str(); }
    uint32_t GetSize() const { return static_cast<uint32_t>(m_entries.size()); }
    // With a reference added, or null at or past the end.
    LeagueEntry* GetLeagueEntry(uint32_t index) const;
    // False with 0 when the service sent no (or a negative) score.
    bool GetTotalScore(int32_t* score) const;
    User* GetUser() const { return m_user.Get(); }

    void Parse(IValue& object);
    // Today's score of the user's own entry, when it is not lower than the one held; then the ranks
    // again either way.
    void ApplyLocalScore(const char* aerieId, int32_t score, const char* metaData);

private:
    void Rank();

    Client* m_owner;
    StrongPtr<User> m_user;
    std::string m_id;
    std::string m_name;
    int32_t m_score = -1;
    std::vector<StrongPtr<LeagueEntry>> m_entries;
};

class LeagueFeedEntry : public RefCounted
{
public:
    explicit LeagueFeedEntry(Client* owner) : m_owner(owner) {}

    // With a reference added, or null for an event that named no player.
    Player* GetPlayer() const;
    float GetScore() const { return m_score; }
    const char* GetScoreMetaData() const { return m_scoreMetaData.c_str(); }
    uint32_t GetTimestamp() const { return m_timestamp; }
    const char* GetPlayerMetaData() const { return m_userMetaData.c_str(); }
    const char* GetCountry() const { return m_countryId.c_str(); }
    const char* GetLeagueId() const { return m_leagueId.c_str(); }
    const char* GetLeagueName() const { return m_leagueName.c_str(); }

    void Parse(PlayerPool& pool, IValue& object);

private:
    Client* m_owner;
    StrongPtr<Player> m_player;
    float m_score = 0.0f;
    std::string m_scoreMetaData;
    uint32_t m_timestamp = 0;
    std::string m_userMetaData;
    std::string m_countryId;
    std::string m_leagueId;
    std::string m_leagueName;
};

class LeagueFeed : public RefCounted
{
public:
    LeagueFeed(Client* owner, User* user) : m_owner(owner), m_user(user) {}

    uint32_t GetLeagueFeedEntryCount() const { return static_cast<uint32_t>(m_entries.size()); }
    // With a reference added, or null at or past the end.
    LeagueFeedEntry* GetLeagueFeedEntry(uint32_t index) const;
    User* GetUser() const { return m_user.Get(); }

    void Parse(IValue* object);

private:
    Client* m_owner;
    StrongPtr<User> m_user;
    std::vector<StrongPtr<LeagueFeedEntry>> m_entries;
};

// Its leagues are its own, not the ones the system files by id.
class LeaguesList : public RefCounted
{
public:
    LeaguesList(Client* owner, User* user) : m_owner(owner), m_user(user) {}

    uint32_t GetLeagueCount() const { return static_cast<uint32_t>(m_leagues.size()); }
    // With a reference added, or null at or past the end.
    League* GetLeague(uint32_t index) const;
    User* GetUser() const { return m_user.Get(); }

    void Parse(IValue* object);

private:
    Client* m_owner;
    StrongPtr<User> m_user;
    std::vector<StrongPtr<League>> m_leagues;
};

enum LeagueCall : int32_t
{
    LeagueCall_LeagueData = 0,
    LeagueCall_RecentActivity,
    LeagueCall_CurrentTop,
    LeagueCall_PreviousTop,
    LeagueCall_GrandTop,
    // The calls above are throttled, one window each.
    LeagueCall_Recommended,
    LeagueCall_UserInfo,
    LeagueCall_Join,
    LeagueCall_Leave,
    LeagueCall_UpdateScore,
    LeagueCall_UpdateUser,
};

class LeagueSystem : public RefCounted
{
public:
    explicit LeagueSystem(Client* owner) : m_owner(owner) {}
    ~LeagueSystem() override;
    LeagueSystem(const LeagueSystem&) = delete;
    LeagueSystem& operator=(const LeagueSystem&) = delete;

    void AddListener(ILeagueListener* listener);
    void RemoveListener(ILeagueListener* listener);
    void SetUserData(void* data) { m_hostData = data; }
    void* GetUserData() const { return m_hostData; }

    // Every answer comes through the listeners; the request id is stored through the pointer before
    // anything is sent, so an answer given during the call itself can be recognised.
    void Initialise() {}
    void Update() {}
    void GetLeagueData(User* user, uint32_t* requestId);
    void GetRecentActivity(User* user, uint32_t* requestId);
    void GetRecommendedLeagueExtended(User* user, uint32_t* requestId);
    void GetCurrentTopLeagues(User* user, uint32_t* requestId);
    void GetPreviousTopLeagues(User* user, uint32_t* requestId);
    void GetGrandTopLeagues(User* user, uint32_t* requestId);
    void GetUserInfo(User* user, uint32_t* requestId);
    void JoinLeague(User* user, uint32_t* requestId, const char* leagueName);
    void LeaveLeague(User* user, uint32_t* requestId);
    void UpdateLeagueScore(User* user, uint32_t* requestId, int32_t score, const char* scoreMetaData);
    void UpdateUser(User* user, uint32_t* requestId, const char* userMetaData);

    // The synchronisation's trophy changes.
    void TellTrophyCountChanged(User* user, uint32_t gold, uint32_t silver, uint32_t bronze);

    void OnReply(LeagueCall kind, User* user, ServiceCall& call, IValue* error, IValue* result);
    void OnUpdateScoreReply(ServiceCall& call, IValue* error, IValue* result);
    void OnUpdateUserReply(ServiceCall& call, IValue* error, IValue* result);

private:
    template <typename T>
    struct Kept
    {
        StrongPtr<User> m_user;
        T m_value{};
    };
    using Window = Kept<uint32_t>;

    void Tell(LeagueCall kind, uint32_t requestId, Error* error, RefCounted* object, const char* leagueId = nullptr,
              uint32_t count = 0);
    void Fail(LeagueCall kind, uint32_t requestId, int32_t code, const char* message);
    bool Now(uint32_t& now) const;
    void SetWindow(LeagueCall kind, User* user, uint32_t seconds);
    // True when the call was answered here and nothing is to be sent.
    bool AnsweredInWindow(LeagueCall kind, User* user, uint32_t requestId);
    void ResetWindows(User* user);
    void Send(LeagueCall kind, User* user, uint32_t* requestId, const char* text = nullptr, int32_t number = 0);
    League* FiledLeague(const std::string& id, User* user);
    LeaguesList* KeptList(LeagueCall kind, User* user);
    void OnUserInfoReply(uint32_t requestId, User* user, IValue* result);

    ListenerSet<ILeagueListener> m_listeners;
    void* m_hostData = nullptr;
    Client* m_owner;
    std::map<User*, Kept<std::string>> m_leagueIds;
    std::map<User*, Kept<StrongPtr<LeaguesList>>> m_lists[3];
    std::map<User*, Kept<StrongPtr<LeagueFeed>>> m_feeds;
    std::map<std::string, StrongPtr<League>> m_leagues;
    std::map<User*, Window> m_windows[5];
};

// The user's pool record of the player under "aerieId" refilled from the object, or a new one with
// that id and display name; either is added to the pool. With a reference added, or null.
Player* PooledLeaguePlayer(Client* owner, PlayerPool& pool, const char* aerieId, IValue& object);

} // namespace Aerie
