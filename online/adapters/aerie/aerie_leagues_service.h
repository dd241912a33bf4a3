#pragma once

// The leagues of the online client: joining, leaving, scores and the user's row, each request's
// completion called with the client's answer. The leagues, feeds, lists and rows a completion gets
// are views the service keeps while it lives. Main thread only.

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/services/league_interfaces.h"
#include "engine/services/service_interfaces.h"
#include "online/client/core/ref_counted.h"
#include "online/client/social/leagues.h"

namespace Plinth
{
class Provider_Aerie;

class AerieLeague : public ILeague
{
public:
    explicit AerieLeague(Aerie::StrongPtr<Aerie::League> league) : m_league(std::move(league)) {}

private:
    Aerie::StrongPtr<Aerie::League> m_league;
};

class AerieLeagueFeed : public ILeagueFeed
{
public:
    explicit AerieLeagueFeed(Aerie::StrongPtr<Aerie::LeagueFeed> feed) : m_feed(std::move(feed)) {}

private:
    Aerie::StrongPtr<Aerie::LeagueFeed> m_feed;
};

class AerieLeaguesList : public ILeaguesList
{
public:
    explicit AerieLeaguesList(Aerie::StrongPtr<Aerie::LeaguesList> list) : m_list(std::move(list)) {}

private:
    Aerie::StrongPtr<Aerie::LeaguesList> m_list;
};

class AerieLeagueEntry : public ILeagueEntry
{
public:
    explicit AerieLeagueEntry(Aerie::StrongPtr<Aerie::LeagueEntry> entry) : m_entry(std::move(entry)) {}
    Aerie::LeagueEntry* GetAerieEntry() const { return m_entry.Get(); }

private:
    Aerie::StrongPtr<Aerie::LeagueEntry> m_entry;
};

class AerieLeaguesService : public ILeaguesService
{
public:
    using JoinCompletion = Delegate<void(const ServiceError*, const User*, const char*, unsigned int)>;
    using TrophyCallback = Delegate<void(const User*, unsigned int, unsigned int, unsigned int)>;

    explicit AerieLeaguesService(Provider_Aerie* provider);
    ~AerieLeaguesService() override;
    AerieLeaguesService(const AerieLeaguesService&) = delete;
    AerieLeaguesService& operator=(const AerieLeaguesService&) = delete;

    const AsciiString& GetProviderName() const override;
    bool Initialise() override;

    // The user's trophies of the type, as the user's row last read (RequestUserData) has them;
    // false before one was read.
    bool GetTrophyCount(const User* user, ILeagueEntry::TrophyType type, unsigned int& count) const override;
    // Without the user's online account each completion hears an error at once.
    void JoinLeague(User* user, const char* name, const JoinCompletion& completion) override;
    void LeaveLeague(User* user, const Completion<>& completion) override;
    void RequestUserLeague(User* user, const Completion<const ILeague*>& completion) override;
    void UpdateUserScore(const User* user, int score, const char* metaData,
                         const Completion<>& completion) override;
    void UpdateUserData(const User* user, const char* metaData, const Completion<>& completion) override;
    void RequestUserData(User* user, const Completion<const ILeagueEntry*>& completion) override;
    void RequestLeagueFeed(const User* user, const Completion<const ILeagueFeed*>& completion) override;
    void RequestRecommendedLeague(const User* user, const Completion<const ILeague*>& completion) override;
    void RequestTopLeaguesForToday(const User* user,
                                   const Completion<const ILeaguesList*>& completion) override;
    void RequestTopLeaguesForYesterday(const User* user,
                                       const Completion<const ILeaguesList*>& completion) override;
    void RequestAllTimeTopLeagues(const User* user,
                                  const Completion<const ILeaguesList*>& completion) override;
    void AddTrophyCountChangeCallback(const TrophyCallback& callback) override;
    void RemoveTrophyCountChangeCallback(const TrophyCallback& callback) override;

private:
    class Listener;
    // One request waiting for its answer: the completion of its kind is set.
    struct Request
    {
        const User* m_user = nullptr;
        JoinCompletion m_joined;
        Completion<> m_done;
        Completion<const ILeague*> m_league;
        Completion<const ILeagueEntry*> m_entry;
        Completion<const ILeagueFeed*> m_feed;
        Completion<const ILeaguesList*> m_list;
    };
    Aerie::LeagueSystem* System() const;
    // Sends through send, or answers the completion with an error without the user's account.
    void Start(const User* user, Request request,
               const std::function<void(Aerie::LeagueSystem&, Aerie::User*, uint32_t*)>& send);
    using Plain = void (Aerie::LeagueSystem::*)(Aerie::User*, uint32_t*);
    // A request the client sends with the user alone.
    void Ask(const User* user, Request request, Plain send);
    template <typename Completion>
    static Request Made(Completion Request::*field, const Completion& completion)
    {
        Request request;
        request.*field = completion;
        return request;
    }
    // The request of the id, taken out; false when none is waiting.
    bool Take(uint32_t requestId, Request& request);
    void TrophiesChanged(Aerie::User* user, uint32_t gold, uint32_t silver, uint32_t bronze);
    const ILeague* ViewOf(Aerie::League* league);
    const ILeagueFeed* ViewOf(Aerie::LeagueFeed* feed);
    const ILeaguesList* ViewOf(Aerie::LeaguesList* list);
    const ILeagueEntry* KeepEntry(const User* user, Aerie::LeagueEntry* entry);

    Provider_Aerie* m_provider;
    Aerie::StrongPtr<Listener> m_listener;
    std::map<uint32_t, Request> m_waiting;
    // The request being sent, answered perhaps before its id is filed.
    bool m_sending = false;
    uint32_t m_sendingId = 0;
    Request m_sendingRequest;
    bool m_sendingAnswered = false;
    std::map<Aerie::League*, std::unique_ptr<AerieLeague>> m_leagues;
    std::map<Aerie::LeagueFeed*, std::unique_ptr<AerieLeagueFeed>> m_feeds;
    std::map<Aerie::LeaguesList*, std::unique_ptr<AerieLeaguesList>> m_lists;
    // The user's row last read, by the engine user.
    std::map<const User*, std::unique_ptr<AerieLeagueEntry>> m_entries;
    std::vector<TrophyCallback> m_trophyCallbacks;
};
} // namespace Plinth
