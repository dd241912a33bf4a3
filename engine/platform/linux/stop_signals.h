#pragma once

#include <csignal>

namespace Plinth
{
namespace Linux
{
// Ctrl-C and a polite kill while a run lasts: the first one asks the run to end through the game's
// termination; the handlers go back to the default action at once, so a second signal ends the
// process even when the loop that would see the request never comes round (a hung frame). The
// handlers before are put back when the object goes (a process may hold several runs).
class StopSignals
{
public:
    StopSignals();
    ~StopSignals();
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

    // True once for each request a signal made.
    static bool TakeRequest();

private:
    struct sigaction m_previousInterrupt = {};
    struct sigaction m_previousTerminate = {};
};
} // namespace Linux
} // namespace Plinth
