#include "engine/shell/plinth_host_events.h"

#include "engine/core/type_info.h"
#include "engine/platform/keyboard.h"
#include "engine/shell/plinth_app_delegate.h"
#include "engine/shell/plinth_view_controller.h"

PLINTH_SOURCE_FILE_TYPE_IDS()

PlinthHostEvents::PlinthHostEvents(PlinthAppDelegate& delegate, PlinthViewController& controller)
    : m_delegate(delegate), m_controller(controller)
{
}

bool PlinthHostEvents::DidFinishLaunching(Plinth::Linux::Application& application,
                                          const Plinth::Linux::LaunchOptions& options)
{
    return m_delegate.DidFinishLaunching(application, options);
}

void PlinthHostEvents::ViewDidLoad(Plinth::Linux::View& view)
{
    m_controller.ViewDidLoad(view);
}

bool PlinthHostEvents::IsPaused() const
{
    return m_controller.isPaused();
}

void PlinthHostEvents::Update()
{
    m_controller.update();
}

void PlinthHostEvents::Draw()
{
    m_controller.draw();
}

void PlinthHostEvents::Touches(const Plinth::Linux::Touch* touches, unsigned int count)
{
    m_controller.touchEvent(touches, count);
}

void PlinthHostEvents::OnKey(const Plinth::Linux::KeyEvent& event)
{
    Plinth::HandleHostKey(event);
}

void PlinthHostEvents::OnText(const char* utf8)
{
    Plinth::HandleHostText(utf8);
}

void PlinthHostEvents::WillResignActive()
{
    m_delegate.applicationWillResignActive();
}

void PlinthHostEvents::DidBecomeActive()
{
    m_delegate.applicationDidBecomeActive();
}

void PlinthHostEvents::DidEnterBackground()
{
    m_delegate.applicationDidEnterBackground();
}

void PlinthHostEvents::WillEnterForeground()
{
    m_delegate.applicationWillEnterForeground();
}

void PlinthHostEvents::DidReceiveMemoryWarning()
{
    m_controller.didReceiveMemoryWarning();
}

bool PlinthHostEvents::OpenURL(const char* url)
{
    return m_delegate.openURL(url, nullptr);
}

void PlinthHostEvents::WillTerminate()
{
    m_delegate.applicationWillTerminate();
}
