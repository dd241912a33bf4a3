#include "engine/platform/linux/stop_signals.h"

namespace Plinth
{
namespace Linux
{
namespace
{
volatile std::sig_atomic_t s_stopSignalled = 0;

void StopSignalled(int)
{
    s_stopSignalled = 1;
    // sigaction is async-signal-safe; both signals go, since a user's second try may be the other.
    struct sigaction fallback = {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    sigaction(SIGINT, &fallback, nullptr);
    sigaction(SIGTERM, &fallback, nullptr);
}
} // namespace

StopSignals::StopSignals()
{
    s_stopSignalled = 0;
    struct sigaction action = {};
    action.sa_handler = &StopSignalled;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, &m_previousInterrupt);
    sigaction(SIGTERM, &action, &m_previousTerminate);
}

StopSignals::~StopSignals()
{
    sigaction(SIGINT, &m_previousInterrupt, nullptr);
    sigaction(SIGTERM, &m_previousTerminate, nullptr);
}

bool StopSignals::TakeRequest()
{
    if (s_stopSignalled == 0)
        return false;
    s_stopSignalled = 0;
    return true;
}
} // namespace Linux
} // namespace Plinth
