#pragma once

#include "engine/platform/plinth_view.h"

#include <string>

namespace Plinth
{
class PlinthGame;
}
class PlinthSplashScreenView;

// Turns the platform view's update and draw callbacks into the engine's frame step, runs the
// one-time start-up of engine and game inside the first update, hands touches to the touch device
// and shuts the game down. Main thread only, which is also the render thread.
class PlinthViewController
{
public:
    PlinthViewController();
    ~PlinthViewController();

    PlinthViewController(const PlinthViewController&) = delete;
    PlinthViewController& operator=(const PlinthViewController&) = delete;

    // The first controller that woke or loaded its view; cleared when that one goes.
    static PlinthViewController* mainInstance();

    // Where start-up mounts from: the application bundle, the documents folder and the system
    // caches folder. Set by the host before the first frame.
    void setFolders(const char* bundlePath, const char* documentsPath, const char* cachesPath);
    // The bundle's build version, handed to the game at start-up.
    void setBundleVersion(const char* version);
    // The main bundle's folder: what start-up mounts as the bundle and where the launch images lie.
    const std::string& bundlePath() const { return m_bundlePath; }

    void awakeFromNib();
    void viewDidLoad(PlinthView* view);
    void didReceiveMemoryWarning();
    bool prefersStatusBarHidden() const { return true; }

    // The frame callbacks, 60 times a second while not paused.
    void update();
    void draw();

    void touchesBegan(const PlinthTouch* touches, unsigned int count) { touchEvent(touches, count); }
    void touchesMoved(const PlinthTouch* touches, unsigned int count) { touchEvent(touches, count); }
    void touchesEnded(const PlinthTouch* touches, unsigned int count) { touchEvent(touches, count); }
    void touchesCancelled(const PlinthTouch* touches, unsigned int count) { touchEvent(touches, count); }
    void touchEvent(const PlinthTouch* touches, unsigned int count);

    // The host's view does not outlive the host's run, which ends after termination: the GL
    // teardown runs then and the view is forgotten.
    void releaseView();

    void initialiseGame();
    void destroyGame();
    void resignActive();
    void becameActive();
    void resetNativeResolution();
    bool isGameInitialised() const { return m_initialised; }

    // Creates the game object on first use.
    Plinth::PlinthGame* game();

    // While paused the platform calls neither update nor draw.
    bool isPaused() const { return m_paused; }
    int preferredFramesPerSecond() const { return m_preferredFramesPerSecond; }
    PlinthView* view() const { return m_view; }

    // The host's view has loaded (through PlinthHostEvents). The view's folders and the bundle
    // version come from the running application, when there is one.
    void ViewDidLoad(Plinth::Linux::View& view);

    // The splash view stands over the GL view until start-up has finished.
    void attachHoldingView();
    void dettachHoldingView();
    bool isHoldingViewShown() const { return m_splashScreen != nullptr; }
    // The splash view while one is shown, else null.
    PlinthSplashScreenView* splashScreen() const { return m_splashScreen; }

    // Rotation, in the platform's orientation values.
    bool shouldAutorotateToInterfaceOrientation(int orientation);
    bool shouldAutorotate();
    unsigned int supportedInterfaceOrientations();
    void willRotateToInterfaceOrientation(int orientation, double duration);
    void didRotateFromInterfaceOrientation(int fromOrientation);
    // Landscape right when the view is wider than tall (the platform's first landscape), else
    // portrait.
    int interfaceOrientation() const;

private:
    void setupGL();
    void tearDownGL();

    PlinthView* m_view = nullptr;
    Plinth::PlinthGame* m_game = nullptr;
    bool m_initialised = false;
    // Set by the first draw before start-up, which puts the launch image on screen.
    bool m_splashDrawn = false;
    bool m_gameDestroyed = false;
    bool m_paused = false;
    PlinthSplashScreenView* m_splashScreen = nullptr;
    int m_preferredFramesPerSecond = 0;
    // Between a will-rotate and its did-rotate the platform reports the new orientation.
    int m_rotationTarget = -1;
    std::string m_bundlePath;
    std::string m_documentsPath;
    std::string m_cachesPath;
    std::string m_bundleVersion;
};
