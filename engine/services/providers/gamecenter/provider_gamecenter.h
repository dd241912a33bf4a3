#pragma once

// The game network's provider: it signs the local player in, reports achievements and scores,
// hands out leaderboard views and the player's friends, and opens the network's own screens,
// over the game network's kit. Each user it is told of gets a component holding the player's
// network name and friends. The player's network id is kept on the user under "GCUserID".
// Main thread only: what the kit answers on its worker thread is handed to the main queue before
// it touches a service, a user or a game delegate.

#include "engine/core/ascii_string.h"
#include "engine/services/service.h"
#include "engine/services/user.h"

#include <functional>
#include <memory>
#include <vector>

class TiXmlElement;

namespace Plinth
{
class ServiceManagerBackend;
class AchievementService_GameCenter;
class DashboardService_GameCenter;
class FriendsService_GameCenter;
class LeaderboardService_GameCenter;
class LoginService_GameCenter;

namespace GameCenter
{
// The id key the player's network id is filed under on a user.
constexpr const char* c_userIdKey = "GCUserID";
const AsciiString& ProviderName();
// The provider's configuration, or null; one of its services' elements, or null.
const TiXmlElement* ProviderConfig();
const TiXmlElement* ServiceConfig(const char* serviceName);

// Lets a completion find out on the main queue whether what asked still lives. The token is
// taken on the main thread when the request is made; the completion carries it to whichever
// thread the kit answers on, and only the main thread reads or clears it.
class Lifetime
{
public:
    using Token = std::shared_ptr<bool>;

    Lifetime() : m_alive(std::make_shared<bool>(true)) {}
    ~Lifetime() { *m_alive = false; }
    Lifetime(const Lifetime&) = delete;
    Lifetime& operator=(const Lifetime&) = delete;

    Token GetToken() const { return m_alive; }

private:
    Token m_alive;
};

// Any thread: runs the task at the next pump of the main queue, unless the owner of the token has
// gone by then.
void PostWhileAlive(const Lifetime::Token& alive, std::function<void()> task);
} // namespace GameCenter

// The player's network side on a user: its network name and its friends, each a user of no store
// that carries the friend's network id.
class UserComponent_GameCenter : public UserComponent
{
public:
    ~UserComponent_GameCenter() override;

    void MergeUser(User*, const Delegate2<void, bool, const char*>& completion) override { completion(true, nullptr); }
    const char* GetComponentName() const override { return "UserComponent_GameCenter"; }
    int GetPriority() const override { return 0; }
    void Attached(User* user) override { m_user = user; }
    void Detached() { m_user = nullptr; }
    User* GetUser() const { return m_user; }

    int GetFriendCount() const { return static_cast<int>(m_friends.size()); }
    // Null for an index outside the list.
    User* GetFriend(int index) const;
    bool HasLoadedFriends() const { return m_friendsLoaded; }
    const char* GetDisplayName() const { return m_displayName._GetPtr(); }

    void SetDisplayName(const char* name) { m_displayName = name != nullptr ? name : ""; }
    // Takes the user over.
    void AddFriend(User* user);
    void ClearFriends();
    void SetFriendsLoaded(bool loaded) { m_friendsLoaded = loaded; }

    // The component attached to the user, or null.
    static UserComponent_GameCenter* Of(const User* user);

private:
    AsciiString m_displayName;
    User* m_user = nullptr;
    std::vector<User*> m_friends;
    bool m_friendsLoaded = false;
};

class Provider_GameCenter : public IProvider
{
public:
    explicit Provider_GameCenter(ServiceManagerBackend* backend);
    ~Provider_GameCenter() override;

    static const char* GetStaticProviderName() { return "Provider_GameCenter"; }

    // False without a configuration of the provider; true otherwise, whichever services stand.
    bool Initialise() override;
    const char* GetProviderName() override { return GetStaticProviderName(); }
    void OnUserCreated(User* user) override;
    void OnUserDestroyed(User* user) override;
    void Update() override {}

    AchievementService_GameCenter* GetAchievementService() const { return m_achievements.get(); }
    LeaderboardService_GameCenter* GetLeaderboardService() const { return m_leaderboards.get(); }
    LoginService_GameCenter* GetLoginService() const { return m_login.get(); }
    FriendsService_GameCenter* GetFriendsService() const { return m_friends.get(); }
    DashboardService_GameCenter* GetDashboardService() const { return m_dashboard.get(); }

private:
    // Takes the services a start made off the manager and lets them go.
    void Stop();

    ServiceManagerBackend* m_backend;
    std::unique_ptr<AchievementService_GameCenter> m_achievements;
    std::unique_ptr<LeaderboardService_GameCenter> m_leaderboards;
    std::unique_ptr<LoginService_GameCenter> m_login;
    std::unique_ptr<FriendsService_GameCenter> m_friends;
    std::unique_ptr<DashboardService_GameCenter> m_dashboard;
    std::vector<std::unique_ptr<UserComponent_GameCenter>> m_components;
};

namespace ServiceProviders
{
void RegisterProvider_GameCenter();
}
} // namespace Plinth
