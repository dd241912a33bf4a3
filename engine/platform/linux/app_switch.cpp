/*
 * Keeps the asked focus changes first in, first out, so away then back is delivered in that order;
 * taking from an empty queue leaves the caller's value untouched.
 */
#include "engine/platform/linux/app_switch.h"

#include <deque>

namespace Plinth
{
namespace Linux
{
namespace
{
std::deque<bool>& Waiting()
{
    static std::deque<bool> s_waiting;
    return s_waiting;
}
} // namespace

void RequestAppSwitch(bool away)
{
    Waiting().push_back(away);
}

bool TakeAppSwitch(bool& away)
{
    std::deque<bool>& waiting = Waiting();
    if (waiting.empty())
        return false;
    away = waiting.front();
    waiting.pop_front();
    return true;
}

void ClearAppSwitches()
{
    Waiting().clear();
}
} // namespace Linux
} // namespace Plinth
