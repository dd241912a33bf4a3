/*
 * Checks how interface lists become a status, how a monitor follows changes, and how a forced
 * status overrides the machine. FakeMachine replaces the system reader, so its flags decide what a
 * monitor sees. The last test uses process-wide state, so it has to clear the forced status before
 * it asks the real machine.
 */
#include "engine/platform/reachability.h"

#include "engine/platform/linux/network_reachability.h"

#include <gtest/gtest.h>

#include <net/if.h>

#include <memory>

namespace
{
using namespace Plinth;
using Linux::NetworkInterfaceState;

TEST(Reachability, InterfacesDecideTheStatus)
{
    const unsigned int upRunning = IFF_UP | IFF_RUNNING;
    // An interface counts only when it is up, running, has an address and is not loopback. One
    // that qualifies is enough, so a dead eth0 beside a working wlan0 still gives 1.
    const struct
    {
        std::vector<NetworkInterfaceState> m_interfaces;
        int m_status;
    } cases[] = {
        {{}, 0},
        {{{"lo", upRunning | IFF_LOOPBACK, true}}, 0},
        {{{"lo", upRunning | IFF_LOOPBACK, true}, {"eth0", upRunning, true}}, 1},
        {{{"eth0", IFF_UP, true}}, 0},       // no carrier
        {{{"eth0", upRunning, false}}, 0},   // no address
        {{{"wlan0", IFF_RUNNING, true}}, 0}, // administratively down
        {{{"eth0", IFF_UP, true}, {"wlan0", upRunning, true}}, 1},
    };
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(Linux::ReachabilityFromInterfaces(cases[i].m_interfaces), cases[i].m_status)
            << "case " << i;
}

// A machine whose network comes and goes under the test's control.
struct FakeMachine
{
    bool m_readable = true;
    bool m_online = false;
    int m_reads = 0;

    static bool Read(std::vector<NetworkInterfaceState>& out, void* context)
    {
        FakeMachine* machine = static_cast<FakeMachine*>(context);
        ++machine->m_reads;
        if (!machine->m_readable)
            return false;
        // Loopback is there in both states, so offline is not just an empty list.
        out = {{"lo", IFF_UP | IFF_RUNNING | IFF_LOOPBACK, true}};
        if (machine->m_online)
            out.push_back({"wlan0", IFF_UP | IFF_RUNNING, true});
        return true;
    }
};

TEST(Reachability, OneMonitorFollowsTheNetworkGoingAndComing)
{
    FakeMachine machine;
    machine.m_readable = false;
    // Create gives null when its first reading fails.
    EXPECT_EQ(Linux::NetworkReachabilityMonitor::Create(&FakeMachine::Read, &machine), nullptr);

    machine.m_readable = true;
    std::unique_ptr<Linux::NetworkReachabilityMonitor> monitor(
        Linux::NetworkReachabilityMonitor::Create(&FakeMachine::Read, &machine));
    ASSERT_NE(monitor, nullptr);
    EXPECT_EQ(monitor->GetStatus(), 0); // airplane mode
    // No notice is sent for these changes, so GetStatus has to take a new reading to see them.
    machine.m_online = true;
    EXPECT_EQ(monitor->GetStatus(), 1);
    machine.m_online = false;
    EXPECT_EQ(monitor->GetStatus(), 0);
    // A failed read keeps the last known status rather than inventing one.
    machine.m_online = true;
    // Online but unreadable: a fresh reading would give 1, so the 0 below can only be the
    // remembered status.
    machine.m_readable = false;
    EXPECT_EQ(monitor->GetStatus(), 0);
}

TEST(Reachability, ForcedStatusIsAnsweredUntilCleared)
{
    for (int status : {0, 1, 2, 1, 0})
    {
        Linux::SetForcedReachability(status);
        EXPECT_EQ(Reachability::ReachabilityForInternetConnection(), status);
    }
    // 7 is outside the statuses, and setting it drops the 0 left forced by the loop instead of
    // keeping it.
    Linux::SetForcedReachability(7);
    EXPECT_EQ(Linux::GetForcedReachability(), -1);
    Linux::ClearForcedReachability();

    // The real machine answers from its interfaces; repeated queries agree with each other and
    // with a fresh reading.
    std::vector<NetworkInterfaceState> interfaces;
    ASSERT_TRUE(Linux::NetworkReachabilityMonitor::ReadSystemInterfaces(interfaces, nullptr));
    const int expected = Linux::ReachabilityFromInterfaces(interfaces);
    EXPECT_EQ(Reachability::ReachabilityForInternetConnection(), expected);
    EXPECT_EQ(Reachability::ReachabilityForInternetConnection(), expected);
}

} // namespace
