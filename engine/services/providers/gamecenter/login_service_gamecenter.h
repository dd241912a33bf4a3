#pragma once

// Signs the local player into the game network and ties the player's network id to the user of
// slot 0. After more than two cancelled sign-ins (counted in the user defaults, across launches)
// a forced sign-in sends the player to the network's application instead of asking again.

#include "engine/services/providers/gamecenter/provider_gamecenter.h"
#include "engine/services/service_interfaces.h"

#include <string>
#include <vector>

namespace Plinth
{
namespace Kits
{
namespace GameKit
{
struct Error;
class ViewController;
} // namespace GameKit
} // namespace Kits

class LoginService_GameCenter : public ILoginService
{
public:
    enum State
    {
        LoggedOut = 0,
        LoggingIn = 1,
        LoggedIn = 2,
        Disabled = 3,
    };
    static constexpr const char* c_cancelCountKey = "GameCenterCancelCount";

    explicit LoginService_GameCenter(Provider_GameCenter* provider) : m_provider(provider) {}

    // Signs in without force unless the service's "initialLogin" says anything but "true".
    bool Initialise() override;
    const AsciiString& GetProviderName() const override { return GameCenter::ProviderName(); }
    const AsciiString& ServiceName() const override { return GetServiceName(); }

    // Asks the network unless a sign-in is under way or the network is off for the game.
    bool IsLoggedIn(const User*) const override;
    bool IsLoggingIn(const User*) const override { return m_state == LoggingIn; }
    bool IsServiceDisabled(const User*) const override { return m_state == Disabled; }
    void Login(User* user, bool force) override;
    // The delegate is never called: the outcome shows in the state.
    void Login(User* user, bool force, const Delegate<void(const char*)>&) override { Login(user, force); }
    void Logout(User*) override {}

    void SetLoginState(int state);
    int GetLoginState() const { return m_state; }
    // A sign-in view, or one of the network's screens, is up.
    bool IsShowingGameCenterView() const;

private:
    void Authenticate(User* user, bool force);
    void OnSignInView(Kits::GameKit::ViewController* view);
    // Applies the sign-in's outcome; main thread.
    void ProcessAuth(const Kits::GameKit::Error* error);
    void LoadPlayerData(const std::vector<std::string>& ids, User* user);
    void OpenGameCenter();

    bool m_authenticationViewShown = false;
    [[maybe_unused]] Provider_GameCenter* m_provider;
    mutable int m_state = LoggedOut;
    GameCenter::Lifetime m_lifetime;
};
} // namespace Plinth
