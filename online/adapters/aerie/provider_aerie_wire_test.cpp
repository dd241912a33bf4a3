// The provider against the loopback online service: what its services answer once the client it
// pumps has talked to the service.

#include "online/adapters/aerie/provider_aerie.h"

#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "engine/core/event.h"
#include "engine/platform/linux/open_url.h"
#include "engine/services/service_manager.h"
#include "engine/services/cloud_object.h"
#include "engine/services/user.h"
#include "engine/services/services_test_support.h"
#include "online/adapters/aerie/aerie_device_id_service.h"
#include "online/adapters/aerie/aerie_test_support.h"
#include "online/adapters/aerie/aerie_untrusted_tls_peer.h"
#include "online/client/download_manager.h"
#include "online/client/static_data.h"
#include "online/client/user/user.h"
#include "tests/peers/online/online_peer.h"

namespace Plinth
{
namespace Testing
{
namespace
{

// Triggering the engine event of this name is how the tests ask the running provider for a
// synchronisation; no test calls the client's synchronisation directly.
constexpr const char* c_syncPointEvent = "syncpoint";

class AerieProviderWireTest : public ServicesTest
{
protected:
    // The order matters. The peer must be up before its URL can become the universe, and the
    // folders, the offline set, the override and the provider's XML must be in place before
    // StartProvider, because the provider takes them up as it starts. A fatal failure here makes
    // GoogleTest skip the test body, but TearDown still runs.
    void SetUp() override
    {
        ServicesTest::SetUp();
        Peers::OnlinePeerOptions options;
        options.m_stateDir = (m_peerFolder.Path() / "peer").string();
        // Read once, here, so a derived fixture that wants static data must set m_staticSource
        // before it calls this SetUp, as the cloud fixture does.
        options.m_staticSource = m_staticSource;
        // The client checks static data against the build's key.
        options.m_signingKeyPem = ReadText(AERIE_SIGNING_KEY);
        m_peer = std::make_unique<Peers::OnlinePeer>(options);
        ASSERT_TRUE(m_peer->IsReady()) << m_peer->Error();
        UseAerieTestFolders(m_documents.Path(), m_content.Path());
        std::string error;
        ASSERT_TRUE(WriteAerieOfflineSet(m_content.Path() / "aerie", BareAerieSources(), error)) << error;
        Provider_Aerie::SetUniverseOverride(m_peer->UniverseUrl());
        // The list names four services, yet tests also fetch IDeviceIdService and ISettingService
        // from the provider and expect them to be there.
        Write("xml/Services/Provider_Aerie.xml",
              "<provider gameFamily=\"GraveRunner\"><IVersionService/><ITimeService/><IBankService/>"
              "<ICloudService/></provider>");
        // Runs when the defaults are set but no provider exists yet. A derived fixture can
        // therefore add a fault before the first login, or replace a default by setting it again,
        // as the support mail fixture does with the XML and the bad-certificate fixture with the
        // universe.
        BeforeStart();
        StartProvider();
    }
    virtual void BeforeStart() {}
    // Shared by SetUp and Restart, so both bring the framework up in the same order: start,
    // register the provider, initialise, then look the provider up. An ASSERT in here leaves this
    // helper only and not the caller.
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
        // The peer, its log and faults, the folders and the overrides stay; BeforeStart is not run
        // again. StartProvider replaces m_provider, but users, services and cloud objects fetched
        // earlier belong to the previous start, so a test must fetch them again before it uses
        // them.
        Manager().Reset();
        StartProvider();
    }
    void TearDown() override
    {
        // The framework goes down while the peer still exists, so the client does not lose its
        // service in the middle of the shutdown. The universe and the platform options are static
        // settings of the provider; they are cleared so that the next test does not inherit them.
        ServicesTest::TearDown();
        m_peer.reset();
        Provider_Aerie::SetUniverseOverride("");
        Provider_Aerie::ClearPlatformOptions();
    }

    // Frames of the framework until done, or until ten seconds have passed; whether done.
    bool PumpUntil(const std::function<bool()>& done)
    {
        // The limit is real time, while each pass gives the framework a sixtieth of a second and
        // sleeps about a millisecond. Framework time thus runs faster than real time, and ten
        // seconds can hold thousands of frames. The steady clock keeps the limit right if the
        // system time is changed.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!done() && std::chrono::steady_clock::now() < deadline)
        {
            Manager().Update(1.0f / 60.0f);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // Asks once more, so a condition met by the last frame before the deadline still counts.
        // The condition is called many times and must bear that.
        return done();
    }

    // Counts what reached the service, not what the client attempted, so a count of 0 shows that
    // nothing was sent. A stalled call is counted as soon as it arrives, which lets a test see a
    // synchronisation in flight.
    int CallsOf(const char* service, const char* method) const { return CallsOf(*m_peer, service, method); }
    static int CallsOf(const Peers::OnlinePeer& peer, const char* service, const char* method)
    {
        int count = 0;
        // Entries of another kind, such as uploads, may lack these members. JsonCpp reads a
        // missing member as null and its string as empty, so they simply do not match.
        for (const Json::Value& entry : peer.Log())
            count += entry["service"].asString() == service && entry["method"].asString() == method ? 1 : 0;
        return count;
    }
    // Runs a fixed number of frames without sleeping: 60 frames are one second to the framework
    // but hardly any real time. The tests use it after the awaited event, so that a repeated call
    // or callback has a chance to show before the counts are checked.
    void Frames(int count)
    {
        for (int frame = 0; frame < count; ++frame)
            Manager().Update(1.0f / 60.0f);
    }

    // The peer's static data; empty: none.
    std::string m_staticSource;
    // Declared before the peer, so it is destroyed after it: the folder outlives the service that
    // keeps its state there.
    TempFolder m_peerFolder{"aerie-provider-peer"};
    std::unique_ptr<Peers::OnlinePeer> m_peer;
    // Not owned, and valid until the next Restart or TearDown.
    Provider_Aerie* m_provider = nullptr;
};

TEST_F(AerieProviderWireTest, TheUniverseIsTheServicesWithItsSlash)
{
    const std::string universe = m_peer->UniverseUrl();
    ASSERT_FALSE(universe.empty());
    // Accepts either form from the peer: a URL that ends in a slash must come back unchanged, and
    // one without must have exactly one added.
    EXPECT_EQ(m_provider->GetUniverse(), universe.back() == '/' ? universe : universe + "/");
}

TEST_F(AerieProviderWireTest, TheVersionServiceAsksTheServiceAndMapsItsAnswer)
{
    IVersionService* version = Manager().GetService<IVersionService>(Provider_Aerie::GetStaticProviderName());
    ASSERT_NE(version, nullptr);
    m_peer->SetGameUpdateResult(Json::Value(1));
    version->Sync();
    // The peer logs the call before the client has handled the answer, so the wait needs both
    // halves: the call has arrived and the status has left 0. The service's 1 must then read as
    // Status_Optional.
    ASSERT_TRUE(PumpUntil([&] { return CallsOf("game", "update") == 1 && version->GetVersionUpdate() != 0; }));
    EXPECT_EQ(version->GetVersionUpdate(), IVersionService::Status_Optional);

    m_peer->SetGameUpdateResult(Json::Value(2));
    version->Sync();
    // The status is already non-zero from the first answer, so this waits for the new value
    // itself. The service's 2 reads as Status_Required, and the count of 2 shows one call for each
    // Sync.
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
    // The peer's clock is 365 days ahead, and the check asks for more than 364. The day of slack
    // covers the time the test takes, while a time read from the device's own clock would fail by
    // a year.
    EXPECT_GT(time->GetTime(), device + 86400 * 364);
}

// Counts what an engine user hears of its synchronisations.
struct Heard
{
    int preSyncs = 0;
    int syncs = 0;
    bool succeeded = false;
    std::string message;
    void PreSync(User*) { ++preSyncs; }
    // The text may be null, and assigning a null pointer to a std::string is undefined, so null is
    // kept as an empty message.
    void Sync(User*, bool ok, const char* text)
    {
        ++syncs;
        succeeded = ok;
        message = text != nullptr ? text : "";
    }
    // The delegates hold this object's address. A Heard must therefore stay where it is while it
    // listens, and must Leave before it goes out of scope or before a Restart replaces the user.
    void Listen(User* user)
    {
        user->AddPreSyncCallback(Delegate<void(User*)>(this, &Heard::PreSync));
        user->AddSyncCallback(Delegate<void(User*, bool, const char*)>(this, &Heard::Sync));
    }
    // Builds new delegates for the removal, which relies on delegates being matched by object and
    // method rather than by identity.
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
    // No syncpoint is triggered here: starting the provider is enough to make the guest log in.
    ASSERT_TRUE(PumpUntil([&] { return guest->HasId("aeid"); }));
    EXPECT_EQ(CallsOf("auth", "guest"), 1);
    const std::string account = guest->GetId("aeid");
    // GetId without a name gives the same account id as the one kept under "aeid".
    EXPECT_EQ(std::string(guest->GetId()), account);
    auto* component = static_cast<UserComponent_Aerie*>(guest->GetComponent(UserComponent_Aerie::c_name));
    ASSERT_NE(component, nullptr);
    // The component and the provider must lead to the same client user, whose id is the engine
    // user's local GUID. That GUID ties the two together across starts.
    EXPECT_EQ(component->GetAerieUser(), m_provider->AerieUserOf(guest).Get());
    EXPECT_STREQ(component->GetAerieUser()->GetId(), guest->GetLocalGUID());
    const std::string guid = guest->GetLocalGUID();

    // The next start finds the account in the client's files.
    Restart();
    guest = ServiceManager::GetDefaultUser();
    ASSERT_NE(guest, nullptr);
    EXPECT_EQ(std::string(guest->GetLocalGUID()), guid);
    // Checked before a single frame has run, so the account must come from the stored files and
    // not from a new login.
    ASSERT_TRUE(guest->HasId("aeid"));
    EXPECT_EQ(std::string(guest->GetId("aeid")), account);
    // A second of frames gives a mistaken second login time to reach the peer's log before the
    // count is checked.
    Frames(60);
    EXPECT_EQ(CallsOf("auth", "guest"), 1);

    // Another universe gives the guest an account of its own there, once.
    TempFolder otherFolder("aerie-provider-other-peer");
    Peers::OnlinePeerOptions options;
    options.m_stateDir = (otherFolder.Path() / "peer").string();
    Peers::OnlinePeer other(options);
    ASSERT_TRUE(other.IsReady()) << other.Error();
    // Set before the Restart, because a running provider keeps the universe it started with.
    Provider_Aerie::SetUniverseOverride(other.UniverseUrl());
    Restart();
    guest = ServiceManager::GetDefaultUser();
    auto guestsOf = [](const Peers::OnlinePeer& peer) { return CallsOf(peer, "auth", "guest"); };
    // Having an id is not enough, since it could still be the first universe's account. The id
    // must also differ from that one, and the other peer must have seen its one login.
    ASSERT_TRUE(PumpUntil([&] { return guestsOf(other) == 1 && guest->HasId("aeid") &&
                                       std::string(guest->GetId("aeid")) != account; }));
    Restart();
    Frames(60);
    EXPECT_EQ(guestsOf(other), 1);
    // The first peer's count is still 1: the starts against the other universe did not ask it for
    // a guest.
    EXPECT_EQ(CallsOf("auth", "guest"), 1);
}

TEST_F(AerieProviderWireTest, ASyncpointAfterTheLoginReachesTheServiceAndTheEngineUserOnce)
{
    User* guest = ServiceManager::GetDefaultUser();
    ASSERT_TRUE(PumpUntil([&] { return guest->HasId("aeid"); }));
    Heard heard;
    heard.Listen(guest);
    // Synchronisations may already have run since the start, so the test compares against this
    // count and not against 0.
    const int before = CallsOf("game", "sync");
    Event(c_syncPointEvent).Trigger();
    ASSERT_TRUE(PumpUntil([&] { return heard.syncs > 0; }));
    Frames(30);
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
    // Begun twice on purpose. The inner EndTransaction must leave the batch open, so that the 5
    // and the 7 end up together.
    guest->BeginTransaction();
    guest->BeginTransaction();
    bank->ModifyBankValue(guest, "coins", 5, TransactionReason_None);
    guest->EndTransaction();
    bank->ModifyBankValue(guest, "coins", 7, TransactionReason_None);
    // The client hands out its open batch with a reference the caller owns.
    const auto openBatch = [&] { return Aerie::StrongPtr<Aerie::TransactionBatch>::Adopt(account->GetOpenBatch()); };
    // Each call adopts the reference it is handed, and the temporary gives it back at the end of
    // the statement, so looking at the batch does not keep it alive. It must exist after the inner
    // end and be gone after the outer one.
    EXPECT_NE(openBatch().Get(), nullptr);
    guest->EndTransaction();
    EXPECT_EQ(openBatch().Get(), nullptr);
    // One batch more, not two, although the bank was changed twice; the balance is up by 5 + 7 =
    // 12 before anything has been sent.
    EXPECT_EQ(account->GetTransactionLog()->GetBatches().size(), batches + 1);
    EXPECT_EQ(bank->GetBankValue(guest, "coins"), coins + 12);

    // The batch goes out whole in the next synchronisation and leaves the log.
    const int before = CallsOf("game", "sync");
    Event(c_syncPointEvent).Trigger();
    // Less than or equal, because the synchronisation may also take away batches that were in the
    // log before this test's own.
    ASSERT_TRUE(PumpUntil([&] { return CallsOf("game", "sync") > before &&
                                       account->GetTransactionLog()->GetBatches().size() <= batches; }));
}

class AerieProviderRefusedGuestTest : public AerieProviderWireTest
{
protected:
    // The guest logs in without being asked once the provider starts, so the refusal must be in
    // place before that.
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
    // Starts as true, so that the later false can only have been set by the callback and is not
    // just the default.
    heard.succeeded = true;
    heard.Listen(guest);

    Event(c_syncPointEvent).Trigger();
    ASSERT_TRUE(PumpUntil([&] { return heard.syncs > 0; }));
    Frames(30);
    EXPECT_EQ(heard.preSyncs, 1);
    EXPECT_EQ(heard.syncs, 1);
    EXPECT_FALSE(heard.succeeded);
    // Adds the calls under both service names, so the 0 rules out a synchronisation sent by either
    // route.
    EXPECT_EQ(CallsOf("aerie2", "sync") + CallsOf("game", "sync"), 0);
    EXPECT_FALSE(guest->HasId("aeid"));
    heard.Leave(guest);
}

// Counts the cloud service's change notices by source.
struct CloudHeard
{
    // In order of arrival. The object's id is copied into a string, so an entry stays readable
    // after the object is gone.
    std::vector<std::pair<std::string, int>> changes;
    void Changed(User*, ICloudObject* object, ICloudService::ChangeSource source)
    {
        changes.emplace_back(object->GetObjectId(), static_cast<int>(source));
    }
    // Gives an equal delegate at each call, so the result of one call can be added and that of
    // another removed.
    ICloudService::ChangeCallback Callback() { return ICloudService::ChangeCallback(this, &CloudHeard::Changed); }
};

// Answers for the cloud service's calls.
struct CallsHeard
{
    // Both kinds of callback write to this one list, so it shows the order of the answers across
    // different calls and reveals one that answers twice. A null error is recorded as "ok".
    std::vector<std::string> answers;
    void Objects(User*, const char* error) { answers.push_back(error != nullptr ? error : "ok"); }
    void Object(User*, ICloudObject*, const char* error) { answers.push_back(error != nullptr ? error : "ok"); }
};

class AerieProviderCloudTest : public AerieProviderWireTest
{
protected:
    void BeforeStart() override {}
    void SetUp() override
    {
        // Set before the base SetUp, which hands it to the peer as it creates it.
        m_staticSource = std::string(ONLINE_STATIC_SOURCES) + "/game";
        AerieProviderWireTest::SetUp();
        m_cloud = Manager().GetService<ICloudService>(Provider_Aerie::GetStaticProviderName());
        ASSERT_NE(m_cloud, nullptr);
        m_guest = ServiceManager::GetDefaultUser();
        ASSERT_NE(m_guest, nullptr);
    }
    // The guest's account, and the static data it brought with it.
    void LogIn()
    {
        // The account alone is not enough, because the cloud objects come from definitions in the
        // static data. The wait also needs no update pending, an idle download manager and a
        // "save" object that can be fetched. It works on m_guest and m_cloud, so both must belong
        // to the current start.
        ASSERT_TRUE(PumpUntil(
            [&]
            {
                Aerie::Client* client = m_provider->GetClient();
                return m_guest->HasId("aeid") && !client->GetStaticData()->IsUpdatePending() &&
                       !client->GetDownloadManager()->IsBusy() && m_cloud->GetUserObject(m_guest, "save") != nullptr;
            }));
    }
    ICloudService* m_cloud = nullptr;
    User* m_guest = nullptr;
};

TEST_F(AerieProviderCloudTest, TheObjectsAreTheDefinedOnesAndKeepWhatTheGameWrites)
{
    LogIn();
    for (const char* name : {"save", "strings", "events", "medals", "ach"})
        EXPECT_NE(m_cloud->GetUserObject(m_guest, name), nullptr) << name;
    // A name without a definition, a null user and an empty name each give null instead of a new
    // object.
    EXPECT_EQ(m_cloud->GetUserObject(m_guest, "unknown"), nullptr);
    EXPECT_EQ(m_cloud->GetUserObject(nullptr, "save"), nullptr);
    EXPECT_EQ(m_cloud->GetUserObject(m_guest, ""), nullptr);

    CloudHeard heard;
    m_cloud->AddChangeCallback(heard.Callback());
    ICloudObject* save = m_cloud->GetUserObject(m_guest, "save");
    // Fetching an object twice gives the same pointer, which is why the test can hold on to it and
    // see later changes through it.
    EXPECT_EQ(save, m_cloud->GetUserObject(m_guest, "save"));
    EXPECT_STREQ(save->GetObjectId(), "save");
    save->ConditionalSetNewer("level", 7);
    save->ConditionalSetNewer("name", "Ash");
    // Five thousand million does not fit in 32 bits, where the largest signed value is 2147483647.
    // It is read back as a double, which holds it exactly.
    save->ConditionalSetNewer("big", int64_t{5000000000});
    // 700 is stored because the field is missing, 600 is refused because it is smaller, and 700
    // stays. For "fresh", -3 is stored as well: a missing field does not count as 0, or -3 would
    // be refused.
    EXPECT_TRUE(save->ConditionalSetGreaterThan("maxDistRan", 700));
    EXPECT_FALSE(save->ConditionalSetGreaterThan("maxDistRan", 600));
    EXPECT_TRUE(save->ConditionalSetGreaterThan("fresh", -3));
    // The result is the total after the addition: 2, then 2 + 3 = 5, and adding 0 reads 5 without
    // changing it.
    EXPECT_EQ(save->AtomicAdd("gameCount", 2), 2);
    EXPECT_EQ(save->AtomicAdd("gameCount", 3), 5);
    EXPECT_EQ(save->AtomicAdd("gameCount", 0), 5);
    EXPECT_EQ(save->AtomicAdd("coins", 4), 4);
    EXPECT_TRUE(save->SaveLocalChanges());
    const SmartConstValue value = save->GetValue();
    EXPECT_EQ(value.GetMember("level").GetPtr()->AsInt(0), 7);
    EXPECT_STREQ(value.GetMember("name").GetPtr()->AsString(""), "Ash");
    EXPECT_DOUBLE_EQ(value.GetMember("big").GetPtr()->AsDouble(0), 5000000000.0);
    EXPECT_EQ(value.GetMember("maxDistRan").GetPtr()->AsInt(0), 700);
    EXPECT_EQ(value.GetMember("fresh").GetPtr()->AsInt(0), -3);
    EXPECT_EQ(value.GetMember("gameCount").GetPtr()->AsInt(0), 5);
    // Without this the loop below would pass on an empty list and prove nothing.
    ASSERT_FALSE(heard.changes.empty());
    for (const auto& [name, source] : heard.changes)
    {
        EXPECT_EQ(name, "save");
        // The game's own writes: the game does not reload for them.
        EXPECT_EQ(source, ICloudService::ChangeSource_Remote);
    }

    // What the service says of the object arrives as a change to reload for.
    heard.changes.clear();
    m_peer->SetObjectValue(m_guest->GetId("aeid"), m_guest->GetId("aeid"), "save", "medals", Json::Value(9));
    Event(c_syncPointEvent).Trigger();
    ASSERT_TRUE(PumpUntil([&] { return save->GetValue().GetMember("medals").GetPtr()->AsInt(0) == 9; }));
    ASSERT_FALSE(heard.changes.empty());
    // Mind the direction of the names: the game's own writes are reported as ChangeSource_Remote,
    // and what the service brought as ChangeSource_Local. Code that reloads on a change depends on
    // this.
    EXPECT_EQ(heard.changes.back(), std::make_pair(std::string("save"), int(ICloudService::ChangeSource_Local)));
    // The service's new field is merged in; the count the game wrote earlier is still 5.
    EXPECT_EQ(save->GetValue().GetMember("gameCount").GetPtr()->AsInt(0), 5);
    m_cloud->RemoveChangeCallback(heard.Callback());

    // A field of an object member, as the medal table keeps one object per event.
    ICloudObject* medals = m_cloud->GetUserObject(m_guest, "medals");
    // The first name picks the member object and the second the field in it. The comparison below
    // is made per field: 40 is stored in "max", and 30 is then refused.
    medals->ConditionalSetNewer("FrGe", "b", 2);
    EXPECT_TRUE(medals->ConditionalSetGreaterThan("FrGe", "max", 40));
    EXPECT_FALSE(medals->ConditionalSetGreaterThan("FrGe", "max", 30));
    EXPECT_TRUE(medals->SaveLocalChanges());
    EXPECT_EQ(medals->GetValue().GetMember("FrGe").GetMember("b").GetPtr()->AsInt(0), 2);
    EXPECT_EQ(medals->GetValue().GetMember("FrGe").GetMember("max").GetPtr()->AsInt(0), 40);

    // The next start reads the user's objects back.
    Restart();
    m_guest = ServiceManager::GetDefaultUser();
    m_cloud = Manager().GetService<ICloudService>(Provider_Aerie::GetStaticProviderName());
    save = m_cloud->GetUserObject(m_guest, "save");
    ASSERT_NE(save, nullptr);
    EXPECT_EQ(save->GetValue().GetMember("gameCount").GetPtr()->AsInt(0), 5);
    EXPECT_STREQ(save->GetValue().GetMember("name").GetPtr()->AsString(""), "Ash");
    const SmartConstValue event = m_cloud->GetUserObject(m_guest, "medals")->GetValue().GetMember("FrGe");
    EXPECT_EQ(event.GetMember("max").GetPtr()->AsInt(0), 40);
}

TEST_F(AerieProviderCloudTest, CallsAnswerOnceWithTheClientsOutcome)
{
    CallsHeard heard;
    const Delegate2<void, User*, const char*> objectsDone(&heard, &CallsHeard::Objects);
    const Delegate3<void, User*, ICloudObject*, const char*> objectDone(&heard, &CallsHeard::Object);
    // Made before the login and with no user. Its "invalid user" must come first in the list of
    // answers.
    m_cloud->UpdateProductFriendsObjects(nullptr, "medals", objectsDone);
    LogIn();
    ICloudObject* save = m_cloud->GetUserObject(m_guest, "save");
    // A guest has no friends, and the synchronisation carries the user's own objects.
    m_cloud->UpdateProductFriendsObjects(m_guest, "medals", objectsDone);
    m_cloud->UpdateObject(m_guest, save, objectDone);
    m_cloud->UpdateObjects(m_guest, &save, 1, objectsDone);
    // Leaves room for a second answer to the same call. The comparison below is with the full
    // list, so an extra, missing or reordered answer fails.
    Frames(30);
    EXPECT_EQ(heard.answers, (std::vector<std::string>{"invalid user", "user is a guest",
                                                      "cannot call update on a sync object",
                                                      "cannot call update on a sync object"}));
    EXPECT_EQ(m_cloud->GetFriendObject(m_guest, nullptr, "medals"), nullptr);
}

// A fault of the service's synchronisations: the next count of them, or every one.
Peers::OnlineFaultPlan SyncFault(Peers::OnlineFault fault, int count = -1)
{
    Peers::OnlineFaultPlan plan;
    plan.m_fault = fault;
    plan.m_service = "game";
    plan.m_method = "sync";
    plan.m_count = count;
    return plan;
}

// The device-id calls the peer was sent, as [old id, new id, {account: token}].
std::vector<Json::Value> DeviceIdCalls(const Peers::OnlinePeer& peer, const char* method)
{
    // Returned in the order in which the peer received them. The method selects between the calls
    // that link an account to a new id and those that regenerate the id.
    std::vector<Json::Value> calls;
    for (const Json::Value& entry : peer.Log())
    {
        if (entry["service"].asString() == "device" && entry["method"].asString() == method)
            calls.push_back(entry["params"]);
    }
    return calls;
}

class AerieProviderDeviceIdTest : public AerieProviderWireTest
{
protected:
    // The next start's engine device id.
    void UseDeviceId(const char* deviceId)
    {
        // Changes nothing in the running provider: the id counts from the next Restart. The
        // application folder is the one SetUp wrote the offline set to, so the client still finds
        // it. TearDown clears the options again.
        UseAerieTestFolders(m_documents.Path(), m_content.Path());
        Aerie_Platform::Options options;
        options.m_storageRoot = m_documents.Path().string();
        options.m_applicationFolder = (m_content.Path() / "aerie").string() + "/";
        options.m_deviceId = deviceId;
        options.m_requestTimeoutSeconds = 2;
        Provider_Aerie::SetPlatformOptions(options);
    }
    // The guest's account, made under "device-1".
    std::string LogIn()
    {
        // GoogleTest's ASSERT macros need a function that returns void, so this one uses EXPECT
        // and returns an empty account id if the login did not come.
        User* guest = ServiceManager::GetDefaultUser();
        EXPECT_TRUE(PumpUntil([&] { return guest->HasId("aeid"); }));
        EXPECT_EQ(AerieDeviceIdService::RecordedDeviceId(guest->GetLocalGUID()), "device-1");
        return guest->HasId("aeid") ? guest->GetId("aeid") : "";
    }
    // A syncpoint, and whether the synchronisation the guest then hears of succeeded.
    bool SyncPointSucceeds(User* guest)
    {
        // The listener is a local, so it leaves before the function returns, whether or not the
        // synchronisation ended. If none ends within the wait, the result is false.
        Heard heard;
        heard.Listen(guest);
        Event(c_syncPointEvent).Trigger();
        const bool ended = PumpUntil([&] { return heard.syncs > 0; });
        heard.Leave(guest);
        return ended && heard.succeeded;
    }
    std::string Token() const
    {
        // Looks the user up at each call, so it also works after a Restart. A missing account or a
        // null token gives an empty string.
        Aerie::User* account = m_provider->AerieUserOf(ServiceManager::GetDefaultUser()).Get();
        return account != nullptr && account->GetAuthToken() != nullptr ? account->GetAuthToken() : "";
    }
};

TEST_F(AerieProviderDeviceIdTest, AnAccountMadeUnderAnotherDeviceIdMovesToTheCurrentOneOnce)
{
    ASSERT_NE(Manager().GetService<IDeviceIdService>(Provider_Aerie::GetStaticProviderName()), nullptr);
    const std::string account = LogIn();
    const std::string token = Token();
    ASSERT_FALSE(token.empty());
    // The account was just made under the current id, so there was nothing to link.
    EXPECT_TRUE(DeviceIdCalls(*m_peer, "linkDeviceId").empty());

    UseDeviceId("device-2");
    Restart();
    User* guest = ServiceManager::GetDefaultUser();
    // The recorded id changes once the client has dealt with the service's answer, so waiting for
    // it covers the whole exchange and not just the sending of the call.
    ASSERT_TRUE(PumpUntil([&] { return AerieDeviceIdService::RecordedDeviceId(guest->GetLocalGUID()) == "device-2"; }));
    const std::vector<Json::Value> calls = DeviceIdCalls(*m_peer, "linkDeviceId");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0][0].asString(), "device-1");
    EXPECT_EQ(calls[0][1].asString(), "device-2");
    // The third parameter is keyed by account, and this account must be its one key.
    EXPECT_EQ(calls[0][2].getMemberNames(), std::vector<std::string>{account});
    // The service moved the account; the guest keeps it, and its synchronisations go on.
    const Json::Value devices = m_peer->Account(account)["deviceIds"];
    EXPECT_NE(std::find(devices.begin(), devices.end(), Json::Value("device-2")), devices.end());
    EXPECT_EQ(std::find(devices.begin(), devices.end(), Json::Value("device-1")), devices.end());
    EXPECT_EQ(std::string(guest->GetId("aeid")), account);
    // Linking keeps the token, unlike the service's request for a new device id, which replaces
    // it.
    EXPECT_EQ(Token(), token);
    EXPECT_TRUE(SyncPointSucceeds(guest));

    // The recorded id and the current one are now both "device-2", so this start must neither link
    // again nor log the guest in again.
    Restart();
    Frames(60);
    EXPECT_EQ(DeviceIdCalls(*m_peer, "linkDeviceId").size(), 1u);
    EXPECT_EQ(CallsOf("auth", "guest"), 1);
}

TEST_F(AerieProviderDeviceIdTest, AnAccountTheServiceNoLongerAcceptsIsUnlinkedAndTheGuestLogsInAfresh)
{
    const std::string account = LogIn();
    Json::Value invalid(Json::objectValue);
    // Gives {"result":{"invalid":[account]}}: the call itself succeeds, but the service lists the
    // account as one it does not accept.
    invalid["result"]["invalid"].append(account);
    // Scripted before the Restart, because the new start sends the link call on its own.
    m_peer->ScriptReply("device", "linkDeviceId", invalid, 1);
    UseDeviceId("device-2");
    Restart();
    User* guest = ServiceManager::GetDefaultUser();
    // The call in the log shows just that it was sent. The missing "aeid" shows that the client
    // has acted on the answer and dropped the account.
    ASSERT_TRUE(PumpUntil([&] { return DeviceIdCalls(*m_peer, "linkDeviceId").size() == 1 && !guest->HasId("aeid"); }));
    EXPECT_FALSE(m_provider->AerieUserOf(guest)->IsAuthenticated());

    Event(c_syncPointEvent).Trigger();
    ASSERT_TRUE(PumpUntil([&] { return guest->HasId("aeid"); }));
    // Two logins in all: the first one and the one after the unlinking, which gives a different
    // account recorded under "device-2".
    EXPECT_EQ(CallsOf("auth", "guest"), 2);
    EXPECT_NE(std::string(guest->GetId("aeid")), account);
    EXPECT_EQ(AerieDeviceIdService::RecordedDeviceId(guest->GetLocalGUID()), "device-2");
}

// The service asks for a new device id: the engine makes and keeps one, the account is renewed
// under it with a new token, and what the client sends from then on carries it.
TEST_F(AerieProviderDeviceIdTest, TheServicesRequestForANewDeviceIdRenewsTheAccountUnderIt)
{
    const std::string account = LogIn();
    const std::string token = Token();
    User* guest = ServiceManager::GetDefaultUser();
    // Limited to one synchronisation, so the next syncpoint is answered normally and can show the
    // new id in use.
    Peers::OnlineFaultPlan regenerate = SyncFault(Peers::OnlineFault::ServiceError, 1);
    regenerate.m_word = "regenerate deviceid";
    m_peer->AddFault(regenerate);
    Event(c_syncPointEvent).Trigger();
    // Waits for the new token as well as for the call, because the checks below read what the
    // client stored from the answer.
    ASSERT_TRUE(PumpUntil([&] { return DeviceIdCalls(*m_peer, "regenerateDeviceId").size() == 1 && Token() != token; }));

    const std::string fresh = ReadText(m_documents.Path() / "device-id");
    ASSERT_FALSE(fresh.empty());
    // Takes the file's first line. Without a line break, find gives npos and substr returns the
    // whole text.
    const std::string freshId = fresh.substr(0, fresh.find('\n'));
    const Json::Value call = DeviceIdCalls(*m_peer, "regenerateDeviceId")[0];
    EXPECT_EQ(call[0].asString(), "device-1");
    EXPECT_EQ(call[1].asString(), freshId);
    EXPECT_STREQ(m_provider->GetClient()->GetDeviceId(), freshId.c_str());
    EXPECT_EQ(AerieDeviceIdService::RecordedDeviceId(guest->GetLocalGUID()), freshId);
    EXPECT_EQ(std::string(guest->GetId("aeid")), account);

    const int syncs = CallsOf("game", "sync");
    EXPECT_TRUE(SyncPointSucceeds(guest));
    Json::Value last;
    // Keeps overwriting, so the parameters of the latest synchronisation remain. Their second
    // element is the device id the client sent.
    for (const Json::Value& entry : m_peer->Log())
    {
        if (entry["service"].asString() == "game" && entry["method"].asString() == "sync")
            last = entry["params"];
    }
    EXPECT_EQ(CallsOf("game", "sync"), syncs + 1);
    EXPECT_EQ(last[1].asString(), freshId);
}

double ServiceCoins(const Peers::OnlinePeer& peer, const std::string& account)
{
    // An account without a coins record reads as 0, since JsonCpp turns a null value into 0.0.
    return peer.Account(account)["userData"]["bank"]["coins"]["qty"].asDouble();
}

// The service lets the client synchronise as often as the tests' syncpoints come.
void LetTheClientSyncFreely(Peers::OnlinePeer& peer)
{
    // Builds {"sync":{"ttl":0,"periods":[{"s":1,"c":1000}]}}. The busy fixtures hand it to the
    // peer before the provider starts, so it holds from the first synchronisation.
    Json::Value settings;
    settings["sync"]["ttl"] = 0;
    settings["sync"]["periods"][0]["s"] = 1;
    settings["sync"]["periods"][0]["c"] = 1000;
    peer.SetSyncSettings(settings);
}

class AerieProviderBusyTest : public AerieProviderWireTest
{
protected:
    void BeforeStart() override { LetTheClientSyncFreely(*m_peer); }
};

class AerieProviderBusyCloudTest : public AerieProviderCloudTest
{
protected:
    void BeforeStart() override { LetTheClientSyncFreely(*m_peer); }
};

// A syncpoint while a synchronisation is in flight asks for one more once it ends, and the engine
// user hears each start and end once.
TEST_F(AerieProviderBusyTest, ASyncpointDuringASyncInFlightGivesOneMoreSync)
{
    User* guest = ServiceManager::GetDefaultUser();
    ASSERT_TRUE(PumpUntil([&] { return guest->HasId("aeid"); }));
    Frames(30);
    // Taken after half a second of frames, so a synchronisation sent in that time belongs to the
    // baseline.
    const int before = CallsOf("game", "sync");
    m_peer->AddFault(SyncFault(Peers::OnlineFault::Stall, 1));
    Heard heard;
    heard.Listen(guest);
    Event(c_syncPointEvent).Trigger();
    // The peer logs the stalled call on arrival, so this is the moment when the synchronisation is
    // in flight. The second syncpoint must come now; any earlier and both could fall into one
    // synchronisation.
    ASSERT_TRUE(PumpUntil([&] { return CallsOf("game", "sync") == before + 1; }));
    Event(c_syncPointEvent).Trigger();
    // The stalled one ends at the time-out; the one asked for meanwhile follows and succeeds.
    ASSERT_TRUE(PumpUntil([&] { return heard.syncs == 2; }));
    // Two and a half seconds of framework time in which a third synchronisation would show. The
    // expected total is two: the stalled one and the one asked for meanwhile.
    Frames(150);
    EXPECT_EQ(CallsOf("game", "sync"), before + 2);
    EXPECT_EQ(heard.preSyncs, 2);
    EXPECT_EQ(heard.syncs, 2);
    EXPECT_TRUE(heard.succeeded);
    heard.Leave(guest);
}

// The local provider's service table, answered over the client and the service.
TEST_F(AerieProviderBusyCloudTest, TheServicesAnswerAsTheLocalProviderDid)
{
    LogIn();
    const std::string account = m_guest->GetId("aeid");
    // Change sources: the game's own writes 1, whatever the service brought 0.
    CloudHeard heard;
    m_cloud->AddChangeCallback(heard.Callback());
    m_cloud->GetUserObject(m_guest, "save")->ConditionalSetNewer("a", 1);
    m_cloud->GetUserObject(m_guest, "medals")->AtomicAdd("gold", 1);
    ASSERT_TRUE(m_cloud->GetUserObject(m_guest, "save")->SaveLocalChanges());
    ASSERT_TRUE(m_cloud->GetUserObject(m_guest, "medals")->SaveLocalChanges());
    m_peer->SetObjectValue(account, account, "save", "b", Json::Value(42));
    Event(c_syncPointEvent).Trigger();
    ICloudObject* save = m_cloud->GetUserObject(m_guest, "save");
    ASSERT_TRUE(PumpUntil([&] { return save->GetValue().GetMember("b").GetPtr()->AsInt(0) == 42; }));
    // At least three, because other notices may come between the game's two writes and the
    // service's change. The test therefore fixes the first two entries and the last one.
    ASSERT_GE(heard.changes.size(), 3u);
    EXPECT_EQ(heard.changes[0], std::make_pair(std::string("save"), 1));
    EXPECT_EQ(heard.changes[1], std::make_pair(std::string("medals"), 1));
    EXPECT_EQ(heard.changes.back(), std::make_pair(std::string("save"), 0));
    m_cloud->RemoveChangeCallback(heard.Callback());

    // The bank: "add" never below 0, "addC" clipped, a service's fraction read as its floor.
    IBankService* bank = Manager().GetService<IBankService>(Provider_Aerie::GetStaticProviderName());
    ASSERT_NE(bank, nullptr);
    const int64_t coins = bank->GetBankValue(m_guest, "coins");
    // Adding 5 minus the balance brings it to 5 from any starting value. Taking 10 is then refused
    // whole and leaves 5, the clipping call takes what there is and leaves 0, and adding 0 just
    // reads.
    ASSERT_EQ(bank->ModifyBankValue(m_guest, "coins", 5 - coins, TransactionReason_None), 5);
    EXPECT_EQ(bank->ModifyBankValue(m_guest, "coins", -10, TransactionReason_None), 5);
    EXPECT_EQ(bank->ModifyBankValueWithClipping(m_guest, "coins", -10, TransactionReason_None), 0);
    EXPECT_EQ(bank->ModifyBankValue(m_guest, "coins", 0, TransactionReason_None), 0);
    Event(c_syncPointEvent).Trigger();
    ASSERT_TRUE(PumpUntil([&] { return ServiceCoins(*m_peer, account) == 0.0; }));
    Frames(30);
    Json::Value coinsRecord(Json::objectValue);
    coinsRecord["coins"]["currencyId"] = "coins";
    coinsRecord["coins"]["ts"] = 0;
    // The peer's record holds 1.5, which the bank reads as 1. Waiting for a non-zero balance is
    // enough, since it stood at 0 before.
    coinsRecord["coins"]["qty"] = 1.5;
    m_peer->SetSection(account, "bank", coinsRecord);
    Event(c_syncPointEvent).Trigger();
    ASSERT_TRUE(PumpUntil([&] { return bank->GetBankValue(m_guest, "coins") != 0; }));
    EXPECT_EQ(bank->GetBankValue(m_guest, "coins"), 1);

    // The settings' listeners hear of a new set, and read it.
    ISettingService* settings = Manager().GetService<ISettingService>(Provider_Aerie::GetStaticProviderName());
    ASSERT_NE(settings, nullptr);
    int settingChanges = 0;
    struct Counter
    {
        int* count;
        void Changed() { ++*count; }
    } counter{&settingChanges};
    // The delegate points at the local counter, which in turn points at settingChanges, so the
    // callback is removed before the test ends.
    const Delegate0<void> onChange(&counter, &Counter::Changed);
    settings->AddSettingChangedCallback(onChange);
    const std::filesystem::path second = m_peerFolder.Path() / "second-set";
    std::filesystem::copy(std::string(ONLINE_STATIC_SOURCES) + "/game", second);
    // The stream is a temporary, closed at the end of this statement, so the file is complete when
    // the peer reads the folder. It replaces the copied settings with ones that carry the marker.
    std::ofstream(second / "Settings.json", std::ios::trunc) << R"({"data":{"sync":{"ttl":1},"marker":{"set":2}}})";
    OnlineData::PackedSet set;
    // Adding the set fills in its description, which the announcement below needs. The client
    // learns of the set with the next synchronisation.
    ASSERT_TRUE(m_peer->AddStaticSet(second.string(), set)) << m_peer->Error();
    m_peer->AnnounceStaticSet(set);
    Event(c_syncPointEvent).Trigger();
    // The marker's number in the settings the service answers; 0 while it has none.
    const auto marker = [&]
    {
        // The settings as a whole, or the marker in them, may not be there yet. Both cases give 0,
        // so the wait can call this from the first frame on.
        const SmartConstValue values = settings->GetValues();
        if (values.GetPtr() == nullptr)
            return 0;
        const SmartConstValue set = values.GetMember("marker").GetMember("set");
        return set.GetPtr() != nullptr ? set.GetPtr()->AsInt(0) : 0;
    };
    ASSERT_TRUE(PumpUntil([&] { return marker() != 0 && settingChanges > 0; }));
    EXPECT_EQ(marker(), 2);
    // One new set gives one notice, even though more than one value in it differs.
    EXPECT_EQ(settingChanges, 1);
    settings->RemoveSettingChangedCallback(onChange);
}

// The service failing in each way the transport can: the frames go on, the game's bookings are
// kept on the device, each syncpoint's callbacks report the failure; once the service answers
// again, what was held arrives once.
TEST_F(AerieProviderBusyTest, WhileTheServiceFailsTheBookingsAreHeldAndArriveOnce)
{
    struct Case
    {
        const char* name;
        Peers::OnlineFault fault;
        // A 503 keeps the client off the service for a minute: the next start clears it.
        bool restartToClear;
    };
    const Case cases[] = {
        {"the connection closes", Peers::OnlineFault::Close, false},
        {"flipped bytes", Peers::OnlineFault::FlippedBytes, false},
        {"a cut body", Peers::OnlineFault::CutBody, false},
        {"a stall past the time-out", Peers::OnlineFault::Stall, false},
        {"503", Peers::OnlineFault::Status, true},
    };
    User* guest = ServiceManager::GetDefaultUser();
    ASSERT_TRUE(PumpUntil([&] { return guest->HasId("aeid"); }));
    const std::string account = guest->GetId("aeid");
    // Looks the service up at each use, because the Restart in the loop replaces the services and
    // a kept pointer would be stale.
    const auto bank = [&] { return Manager().GetService<IBankService>(Provider_Aerie::GetStaticProviderName()); };
    // The first synchronisation ends before the faults begin, so that its answer counts for none.
    Heard first;
    first.Listen(guest);
    Event(c_syncPointEvent).Trigger();
    ASSERT_TRUE(PumpUntil([&] { return first.succeeded; }));
    first.Leave(guest);
    // The service's own balance, carried through all the cases. Each case adds 14, so after five
    // it must stand exactly 70 above this value.
    double expected = ServiceCoins(*m_peer, account);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Without a count the fault hits each synchronisation until the faults are cleared, so
        // both runs below fail.
        Peers::OnlineFaultPlan plan = SyncFault(c.fault);
        plan.m_cutAfter = 10;
        m_peer->AddFault(plan);
        Heard heard;
        heard.Listen(guest);
        const int64_t coins = bank()->GetBankValue(guest, "coins");
        // Two bookings of 7, each in a transaction and followed by its own failing
        // synchronisation. The player's balance must rise by 14 although the service has confirmed
        // neither.
        for (int run = 0; run < 2; ++run)
        {
            guest->BeginTransaction();
            bank()->ModifyBankValue(guest, "coins", 7, TransactionReason_None);
            guest->EndTransaction();
            Event(c_syncPointEvent).Trigger();
            // Waits for the end of this run's synchronisation, so the next booking does not join
            // one still in flight.
            ASSERT_TRUE(PumpUntil([&] { return heard.syncs == run + 1; }));
            EXPECT_FALSE(heard.succeeded);
        }
        EXPECT_EQ(bank()->GetBankValue(guest, "coins"), coins + 14);
        // A reply lost on the way back may follow batches the service did apply: the client sends
        // them again, and the service takes each once.
        m_peer->ClearFaults();
        expected += 14;
        if (c.restartToClear)
        {
            // Leaves the old user before the Restart. The listener is then reset in place and
            // joins the new user, so a success seen below belongs to the new start.
            heard.Leave(guest);
            Restart();
            guest = ServiceManager::GetDefaultUser();
            heard = Heard{};
            heard.Listen(guest);
        }
        Event(c_syncPointEvent).Trigger();
        // Waits for a success and not for a count, so a further failed attempt in between does not
        // end the wait.
        ASSERT_TRUE(PumpUntil([&] { return heard.succeeded; })) << heard.message;
        Frames(120);
        // An exact comparison after two more seconds of frames: a batch booked twice would give
        // more than expected, and a lost one less.
        EXPECT_EQ(ServiceCoins(*m_peer, account), expected);
        EXPECT_EQ(bank()->GetBankValue(guest, "coins"), coins + 14);
        heard.Leave(guest);
    }
}

class AerieProviderUntrustedTest : public AerieProviderWireTest
{
protected:
    void BeforeStart() override
    {
        ASSERT_TRUE(m_tls.IsReady());
        // Replaces the peer's URL set by SetUp before the client has seen it. The peer keeps
        // running but is not this provider's universe.
        Provider_Aerie::SetUniverseOverride(m_tls.UniverseUrl());
    }
    // A member, so it listens before SetUp runs and is destroyed after TearDown has stopped the
    // provider.
    UntrustedTlsPeer m_tls;
};

// An https universe whose certificate does not verify is as good as none: the client reaches it,
// finishes no handshake, and the game plays on offline.
TEST_F(AerieProviderUntrustedTest, AUniverseWithABadCertificateLeavesTheGameOffline)
{
    User* guest = ServiceManager::GetDefaultUser();
    // Proves that the client did reach the peer. Without it, the checks below would also pass for
    // a client that never tried.
    ASSERT_TRUE(PumpUntil([&] { return m_tls.Begun() > 0; }));
    Heard heard;
    heard.Listen(guest);
    Event(c_syncPointEvent).Trigger();
    ASSERT_TRUE(PumpUntil([&] { return heard.syncs > 0; }));
    Frames(60);
    EXPECT_FALSE(heard.succeeded);
    EXPECT_EQ(m_tls.Finished(), 0);
    EXPECT_FALSE(guest->HasId("aeid"));
    EXPECT_FALSE(m_provider->AerieUserOf(guest)->IsAuthenticated());
    heard.Leave(guest);
}

// The support mail, opened through a recording stand-in for the desktop's opener.
class AerieProviderSupportMailTest : public AerieProviderWireTest
{
protected:
    static constexpr const char* c_address = "help@grave-runner.example";
    // 32 bytes of 'S', as the peer is given them.
    static constexpr const char* c_saltHex = "5353535353535353535353535353535353535353535353535353535353535353";

    void BeforeStart() override
    {
        // Takes the place of the XML from SetUp and adds the build id and the address that the
        // mail needs.
        Write("xml/Services/Provider_Aerie.xml", std::string("<provider gameFamily=\"GraveRunner\" buildId=\"7.1.2\" "
                                                             "supportEmail=\"") +
                                                     SupportAddress() + "\"><IVersionService/></provider>");
        m_opened = (m_peerFolder.Path() / "opened.txt").string();
        const std::string script = (m_peerFolder.Path() / "opener").string();
        // Appends its first argument as one line, so the file gathers the addresses of all mails
        // in a test. Using '%s' keeps printf from reading the URL's percent escapes as a format.
        // The stream closes with the statement, before the script is made executable.
        std::ofstream(script) << "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" << m_opened << "'\n";
        std::filesystem::permissions(script, std::filesystem::perms::owner_all);
        Linux::SetUrlOpenerProgram(script);
    }
    // Called from BeforeStart during SetUp and not from a constructor, so a derived fixture's
    // answer is the one used.
    virtual const char* SupportAddress() const { return c_address; }
    void TearDown() override
    {
        // Waits up to 200 times 10 ms, two seconds, for the openers to end, so that none still
        // writes to the folder when it is removed. The opener and the upload settings are global
        // and are reset for the next test.
        for (int i = 0; i < 200 && Linux::ReapUrlOpeners() > 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        Linux::SetUrlOpenerProgram("");
        Aerie::ConfigureSupportUpload("", "");
        AerieProviderWireTest::TearDown();
    }

    // The addresses the opener was given, once every opener started has ended.
    std::vector<std::string> Opened() const
    {
        for (int i = 0; i < 200 && Linux::ReapUrlOpeners() > 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::vector<std::string> lines;
        // If no opener ran, the file does not exist, the stream fails to open and the result is
        // empty. That is how a test sees that no mail was opened.
        std::ifstream in(m_opened);
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }
    static std::string Decoded(const std::string& text)
    {
        std::string plain;
        for (size_t i = 0; i < text.size(); ++i)
        {
            // An escape needs two more characters: "%0A" becomes a line break, while a '%' among
            // the last two characters is copied as it stands. A '+' outside an escape becomes a
            // space.
            if (text[i] == '%' && i + 2 < text.size())
            {
                plain += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
                i += 2;
            }
            else
                plain += text[i] == '+' ? ' ' : text[i];
        }
        return plain;
    }
    // The mail's body as the player's mail program shows it.
    static std::string BodyOf(const std::string& url)
    {
        const size_t at = url.find("&body=");
        // Skips the six characters of "&body=" and takes all that follows, so the body must be the
        // last part of the address.
        return at == std::string::npos ? std::string() : Decoded(url.substr(at + 6));
    }

    std::string m_opened;
};

TEST_F(AerieProviderSupportMailTest, TheMailNamesTheUploadsHashTheApiVersionTheBuildAndTheGameOnly)
{
    m_peer->SetSupportSalt(std::string(32, 'S'));
    const std::string saltHex = c_saltHex;
    struct Case
    {
        const char* name;
        bool configured;
    };
    const Case cases[] = {{"with the upload's settings", true}, {"without them", false}};
    // The opener's file grows over both cases, so the expected number of lines is a running total:
    // 1 after the first mail and 2 after the second.
    size_t mails = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Empty settings are accepted too and turn the upload off, which the second case relies
        // on.
        ASSERT_TRUE(Aerie::ConfigureSupportUpload(c.configured ? m_peer->SupportUploadUrl().c_str() : "",
                                                  c.configured ? saltHex.c_str() : ""));
        const size_t uploads = m_peer->SupportUploads().size();
        ASSERT_TRUE(m_provider->ComposeSupportEmail());
        const std::vector<std::string> opened = Opened();
        ASSERT_EQ(opened.size(), ++mails);
        const std::string& url = opened.back();
        // Searching backwards from position 0 can match at the start alone, so this checks that
        // the address begins with the recipient and the subject.
        EXPECT_EQ(url.rfind(std::string("mailto:") + c_address + "?subject=", 0), 0u) << url;
        std::string hash = "none (this build sends no support upload)";
        if (c.configured)
        {
            // The mail is opened without waiting for the upload, so the upload is awaited here.
            // The hash is then taken from the last upload in the log, which belongs to this case.
            ASSERT_TRUE(PumpUntil([&] { return m_peer->SupportUploads().size() > uploads; }));
            hash.clear();
            for (const Json::Value& entry : m_peer->Log())
                if (entry["kind"].asString() == "upload")
                    hash = entry["hash"].asString();
            ASSERT_EQ(hash.size(), 40u);
        }
        else
        {
            Frames(30);
            EXPECT_EQ(m_peer->SupportUploads().size(), uploads);
        }
        // The whole body: nothing else (no token, key or device id) is in the mail.
        EXPECT_EQ(BodyOf(url), "\n\n--\nSupport upload: " + hash + "\nAPI version: 3411\nBuild: 7.1.2\nGame: GraveRunner\n");
        const char* deviceId = m_provider->GetClient()->GetDeviceId();
        // A null pointer passed to std::string's find would be undefined, hence the fatal check
        // first.
        ASSERT_NE(deviceId, nullptr);
        EXPECT_EQ(url.find(deviceId), std::string::npos);
    }
}

class AerieProviderNoSupportAddressTest : public AerieProviderSupportMailTest
{
protected:
    const char* SupportAddress() const override { return ""; }
};

TEST_F(AerieProviderNoSupportAddressTest, WithoutAnAddressNoMailOpensAndNothingIsUploaded)
{
    m_peer->SetSupportSalt(std::string(32, 'S'));
    // The upload is fully configured, so if nothing arrives, the reason is the empty address and
    // not missing settings.
    ASSERT_TRUE(Aerie::ConfigureSupportUpload(m_peer->SupportUploadUrl().c_str(), c_saltHex));
    EXPECT_FALSE(m_provider->ComposeSupportEmail());
    Frames(30);
    EXPECT_TRUE(Opened().empty());
    EXPECT_TRUE(m_peer->SupportUploads().empty());
}

} // namespace
} // namespace Testing
} // namespace Plinth
