#include "engine/platform/linux/screenshot_signal.h"

namespace Plinth
{
namespace Linux
{
namespace
{
volatile std::sig_atomic_t s_screenshotAsked = 0;

void ScreenshotAsked(int)
{
    s_screenshotAsked = 1;
}
} // namespace

ScreenshotSignal::ScreenshotSignal()
{
    s_screenshotAsked = 0;
    struct sigaction action = {};
    action.sa_handler = &ScreenshotAsked;
    sigemptyset(&action.sa_mask);
    // A driver's request must not break off a blocking call of the frame (a file read, a wait).
    action.sa_flags = SA_RESTART;
    sigaction(SIGUSR1, &action, &m_previous);
}

ScreenshotSignal::~ScreenshotSignal()
{
    sigaction(SIGUSR1, &m_previous, nullptr);
}

bool ScreenshotSignal::TakeRequest()
{
    if (s_screenshotAsked == 0)
        return false;
    s_screenshotAsked = 0;
    return true;
}
} // namespace Linux
} // namespace Plinth
