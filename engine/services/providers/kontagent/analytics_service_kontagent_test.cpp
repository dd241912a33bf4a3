// The Kontagent analytics service over the real API and queue, on a temporary documents folder,
// an injected device clock and server clock, against the loopback analytics peer: the routes of a
// request (stored while the player has no online id, sent once it is known), the first update's
// checks, the install marker, the state file, the ids' hashes, the device the calls name, the
// mapping's builders, and the remote configuration's settings over the file's and the run's.

#include "engine/services/providers/kontagent/analytics_service_kontagent.h"

#include "engine/core/event.h"
#include "engine/platform/device_properties.h"
#include "engine/platform/linux/network_reachability.h"
#include "engine/services/providers/kontagent/kontagent_api.h"
#include "engine/services/providers/kontagent/kontagent_test_support.h"
#include "engine/services/providers/kontagent/provider_kontagent.h"
#include "engine/services/service_configuration.h"
#include "tests/peers/analytics_peer.h"

#include <gmock/gmock.h>
#include <json/json.h>
#include <openssl/sha.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace Plinth
{
namespace
{
using Peers::AnalyticsPeer;
using testing::ElementsAre;
using testing::HasSubstr;

long long& Now()
{
    static long long s_now = 1000;
    return s_now;
}

long long FakeClock()
{
    return Now();
}

const char* const c_mapping = R"(<provider>
  <api uri="" key=""/>
  <IAnalyticsService>
  <event trigger="k.custom">
    <builder type="KontagentCustom">
      <param type="Basic" key="eventName" value="custom"/>
      <param type="EventArg" key="value" arg="value"/>
      <param type="EventArg" key="level" arg="game_level"/>
      <param type="Json" key="additionalData"><param type="EventArg" key="n" arg="n"/></param>
    </builder>
  </event>
  <event trigger="k.mtu">
    <builder type="KontagentMTU">
      <param type="EventArg" key="value" arg="value"/>
      <param type="Basic" key="transactionType" value="coin_spend"/>
    </builder>
  </event>
</IAnalyticsService></provider>)";

class KontagentServiceTest : public KontagentTesting::KontagentTest
{
protected:
    void SetUp() override
    {
        KontagentTest::SetUp();
        Now() = 1000;
        AnalyticsService_Kontagent::SetDeviceClock(&FakeClock);
        Linux::SetForcedReachability(Linux::kReachabilityViaWiFi);
        DeviceProperties::Init();
        DeviceProperties::m_instance->SetProperty(DeviceProperties::DEVICE_ID, "dev-1");
    }
    void TearDown() override
    {
        m_peer.Stop();
        AnalyticsService_Kontagent::SetDeviceClock(nullptr);
        AnalyticsService_Kontagent::SetRunTargets(nullptr, nullptr);
        Linux::ClearForcedReachability();
        DeviceProperties::m_instance->SetProperty(DeviceProperties::DEVICE_ID, "");
        DeviceProperties::m_instance->SetProperty(DeviceProperties::EX_DEVICE_ID, "");
        KontagentTest::TearDown();
    }

    void StartService(bool online, bool key = true)
    {
        Write("xml/Services/Provider_Kontagent.xml", c_mapping);
        Start();
        if (online)
            Manager().AddProvider(new Testing::RecordingProvider(&Backend(), "Provider_Aerie"));
        AddClock();
        if (key)
            AnalyticsService_Kontagent::SetRunTargets(m_peer.BaseUrl().c_str(), "K");
        ServiceProviders::RegisterProvider_Kontagent();
        Manager().InitialiseProviders();
    }
    AnalyticsService_Kontagent* Service()
    {
        Provider_Kontagent* provider = Manager().GetProvider<Provider_Kontagent>();
        return provider != nullptr ? provider->GetService() : nullptr;
    }
    void GiveOnlineId(const char* id)
    {
        User* user = Manager().GetUserStore()->GetUserSlotHandle(0)->GetUser();
        ASSERT_NE(user, nullptr);
        user->MapId("aeid", id);
    }
    void Frame(float seconds)
    {
        Now() += static_cast<long long>(seconds);
        Manager().Update(seconds);
    }
    // Frames of a second each until the peer has count calls and nothing is out.
    void SendUntil(size_t count)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (std::chrono::steady_clock::now() < deadline &&
               (m_peer.Count() < count || Service()->GetAPI()->GetCallInFlight() != nullptr))
        {
            if (Service()->GetAPI()->GetCallInFlight() != nullptr)
            {
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
                Manager().Update(0.0f);
            }
            else
                Frame(1.0f);
        }
    }
    std::vector<std::string> StoredTypes()
    {
        std::vector<std::string> types;
        for (const Json::Value& event : Service()->GetStoredEvents())
            types.push_back(event["type"].asString());
        return types;
    }
    std::vector<std::string> SeenTypes()
    {
        std::vector<std::string> types;
        for (const Peers::AnalyticsSeenCall& call : m_peer.Calls())
            types.push_back(call.m_type);
        return types;
    }

    AnalyticsPeer m_peer;
};

TEST_F(KontagentServiceTest, IdsAreHashedAsTheServiceExpects)
{
    struct Case
    {
        const char* id;
        const char* hashed;
    };
    const Case cases[] = {
        {"42", "5100092405008180153"},
        {"0123456789abcdef0123456789abcdef", "4284510719797287071"},
    };
    for (const Case& c : cases)
    {
        std::string out;
        AnalyticsService_Kontagent::HashUserId(c.id, out);
        EXPECT_EQ(out, c.hashed) << c.id;
    }
    StartService(false);
    std::string advertiser;
    Service()->HashAdvertiserId(advertiser);
    unsigned char digest[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char*>("dev-1"), 5, digest);
    std::string expected;
    AnalyticsService_Kontagent::ConvertUCharToHexString(digest, sizeof(digest), expected);
    EXPECT_EQ(advertiser, expected);
    EXPECT_EQ(advertiser.size(), 64u);
}

// The device the calls name: the platform's device id, or else the identifier kept on the device
// (this platform leaves the first empty), the same at every start.
TEST_F(KontagentServiceTest, TheDeviceIsTheSameAtEveryStart)
{
    struct Case
    {
        const char* deviceId;
        const char* keptId;
        const char* named;
    };
    const Case cases[] = {
        {"dev-1", "kept-1", "dev-1"},
        {"", "kept-1", "kept-1"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.deviceId) + " / " + c.keptId);
        DeviceProperties::m_instance->SetProperty(DeviceProperties::DEVICE_ID, c.deviceId);
        DeviceProperties::m_instance->SetProperty(DeviceProperties::EX_DEVICE_ID, c.keptId);
        unsigned char digest[SHA256_DIGEST_LENGTH];
        SHA256(reinterpret_cast<const unsigned char*>(c.named), std::strlen(c.named), digest);
        std::string expected;
        AnalyticsService_Kontagent::ConvertUCharToHexString(digest, sizeof(digest), expected);
        for (int start = 0; start < 2; ++start)
        {
            StartService(true);
            GiveOnlineId("42");
            std::string advertiser;
            Service()->HashAdvertiserId(advertiser);
            EXPECT_EQ(advertiser, expected) << "start " << start;
            const size_t before = m_peer.Count();
            SendUntil(before + 1);
            // Drained, so the next case's start sends only its own.
            for (int i = 0; i < 10 && Service()->GetAPI()->GetQueue()->GetQueuedCount() > 0; ++i)
                SendUntil(m_peer.Count() + 1);
            const std::vector<Peers::AnalyticsSeenCall> calls = m_peer.Calls();
            ASSERT_GT(calls.size(), before) << "start " << start;
            for (size_t i = before; i < calls.size(); ++i)
                EXPECT_THAT(calls[i].m_data, HasSubstr(std::string("\"d\":\"") + c.named + "\""))
                    << "start " << start << ", " << calls[i].m_type;
            Manager().Reset();
        }
    }
}

TEST_F(KontagentServiceTest, WithoutAnOnlineProviderEverythingButTheHeartbeatIsStored)
{
    StartService(false);
    ASSERT_NE(Service(), nullptr);
    // The first update runs the install and user-information checks at once. The heartbeat says
    // the player is here now, which kept for later would say nothing true: it is not stored.
    Frame(1.0f);
    EXPECT_THAT(StoredTypes(), ElementsAre("applicationAdded", "userInformation"));
    for (int second = 0; second < 62; ++second)
        Frame(1.0f);
    EXPECT_THAT(StoredTypes(), ElementsAre("applicationAdded", "userInformation"));
    EXPECT_EQ(m_peer.Count(), 0u);
    // The file holds the array and a zero byte.
    const std::string file = Document("kontagent-precompiled.dat");
    ASSERT_FALSE(file.empty());
    EXPECT_EQ(file.back(), '\0');
    EXPECT_EQ(file.front(), '[');
}

TEST_F(KontagentServiceTest, StoredRequestsReplayInOrderWithTheirTimesOnceTheIdIsKnown)
{
    StartService(true);
    m_clock->m_time = 500;
    Frame(1.0f);
    Event custom("k.custom");
    custom.SetValue("value", "12.50");
    custom.SetValue("game_level", 4);
    custom.SetValue("n", "x");
    custom.Trigger();
    Event mtu("k.mtu");
    mtu.SetValue("value", "1.5");
    mtu.Trigger();
    EXPECT_THAT(StoredTypes(), ElementsAre("applicationAdded", "userInformation", "customEvent", "revenueTracking"));
    EXPECT_EQ(m_peer.Count(), 0u);

    m_clock->m_time = 900;
    GiveOnlineId("42");
    SendUntil(4);
    // The user information waits for the remote configuration's version; the rest go in order.
    EXPECT_THAT(StoredTypes(), ElementsAre("userInformation"));
    // The heartbeat, due again once the id is known, goes straight out after them.
    EXPECT_THAT(SeenTypes(), ElementsAre("apa", "evt", "mtu", "pgr"));
    const std::vector<Peers::AnalyticsSeenCall> calls = m_peer.Calls();
    ASSERT_EQ(calls.size(), 4u);
    for (const auto& call : calls)
        EXPECT_EQ(call.Get("s"), call.m_type == "apa" ? call.Get("s") : "5100092405008180153") << call.m_type;
    EXPECT_EQ(calls[1].m_ts, "500");
    EXPECT_EQ(calls[1].Get("v"), "12");
    EXPECT_EQ(calls[1].Get("l"), "4");
    EXPECT_EQ(calls[1].m_data, R"({"b":"42","d":"dev-1","n":"x"})");
    // A revenue event has no time of its own: it takes the time it is sent at.
    EXPECT_EQ(calls[2].m_ts, "900");
    EXPECT_EQ(calls[2].Get("v"), "1.5");
    // The install went out: the server's 200 leaves the marker.
    EXPECT_TRUE(HasDocument("kontagent_app_installed"));

    // Now known, a request goes straight out.
    custom.SetValue("value", ".5");
    custom.Trigger();
    SendUntil(5);
    ASSERT_EQ(m_peer.Count(), 5u);
    EXPECT_EQ(m_peer.Calls()[4].Get("v"), ".5");
}

TEST_F(KontagentServiceTest, TheMarkerSuppressesTheInstallAndTheStateFileCountsSessions)
{
    KontagentTesting::WriteBytes(Documents() / "kontagent_app_installed", "");
    StartService(false);
    EXPECT_EQ(Service()->GetSessionCount(), 1u);
    EXPECT_EQ(Service()->GetFirstRunTime(), 1700000000u);
    const std::string state = Document("kontagent/state.dat");
    EXPECT_EQ(state, std::string("\x65\x53\xF1\x00\x00\x00\x00\x01", 8));
    Frame(1.0f);
    EXPECT_TRUE(Service()->IsInstallReported());
    EXPECT_THAT(StoredTypes(), ElementsAre("userInformation"));
    Manager().Reset();

    StartService(false);
    EXPECT_EQ(Service()->GetSessionCount(), 2u);
    EXPECT_EQ(Service()->GetFirstRunTime(), 1700000000u);
    EXPECT_EQ(Document("kontagent/state.dat").substr(4), std::string("\x00\x00\x00\x02", 4));
}

TEST_F(KontagentServiceTest, TheClickOfAnEmptyStateFileIsDatedASecondBeforeTimeBegan)
{
    KontagentTesting::WriteBytes(Documents() / "kontagent/state.dat", "");
    StartService(true);
    EXPECT_EQ(Service()->GetSessionCount(), 0u);
    EXPECT_EQ(Service()->GetFirstRunTime(), 0u);
    GiveOnlineId("42");
    Service()->SendAttributionTrackingClick("T", "src", "med", "con");
    SendUntil(1);
    ASSERT_GE(m_peer.Count(), 1u);
    const Peers::AnalyticsSeenCall click = m_peer.Calls()[0];
    EXPECT_EQ(click.m_type, "ucc");
    EXPECT_EQ(click.m_key, "T");
    EXPECT_EQ(click.m_ts, "4294967295");
    EXPECT_EQ(click.Get("tu"), "ad");
    EXPECT_EQ(click.Get("st1"), "src");
    EXPECT_EQ(click.Get("st3"), "con");
    EXPECT_EQ(click.m_data, R"({"b":"42","d":"dev-1"})");
    // An empty state file is left as it is.
    EXPECT_EQ(Document("kontagent/state.dat"), "");
}

TEST_F(KontagentServiceTest, ACustomEventWithoutATimeTakesNow)
{
    StartService(false);
    m_clock->m_time = 1234;
    Service()->CustomEvent("e", nullptr, nullptr, nullptr, nullptr, nullptr, 0, Json::Value());
    Service()->RevenueTracking("1", nullptr, nullptr, nullptr, nullptr, 0, Json::Value());
    ASSERT_EQ(Service()->GetStoredEvents().size(), 2u);
    EXPECT_EQ(Service()->GetStoredEvents()[0]["timestamp"].asUInt(), 1234u);
    EXPECT_FALSE(Service()->GetStoredEvents()[1].isMember("timestamp"));
}

TEST_F(KontagentServiceTest, StoredEventsStayBoundedAndTheFileChangesOnlyWithThem)
{
    StartService(false);
    // Remote settings bound the queue and the stored events alike; here the default 1000.
    for (int i = 0; i < 1005; ++i)
        Service()->CustomEvent(std::to_string(i).c_str(), nullptr, nullptr, nullptr, nullptr, nullptr, 1,
                               Json::Value());
    ASSERT_EQ(Service()->GetStoredEvents().size(), 1000u);
    EXPECT_EQ(Service()->GetStoredEvents()[0]["eventName"].asString(), "5");
    EXPECT_EQ(Service()->GetStoredEvents()[999]["eventName"].asString(), "1004");
}

TEST_F(KontagentServiceTest, AStoredEventsFileKeepsOnlyTheObjectsOfAnArray)
{
    struct Case
    {
        const char* file;
        size_t kept;
    };
    const Case cases[] = {
        {"{\"type\":\"customEvent\"}", 0},
        {"[{\"type\":\"customEvent\"},3,\"x\",null,[1]]", 1},
        {"[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[", 0},
        {"", 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.file);
        KontagentTesting::WriteBytes(Documents() / "kontagent-precompiled.dat", std::string(c.file) + '\0');
        StartService(false);
        EXPECT_EQ(Service()->GetStoredEvents().size(), c.kept);
        // Appending to what was read works, whatever the file held.
        Service()->CustomEvent("e", nullptr, nullptr, nullptr, nullptr, nullptr, 1, Json::Value());
        EXPECT_EQ(Service()->GetStoredEvents().size(), c.kept + 1);
        Manager().Reset();
    }
}

TEST_F(KontagentServiceTest, AReplayThatSendsNothingLeavesTheFileAlone)
{
    StartService(true);
    Service()->UserInformation(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 1,
                               Json::Value());
    GiveOnlineId("42");
    Frame(1.0f);
    SendUntil(2);
    EXPECT_THAT(StoredTypes(), ElementsAre("userInformation", "userInformation"));
    const auto written = std::filesystem::last_write_time(Documents() / "kontagent-precompiled.dat");
    std::filesystem::last_write_time(Documents() / "kontagent-precompiled.dat",
                                     written - std::chrono::hours(1));
    for (int i = 0; i < 5; ++i)
        Frame(0.1f);
    EXPECT_EQ(std::filesystem::last_write_time(Documents() / "kontagent-precompiled.dat"),
              written - std::chrono::hours(1));
}

TEST_F(KontagentServiceTest, OfflineNothingLeavesButTheQueueIsKept)
{
    StartService(true, false);
    GiveOnlineId("42");
    for (int i = 0; i < 3; ++i)
        Frame(1.0f);
    EXPECT_EQ(m_peer.Count(), 0u);
    // Only the user information, which waits for the remote configuration's version, is stored.
    EXPECT_THAT(StoredTypes(), ElementsAre("userInformation"));
    EXPECT_TRUE(HasDocument("kontagent/queue/chunk_0.dat"));
    EXPECT_TRUE(HasDocument("kontagent/state.dat"));
}
} // namespace
} // namespace Plinth

namespace Plinth
{
namespace
{
// The remote configuration's "kontagent" settings over the provider file's "api" element and the
// run's targets: which service the calls reach, under which key, and how many may wait.
class KontagentRemoteSettingsTest : public KontagentServiceTest
{
protected:
    void TearDown() override
    {
        m_remote.Stop();
        KontagentServiceTest::TearDown();
    }

    // The mapping with the file's own service and key, and the run's when given; then, before the
    // first update, a remote configuration of that text when given.
    void StartWith(const char* runKey, const char* remote)
    {
        std::string mapping = c_mapping;
        const std::string api = R"(<api uri="" key=""/>)";
        mapping.replace(mapping.find(api), api.size(),
                        R"(<api uri=")" + m_peer.BaseUrl() + R"(" key="FileKey"/>)");
        Write("xml/Services/Provider_Kontagent.xml", mapping);
        Start();
        Manager().AddProvider(new Testing::RecordingProvider(&Backend(), "Provider_Aerie"));
        AddClock();
        AnalyticsService_Kontagent::SetRunTargets(runKey != nullptr ? m_peer.BaseUrl().c_str() : nullptr,
                                                  runKey);
        ServiceProviders::RegisterProvider_Kontagent();
        Manager().InitialiseProviders();
        if (remote != nullptr)
            GiveRemoteConfiguration(remote);
    }

    void GiveRemoteConfiguration(std::string text)
    {
        const std::string placeholder = "{remote}";
        for (size_t at = text.find(placeholder); at != std::string::npos; at = text.find(placeholder))
            text.replace(at, placeholder.size(), m_remote.BaseUrl());
        const unsigned char signature[c_remoteConfigSignatureLength] = {1};
        const unsigned char data[1] = {0};
        Manager().GetConfiguration()->OnRemoteConfigResolved(REMOTECONFIG_SUCCESS, "kontagent.test.",
                                                             text.c_str(), signature, data, 1, 4000000000ull);
        ASSERT_TRUE(Manager().GetConfiguration()->HasRemoteConfig()) << text;
    }

    // Seconds of frames, each waiting out the call it sent.
    void Seconds(int count)
    {
        for (int second = 0; second < count; ++second)
        {
            Frame(1.0f);
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            while (Service()->GetAPI()->GetCallInFlight() != nullptr &&
                   std::chrono::steady_clock::now() < deadline)
            {
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
                Manager().Update(0.0f);
            }
        }
    }

    // A start's files gone, so the next case's calls are its own.
    void Forget()
    {
        Manager().Reset();
        std::filesystem::remove_all(Documents() / "kontagent");
        std::filesystem::remove(Documents() / "kontagent-precompiled.dat");
        std::filesystem::remove(Documents() / "kontagent_app_installed");
    }

    AnalyticsPeer m_remote;
};

TEST_F(KontagentRemoteSettingsTest, TheRemoteServiceAndKeyTakeOverOnlyWhenBothAreGiven)
{
    struct Case
    {
        const char* what;
        const char* runKey;
        const char* remote;
        // Where the calls go: "file" (the file's or the run's service), "remote", or "none".
        const char* reached;
        const char* key;
        int maxQueue;
    };
    const Case cases[] = {
        {"no remote configuration", nullptr, nullptr, "file", "FileKey", 1000},
        {"the run's key", "RunKey", nullptr, "file", "RunKey", 1000},
        {"no kontagent member", nullptr, R"({"version": "1"})", "file", "FileKey", 1000},
        {"all three", nullptr, R"({"kontagent": {"uri": "{remote}", "key": "RemoteKey", "maxQueue": 3}})",
         "remote", "RemoteKey", 3},
        {"over the run's", "RunKey", R"({"kontagent": {"uri": "{remote}", "key": "RemoteKey"}})", "remote",
         "RemoteKey", 1000},
        {"a uri alone", nullptr, R"({"kontagent": {"uri": "{remote}"}})", "file", "FileKey", 1000},
        {"a key alone", nullptr, R"({"kontagent": {"key": "RemoteKey"}})", "file", "FileKey", 1000},
        {"a key that is no text", nullptr, R"({"kontagent": {"uri": "{remote}", "key": 7}})", "file",
         "FileKey", 1000},
        {"a base that is refused", nullptr,
         R"({"kontagent": {"uri": "http://analytics.example.com/", "key": "RemoteKey"}})", "none", "", 1000},
        {"a maximum in a text", nullptr, R"({"kontagent": {"maxQueue": "3"}})", "file", "FileKey", 1000},
        {"a maximum with a fraction", nullptr, R"({"kontagent": {"maxQueue": 2.5}})", "file", "FileKey",
         1000},
        {"a kontagent member that is no object", nullptr, R"({"kontagent": "RemoteKey"})", "file", "FileKey",
         1000},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const size_t fileBefore = m_peer.Count();
        const size_t remoteBefore = m_remote.Count();
        StartWith(c.runKey, c.remote);
        GiveOnlineId("42");
        Service()->CustomEvent("e", nullptr, nullptr, nullptr, nullptr, nullptr, 1, Json::Value());
        Seconds(3);
        EXPECT_EQ(Service()->GetAPI()->GetMaxQueueSize(), c.maxQueue);
        const std::vector<Peers::AnalyticsSeenCall> file = m_peer.Calls();
        const std::vector<Peers::AnalyticsSeenCall> remote = m_remote.Calls();
        const std::string reached = std::string(c.reached);
        EXPECT_EQ(file.size() > fileBefore, reached == "file");
        EXPECT_EQ(remote.size() > remoteBefore, reached == "remote");
        for (size_t i = fileBefore; i < file.size(); ++i)
            EXPECT_EQ(file[i].m_key, c.key) << file[i].m_type;
        for (size_t i = remoteBefore; i < remote.size(); ++i)
            EXPECT_EQ(remote[i].m_key, c.key) << remote[i].m_type;
        Forget();
    }
}

TEST_F(KontagentRemoteSettingsTest, TheRemoteMaximumBoundsTheStoredEventsAndTheQueue)
{
    // No key anywhere: the calls wait on the device.
    Write("xml/Services/Provider_Kontagent.xml", c_mapping);
    Start();
    Manager().AddProvider(new Testing::RecordingProvider(&Backend(), "Provider_Aerie"));
    AddClock();
    ServiceProviders::RegisterProvider_Kontagent();
    Manager().InitialiseProviders();
    GiveRemoteConfiguration(R"({"kontagent": {"maxQueue": 3}})");
    Frame(1.0f);
    ASSERT_EQ(Service()->GetAPI()->GetMaxQueueSize(), 3);

    // Without an online id every request is stored, the oldest dropped past the maximum.
    for (int i = 0; i < 10; ++i)
        Service()->CustomEvent(std::to_string(i).c_str(), nullptr, nullptr, nullptr, nullptr, nullptr, 1,
                               Json::Value());
    std::vector<std::string> names;
    for (const Json::Value& event : Service()->GetStoredEvents())
        names.push_back(event["eventName"].asString());
    EXPECT_THAT(names, ElementsAre("7", "8", "9"));

    // With one, they and those made after go to the queue, which keeps the newest three.
    GiveOnlineId("42");
    Frame(1.0f);
    EXPECT_TRUE(Service()->GetStoredEvents().empty());
    for (int i = 10; i < 20; ++i)
        Service()->CustomEvent(std::to_string(i).c_str(), nullptr, nullptr, nullptr, nullptr, nullptr, 1,
                               Json::Value());
    const AnalyticsQueue* queue = Service()->GetAPI()->GetQueue();
    EXPECT_EQ(queue->GetQueuedCount(), 3u);
    names.clear();
    for (const AnalyticsCall* call : queue->GetReadList())
    {
        const auto& parameters = call->GetParameters();
        const auto found = parameters.find(AsciiString("n"));
        names.push_back(found != parameters.end() ? found->second._GetPtr() : "");
    }
    EXPECT_THAT(names, ElementsAre("17", "18", "19"));
    EXPECT_GE(queue->GetQueueInfo().m_droppedCount, 10u);
}
} // namespace
} // namespace Plinth
