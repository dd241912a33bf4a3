/*
 * Drives a game through its life on the platform's callbacks: a view is loaded and given a
 * context, the launch image is drawn, start-up runs inside an update, and from then on update and
 * draw pass to the frame step. Until m_initialised is set, draw puts up the splash view and update
 * waits for that draw, so the two callbacks depend on each other during start-up. The same flag
 * and the cached game pointer decide whether pausing reaches the game. Touches and rotations are
 * translated from the view's terms to the engine's on the way through.
 */
#include "engine/shell/plinth_view_controller.h"

#include "engine/bundles/bundle_manager.h"
#include "engine/core/file_manager.h"
#include "engine/core/file_system_direct.h"
#include "engine/core/thread.h"
#include "engine/core/timing.h"
#include "engine/core/type_info.h"
#include "engine/core/user_device_settings.h"
#include "engine/platform/app_events.h"
#include "engine/platform/device_properties.h"
#include "engine/platform/linux/application.h"
#include "engine/platform/linux/options.h"
#include "engine/platform/linux/view.h"
#include "engine/platform/main_view.h"
#include "engine/platform/orientation.h"
#include "engine/platform/platform_log.h"
#include "engine/platform/touch_input_device.h"
#include "engine/render/display_manager.h"
#include "engine/shell/engine_interfaces.h"
#include "engine/shell/frame_step.h"
#include "engine/shell/plinth_game.h"
#include "engine/shell/plinth_splash_screen_view.h"
#include "engine/shell/system_manager.h"

PLINTH_SOURCE_FILE_TYPE_IDS()

namespace
{
// Not owned. The first controller to wake or load a view takes the slot, and only that
// controller's destructor empties it.
PlinthViewController* g_mainInstance = nullptr;
} // namespace

PlinthViewController::PlinthViewController() = default;

// releaseView compares g_mainInstance with this to decide whether to withdraw the main view, so
// the slot is emptied after it has run.
PlinthViewController::~PlinthViewController()
{
    dettachHoldingView();
    releaseView();
    if (g_mainInstance == this)
        g_mainInstance = nullptr;
}

void PlinthViewController::releaseView()
{
    tearDownGL();
    if (m_view != nullptr && m_view->HasContext())
        m_view->ClearCurrent();
    // The main view is withdrawn only if it is still this controller's, so releasing a second
    // controller leaves the first one's view registered.
    if (g_mainInstance == this && Plinth::GetMainView() == m_view)
        Plinth::SetMainView(nullptr);
    m_view = nullptr;
}

PlinthViewController* PlinthViewController::mainInstance()
{
    return g_mainInstance;
}

void PlinthViewController::setFolders(const char* bundlePath, const char* documentsPath,
                                      const char* cachesPath)
{
    // A std::string must not be assigned a null pointer, so null is stored as an empty path.
    m_bundlePath = bundlePath != nullptr ? bundlePath : "";
    m_documentsPath = documentsPath != nullptr ? documentsPath : "";
    m_cachesPath = cachesPath != nullptr ? cachesPath : "";
}

void PlinthViewController::setBundleVersion(const char* version)
{
    m_bundleVersion = version != nullptr ? version : "";
}

void PlinthViewController::awakeFromNib()
{
    if (g_mainInstance == nullptr)
        g_mainInstance = this;
}

void PlinthViewController::viewDidLoad(PlinthView* view)
{
    // Covers a controller whose view loads without awakeFromNib having been called.
    if (g_mainInstance == nullptr)
        g_mainInstance = this;
    m_view = view;
    if (g_mainInstance == this)
        Plinth::SetMainView(view);
    m_preferredFramesPerSecond = 60;
    // A failed context is logged and loading goes on; the GL steps ask HasContext before touching
    // the view's context.
    if (m_view == nullptr || !m_view->CreateContext())
        Plinth::PlatformLog("Failed to create ES context");
    m_initialised = false;
    setupGL();
}

void PlinthViewController::ViewDidLoad(Plinth::Linux::View& view)
{
    if (Plinth::Linux::Application* application = Plinth::Linux::Application::GetShared())
    {
        setFolders(application->GetBundlePath().c_str(), application->GetDocumentsPath().c_str(),
                   application->GetCachesPath().c_str());
        setBundleVersion(Plinth::Linux::GetBundleVersion());
    }
    viewDidLoad(&view);
}

void PlinthViewController::didReceiveMemoryWarning()
{
    Plinth::AppEvents::GetInstance()->OnMemoryWarning.Dispatch(1);
}

// No GL objects are owned here: the view owns the default frame buffer.
void PlinthViewController::setupGL()
{
    if (m_view != nullptr && m_view->HasContext())
        m_view->MakeCurrent();
}

void PlinthViewController::tearDownGL()
{
    if (m_view != nullptr && m_view->HasContext())
        m_view->MakeCurrent();
}

// Fetches the registered instance and caches it. A null result is not kept, so a game registered
// later is still found by the next call.
Plinth::PlinthGame* PlinthViewController::game()
{
    if (m_game == nullptr && !m_gameDestroyed)
        m_game = Plinth::PlinthGame::GetInstancePtr();
    return m_game;
}

// With updates from the first frame, the first update returns, the first draw shows the splash,
// and the second update runs start-up, removes the splash and steps the game at once.
void PlinthViewController::update()
{
    if (!m_initialised)
    {
        // The launch image is on screen for a frame before the start-up work runs, as a phone shows
        // it while the game starts: the first update only lets the splash be drawn.
        if (!m_splashDrawn)
            return;
        initialiseGame();
        dettachHoldingView();
    }
    if (game() != nullptr)
        Plinth::Main::PlinthFrameStepUpdate();
}

void PlinthViewController::draw()
{
    if (!m_initialised)
    {
        attachHoldingView();
        m_splashDrawn = true;
        return;
    }
    // A draw the platform makes without an update before it renders nothing.
    if (Plinth::Main::IsInsideStep())
        Plinth::Main::PlinthFrameStepRender();
}

void PlinthViewController::initialiseGame()
{
    // Start-up runs once; with no game registered it leaves m_initialised false, so a later update
    // tries again.
    if (m_initialised)
        return;
    Plinth::PlinthGame* theGame = game();
    if (theGame == nullptr)
        return;

    resetNativeResolution();
    Plinth::Timing::Init();
    theGame->SetVersion(m_bundleVersion.c_str());
    theGame->SetHardware(GetPlatformString(), FastHardware());
    theGame->SetLanguage(GetPlatformLanguage());

    // Before any file system exists: file systems may hand GL work to the display manager, which
    // decides by this id whether to queue it.
    Plinth::s_renderThreadID = Plinth::AbstractGenericThread::GetCurrentThreadID();

    Plinth::FileSystem_Direct* engineCache = new Plinth::FileSystem_Direct();
    FileManager::GetInstance()->SetEngineCache(engineCache);
    // Engine and game get separate folders below the caches path: "/tmp/c" gives "/tmp/c/engine/"
    // here and "/tmp/c/game/" for the game.
    engineCache->Initialise((m_cachesPath + "/engine/").c_str(), false);

    theGame->CreateFileSystems(m_bundlePath.c_str(), m_documentsPath.c_str(),
                               (m_cachesPath + "/game/").c_str());
    // The bundle files are read through the mounts just made.
    Plinth::Bundle::BundleManager::GetInstance().LoadBundleManager();

    Plinth::UserDeviceSettings::GetInstance()->LoadSettings();
    if (Plinth::DeviceProperties::m_instance == nullptr)
        Plinth::DeviceProperties::Init();
    if (Plinth::DeviceProperties::m_instance != nullptr)
        Plinth::DeviceProperties::m_instance->LoadUserSettings();
    // The libraries below reach the device language, the shaper and the vector images through these.
    Plinth::RegisterEngineInterfaces();

    theGame->SystemInit(0, nullptr);
    theGame->GameInit(0, nullptr);
    // Set last, so that resignActive and becameActive leave the game alone until both its init
    // calls have returned.
    m_initialised = true;
}

void PlinthViewController::destroyGame()
{
    // The systems and the bundle manager are shut down while the game object still exists; it is
    // ended and deleted after them.
    SystemManager::m_instance.QuitGame();
    Plinth::Bundle::BundleManager::GetInstance().Destroy();
    if (m_game != nullptr)
    {
        m_game->End();
        delete m_game;
    }
    m_game = nullptr;
    // The game's own instance pointer still names the deleted object; never fetch it again.
    m_gameDestroyed = true;
}

void PlinthViewController::resignActive()
{
    if (m_paused)
        return;
    // Before start-up only the flag changes. A repeated call returns above, so the game is not
    // paused twice in a row.
    if (m_initialised && m_game != nullptr)
    {
        m_game->Paused();
        Plinth::AppEvents::GetInstance()->OnResignActive.Dispatch();
    }
    m_paused = true;
}

void PlinthViewController::becameActive()
{
    if (!m_paused)
        return;
    // Cleared before the game and the listeners are told, so isPaused() is already false inside
    // their handlers.
    m_paused = false;
    if (m_initialised && m_game != nullptr)
    {
        m_game->UnPaused();
        Plinth::AppEvents::GetInstance()->OnBecomeActive.Dispatch();
    }
}

// Sorts the screen mode's sides and orders them to match the view's bounds, whichever way the mode
// is reported. A 640 x 960 mode under 480 x 320 bounds gives 960 x 640; square bounds take the
// portrait order.
void PlinthViewController::resetNativeResolution()
{
    if (m_view == nullptr)
        return;
    const int modeWidth = m_view->GetScreenModeWidth();
    const int modeHeight = m_view->GetScreenModeHeight();
    const int larger = modeWidth > modeHeight ? modeWidth : modeHeight;
    const int smaller = modeWidth > modeHeight ? modeHeight : modeWidth;
    if (m_view->GetBoundsWidth() > m_view->GetBoundsHeight())
        Plinth::DisplayManager::GetInstance()->SetNativeResolution(larger, smaller);
    else
        Plinth::DisplayManager::GetInstance()->SetNativeResolution(smaller, larger);
}

void PlinthViewController::touchEvent(const PlinthTouch* touches, unsigned int count)
{
    Plinth::TouchInputDevice* device = Plinth::TouchInputDevice::GetInstance();
    if (device == nullptr || touches == nullptr || m_view == nullptr)
        return;
    const float width = m_view->GetBoundsWidth();
    const float height = m_view->GetBoundsHeight();
    // A view without an area has no positions to report.
    if (!(width > 0.0f) || !(height > 0.0f))
        return;
    for (unsigned int i = 0; i < count; ++i)
    {
        const PlinthTouch& touch = touches[i];
        // A cancelled touch counts as lifted, just like an ended one; every other phase is down.
        const bool down = touch.m_phase != PlinthTouch::Ended && touch.m_phase != PlinthTouch::Cancelled;
        // Positions go out as fractions of the view: x 120 in a 480-point width becomes 0.25. They
        // are not clamped, so a touch outside the bounds falls outside 0 to 1.
        device->TouchEventRecieved(touch.m_id, down, touch.m_x / width, touch.m_y / height, 0.0f);
    }
}

void PlinthViewController::attachHoldingView()
{
    // Each draw before start-up comes through here; the view already standing is kept, so the
    // image is loaded once.
    if (m_splashScreen != nullptr)
        return;
    m_splashScreen = new PlinthSplashScreenView();
    m_splashScreen->init();
    m_splashScreen->addToView(m_view);
}

void PlinthViewController::dettachHoldingView()
{
    if (m_splashScreen == nullptr)
        return;
    // The host draws the splash over every frame until it is removed, so removal has to come
    // before the delete.
    m_splashScreen->removeFromSuperview();
    delete m_splashScreen;
    m_splashScreen = nullptr;
}

bool PlinthViewController::shouldAutorotateToInterfaceOrientation(int orientation)
{
    game();
    return Plinth::IsOrientationSupported(Plinth::ToEngineOrientation(orientation));
}

bool PlinthViewController::shouldAutorotate()
{
    game();
    return Plinth::AreAnyOrientationsSupported();
}

unsigned int PlinthViewController::supportedInterfaceOrientations()
{
    game();
    return Plinth::GetSupportedOrientations();
}

void PlinthViewController::willRotateToInterfaceOrientation(int orientation, double duration)
{
    // Sent before m_rotationTarget changes, so interfaceOrientation() still gives the old
    // orientation; the other way round, both arguments would be the new one.
    Plinth::SendOrientationWillChange(orientation, interfaceOrientation(), duration);
    m_rotationTarget = orientation;
}

void PlinthViewController::didRotateFromInterfaceOrientation(int fromOrientation)
{
    // Cleared first, so the orientation reported below is read from the view's bounds again.
    m_rotationTarget = -1;
    Plinth::SendOrientationDidChange(interfaceOrientation(), fromOrientation);
}

int PlinthViewController::interfaceOrientation() const
{
    // Platform orientation values are taken as zero or above; -1 means no rotation is under way.
    if (m_rotationTarget >= 0)
        return m_rotationTarget;
    // Bounds of 480 x 320 give landscape right; 320 x 480, a square view or no view give portrait.
    if (m_view != nullptr && m_view->GetBoundsWidth() > m_view->GetBoundsHeight())
        return Plinth::PlatformOrientation::LandscapeRight;
    return Plinth::PlatformOrientation::Portrait;
}

