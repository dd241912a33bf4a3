#pragma once

#include <csignal>

namespace Plinth
{
namespace Linux
{
// SIGUSR1 while a run lasts asks for a picture of the next frame drawn, in either host: a driver of
// the window (or a developer at a shell) keeps what a screen looked like without an X tool, read
// back from the same buffer the headless host saves its frames from. Requests that come faster
// than frames are drawn make one picture. The handler before is put back when the object goes.
class ScreenshotSignal
{
public:
    ScreenshotSignal();
    ~ScreenshotSignal();
    ScreenshotSignal(const ScreenshotSignal&) = delete;
    ScreenshotSignal& operator=(const ScreenshotSignal&) = delete;

    // True once for each picture asked for.
    static bool TakeRequest();

private:
    struct sigaction m_previous = {};
};
} // namespace Linux
} // namespace Plinth
