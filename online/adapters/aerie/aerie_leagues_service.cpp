#include "online/adapters/aerie/aerie_leagues_service.h"

#include <algorithm>

#include "engine/services/user.h"
#include "online/adapters/aerie/provider_aerie.h"
#include "online/client/client.h"
#include "online/client/state/error.h"
#include "online/client/user/user.h"

namespace Plinth
{
namespace
{
// The client's error as the engine's, for the length of one completion.
class ErrorOf
{
public:
    explicit ErrorOf(const Aerie::Error* error)
        : m_error(error != nullptr ? error->GetCode() : 0, error != nullptr ? error->GetMessage() : ""),
          m_set(error != nullptr)
    {
    }
    const ServiceError* Get() const { return m_set ? &m_error : nullptr; }

private:
    ServiceError m_error;
    bool m_set;
};

template <typename View, typename Object>
const View* Kept(std::map<Object*, std::unique_ptr<View>>& views, Object* object)
{
    if (object == nullptr)
        return nullptr;
    std::unique_ptr<View>& view = views[object];
    if (view == nullptr)
        view = std::make_unique<View>(Aerie::StrongPtr<Object>(object));
    return view.get();
}
} // namespace

class AerieLeaguesService::Listener : public Aerie::ILeagueListener
{
public:
    explicit Listener(AerieLeaguesService* service) : m_service(service) {}
    void Detach() { m_service = nullptr; }

    void OnJoinLeague(Aerie::LeagueSystem*, uint32_t id, Aerie::Error* error, const char* leagueId,
                      uint32_t count) override
    {
        Request request;
        if (m_service != nullptr && m_service->Take(id, request))
            request.m_joined(ErrorOf(error).Get(), request.m_user, leagueId, count);
    }
    void OnLeaveLeague(Aerie::LeagueSystem*, uint32_t id, Aerie::Error* error) override { Done(id, error); }
    void OnUpdateLeagueScore(Aerie::LeagueSystem*, uint32_t id, Aerie::Error* error) override
    {
        Done(id, error);
    }
    void OnUpdateUser(Aerie::LeagueSystem*, uint32_t id, Aerie::Error* error) override { Done(id, error); }
    void OnLeagueData(Aerie::LeagueSystem*, uint32_t id, Aerie::Error* error, Aerie::League* league) override
    {
        League(id, error, league);
    }
    void OnRecommendedLeague(Aerie::LeagueSystem*, uint32_t id, Aerie::Error* error,
                             Aerie::League* league) override
    {
        League(id, error, league);
    }
    void OnRecentActivity(Aerie::LeagueSystem*, uint32_t id, Aerie::Error* error,
                          Aerie::LeagueFeed* feed) override
    {
        Request request;
        if (m_service != nullptr && m_service->Take(id, request))
            request.m_feed(ErrorOf(error).Get(), request.m_user, m_service->ViewOf(feed));
    }
    void OnCurrentTopLeagues(Aerie::LeagueSystem*, uint32_t id, Aerie::Error* error,
                             Aerie::LeaguesList* list) override
    {
        List(id, error, list);
    }
    void OnPreviousTopLeagues(Aerie::LeagueSystem*, uint32_t id, Aerie::Error* error,
                              Aerie::LeaguesList* list) override
    {
        List(id, error, list);
    }
    void OnGrandTopLeagues(Aerie::LeagueSystem*, uint32_t id, Aerie::Error* error,
                           Aerie::LeaguesList* list) override
    {
        List(id, error, list);
    }
    void OnUserInfo(Aerie::LeagueSystem*, uint32_t id, Aerie::Error* error,
                    Aerie::LeagueEntry* entry) override
    {
        Request request;
        if (m_service != nullptr && m_service->Take(id, request))
            request.m_entry(ErrorOf(error).Get(), request.m_user,
                            m_service->KeepEntry(request.m_user, entry));
    }
    void OnTrophyCountChanged(Aerie::LeagueSystem*, Aerie::User* user, uint32_t gold, uint32_t silver,
                              uint32_t bronze) override
    {
        if (m_service != nullptr)
            m_service->TrophiesChanged(user, gold, silver, bronze);
    }

private:
    void Done(uint32_t id, Aerie::Error* error)
    {
        Request request;
        if (m_service != nullptr && m_service->Take(id, request))
            request.m_done(ErrorOf(error).Get(), request.m_user);
    }
    void League(uint32_t id, Aerie::Error* error, Aerie::League* league)
    {
        Request request;
        if (m_service != nullptr && m_service->Take(id, request))
            request.m_league(ErrorOf(error).Get(), request.m_user, m_service->ViewOf(league));
    }
    void List(uint32_t id, Aerie::Error* error, Aerie::LeaguesList* list)
    {
        Request request;
        if (m_service != nullptr && m_service->Take(id, request))
            request.m_list(ErrorOf(error).Get(), request.m_user, m_service->ViewOf(list));
    }

    AerieLeaguesService* m_service;
};

AerieLeaguesService::AerieLeaguesService(Provider_Aerie* provider)
    : m_provider(provider), m_listener(new Listener(this))
{
}

AerieLeaguesService::~AerieLeaguesService()
{
    m_listener->Detach();
    if (Aerie::LeagueSystem* system = System())
        system->RemoveListener(m_listener.Get());
}

const AsciiString& AerieLeaguesService::GetProviderName() const
{
    return AerieProviderName();
}

Aerie::LeagueSystem* AerieLeaguesService::System() const
{
    Aerie::Client* client = m_provider->GetClient();
    return client != nullptr ? client->GetLeagueSystem() : nullptr;
}

bool AerieLeaguesService::Initialise()
{
    if (!ILeaguesService::Initialise())
        return false;
    Aerie::LeagueSystem* system = System();
    if (system == nullptr)
        return false;
    system->AddListener(m_listener.Get());
    return true;
}

const ILeague* AerieLeaguesService::ViewOf(Aerie::League* league)
{
    return Kept(m_leagues, league);
}

const ILeagueFeed* AerieLeaguesService::ViewOf(Aerie::LeagueFeed* feed)
{
    return Kept(m_feeds, feed);
}

const ILeaguesList* AerieLeaguesService::ViewOf(Aerie::LeaguesList* list)
{
    return Kept(m_lists, list);
}

const ILeagueEntry* AerieLeaguesService::KeepEntry(const User* user, Aerie::LeagueEntry* entry)
{
    if (entry == nullptr)
        return nullptr;
    std::unique_ptr<AerieLeagueEntry>& kept = m_entries[user];
    if (kept == nullptr || kept->GetAerieEntry() != entry)
        kept = std::make_unique<AerieLeagueEntry>(Aerie::StrongPtr<Aerie::LeagueEntry>(entry));
    return kept.get();
}

bool AerieLeaguesService::Take(uint32_t requestId, Request& request)
{
    if (m_sending && requestId == m_sendingId && !m_sendingAnswered)
    {
        m_sendingAnswered = true;
        request = m_sendingRequest;
        return true;
    }
    const auto found = m_waiting.find(requestId);
    if (found == m_waiting.end())
        return false;
    request = found->second;
    m_waiting.erase(found);
    return true;
}

void AerieLeaguesService::Start(
    const User* user, Request request,
    const std::function<void(Aerie::LeagueSystem&, Aerie::User*, uint32_t*)>& send)
{
    Aerie::LeagueSystem* system = System();
    const Aerie::StrongPtr<Aerie::User> aerieUser = m_provider->AerieUserOf(const_cast<User*>(user));
    request.m_user = user;
    if (system == nullptr || aerieUser.Get() == nullptr || m_sending)
    {
        const ServiceError error(-1, "no online account");
        request.m_joined(&error, user, nullptr, 0);
        request.m_done(&error, user);
        request.m_league(&error, user, nullptr);
        request.m_entry(&error, user, nullptr);
        request.m_feed(&error, user, nullptr);
        request.m_list(&error, user, nullptr);
        return;
    }
    // The client writes the id before it sends, and may answer inside the call.
    m_sending = true;
    m_sendingAnswered = false;
    m_sendingId = 0;
    m_sendingRequest = request;
    send(*system, aerieUser.Get(), &m_sendingId);
    m_sending = false;
    if (!m_sendingAnswered)
        m_waiting[m_sendingId] = m_sendingRequest;
    m_sendingRequest = Request();
}

void AerieLeaguesService::Ask(const User* user, Request request, Plain send)
{
    Start(user, std::move(request),
          [send](Aerie::LeagueSystem& system, Aerie::User* aerieUser, uint32_t* id)
          { (system.*send)(aerieUser, id); });
}

bool AerieLeaguesService::GetTrophyCount(const User* user, ILeagueEntry::TrophyType type,
                                         unsigned int& count) const
{
    const auto found = m_entries.find(user);
    if (found == m_entries.end())
        return false;
    count = found->second->GetAerieEntry()->GetTrophyCount(Aerie::LeagueTrophyScope_User, type);
    return true;
}

void AerieLeaguesService::JoinLeague(User* user, const char* name, const JoinCompletion& completion)
{
    Request request;
    request.m_joined = completion;
    const std::string league = name != nullptr ? name : "";
    Start(user, request,
          [&](Aerie::LeagueSystem& system, Aerie::User* aerieUser, uint32_t* id)
          { system.JoinLeague(aerieUser, id, league.c_str()); });
}

void AerieLeaguesService::LeaveLeague(User* user, const Completion<>& completion)
{
    Ask(user, Made(&Request::m_done, completion), &Aerie::LeagueSystem::LeaveLeague);
}

void AerieLeaguesService::RequestUserLeague(User* user, const Completion<const ILeague*>& completion)
{
    Ask(user, Made(&Request::m_league, completion), &Aerie::LeagueSystem::GetLeagueData);
}

void AerieLeaguesService::UpdateUserScore(const User* user, int score, const char* metaData,
                                          const Completion<>& completion)
{
    Request request;
    request.m_done = completion;
    const std::string meta = metaData != nullptr ? metaData : "";
    Start(user, request,
          [&](Aerie::LeagueSystem& system, Aerie::User* aerieUser, uint32_t* id)
          { system.UpdateLeagueScore(aerieUser, id, score, meta.c_str()); });
}

void AerieLeaguesService::UpdateUserData(const User* user, const char* metaData,
                                         const Completion<>& completion)
{
    Request request;
    request.m_done = completion;
    const std::string meta = metaData != nullptr ? metaData : "";
    Start(user, request,
          [&](Aerie::LeagueSystem& system, Aerie::User* aerieUser, uint32_t* id)
          { system.UpdateUser(aerieUser, id, meta.c_str()); });
}

void AerieLeaguesService::RequestUserData(User* user, const Completion<const ILeagueEntry*>& completion)
{
    Ask(user, Made(&Request::m_entry, completion), &Aerie::LeagueSystem::GetUserInfo);
}

void AerieLeaguesService::RequestLeagueFeed(const User* user,
                                            const Completion<const ILeagueFeed*>& completion)
{
    Ask(user, Made(&Request::m_feed, completion), &Aerie::LeagueSystem::GetRecentActivity);
}

void AerieLeaguesService::RequestRecommendedLeague(const User* user,
                                                   const Completion<const ILeague*>& completion)
{
    Ask(user, Made(&Request::m_league, completion), &Aerie::LeagueSystem::GetRecommendedLeagueExtended);
}

void AerieLeaguesService::RequestTopLeaguesForToday(const User* user,
                                                    const Completion<const ILeaguesList*>& completion)
{
    Ask(user, Made(&Request::m_list, completion), &Aerie::LeagueSystem::GetCurrentTopLeagues);
}

void AerieLeaguesService::RequestTopLeaguesForYesterday(const User* user,
                                                        const Completion<const ILeaguesList*>& completion)
{
    Ask(user, Made(&Request::m_list, completion), &Aerie::LeagueSystem::GetPreviousTopLeagues);
}

void AerieLeaguesService::RequestAllTimeTopLeagues(const User* user,
                                                   const Completion<const ILeaguesList*>& completion)
{
    Ask(user, Made(&Request::m_list, completion), &Aerie::LeagueSystem::GetGrandTopLeagues);
}

void AerieLeaguesService::AddTrophyCountChangeCallback(const TrophyCallback& callback)
{
    m_trophyCallbacks.push_back(callback);
}

void AerieLeaguesService::RemoveTrophyCountChangeCallback(const TrophyCallback& callback)
{
    m_trophyCallbacks.erase(std::remove(m_trophyCallbacks.begin(), m_trophyCallbacks.end(), callback),
                            m_trophyCallbacks.end());
}

void AerieLeaguesService::TrophiesChanged(Aerie::User* user, uint32_t gold, uint32_t silver, uint32_t bronze)
{
    const User* engineUser = user != nullptr ? m_provider->GetEngineUser(user->GetId()) : nullptr;
    if (engineUser == nullptr)
        return;
    const std::vector<TrophyCallback> callbacks = m_trophyCallbacks;
    for (const TrophyCallback& callback : callbacks)
        callback(engineUser, gold, silver, bronze);
}
} // namespace Plinth
