#pragma once

#include "engine/platform/linux/host_events.h"

class PlinthAppDelegate;
class PlinthViewController;

// The one receiver of the host's events: the life cycle goes to the application delegate, the
// frame loop, touches and memory warnings to the view controller, and typing to the platform's
// keyboard. Main thread only.
class PlinthHostEvents : public Plinth::Linux::IHostEvents
{
public:
    PlinthHostEvents(PlinthAppDelegate& delegate, PlinthViewController& controller);

    bool DidFinishLaunching(Plinth::Linux::Application& application,
                            const Plinth::Linux::LaunchOptions& options) override;
    void ViewDidLoad(Plinth::Linux::View& view) override;

    bool IsPaused() const override;
    void Update() override;
    void Draw() override;

    void Touches(const Plinth::Linux::Touch* touches, unsigned int count) override;
    void OnKey(const Plinth::Linux::KeyEvent& event) override;
    void OnText(const char* utf8) override;

    void WillResignActive() override;
    void DidBecomeActive() override;
    void DidEnterBackground() override;
    void WillEnterForeground() override;

    // The view controller raises it; the delegate has nothing of its own to free.
    void DidReceiveMemoryWarning() override;
    bool OpenURL(const char* url) override;
    void WillTerminate() override;

private:
    PlinthAppDelegate& m_delegate;
    PlinthViewController& m_controller;
};
