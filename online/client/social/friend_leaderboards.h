#pragma once

// Friends' leaderboards: the definitions of the static data, one board per user and time span
// fetched from the "leaderboards" service and cached in the user's folder, the submission of a
// run's score, and the offline score cache "ScoreCache.json" that keeps the best scores of failed
// submissions per day, week and all time until the service confirms them.

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "online/client/core/ref_counted.h"
#include "online/client/files/json_file.h"
#include "online/client/json/json_value.h"
#include "online/client/social/player.h"
#include "online/client/transport/service_call.h"

namespace Aerie
{

class Client;
class FriendLeaderboardSystem;
class Leaderboard;
class UserLeaderboard;
class User;

class ILeaderboardProviderListener : public RefCounted
{
public:
    virtual void OnScoreSubmitted(const char*) {}
    virtual void OnLeaderboardsChanged(FriendLeaderboardSystem*) {}
};

class IUserLeaderboardListener : public RefCounted
{
public:
    virtual void OnLeaderboardUpdated(const char* message, UserLeaderboard* board, int32_t ttl, int32_t expiry) = 0;
};

class LeaderboardEntry : public RefCounted
{
public:
    LeaderboardEntry(Player* player, int32_t score, const IValue& metaData);
    // With a reference added.
    Player* GetPlayer() const;
    Player* PlayerLink() const { return m_player.Get(); }
    int32_t GetScore() const { return m_score; }
    IValue& GetMetaData() { return m_metaData; }
    int32_t GetRank() const { return m_rank; }
    void SetScore(int32_t score, const IValue& metaData);
    void SetRank(int32_t rank) { m_rank = rank; }

private:
    StrongPtr<Player> m_player;
    int32_t m_score;
    int32_t m_rank = 0;
    JsonValue m_metaData;
};

class UserLeaderboard : public RefCounted
{
public:
    // A board a host keeps past its leaderboard (the client torn down) refreshes nothing.
    UserLeaderboard(Client* owner, Leaderboard* leaderboard, const char* timeSpan, User* user, bool viewOption);
    ~UserLeaderboard() override;
    UserLeaderboard(const UserLeaderboard&) = delete;
    UserLeaderboard& operator=(const UserLeaderboard&) = delete;

    void AddListener(IUserLeaderboardListener* listener);
    void RemoveListener(IUserLeaderboardListener* listener);
    void SetUserData(void* data) { m_hostData = data; }
    void* GetUserData() const { return m_hostData; }
    uint32_t GetEntryCount() const { return static_cast<uint32_t>(m_entries.size()); }
    // With a reference added, or null past the end.
    LeaderboardEntry* GetEntry(uint32_t index) const;
    User* GetUser() const { return m_user.Get(); }
    const char* GetTimeSpan() const { return m_timeSpan.c_str(); }
    bool HasData() const { return m_hasData; }
    bool IsRefreshing() const { return m_refreshing; }
    bool IsThirdFlagSet() const { return false; }
    void Refresh();

    bool IsCacheValid(uint32_t now);
    void ApplyLocalScore(int32_t score, const IValue& metaData);
    void OnRefreshReply(ServiceCall& call, IValue* error, IValue* result);
    uint32_t GetTtlUtc() const { return m_ttlUtc; }
    uint32_t GetExpiryUtc() const { return m_expiryUtc; }
    // Empty when the board keeps no cache file (its name would not be a plain file name).
    const std::string& GetCacheFileName() const { return m_cacheName; }
    void ReadEntries(IValue& data);

private:
    bool Now(uint32_t& now) const;
    void LoadCache();
    void Tell(const char* message, int32_t ttl, int32_t expiry);
    void ProcessFriendErrors(IValue* errors, JsonValue& invalid);
    void SortAndRank();
    void ReleaseEntries();

    std::set<IUserLeaderboardListener*> m_listeners;
    void* m_hostData = nullptr;
    std::vector<LeaderboardEntry*> m_entries;
    Client* m_owner;
    StrongPtr<User> m_user;
    bool m_hasData = false;
    bool m_refreshing = false;
    // The leaderboard's id is read through it while it lives: the board's client and the id go with
    // the leaderboard.
    WeakPtr<Leaderboard> m_leaderboard;
    std::string m_timeSpan;
    bool m_viewOption;
    uint32_t m_ttlUtc = 0;
    uint32_t m_expiryUtc = 0;
    std::vector<std::string> m_expiredTokens;
    std::string m_cacheName;
    StrongPtr<EncryptedJsonFile> m_file;
};

class Leaderboard : public RefCounted
{
public:
    explicit Leaderboard(Client* owner) : m_owner(owner) {}
    ~Leaderboard() override;
    Leaderboard(const Leaderboard&) = delete;
    Leaderboard& operator=(const Leaderboard&) = delete;

    const char* GetName() const { return m_name.c_str(); }
    const char* GetReferenceId() const { return m_referenceId.c_str(); }
    // Null for a null user or time span. With a reference added.
    UserLeaderboard* GetUserLeaderboard(User* user, const char* timeSpan, bool ignored, bool viewOption);
    void ReadStaticData(IValue& object);
    void ApplyLocalScore(User* user, int32_t score, const IValue& metaData);

private:
    std::map<User*, std::map<std::string, UserLeaderboard*>> m_boards;
    Client* m_owner;
    std::string m_referenceId;
    std::string m_name;
    bool m_viewOption = false;
};

// One submission in flight, answered by the reply of its own call.
struct PendingScoreSubmission
{
    WeakPtr<User> m_user;
    std::string m_referenceId;
    int32_t m_score = 0;
    JsonValue m_metaData;
};

class FriendLeaderboardSystem : public RefCounted
{
public:
    explicit FriendLeaderboardSystem(Client* owner) : m_owner(owner) {}
    ~FriendLeaderboardSystem() override;
    FriendLeaderboardSystem(const FriendLeaderboardSystem&) = delete;
    FriendLeaderboardSystem& operator=(const FriendLeaderboardSystem&) = delete;

    void AddListener(ILeaderboardProviderListener* listener);
    void RemoveListener(ILeaderboardProviderListener* listener);
    void SetUserData(void* data) { m_hostData = data; }
    void* GetUserData() const { return m_hostData; }
    // The first call sends the offline scores.
    void Update();
    void SubmitScore(User* user, const char* referenceId, int32_t score, const IValue* metaData);
    // With a reference added, or null.
    Leaderboard* GetLeaderboard(const char* referenceId) const;
    void Initialise();
    void ApplyLeaderboards(IValue& data);
    void OnSubmitScoreReply(ServiceCall& call, IValue* error, IValue* result);
    void OnSubmitOfflineScoresReply(ServiceCall& call, IValue* error, IValue* result);

    void CacheScore(User* user, const char* referenceId, int32_t score, const IValue& metaData);
    void SubmitOfflineScores();
    JsonFile* GetScoreCache() const { return m_scoreCache.Get(); }
    size_t GetPendingCount() const { return m_pending.size(); }

private:
    std::vector<StrongPtr<ILeaderboardProviderListener>> ListenerCopy() const;

    std::set<ILeaderboardProviderListener*> m_listeners;
    void* m_hostData = nullptr;
    Client* m_owner;
    std::map<std::string, Leaderboard*> m_leaderboards;
    StrongPtr<EncryptedJsonFile> m_scoreCache;
    bool m_offlineSubmitted = false;
    std::map<int32_t, PendingScoreSubmission> m_pending;
};

// The UTC start of the day and of the week (Monday) the device time falls in.
int64_t UtcDayStart(int64_t time);
int64_t UtcWeekStart(int64_t time);
// Letters, digits, "_", "-" and "."; not empty and not starting with ".".
bool IsPlainFileNamePart(const char* text);

} // namespace Aerie
