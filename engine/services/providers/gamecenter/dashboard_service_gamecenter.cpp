/*
 * Opens Game Center's own screens over the game and takes them down again. The service turns a
 * screen name into a view, a platform URL or a dialog, after checking that the player is logged
 * in; the other ways to launch all pass through the Launch that takes a screen and a page. The
 * views belong to one shared manager, which holds at most one as current and keeps the last one
 * taken down until it can be freed. That delay matters because a view's finish handler calls back
 * into the manager.
 */
#include "engine/services/providers/gamecenter/dashboard_service_gamecenter.h"

#include "engine/platform/dialog.h"
#include "engine/platform/kits/gamekit/game_kit.h"
#include "engine/platform/orientation.h"
#include "engine/platform/platform_log.h"
#include "engine/platform/touch_input_device.h"
#include "engine/services/dashboard_launch_context.h"
#include "engine/services/leaderboard_interfaces.h"
#include "engine/services/providers/gamecenter/login_service_gamecenter.h"
#include "engine/services/service_manager.h"

#include <cstring>

namespace Plinth
{
namespace GameKit = Kits::GameKit;

GameCenterProviderDashboardManager& GameCenterProviderDashboardManager::SharedInstance()
{
    static GameCenterProviderDashboardManager s_manager;
    return s_manager;
}

void GameCenterProviderDashboardManager::AttachViewController(std::unique_ptr<GameKit::ViewController> view)
{
    // The order counts: the old view is dismissed and moved to m_retired, then freed, and only
    // then does the new one take its place. A null view therefore just takes down what is shown.
    if (m_current != nullptr)
        RemoveViewController(m_current.get());
    m_retired.reset();
    m_current = std::move(view);
    if (m_current == nullptr)
        return;
    GameKit::ViewController* shown = m_current.get();
    m_current->SetFinishHandler([this](GameKit::ViewController* finished)
                                { RemoveViewController(finished); });
    PlatformLog("attach gamecentre dashboard");
    if (!GameKit::PresentView(shown))
        PlatformLog("Don't know how to attach view!");
}

void GameCenterProviderDashboardManager::RemoveViewController(GameKit::ViewController* view)
{
    // Only the current view can be removed, so a null pointer or a late finish from a view already
    // taken down does nothing.
    if (view == nullptr || view != m_current.get())
        return;
    // m_current is emptied before the dismissal, so if dismissing calls the finish handler again,
    // that inner call stops at the check above instead of removing the view twice.
    std::unique_ptr<GameKit::ViewController> leaving = std::move(m_current);
    GameKit::DismissView(leaving.get());
    // Kept rather than destroyed, because this may be running inside the view's own finish
    // handler, and freeing the view here would pull it away beneath that call. The next attach,
    // removal or Reset frees it.
    m_retired = std::move(leaving);
}

// Frees the view at once, unlike RemoveViewController, so it must not be called from a view's
// finish handler.
void GameCenterProviderDashboardManager::Reset()
{
    RemoveViewController(m_current.get());
    m_retired.reset();
}

namespace
{
// Engine orientation by platform orientation 1 to 4; other values pass unchanged.
int EngineOrientation(int platformOrientation)
{
    // Indexed by the platform's value minus 1, so the order of the entries is the mapping: 3 reads
    // the third entry, Orientation_LandscapeRight.
    constexpr int c_engine[] = {Orientation_Portrait, Orientation_PortraitUpsideDown,
                                Orientation_LandscapeRight, Orientation_LandscapeLeft};
    return platformOrientation >= 1 && platformOrientation <= 4 ? c_engine[platformOrientation - 1]
                                                                : platformOrientation;
}
} // namespace

bool GameCenterProviderDashboardManager::ShouldAutorotateToInterfaceOrientation(int platformOrientation) const
{
    return IsOrientationSupported(static_cast<Orientation>(EngineOrientation(platformOrientation)));
}

unsigned int GameCenterProviderDashboardManager::SupportedInterfaceOrientations() const
{
    const struct
    {
        Orientation engine;
        unsigned int mask;
    } asked[] = {{Orientation_LandscapeLeft, PlatformOrientation::MaskLandscapeLeft},
                 {Orientation_LandscapeRight, PlatformOrientation::MaskLandscapeRight},
                 {Orientation_Portrait, PlatformOrientation::MaskPortrait},
                 {Orientation_PortraitUpsideDown, PlatformOrientation::MaskPortraitUpsideDown}};
    unsigned int mask = 0;
    for (const auto& entry : asked)
        if (IsOrientationSupported(entry.engine))
            mask |= entry.mask;
    // When the engine supports none of the four, both landscape masks are answered instead of 0,
    // so the view still has an orientation to take.
    return mask != 0 ? mask
                     : PlatformOrientation::MaskLandscapeRight | PlatformOrientation::MaskLandscapeLeft;
}

DashboardService_GameCenter::~DashboardService_GameCenter()
{
    GameCenterProviderDashboardManager::SharedInstance().Reset();
}

bool DashboardService_GameCenter::Initialise()
{
    if (!IService::Initialise())
        return false;
    m_launched = Delegate0<void>();
    m_dismissed = Delegate0<void>();
    m_lastPage.Set("");
    // LaunchAtLastScreen passes this name on when nothing has been launched yet.
    m_lastScreen.Set("Default");
    return true;
}

bool DashboardService_GameCenter::HasDashboard(const AsciiString& screen)
{
    // Compares names only; whether the provider is enabled or the player logged in is left to
    // Launch.
    for (const char* name :
         {c_leaderboardScreen, c_achievementScreen, c_addFriendsScreen, c_matchMakerScreen, c_accountScreen})
        if (std::strcmp(screen._GetPtr(), name) == 0)
            return true;
    return false;
}

void DashboardService_GameCenter::Launch(const AsciiString& screen, const AsciiString& page)
{
    if (m_provider == nullptr)
        return;
    // Without a login this call only starts one: it returns before the screen is remembered or
    // opened, so LaunchAtLastScreen still leads to the earlier screen and the caller has to launch
    // again.
    if (m_login != nullptr && !m_login->IsLoggedIn(nullptr))
    {
        m_login->Login(nullptr, true);
        return;
    }
    TouchInputDevice* touches = TouchInputDevice::GetInstance();
    // Copies first: the screen or the page may be the last ones themselves.
    const AsciiString name(screen);
    const AsciiString argument(page);
    m_lastScreen.Set(name);
    m_lastPage.Set(argument);
    const char* text = name._GetPtr();
    if (m_provider->IsInitialised() && m_provider->IsEnabled())
    {
        // The account screen leaves for a platform URL instead of attaching a view. The match
        // maker's name opens nothing, and a name that matches none of the four opens the
        // achievements.
        if (std::strcmp(text, c_leaderboardScreen) == 0)
            ShowView(GameKit::ViewController::Leaderboards, argument);
        else if (std::strcmp(text, c_addFriendsScreen) == 0)
            ShowView(GameKit::ViewController::FriendRequest, argument);
        else if (std::strcmp(text, c_accountScreen) == 0)
            GameKit::Application::OpenURL("gamecenter:/me/account");
        else if (std::strcmp(text, c_matchMakerScreen) != 0)
            ShowView(GameKit::ViewController::Achievements, argument);
    }
    else if (DialogManager* dialogs = DialogManager::GetInstance())
    {
        // Reached when the provider is not initialised or not enabled. The screen has been
        // remembered by now, so LaunchAtLastScreen can try it again later.
        dialogs->NewDialogWithText(
            "Game Center Disabled", "Sign in with the Game Center application to enable", "Cancel",
            Delegate1<void, int>(), "Sign In",
            Delegate1<void, int>(this, &DashboardService_GameCenter::OpenGameCenterClicked), true);
    }
    // The touch that launched the screen must not go on in the game beneath it.
    if (touches != nullptr)
        touches->Clear();
}

void DashboardService_GameCenter::ShowView(int kind, const AsciiString& page)
{
    std::string category;
    // Only the leaderboards use the page; for the other kinds it is dropped and the category stays
    // empty.
    if (kind == GameKit::ViewController::Leaderboards && !page.IsEmpty())
    {
        // The page holds the engine's board id while the view needs the network's, so the board is
        // looked up in the service registered under this provider's name and its provider id is
        // taken.
        ILeaderboardService* boards = ServiceManager::GetInstance()->GetService<ILeaderboardService>(
            GameCenter::ProviderName()._GetPtr());
        const ILeaderboard* board = boards != nullptr ? boards->GetLeaderboard(page._GetPtr()) : nullptr;
        // A page naming no board opens the boards at their first.
        if (board != nullptr && board->GetProviderID() != nullptr)
            category = board->GetProviderID();
    }
    GameCenterProviderDashboardManager::SharedInstance().AttachViewController(
        std::make_unique<GameKit::ViewController>(static_cast<GameKit::ViewController::Kind>(kind),
                                                  category));
}

void DashboardService_GameCenter::OpenGameCenterClicked(int)
{
    GameKit::Application::OpenURL("gamecenter://");
}

void DashboardService_GameCenter::LaunchAtLastScreen()
{
    // Passes the members that Launch itself overwrites, which is why Launch has to copy both
    // before setting them. The login and provider checks apply here as well.
    Launch(m_lastScreen, m_lastPage);
}

void DashboardService_GameCenter::Dismiss()
{
    GameCenterProviderDashboardManager& manager = GameCenterProviderDashboardManager::SharedInstance();
    // With nothing shown the manager gets a null view and ignores it, so Dismiss can be called at
    // any time.
    manager.RemoveViewController(manager.GetCurrentViewController());
}

IDashboardLaunchContext* DashboardService_GameCenter::CreateLaunchContext(const char* screenName)
{
    // Callers free what they are given (the boards' screen does), so none is kept here.
    return screenName != nullptr ? new DashboardLaunchContext(screenName) : nullptr;
}

// True means that the context named a screen, not that one opened: Launch may have started a login
// or shown the dialog instead.
bool DashboardService_GameCenter::Launch(IDashboardLaunchContext* context)
{
    if (context == nullptr || context->GetScreenName() == nullptr)
        return false;
    const char* page = context->GetStringValue("page");
    Launch(AsciiString(context->GetScreenName()), AsciiString(page != nullptr ? page : ""));
    return true;
}
} // namespace Plinth
