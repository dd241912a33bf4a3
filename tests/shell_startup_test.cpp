// Drives the application delegate and view controller the way the host does, with a test game
// that records what it sees, and checks the order of start-up, the frame and the life cycle.

#include "engine/bundles/bundle_manager.h"
#include "engine/core/file_manager.h"
#include "engine/core/file_system.h"
#include "engine/core/thread.h"
#include "engine/core/user_device_settings.h"
#include "engine/platform/app_events.h"
#include "engine/platform/device_properties.h"
#include "engine/platform/main_view.h"
#include "engine/platform/touch_input_device.h"
#include "engine/render/display_manager.h"
#include "engine/shell/plinth_app_delegate.h"
#include "engine/shell/plinth_game.h"
#include "engine/shell/plinth_view_controller.h"
#include "engine/shell/system_manager.h"
#include "tests/fake_view.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <pthread.h>
#include <string>
#include <vector>

namespace
{
// The game's callbacks and the event listeners append to this one list, so it also shows their
// order relative to each other. The test clears it between phases, and each comparison then covers
// only what happened since.
std::vector<std::string> g_trace;
// Counted outside the game because the count is read after the game has been deleted.
int g_gamesDeleted = 0;

void Trace(const std::string& step)
{
    g_trace.push_back(step);
}

// The bundle tree is built between the game's file systems and the device settings, and gone
// before the game ends.
const char* BundleTreeState()
{
    return Plinth::Bundle::BundleManager::GetInstance().GetRoot() != nullptr ? "built" : "none";
}

// Writes a line for each call the shell makes, with the state that should hold at that moment.
// Time steps are reduced to 1 for positive and 0 otherwise, so the expected lines do not depend on
// how long a frame took.
class TraceGame : public Plinth::PlinthGame
{
public:
    ~TraceGame() override { ++g_gamesDeleted; }

    void CreateFileSystems(const char* bundle, const char* documents, const char* cache, const char*) override
    {
        const Plinth::DisplayManager* display = Plinth::DisplayManager::GetInstance();
        Trace("native " + std::to_string(display->GetNativeWidth()) + "x" +
              std::to_string(display->GetNativeHeight()));
        // Everything start-up hands the game before its file systems must already be in place.
        Trace(std::string("files version=") + GetVersionText() + " hardware=" + GetHardware() +
              (IsFastHardware() ? " fast" : "") + " language=" + GetLanguage() + " renderThread=" +
              (pthread_equal(Plinth::s_renderThreadID, pthread_self()) ? "main" : "other") +
              " engineCache=" + (FileManager::GetInstance()->GetEngineCache() != nullptr ? "set" : "none"));
        Trace(std::string("paths ") + bundle + "|" + documents + "|" + cache);
        Trace(std::string("bundle tree ") + BundleTreeState());
    }
    using Plinth::PlinthGame::CreateFileSystems;

    void SystemInit(int argc, const char** argv) override
    {
        // The argv part is added only for a null pointer, so the expected "argc=0 argv=null"
        // checks both arguments.
        Trace(std::string("SystemInit argc=") + std::to_string(argc) + (argv == nullptr ? " argv=null" : "") +
              " settings=" + (Plinth::UserDeviceSettings::GetInstance()->IsLoaded() ? "loaded" : "no") +
              " device=" + (Plinth::DeviceProperties::m_instance != nullptr ? "yes" : "no") + " bundles=" +
              BundleTreeState());
        SystemManager::m_instance.Init();
    }
    void GameInit(int argc, const char** argv) override
    {
        Trace(std::string("GameInit argc=") + std::to_string(argc) + (argv == nullptr ? " argv=null" : ""));
    }
    void UpdateBundleManager(float dt) override
    {
        Trace("bundles dt=" + std::to_string(dt > 0.0f ? 1 : 0));
        // The base version still has to run, since this override only adds the trace line and the
        // real bundle work is done there.
        Plinth::PlinthGame::UpdateBundleManager(dt);
    }
    void Update(float dt) override { Trace("update dt=" + std::to_string(dt > 0.0f ? 1 : 0)); }
    // Drawn inside the frame the display began; the frame is over once the draw callback returns.
    void Draw(float) override
    {
        Trace(Plinth::DisplayManager::GetInstance()->IsInFrame() ? "draw in frame" : "draw");
    }
    void Paused() override { Trace("Paused"); }
    void UnPaused() override { Trace("UnPaused"); }
    void End() override { Trace(std::string("End bundles=") + BundleTreeState()); }
    bool WantsBackgroundFrames() override
    {
        Trace("WantsBackgroundFrames");
        // The first test keeps the counter from dropping below zero. Starting at 2, the answers
        // are yes (1 left), yes (0 left), then no for as long as nobody sets it again.
        return m_backgroundFramesLeft > 0 && m_backgroundFramesLeft-- > 0;
    }

    int m_backgroundFramesLeft = 0;
};

// Lets the test reach the members of the installed game. The game is deleted at termination, so
// after that the pointer serves only for comparing addresses.
TraceGame* g_game = nullptr;

std::string MakeTempFolder()
{
    char pattern[] = "/tmp/shell-startup-XXXXXX";
    const char* made = mkdtemp(pattern);
    return made != nullptr ? made : "/tmp";
}

void OnResign()
{
    Trace("event resign");
}
void OnBecome()
{
    Trace("event become");
}
void OnBackground()
{
    Trace("event background");
}
void OnForeground()
{
    Trace("event foreground");
}
void OnMemory(int level)
{
    Trace("event memory " + std::to_string(level));
}
} // namespace

namespace
{
// GoogleTest calls SetUp after main has started and before the first test, so the game is
// constructed once static initialisation is over and is installed before any delegate asks for it.
class RegisterTraceGame : public ::testing::Environment
{
public:
    void SetUp() override { Plinth::PlinthGame::SetInstance(g_game = new TraceGame()); }
};
::testing::Environment* const g_registerTraceGame = ::testing::AddGlobalTestEnvironment(new RegisterTraceGame);
} // namespace

// The phases build on each other: each one starts from the state the previous one left in the
// delegate, the controller and the game, so they cannot be reordered or run singly.
TEST(ShellStartUp, LifeCycleFromLaunchToTermination)
{
    Plinth::AppEvents* events = Plinth::AppEvents::GetInstance();
    events->OnResignActive.Add(&OnResign);
    events->OnBecomeActive.Add(&OnBecome);
    events->OnEnterBackground.Add(&OnBackground);
    events->OnEnterForeground.Add(&OnForeground);
    events->OnMemoryWarning.Add(&OnMemory);

    // The facts must be set before start-up reads them. They come back in the "files" line of the
    // trace, where "iPad4,1" has become "iPad Air" and counts as fast hardware, and the language
    // is "fr".
    Plinth::DeviceMachineFacts facts;
    facts.m_machine = "iPad4,1";
    facts.m_language = "fr";
    Plinth::SetDeviceMachineFacts(facts);

    const std::string root = MakeTempFolder();
    PlinthAppDelegate delegate;
    FakeView view;
    {
        PlinthViewController controller;
        controller.setFolders((root + "/bundle").c_str(), (root + "/documents").c_str(),
                              (root + "/caches").c_str());
        controller.setBundleVersion("2.3.0");
        EXPECT_TRUE(delegate.didFinishLaunchingWithOptions(nullptr));
        controller.viewDidLoad(&view);
        EXPECT_EQ(&controller, PlinthViewController::mainInstance());
        EXPECT_EQ(&controller, delegate.viewController());
        EXPECT_EQ(60, controller.preferredFramesPerSecond());
        EXPECT_TRUE(view.HasContext());
        // This is twice the view's own size in each direction: the touch test below shows the same
        // kind of view to be 480 by 320.
        EXPECT_EQ(960, GetRenderResolutionWidth());
        EXPECT_EQ(640, GetRenderResolutionHeight());
        EXPECT_EQ(30u, delegate.supportedInterfaceOrientationsForWindow());

        // Before start-up: the draw shows the splash and renders nothing; background is ignored.
        delegate.applicationDidEnterBackground();
        controller.draw();
        EXPECT_TRUE(controller.isHoldingViewShown());
        // The listeners are already registered, so an empty trace shows that the early background
        // call reached neither them nor the game.
        EXPECT_TRUE(g_trace.empty());
        EXPECT_FALSE(delegate.isGameInitialised());

        // The first update starts everything up, then runs the first frame's update half.
        controller.update();
        EXPECT_FALSE(controller.isHoldingViewShown());
        EXPECT_TRUE(delegate.isGameInitialised());
        EXPECT_EQ(g_game, delegate.game());
        // Two orders are pinned here: the bundle tree is still missing when the file systems are
        // created but built by SystemInit, and the bundle update comes before the game's update.
        // Both steps are 0 because no earlier frame exists to measure from. No draw appears, since
        // update() runs only the update half.
        const std::vector<std::string> startUp = {
            "native 960x640",
            "files version=2.3.0 hardware=iPad Air fast language=fr renderThread=main engineCache=set",
            "paths " + root + "/bundle|" + root + "/documents|" + root + "/caches/game/",
            "bundle tree none",
            "SystemInit argc=0 argv=null settings=loaded device=yes bundles=built",
            "GameInit argc=0 argv=null",
            "bundles dt=0",
            "update dt=0",
        };
        EXPECT_EQ(startUp, g_trace);
        // The one caches folder given to the controller is split in two: the engine gets "engine/"
        // below it, and the game was handed "game/" in the trace above.
        EXPECT_STREQ((root + "/caches/engine/").c_str(),
                     FileManager::GetInstance()->GetEngineCache()->GetRootDirectory());
        g_trace.clear();

        controller.draw();
        EXPECT_EQ((std::vector<std::string>{"draw in frame"}), g_trace);
        // The display's frame is open while the game draws, as the trace line shows, and must be
        // closed again by the time the controller's draw returns.
        EXPECT_FALSE(Plinth::DisplayManager::GetInstance()->IsInFrame());
        g_trace.clear();

        // A draw with no update before it renders nothing.
        controller.draw();
        EXPECT_TRUE(g_trace.empty());

        // The second frame still sees no step; the third sees the first interval.
        Plinth::PThreadGenericThread::Yield(0, 2000000);
        controller.update();
        controller.draw();
        EXPECT_EQ((std::vector<std::string>{"bundles dt=0", "update dt=0", "draw in frame"}), g_trace);
        g_trace.clear();
        controller.update();
        controller.draw();
        // Entry 0 is the bundle update, so the game's update is entry 1. A trace that is too short
        // makes at() throw, which fails the test rather than reading past the end.
        EXPECT_EQ("update dt=1", g_trace.at(1));
        g_trace.clear();

        // Resigning twice pauses once; the platform stops the frame callbacks.
        delegate.applicationWillResignActive();
        delegate.applicationWillResignActive();
        EXPECT_TRUE(controller.isPaused());
        delegate.applicationDidBecomeActive();
        delegate.applicationDidBecomeActive();
        EXPECT_FALSE(controller.isPaused());
        // Four entries for four calls in two pairs: the repeated call of each pair adds nothing.
        // In both directions the game hears of the change before the listeners do.
        EXPECT_EQ((std::vector<std::string>{"Paused", "event resign", "UnPaused", "event become"}), g_trace);
        g_trace.clear();

        // Background frames run at 1/30 s while the game asks for them, with no draw.
        g_game->m_backgroundFramesLeft = 2;
        // Entering the background asks the game at once, which takes its counter from 2 to 1 and
        // starts the timer. The test then calls the timer's work by hand.
        delegate.applicationDidEnterBackground();
        EXPECT_TRUE(delegate.isBackgroundTimerRunning());
        delegate.doBackgroundFrame();
        EXPECT_TRUE(delegate.isBackgroundTimerRunning());
        // Each background frame updates first and asks afterwards. This one still updates, then
        // gets a no because the counter has reached 0, and the timer stops. That gives three
        // questions around two updates.
        delegate.doBackgroundFrame();
        EXPECT_FALSE(delegate.isBackgroundTimerRunning());
        delegate.applicationWillEnterForeground();
        delegate.applicationDidReceiveMemoryWarning();
        // No "bundles" line appears between the questions: a background frame calls the game's
        // Update without the bundle update that precedes it in a normal frame.
        EXPECT_EQ((std::vector<std::string>{"event background", "WantsBackgroundFrames", "update dt=1",
                                            "WantsBackgroundFrames", "update dt=1", "WantsBackgroundFrames",
                                            "event foreground", "event memory 1"}),
                  g_trace);
        g_trace.clear();

        // Termination ends and deletes the game once; later callbacks find no game.
        delegate.applicationWillTerminate();
        delegate.applicationWillTerminate();
        // One "End" for two calls shows that the second termination found nothing to end. The
        // bundle tree is already gone when the game hears of it.
        EXPECT_EQ((std::vector<std::string>{"End bundles=none"}), g_trace);
        EXPECT_EQ(1, g_gamesDeleted);
        EXPECT_EQ(nullptr, delegate.game());
        // Termination also lets go of the view, and the render size falls back to 0.
        EXPECT_EQ(nullptr, controller.view());
        EXPECT_EQ(0, GetRenderResolutionWidth());
        EXPECT_FALSE(SystemManager::m_instance.IsRunning());
        controller.update();
        controller.draw();
        // The trace was not cleared after termination, so the same single entry proves that the
        // late update and draw reached no game.
        EXPECT_EQ((std::vector<std::string>{"End bundles=none"}), g_trace);
        // The game's own instance pointer is not reset.
        EXPECT_EQ(static_cast<Plinth::PlinthGame*>(g_game), Plinth::PlinthGame::GetInstancePtr());
    }
    // The controller lives in the inner scope so that its destruction can be observed here: it
    // must withdraw itself as the main instance.
    EXPECT_EQ(nullptr, PlinthViewController::mainInstance());
    std::system(("rm -rf " + root).c_str());
}

namespace
{
// Keeps each event as text instead of passing it on to the base class. std::to_string prints six
// decimals, which is why the expected strings do.
class RecordingTouchDevice : public Plinth::TouchInputDevice
{
public:
    void TouchEventRecieved(uint64_t touchId, bool down, float x, float y, float time) override
    {
        m_seen.push_back(std::to_string(touchId) + (down ? " down " : " up ") + std::to_string(x) + " " +
                         std::to_string(y) + " " + std::to_string(time));
    }
    std::vector<std::string> m_seen;
};
} // namespace

// Positions are divided by the view's size, 480 by 320, without turning the y axis round: (240,
// 160) becomes (0.5, 0.5) and (120, 320) becomes (0.25, 1).
TEST(ShellTouches, NormalisedToTheViewWithEndedAndCancelledUp)
{
    FakeView view;
    PlinthViewController controller;
    controller.viewDidLoad(&view);
    const PlinthTouch touches[] = {
        {11, PlinthTouch::Began, 480.0f, 0.0f},     {12, PlinthTouch::Moved, 240.0f, 160.0f},
        {13, PlinthTouch::Stationary, 0.0f, 80.0f}, {14, PlinthTouch::Ended, 120.0f, 320.0f},
        {15, PlinthTouch::Cancelled, 0.0f, 0.0f},
    };
    // The instance is shared by the whole process while the recording device is local to this
    // test, so the earlier one is put back before the device goes out of scope.
    Plinth::TouchInputDevice* previous = Plinth::TouchInputDevice::GetInstance();

    // Without a device nothing happens.
    Plinth::TouchInputDevice::SetInstance(nullptr);
    // These touches are dropped, not kept for later: the device installed next sees only the six
    // events of the two calls that follow.
    controller.touchesBegan(touches, 5);

    RecordingTouchDevice device;
    Plinth::TouchInputDevice::SetInstance(&device);
    // All five phases go through the one method, which shows that up or down follows from each
    // touch's phase and not from the method called. Began, Moved and Stationary give down, Ended
    // and Cancelled give up.
    controller.touchesBegan(touches, 5);
    controller.touchesCancelled(touches + 4, 1);
    Plinth::TouchInputDevice::SetInstance(previous);
    EXPECT_EQ(
        (std::vector<std::string>{"11 down 1.000000 0.000000 0.000000", "12 down 0.500000 0.500000 0.000000",
                                  "13 down 0.000000 0.250000 0.000000", "14 up 0.250000 1.000000 0.000000",
                                  "15 up 0.000000 0.000000 0.000000", "15 up 0.000000 0.000000 0.000000"}),
        device.m_seen);
}

TEST(ShellView, AContextThatCannotBeMadeIsLoggedAndTheShellGoesOn)
{
    FakeView view;
    // Must be set before viewDidLoad, which is where the context is requested.
    view.m_contextPossible = false;
    PlinthViewController controller;
    controller.viewDidLoad(&view);
    EXPECT_FALSE(view.HasContext());
    // With no context there is nothing to make current, so the view must not be asked to. The
    // frame rate checked next shows that viewDidLoad still set up the controller.
    EXPECT_EQ(0, view.m_makeCurrentCalls);
    EXPECT_EQ(60, controller.preferredFramesPerSecond());
}
