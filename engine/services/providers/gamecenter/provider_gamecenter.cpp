/*
 * Builds the network's services from the configuration, files them with the manager's backend and
 * owns them until the next start or its own end. Initialise may run repeatedly: it first takes
 * down what the last start made, then builds anew. The components on users are owned here too but
 * follow their users, so they last through a restart. Completions from the kit reach the main
 * thread through a posted task that is dropped if its owner has gone.
 */
#include "engine/services/providers/gamecenter/provider_gamecenter.h"

#include "engine/platform/kits/sandbox/main_queue.h"
#include "engine/services/providers/gamecenter/achievement_service_gamecenter.h"
#include "engine/services/providers/gamecenter/dashboard_service_gamecenter.h"
#include "engine/services/providers/gamecenter/friends_service_gamecenter.h"
#include "engine/services/providers/gamecenter/leaderboard_service_gamecenter.h"
#include "engine/services/providers/gamecenter/login_service_gamecenter.h"
#include "engine/services/service_configuration.h"
#include "engine/services/provider_service_slot.h"
#include "engine/services/service_manager.h"

#include <algorithm>

namespace Plinth
{
namespace GameCenter
{
// Built on the first call and kept for the rest of the run, so callers may hold on to the
// reference.
const AsciiString& ProviderName()
{
    static const AsciiString s_name(Provider_GameCenter::GetStaticProviderName());
    return s_name;
}

const TiXmlElement* ProviderConfig()
{
    ServiceConfiguration* configuration = ServiceManager::GetInstance()->GetConfiguration();
    return configuration != nullptr ? configuration->GetProviderConfig(Provider_GameCenter::GetStaticProviderName())
                                    : nullptr;
}

const TiXmlElement* ServiceConfig(const char* serviceName)
{
    ServiceConfiguration* configuration = ServiceManager::GetInstance()->GetConfiguration();
    return configuration != nullptr
               ? configuration->GetServiceConfig(Provider_GameCenter::GetStaticProviderName(), serviceName)
               : nullptr;
}

void PostWhileAlive(const Lifetime::Token& alive, std::function<void()> task)
{
    Kits::MainQueue::Get().Post(
        [alive, task = std::move(task)]
        {
            // Tested when the task runs, not when it is posted, because the owner may go in
            // between. The captured token keeps the flag itself readable after the owner's
            // destructor has set it to false.
            if (*alive)
                task();
        });
}
} // namespace GameCenter

UserComponent_GameCenter::~UserComponent_GameCenter()
{
    ClearFriends();
}

// With three friends, 0 to 2 give a user while -1 and 3 give null.
User* UserComponent_GameCenter::GetFriend(int index) const
{
    return index >= 0 && index < GetFriendCount() ? m_friends[static_cast<size_t>(index)] : nullptr;
}

// Null is dropped, so each index below the count yields a real user.
void UserComponent_GameCenter::AddFriend(User* user)
{
    if (user != nullptr)
        m_friends.push_back(user);
}

// Deletes the users, so pointers obtained from GetFriend are dead afterwards. The loaded flag is
// left as it was; callers set it separately.
void UserComponent_GameCenter::ClearFriends()
{
    for (User* user : m_friends)
        delete user;
    m_friends.clear();
}

// The cast relies on the name alone: it must match GetComponentName, and no other component class
// may use it.
UserComponent_GameCenter* UserComponent_GameCenter::Of(const User* user)
{
    return user != nullptr ? static_cast<UserComponent_GameCenter*>(user->GetComponent("UserComponent_GameCenter"))
                           : nullptr;
}

namespace
{
class Builder : public IProviderBuilder
{
public:
    IProvider* Create(ServiceManagerBackend* backend) override { return new Provider_GameCenter(backend); }
    const char* GetProviderName() override { return Provider_GameCenter::GetStaticProviderName(); }
};
} // namespace

Provider_GameCenter::Provider_GameCenter(ServiceManagerBackend* backend) : m_backend(backend) {}

Provider_GameCenter::~Provider_GameCenter()
{
    // The services go while the provider and its components still stand.
    Stop();
    // Users that outlive the provider keep no component of it.
    for (const std::unique_ptr<UserComponent_GameCenter>& component : m_components)
        if (component->GetUser() != nullptr)
            component->GetUser()->DetachComponent(component.get());
    m_components.clear();
}

// Also runs on the first start and with services that were not configured, so any of the slots may
// be empty.
void Provider_GameCenter::Stop()
{
    // The dashboard holds the login service, so it goes first.
    StopProviderService<IDashboardService>(m_backend, m_dashboard);
    StopProviderService<IAchievementService>(m_backend, m_achievements);
    StopProviderService<ILeaderboardService>(m_backend, m_leaderboards);
    StopProviderService<ILoginService>(m_backend, m_login);
    StopProviderService<IFriendsService>(m_backend, m_friends);
}

bool Provider_GameCenter::Initialise()
{
    // The manager starts its providers again when one joins later: what the last start made goes
    // first, so no freed service stays filed with the manager. The users' components stay theirs.
    Stop();
    // Comes after Stop, so a start without configuration leaves no service of an earlier one
    // behind.
    if (GameCenter::ProviderConfig() == nullptr)
        return false;
    // Made without asking for an element of its own, as are the friends. It comes before the
    // dashboard, which is given a bare pointer to it.
    m_login = std::make_unique<LoginService_GameCenter>(this);
    StartProviderService<ILoginService>(m_backend, m_login);
    if (GameCenter::ServiceConfig("IAchievementService") != nullptr)
    {
        m_achievements = std::make_unique<AchievementService_GameCenter>();
        StartProviderService<IAchievementService>(m_backend, m_achievements);
    }
    if (GameCenter::ServiceConfig("ILeaderboardService") != nullptr)
    {
        m_leaderboards = std::make_unique<LeaderboardService_GameCenter>(this);
        StartProviderService<ILeaderboardService>(m_backend, m_leaderboards);
    }
    m_friends = std::make_unique<FriendsService_GameCenter>(this);
    StartProviderService<IFriendsService>(m_backend, m_friends);
    if (GameCenter::ServiceConfig("IDashboardService") != nullptr)
    {
        m_dashboard = std::make_unique<DashboardService_GameCenter>(this, m_login.get());
        StartProviderService<IDashboardService>(m_backend, m_dashboard);
    }
    return true;
}

// Does nothing for a user that already has the component, so the same user may be reported twice.
void Provider_GameCenter::OnUserCreated(User* user)
{
    if (user == nullptr || UserComponent_GameCenter::Of(user) != nullptr)
        return;
    // The vector holds pointers, so its growth does not move the components and those attached to
    // users stay valid.
    m_components.push_back(std::make_unique<UserComponent_GameCenter>());
    user->AttachComponent(m_components.back().get());
}

void Provider_GameCenter::OnUserDestroyed(User* user)
{
    // The component goes with its user, friends and all.
    const auto found = std::find_if(m_components.begin(), m_components.end(),
                                    [user](const auto& component) { return component->GetUser() == user; });
    if (found == m_components.end())
        return;
    // Must precede the erase, which frees the component and with it the friends it owns.
    user->DetachComponent(found->get());
    m_components.erase(found);
}

namespace ServiceProviders
{
void RegisterProvider_GameCenter()
{
    // Static because the manager is handed its address, which has to stay valid after this
    // function returns.
    static Builder s_builder;
    ServiceManager::GetInstance()->RequestProvider(&s_builder);
}
} // namespace ServiceProviders
} // namespace Plinth
