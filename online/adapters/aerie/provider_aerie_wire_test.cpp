// The provider against the loopback online service: what its services answer once the client it
// pumps has talked to the service.

#include "online/adapters/aerie/provider_aerie.h"

#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "engine/core/event.h"
#include "engine/services/service_manager.h"
#include "engine/services/user.h"
#include "engine/services/services_test_support.h"
#include "online/adapters/aerie/aerie_test_support.h"
#include "tests/peers/online/online_peer.h"

namespace Plinth
{
namespace Testing
{
namespace
{

constexpr const char* c_syncPointEvent = "syncpoint";

class AerieProviderWireTest : public ServicesTest
{
protected:
    void SetUp() override
    {
        ServicesTest::SetUp();
        Peers::OnlinePeerOptions options;
        options.m_stateDir = (m_peerFolder.Path() / "peer").string();
        m_peer = std::make_unique<Peers::OnlinePeer>(options);
        ASSERT_TRUE(m_peer->IsReady()) << m_peer->Error();
        UseAerieTestFolders(m_documents.Path(), m_content.Path());
        std::string error;
        ASSERT_TRUE(WriteAerieOfflineSet(m_content.Path() / "aerie", BareAerieSources(), error)) << error;
        Provider_Aerie::SetUniverseOverride(m_peer->UniverseUrl());
        Write("xml/Services/Provider_Aerie.xml",
              "<provider gameFamily=\"GraveRunner\"><IVersionService/><ITimeService/></provider>");
        Start();
        ServiceProviders::RegisterProvider_Aerie();
        Manager().InitialiseProviders();
        m_provider = Manager().GetProvider<Provider_Aerie>();
        ASSERT_NE(m_provider, nullptr);
    }
    void TearDown() override
    {
        ServicesTest::TearDown();
        m_peer.reset();
        Provider_Aerie::SetUniverseOverride("");
        Provider_Aerie::ClearPlatformOptions();
    }

    // Frames of the framework until done, or until ten seconds have passed; whether done.
    bool PumpUntil(const std::function<bool()>& done)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!done() && std::chrono::steady_clock::now() < deadline)
        {
            Manager().Update(1.0f / 60.0f);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return done();
    }

    int CallsOf(const char* service, const char* method) const
    {
        int count = 0;
        for (const Json::Value& entry : m_peer->Log())
            count += entry["service"].asString() == service && entry["method"].asString() == method ? 1 : 0;
        return count;
    }

    TempFolder m_peerFolder{"aerie-provider-peer"};
    std::unique_ptr<Peers::OnlinePeer> m_peer;
    Provider_Aerie* m_provider = nullptr;
};

TEST_F(AerieProviderWireTest, TheUniverseIsTheServicesWithItsSlash)
{
    const std::string universe = m_peer->UniverseUrl();
    ASSERT_FALSE(universe.empty());
    EXPECT_EQ(m_provider->GetUniverse(), universe.back() == '/' ? universe : universe + "/");
}

TEST_F(AerieProviderWireTest, TheVersionServiceAsksTheServiceAndMapsItsAnswer)
{
    IVersionService* version = Manager().GetService<IVersionService>(Provider_Aerie::GetStaticProviderName());
    ASSERT_NE(version, nullptr);
    m_peer->SetGameUpdateResult(Json::Value(1));
    version->Sync();
    ASSERT_TRUE(PumpUntil([&] { return CallsOf("game", "update") == 1 && version->GetVersionUpdate() != 0; }));
    EXPECT_EQ(version->GetVersionUpdate(), IVersionService::Status_Optional);

    m_peer->SetGameUpdateResult(Json::Value(2));
    version->Sync();
    ASSERT_TRUE(PumpUntil([&] { return version->GetVersionUpdate() == IVersionService::Status_Required; }));
    EXPECT_EQ(CallsOf("game", "update"), 2);
}

TEST_F(AerieProviderWireTest, TheClockIsReliableOnceTheServiceHasToldTheTime)
{
    ITimeService* time = Manager().GetService<ITimeService>(Provider_Aerie::GetStaticProviderName());
    ASSERT_NE(time, nullptr);
    // Far enough from the device's clock that the answer shows whose it is.
    m_peer->SetClockOffset(86400 * 365);
    ASSERT_TRUE(PumpUntil([&] { return time->IsReliable(); }));
    const uint64_t device = static_cast<uint64_t>(std::time(nullptr));
    EXPECT_GT(time->GetTime(), device + 86400 * 364);
}

// The guest has not logged in yet: the client refuses the synchronisation before sending it, and the
// engine user hears its start and its failed end once each.
TEST_F(AerieProviderWireTest, ASyncpointReachesTheEngineUserEvenWhenTheClientRefusesIt)
{
    User* guest = ServiceManager::GetDefaultUser();
    ASSERT_NE(guest, nullptr);
    struct Heard
    {
        int preSyncs = 0;
        int syncs = 0;
        bool succeeded = true;
        void PreSync(User*) { ++preSyncs; }
        void Sync(User*, bool ok, const char*)
        {
            ++syncs;
            succeeded = ok;
        }
    } heard;
    guest->AddPreSyncCallback(Delegate<void(User*)>(&heard, &Heard::PreSync));
    guest->AddSyncCallback(Delegate<void(User*, bool, const char*)>(&heard, &Heard::Sync));

    Event(c_syncPointEvent).Trigger();
    ASSERT_TRUE(PumpUntil([&] { return heard.syncs > 0; }));
    for (int frame = 0; frame < 30; ++frame)
        Manager().Update(1.0f / 60.0f);
    EXPECT_EQ(heard.preSyncs, 1);
    EXPECT_EQ(heard.syncs, 1);
    EXPECT_FALSE(heard.succeeded);
    EXPECT_EQ(CallsOf("aerie2", "sync") + CallsOf("game", "sync"), 0);
    guest->RemovePreSyncCallback(Delegate<void(User*)>(&heard, &Heard::PreSync));
    guest->RemoveSyncCallback(Delegate<void(User*, bool, const char*)>(&heard, &Heard::Sync));
}

} // namespace
} // namespace Testing
} // namespace Plinth
