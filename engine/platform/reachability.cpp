#include "engine/platform/reachability.h"

#include "engine/platform/linux/network_reachability.h"

namespace Plinth
{

int Reachability::ReachabilityForInternetConnection()
{
    // Kept until the process ends, as the notices it listens to are.
    static Linux::NetworkReachabilityMonitor* monitor = nullptr;
    const int forced = Linux::GetForcedReachability();
    if (monitor == nullptr)
        monitor = Linux::NetworkReachabilityMonitor::Create();
    if (forced >= 0)
        return forced;
    return monitor != nullptr ? monitor->GetStatus() : NotReachable;
}

} // namespace Plinth
