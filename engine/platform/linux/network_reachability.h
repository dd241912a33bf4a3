#pragma once

// Whether the machine can reach the internet, as far as its interfaces tell: reachable (as over
// Wi-Fi) when a non-loopback interface is up and running with an address, not reachable
// otherwise. A Linux machine has no mobile-network link, so 2 never comes from here, only from a
// forced status. Change notices come from a route-netlink socket that is drained, without
// waiting, on each query; where the socket cannot be opened every query reads the interfaces.

#include <string>
#include <vector>

namespace Plinth
{
namespace Linux
{

constexpr int kReachabilityNotReachable = 0;
constexpr int kReachabilityViaWiFi = 1;
constexpr int kReachabilityViaMobile = 2;

struct NetworkInterfaceState
{
    std::string m_name;
    unsigned int m_flags = 0;  // IFF_* flags
    bool m_hasAddress = false; // an IPv4 or IPv6 address is assigned
};

// The status the rule above gives for a list of interfaces.
int ReachabilityFromInterfaces(const std::vector<NetworkInterfaceState>& interfaces);

// For tests and scripted runs: every reachability query answers this status (0, 1 or 2) until
// it is cleared. Anything outside 0 to 2 clears it.
void SetForcedReachability(int status);
void ClearForcedReachability();
// The forced status, or -1 when none is set.
int GetForcedReachability();

class NetworkReachabilityMonitor
{
public:
    // Reads the machine's interfaces into the list; false when they cannot be read.
    using InterfaceReader = bool (*)(std::vector<NetworkInterfaceState>& out, void* context);

    // Null when the interfaces cannot be read at all. With a reader of its own (tests), the
    // monitor opens no socket and asks the reader on every query.
    static NetworkReachabilityMonitor* Create(InterfaceReader reader = nullptr, void* context = nullptr);
    ~NetworkReachabilityMonitor();
    NetworkReachabilityMonitor(const NetworkReachabilityMonitor&) = delete;
    NetworkReachabilityMonitor& operator=(const NetworkReachabilityMonitor&) = delete;

    // Takes any change notices that have arrived, then answers the stored status.
    int GetStatus();

    static bool ReadSystemInterfaces(std::vector<NetworkInterfaceState>& out, void* context);

private:
    NetworkReachabilityMonitor() = default;
    bool Refresh();
    bool DrainNotices();

    InterfaceReader m_reader = nullptr;
    void* m_context = nullptr;
    int m_socket = -1;
    int m_status = kReachabilityNotReachable;
};

} // namespace Linux
} // namespace Plinth
