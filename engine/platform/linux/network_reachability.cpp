#include "engine/platform/linux/network_reachability.h"

#include <ifaddrs.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <map>

namespace Plinth
{
namespace Linux
{
namespace
{
std::atomic<int> g_forcedStatus{-1};

int OpenNoticeSocket()
{
    const int fd = socket(AF_NETLINK, SOCK_RAW | SOCK_NONBLOCK | SOCK_CLOEXEC, NETLINK_ROUTE);
    if (fd < 0)
        return -1;
    sockaddr_nl address{};
    address.nl_family = AF_NETLINK;
    address.nl_groups = RTMGRP_LINK | RTMGRP_IPV4_IFADDR | RTMGRP_IPV6_IFADDR;
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0)
    {
        close(fd);
        return -1;
    }
    return fd;
}
} // namespace

int ReachabilityFromInterfaces(const std::vector<NetworkInterfaceState>& interfaces)
{
    for (const NetworkInterfaceState& state : interfaces)
    {
        const unsigned int wanted = IFF_UP | IFF_RUNNING;
        if ((state.m_flags & IFF_LOOPBACK) == 0 && (state.m_flags & wanted) == wanted && state.m_hasAddress)
            return kReachabilityViaWiFi;
    }
    return kReachabilityNotReachable;
}

void SetForcedReachability(int status)
{
    g_forcedStatus.store(status >= kReachabilityNotReachable && status <= kReachabilityViaMobile ? status
                                                                                                 : -1);
}

void ClearForcedReachability()
{
    g_forcedStatus.store(-1);
}

int GetForcedReachability()
{
    return g_forcedStatus.load();
}

bool NetworkReachabilityMonitor::ReadSystemInterfaces(std::vector<NetworkInterfaceState>& out, void*)
{
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0)
        return false;
    // getifaddrs gives one entry per address (and one without for each link); fold them per name.
    std::map<std::string, NetworkInterfaceState> byName;
    for (const ifaddrs* entry = list; entry != nullptr; entry = entry->ifa_next)
    {
        if (entry->ifa_name == nullptr)
            continue;
        NetworkInterfaceState& state = byName[entry->ifa_name];
        state.m_name = entry->ifa_name;
        state.m_flags |= entry->ifa_flags;
        if (entry->ifa_addr != nullptr &&
            (entry->ifa_addr->sa_family == AF_INET || entry->ifa_addr->sa_family == AF_INET6))
            state.m_hasAddress = true;
    }
    freeifaddrs(list);
    out.clear();
    for (auto& [name, state] : byName)
        out.push_back(std::move(state));
    return true;
}

NetworkReachabilityMonitor* NetworkReachabilityMonitor::Create(InterfaceReader reader, void* context)
{
    NetworkReachabilityMonitor* monitor = new NetworkReachabilityMonitor;
    monitor->m_reader = reader != nullptr ? reader : &ReadSystemInterfaces;
    monitor->m_context = context;
    // Open the notices before the first read so a change between the two is not missed.
    if (reader == nullptr)
        monitor->m_socket = OpenNoticeSocket();
    if (!monitor->Refresh())
    {
        delete monitor;
        return nullptr;
    }
    return monitor;
}

NetworkReachabilityMonitor::~NetworkReachabilityMonitor()
{
    if (m_socket >= 0)
        close(m_socket);
}

int NetworkReachabilityMonitor::GetStatus()
{
    if (m_socket < 0 || DrainNotices())
        Refresh();
    return m_status;
}

bool NetworkReachabilityMonitor::Refresh()
{
    std::vector<NetworkInterfaceState> interfaces;
    if (!m_reader(interfaces, m_context))
        return false;
    m_status = ReachabilityFromInterfaces(interfaces);
    return true;
}

// True when any notice was waiting. Bounded: a flood of notices is read at most this many times
// per query, and the rest wait for the next one.
bool NetworkReachabilityMonitor::DrainNotices()
{
    bool any = false;
    char buffer[8192];
    for (int i = 0; i < 64; ++i)
    {
        const ssize_t got = recv(m_socket, buffer, sizeof(buffer), MSG_DONTWAIT);
        if (got > 0)
        {
            any = true;
            continue;
        }
        // An overrun socket lost notices: the interfaces are read again all the same.
        if (got < 0 && errno == ENOBUFS)
        {
            any = true;
            continue;
        }
        break;
    }
    return any;
}

} // namespace Linux
} // namespace Plinth
