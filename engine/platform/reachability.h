#pragma once

namespace Plinth
{
namespace Reachability
{
enum Status : int
{
    NotReachable = 0,
    ReachableViaWiFi = 1, // Wi-Fi or another link that needs no mobile network
    ReachableViaWWAN = 2, // the mobile network
};

// Callers treat 0 as offline and anything else as online. The first call starts one monitor for
// the life of the process; when it cannot be started the answer is 0 and the next call tries
// again. Main thread only.
int ReachabilityForInternetConnection();
} // namespace Reachability
} // namespace Plinth
