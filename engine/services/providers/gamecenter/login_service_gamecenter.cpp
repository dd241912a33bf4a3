/*
 * Signs the default user in to the network's player account and keeps one login state that the
 * methods move between LoggingIn, LoggedIn, LoggedOut and Disabled. Login checks the device, sets
 * LoggingIn and hands over to Authenticate, whose handler leads either to OnSignInView, when there
 * is a view to show, or to ProcessAuth with the result. ProcessAuth settles the state, maps the
 * player's id onto the user and starts the friend loading that LoadPlayerData completes. Network
 * answers are posted with a lifetime token before they touch the state, and a cancel count kept in
 * the user defaults decides when unforced logins stop.
 */
#include "engine/services/providers/gamecenter/login_service_gamecenter.h"

#include "engine/services/providers/gamecenter/dashboard_service_gamecenter.h"

#include "engine/platform/kits/defaults/user_defaults.h"
#include "engine/platform/kits/gamekit/game_kit.h"
#include "engine/platform/platform_log.h"
#include "engine/services/leaderboard_interfaces.h"
#include "engine/services/service_aggregates.h"
#include "engine/services/service_manager.h"

#include <tinyxml.h>

#include <cstring>

namespace Plinth
{
namespace GameKit = Kits::GameKit;

namespace
{
bool IsUnsupportedMachine(const std::string& machine)
{
    return machine == "iPhone1,1" || machine == "iPhone1,2" || machine == "iPod1,1";
}
} // namespace

// Signs in at start unless the configuration holds it back: with no initialLogin element the login
// goes ahead, and with one its value must be exactly "true", so "True" or a missing value skips
// it. The service counts as initialised either way, and a later Login can still be made.
bool LoginService_GameCenter::Initialise()
{
    if (!IService::Initialise())
        return false;
    User* user = ServiceManager::GetDefaultUser();
    const TiXmlElement* element = GameCenter::ServiceConfig("ILoginService");
    const TiXmlElement* initial = element != nullptr ? element->FirstChildElement("initialLogin") : nullptr;
    if (initial != nullptr)
    {
        const char* value = initial->Attribute("value");
        if (value == nullptr || std::strcmp(value, "true") != 0)
            return true;
    }
    Login(user, false);
    return true;
}

// While the state is LoggingIn or Disabled the answer is false without asking the network, so a
// running or refused sign-in is not overwritten by a query. Otherwise the state is refreshed on
// each call, which is how a sign-out made elsewhere gets noticed.
bool LoginService_GameCenter::IsLoggedIn(const User*) const
{
    if (m_state == LoggingIn || m_state == Disabled)
        return false;
    m_state = GameKit::LocalPlayer::IsAuthenticated() ? LoggedIn : LoggedOut;
    return m_state == LoggedIn;
}

void LoginService_GameCenter::Login(User* user, bool force)
{
    // An unsupported device or a system below 4.1 returns before the state is touched, so it never
    // sticks at LoggingIn with no handler to end it.
    const std::string version = GameKit::Device::SystemVersion();
    if (IsUnsupportedMachine(GameKit::Device::Machine()) || GameKit::CompareVersions(version, "4.1") < 0)
        return;
    SetLoginState(LoggingIn);
    Authenticate(user, force);
}

// LoggingIn alone leaves the shown flag as it is, since the sign-in view is up during that state;
// the three settled states clear it.
void LoginService_GameCenter::SetLoginState(int state)
{
    if (state == LoggedOut || state == LoggedIn || state == Disabled)
        m_authenticationViewShown = false;
    m_state = state;
}

bool LoginService_GameCenter::IsShowingGameCenterView() const
{
    return m_authenticationViewShown;
}

void LoginService_GameCenter::OpenGameCenter()
{
    GameKit::Application::OpenURL("gamecenter:");
}

void LoginService_GameCenter::Authenticate(User* user, bool force)
{
    const GameCenter::Lifetime::Token alive = m_lifetime.GetToken();
    (void)user;
    if (GameKit::LocalPlayer::IsAuthenticated())
    {
        // The network calls no handler for a player already signed in: the sign-in is applied now,
        // or the state would stay LoggingIn with no dashboard ever opening.
        ProcessAuth(nullptr);
        return;
    }
    // Read before any handler can run: the count covers earlier cancels only. A successful sign-in
    // resets it to 0.
    const int cancelCount = Kits::UserDefaults::Standard().IntegerForKey(c_cancelCountKey);
    if (GameKit::CompareVersions(GameKit::Device::SystemVersion(), "6.0") < 0)
    {
        // Shared so that the handler can clear it: a forced login opens the Game Center
        // application for one cancel, and the next cancel goes on to ProcessAuth and is counted.
        auto forced = std::make_shared<bool>(force);
        GameKit::LocalPlayer::AuthenticateWithCompletionHandler(
            [this, alive, cancelCount, forced](const GameKit::Error* error)
            {
                if (error != nullptr && error->code == GameKit::Error::c_cancelled && cancelCount > 2 && *forced)
                {
                    *forced = false;
                    OpenGameCenter();
                    return;
                }
                // The error is copied for the posted call, which may run after the handler has
                // returned. Null stays null, which ProcessAuth reads as no error.
                std::shared_ptr<GameKit::Error> held(error != nullptr ? new GameKit::Error(*error) : nullptr);
                GameCenter::PostWhileAlive(alive, [this, alive, held] { ProcessAuth(held.get()); });
            });
        return;
    }
    // Must be read before the handler is set below, or it would be true on every login.
    const bool hadHandler = GameKit::LocalPlayer::HasAuthenticateHandler();
    GameKit::LocalPlayer::SetAuthenticateHandler(
        [this, alive](GameKit::ViewController* view, const GameKit::Error* error)
        {
            // The network keeps the handler for the process; a service gone since hears nothing.
            if (!*alive)
                return;
            if (view != nullptr)
                return OnSignInView(view);
            std::shared_ptr<GameKit::Error> held(error != nullptr ? new GameKit::Error(*error) : nullptr);
            GameCenter::PostWhileAlive(alive, [this, alive, held] { ProcessAuth(held.get()); });
        });
    // After three cancels (3 > 2), or when a handler was already set, an unforced login ends as
    // Disabled. The new handler stays in place, so a later callback can still change the state.
    if (cancelCount > 2 || hadHandler)
    {
        if (force)
            OpenGameCenter();
        else
            SetLoginState(Disabled);
    }
}

void LoginService_GameCenter::OnSignInView(GameKit::ViewController* view)
{
    const GameCenter::Lifetime::Token alive = m_lifetime.GetToken();
    // The sign-in shows alone: a board or achievements view that is up goes first.
    GameCenterProviderDashboardManager& dashboard = GameCenterProviderDashboardManager::SharedInstance();
    dashboard.RemoveViewController(dashboard.GetCurrentViewController());
    if (!GameKit::PresentView(view))
    {
        // Nothing is on screen, so no answer from the player will come to end LoggingIn.
        GameCenter::PostWhileAlive(alive, [this, alive] { SetLoginState(LoggedOut); });
        return;
    }
    GameCenter::PostWhileAlive(alive, 
        [this, alive]
        {
            SetLoginState(LoggingIn);
            m_authenticationViewShown = true;
        });
}

// Applies a sign-in result. An error ends the call after setting the state, even if the player is
// still authenticated; only a clean sign-in goes on to map the id and load friends.
void LoginService_GameCenter::ProcessAuth(const GameKit::Error* error)
{
    const GameCenter::Lifetime::Token alive = m_lifetime.GetToken();
    const GameKit::Player player = GameKit::LocalPlayer::Current();
    const bool authenticated = GameKit::LocalPlayer::IsAuthenticated() && !player.playerID.empty();
    m_authenticationViewShown = false;
    if (error != nullptr)
    {
        PlatformLog(("Game Center: " + error->description).c_str());
        int state = LoggedOut;
        if (authenticated)
            state = LoggedIn;
        else if (error->code == GameKit::Error::c_cancelled)
        {
            // Cancels add up across runs: from 0, three of them store 3, and the next Authenticate
            // finds it above 2.
            Kits::UserDefaults& defaults = Kits::UserDefaults::Standard();
            defaults.SetInteger(c_cancelCountKey, defaults.IntegerForKey(c_cancelCountKey) + 1);
            state = Disabled;
        }
        SetLoginState(state);
        return;
    }
    User* user = ServiceManager::GetDefaultUser();
    if (!authenticated)
    {
        SetLoginState(LoggedOut);
        if (user != nullptr)
            user->UnmapId(GameCenter::c_userIdKey);
        return;
    }
    Kits::UserDefaults::Standard().SetInteger(c_cancelCountKey, 0);
    SetLoginState(LoggedIn);
    if (user == nullptr)
        return;
    // Compared before MapId replaces the old id; afterwards the two would match and achievements
    // would not be synced for a changed player.
    const char* known = user->GetId(GameCenter::c_userIdKey);
    if (known == nullptr || player.playerID != known)
    {
        if (IAchievementServiceAggregate* achievements =
                ServiceManager::GetInstance()->GetServiceAggregate<IAchievementService>())
            achievements->Sync(user);
    }
    user->MapId(GameCenter::c_userIdKey, player.playerID.c_str());
    if (UserComponent_GameCenter* component = UserComponent_GameCenter::Of(user))
    {
        component->SetDisplayName(player.displayName.c_str());
        // Friends are added again after each sign-in, so the previous player's must go first.
        component->ClearFriends();
    }
    if (IFriendsService* friends = ServiceManager::GetInstance()->GetService<IFriendsService>(
            GameCenter::ProviderName()._GetPtr()))
    {
        if (IFriends* list = friends->GetFriendList(user))
            list->UpdateFriends(IFriends::UpdateDelegate());
    }
    GameKit::LocalPlayer::LoadFriends(
        [this, alive, user](const std::vector<std::string>* ids, const GameKit::Error*)
        {
            std::shared_ptr<std::vector<std::string>> held(ids != nullptr ? new std::vector<std::string>(*ids) : nullptr);
            GameCenter::PostWhileAlive(alive, 
                [this, alive, user, held]
                {
                    // The user signed in may have left slot 0 meanwhile: its friends are not the
                    // new one's.
                    if (ServiceManager::GetDefaultUser() != user)
                        return;
                    // Set even when the list failed to load (null ids), and before the friends'
                    // names arrive.
                    if (UserComponent_GameCenter* component = UserComponent_GameCenter::Of(user))
                        component->SetFriendsLoaded(true);
                    if (held != nullptr)
                        LoadPlayerData(*held, user);
                });
        });
}

void LoginService_GameCenter::LoadPlayerData(const std::vector<std::string>& ids, User* user)
{
    const GameCenter::Lifetime::Token alive = m_lifetime.GetToken();
    GameKit::Player::LoadPlayersForIdentifiers(
        ids,
        [alive, user](const std::vector<GameKit::Player>* players, const GameKit::Error*)
        {
            if (players == nullptr)
                return;
            std::shared_ptr<std::vector<GameKit::Player>> held(new std::vector<GameKit::Player>(*players));
            GameCenter::PostWhileAlive(alive, 
                [user, held]
                {
                    // Checked again because the player data took a second request, during which
                    // the default user may have changed.
                    if (ServiceManager::GetDefaultUser() != user)
                        return;
                    UserComponent_GameCenter* component = UserComponent_GameCenter::Of(user);
                    if (component == nullptr)
                        return;
                    for (const GameKit::Player& player : *held)
                    {
                        User* friendUser = new User("", player.displayName.c_str(), true);
                        friendUser->MapId(GameCenter::c_userIdKey, player.playerID.c_str());
                        component->AddFriend(friendUser);
                    }
                });
        });
}
} // namespace Plinth
