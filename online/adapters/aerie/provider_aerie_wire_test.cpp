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
#include "online/client/user/user.h"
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
        Aerie_Platform::Options platform;
        platform.m_storageRoot = m_documents.Path().string();
        platform.m_applicationFolder = (m_content.Path() / "aerie").string() + "/";
        platform.m_deviceId = "device-1";
        platform.m_requestTimeoutSeconds = 2;
        Provider_Aerie::SetPlatformOptions(platform);
        Provider_Aerie::SetUniverseOverride(m_peer->UniverseUrl());
        Write("xml/Services/Provider_Aerie.xml",
              "<provider gameFamily=\"GraveRunner\"><IVersionService/><ITimeService/><IBankService/></provider>");
        BeforeStart();
        StartProvider();
    }
    virtual void BeforeStart() {}
    void StartProvider()
    {
        Start();
        ServiceProviders::RegisterProvider_Aerie();
        Manager().InitialiseProviders();
        m_provider = Manager().GetProvider<Provider_Aerie>();
        ASSERT_NE(m_provider, nullptr);
    }
    // The program's next start over the same folders.
    void Restart()
    {
        Manager().Reset();
        StartProvider();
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

// Counts what an engine user hears of its synchronisations.
struct Heard
{
    int preSyncs = 0;
    int syncs = 0;
    bool succeeded = false;
    void PreSync(User*) { ++preSyncs; }
    void Sync(User*, bool ok, const char*)
    {
        ++syncs;
        succeeded = ok;
    }
    void Listen(User* user)
    {
        user->AddPreSyncCallback(Delegate<void(User*)>(this, &Heard::PreSync));
        user->AddSyncCallback(Delegate<void(User*, bool, const char*)>(this, &Heard::Sync));
    }
    void Leave(User* user)
    {
        user->RemovePreSyncCallback(Delegate<void(User*)>(this, &Heard::PreSync));
        user->RemoveSyncCallback(Delegate<void(User*, bool, const char*)>(this, &Heard::Sync));
    }
};

TEST_F(AerieProviderWireTest, TheGuestLogsInOncePerUniverseAndKeepsItsAccount)
{
    User* guest = ServiceManager::GetDefaultUser();
    ASSERT_NE(guest, nullptr);
    ASSERT_TRUE(PumpUntil([&] { return guest->HasId("aeid"); }));
    EXPECT_EQ(CallsOf("auth", "guest"), 1);
    const std::string account = guest->GetId("aeid");
    EXPECT_EQ(std::string(guest->GetId()), account);
    auto* component = static_cast<UserComponent_Aerie*>(guest->GetComponent(UserComponent_Aerie::c_name));
    ASSERT_NE(component, nullptr);
    EXPECT_EQ(component->GetAerieUser(), m_provider->AerieUserOf(guest).Get());
    EXPECT_STREQ(component->GetAerieUser()->GetId(), guest->GetLocalGUID());
    const std::string guid = guest->GetLocalGUID();

    // The next start finds the account in the client's files.
    Restart();
    guest = ServiceManager::GetDefaultUser();
    ASSERT_NE(guest, nullptr);
    EXPECT_EQ(std::string(guest->GetLocalGUID()), guid);
    ASSERT_TRUE(guest->HasId("aeid"));
    EXPECT_EQ(std::string(guest->GetId("aeid")), account);
    for (int frame = 0; frame < 60; ++frame)
        Manager().Update(1.0f / 60.0f);
    EXPECT_EQ(CallsOf("auth", "guest"), 1);

    // Another universe gives the guest an account of its own there, once.
    TempFolder otherFolder("aerie-provider-other-peer");
    Peers::OnlinePeerOptions options;
    options.m_stateDir = (otherFolder.Path() / "peer").string();
    Peers::OnlinePeer other(options);
    ASSERT_TRUE(other.IsReady()) << other.Error();
    Provider_Aerie::SetUniverseOverride(other.UniverseUrl());
    Restart();
    guest = ServiceManager::GetDefaultUser();
    auto guestsOf = [](const Peers::OnlinePeer& peer)
    {
        int count = 0;
        for (const Json::Value& entry : peer.Log())
            count += entry["service"].asString() == "auth" && entry["method"].asString() == "guest" ? 1 : 0;
        return count;
    };
    ASSERT_TRUE(PumpUntil([&] { return guestsOf(other) == 1 && guest->HasId("aeid") &&
                                       std::string(guest->GetId("aeid")) != account; }));
    Restart();
    for (int frame = 0; frame < 60; ++frame)
        Manager().Update(1.0f / 60.0f);
    EXPECT_EQ(guestsOf(other), 1);
    EXPECT_EQ(CallsOf("auth", "guest"), 1);
}

TEST_F(AerieProviderWireTest, ASyncpointAfterTheLoginReachesTheServiceAndTheEngineUserOnce)
{
    User* guest = ServiceManager::GetDefaultUser();
    ASSERT_TRUE(PumpUntil([&] { return guest->HasId("aeid"); }));
    Heard heard;
    heard.Listen(guest);
    const int before = CallsOf("game", "sync");
    Event(c_syncPointEvent).Trigger();
    ASSERT_TRUE(PumpUntil([&] { return heard.syncs > 0; }));
    for (int frame = 0; frame < 30; ++frame)
        Manager().Update(1.0f / 60.0f);
    EXPECT_EQ(heard.preSyncs, 1);
    EXPECT_EQ(heard.syncs, 1);
    EXPECT_TRUE(heard.succeeded);
    EXPECT_EQ(CallsOf("game", "sync"), before + 1);
    heard.Leave(guest);
}

// The engine user's outermost transaction is one batch of the client's user: both changes arrive in
// the one synchronisation, and the engine's balance follows them at once.
TEST_F(AerieProviderWireTest, TheEngineUsersTransactionIsOneBatchOfTheAccount)
{
    User* guest = ServiceManager::GetDefaultUser();
    ASSERT_TRUE(PumpUntil([&] { return guest->HasId("aeid"); }));
    IBankService* bank = Manager().GetService<IBankService>(Provider_Aerie::GetStaticProviderName());
    ASSERT_NE(bank, nullptr);
    const int64_t coins = bank->GetBankValue(guest, "coins");
    Aerie::User* account = m_provider->AerieUserOf(guest).Get();
    const size_t batches = account->GetTransactionLog()->GetBatches().size();
    guest->BeginTransaction();
    guest->BeginTransaction();
    bank->ModifyBankValue(guest, "coins", 5, TransactionReason_None);
    guest->EndTransaction();
    bank->ModifyBankValue(guest, "coins", 7, TransactionReason_None);
    EXPECT_NE(account->GetOpenBatch(), nullptr);
    guest->EndTransaction();
    EXPECT_EQ(account->GetOpenBatch(), nullptr);
    EXPECT_EQ(account->GetTransactionLog()->GetBatches().size(), batches + 1);
    EXPECT_EQ(bank->GetBankValue(guest, "coins"), coins + 12);
}

class AerieProviderRefusedGuestTest : public AerieProviderWireTest
{
protected:
    void BeforeStart() override
    {
        Peers::OnlineFaultPlan refuse;
        refuse.m_fault = Peers::OnlineFault::ServiceError;
        refuse.m_service = "auth";
        refuse.m_method = "guest";
        refuse.m_word = "refused";
        m_peer->AddFault(refuse);
    }
};

// The guest could not log in: the client refuses the synchronisation before sending it, and the
// engine user hears its start and its failed end once each.
TEST_F(AerieProviderRefusedGuestTest, ASyncpointReachesTheEngineUserEvenWhenTheClientRefusesIt)
{
    User* guest = ServiceManager::GetDefaultUser();
    ASSERT_NE(guest, nullptr);
    Heard heard;
    heard.succeeded = true;
    heard.Listen(guest);

    Event(c_syncPointEvent).Trigger();
    ASSERT_TRUE(PumpUntil([&] { return heard.syncs > 0; }));
    for (int frame = 0; frame < 30; ++frame)
        Manager().Update(1.0f / 60.0f);
    EXPECT_EQ(heard.preSyncs, 1);
    EXPECT_EQ(heard.syncs, 1);
    EXPECT_FALSE(heard.succeeded);
    EXPECT_EQ(CallsOf("aerie2", "sync") + CallsOf("game", "sync"), 0);
    EXPECT_FALSE(guest->HasId("aeid"));
    heard.Leave(guest);
}

} // namespace
} // namespace Testing
} // namespace Plinth
