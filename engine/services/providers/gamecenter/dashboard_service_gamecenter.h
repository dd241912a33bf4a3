#pragma once

// Opens the game network's own screens by name: its boards, its achievements, its friend request
// and the network's application for the account. The screens are the kit's view controllers,
// shown one at a time by the dashboard manager, which owns the one that is current. Main thread
// only.

#include "engine/core/ascii_string.h"
#include "engine/services/providers/gamecenter/provider_gamecenter.h"
#include "engine/services/service_interfaces.h"

#include <memory>

namespace Plinth
{
namespace Kits
{
namespace GameKit
{
class ViewController;
} // namespace GameKit
} // namespace Kits

// Holds the network's view that is up, at most one: attaching another first takes the current one
// down. A view finished by the player is taken down and freed once its finish has returned.
class GameCenterProviderDashboardManager
{
public:
    static GameCenterProviderDashboardManager& SharedInstance();

    Kits::GameKit::ViewController* GetCurrentViewController() const { return m_current.get(); }
    // Takes the view over and shows it through the kit's presenter. Without a presenter the view
    // stays recorded as current, and only a log line tells.
    void AttachViewController(std::unique_ptr<Kits::GameKit::ViewController> view);
    // Takes the view down when it is the current one.
    void RemoveViewController(Kits::GameKit::ViewController* view);
    // Takes down and frees whatever is up; for a service manager that goes.
    void Reset();

    // The views' rotation questions, in the platform's orientations (1 portrait, 2 upside down,
    // 3 landscape right, 4 landscape left), answered by the engine's orientation query so that the
    // network's views turn only the way the game does.
    bool ShouldAutorotateToInterfaceOrientation(int platformOrientation) const;
    // The mask of the orientations the game allows; both landscapes when it allows none.
    unsigned int SupportedInterfaceOrientations() const;

private:
    std::unique_ptr<Kits::GameKit::ViewController> m_current;
    // The view whose finish handler is running cannot be freed from inside it; it waits here for
    // the next attach or reset.
    std::unique_ptr<Kits::GameKit::ViewController> m_retired;
};

class DashboardService_GameCenter : public IDashboardService
{
public:
    static constexpr const char* c_leaderboardScreen = "LeaderboardScreen";
    static constexpr const char* c_achievementScreen = "AchievementScreen";
    static constexpr const char* c_addFriendsScreen = "AddFriendsScreen";
    static constexpr const char* c_matchMakerScreen = "P2PMatchMakerScreen";
    static constexpr const char* c_accountScreen = "AccountScreen";

    DashboardService_GameCenter(Provider_GameCenter* provider, LoginService_GameCenter* login)
        : m_provider(provider), m_login(login)
    {
    }
    ~DashboardService_GameCenter() override;

    bool Initialise() override;
    const AsciiString& GetProviderName() const override { return GameCenter::ProviderName(); }
    const AsciiString& ServiceName() const override { return GetServiceName(); }

    void Reserved1() override {}
    void SetLaunchDelegate(Delegate0<void> delegate) override { m_launched = delegate; }
    void SetDismissDelegate(Delegate0<void> delegate) override { m_dismissed = delegate; }
    void SignInDisplay() override {}
    // The five screen names the network has.
    bool HasDashboard(const AsciiString& screen) override;
    // Signs the player in (forced) instead when nobody is; the caller launches again later. A
    // network that is off for the game shows the "Game Center Disabled" dialog.
    void Launch(const AsciiString& screen, const AsciiString& page) override;
    void LaunchAtLastScreen() override;
    void Dismiss() override;
    // A new context each call, the caller's to free; null for a null name.
    IDashboardLaunchContext* CreateLaunchContext(const char* screenName) override;
    // Launches the context's screen at its "page"; the context stays the caller's.
    bool Launch(IDashboardLaunchContext* context) override;
    void Reserved2() override {}
    void SetMasterLanguageList(const SmartPtr<const AvailableLanguageListing>&) override {}
    int GetNotificationCount() const override { return 0; }
    void AddNotificationCountChangedDelegate(const Delegate1<void, int>&) override {}
    void RemoveNotificationCountChangedDelegate(const Delegate1<void, int>&) override {}
    void SetSupportEmailCallback(Delegate1<void, std::string&>) override {}

    const AsciiString& GetLastScreen() const { return m_lastScreen; }
    const AsciiString& GetLastPage() const { return m_lastPage; }

private:
    void ShowView(int kind, const AsciiString& page);
    void OpenGameCenterClicked(int button);

    Provider_GameCenter* m_provider;
    LoginService_GameCenter* m_login;
    Delegate0<void> m_launched;
    Delegate0<void> m_dismissed;
    AsciiString m_lastScreen;
    AsciiString m_lastPage;
};
} // namespace Plinth
