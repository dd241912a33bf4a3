/*
 * Runs the provider inside the test process over temporary documents and content folders, mostly
 * without a universe, and holds what its services answer there. The fixture writes a configuration
 * and an offline set; a test may replace either before StartProvider, which starts the framework,
 * registers the provider and initialises it. A test that starts more than once resets the manager
 * in between, and the documents folder carries the guest's files from one start to the next unless
 * the test empties it. The last two tests need no fixture: one compares the shipped set with the
 * content's profile, the other checks a plain mapping.
 */
#include "online/adapters/aerie/provider_aerie.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/event.h"
#include "engine/platform/linux/heap_counter.h"
#include "engine/services/service_manager.h"
#include "engine/services/services_test_support.h"
#include "engine/services/user.h"
#include "online/adapters/aerie/aerie_test_support.h"

#include <json/json.h>

namespace Plinth
{
namespace Testing
{
namespace
{

class AerieProviderTest : public ServicesTest
{
protected:
    void SetUp() override
    {
        ServicesTest::SetUp();
        // The override is static, so it is cleared before each test as well as after it.
        Provider_Aerie::SetUniverseOverride("");
        UseAerieTestFolders(m_documents.Path(), m_content.Path());
        WriteConfiguration("");
        std::string error;
        // This set is the bare one, without the shipped gifts; tests that need those copy the
        // shipped set over it.
        ASSERT_TRUE(WriteAerieOfflineSet(SetFolder(), BareAerieSources(), error)) << error;
    }
    std::filesystem::path SetFolder() const { return m_content.Path() / "aerie"; }
    void TearDown() override
    {
        ServicesTest::TearDown();
        Provider_Aerie::SetUniverseOverride("");
        Provider_Aerie::ClearPlatformOptions();
    }

    // Replaces the file that SetUp wrote, so it has to be called before StartProvider. Both values
    // go into the attributes unescaped and must hold no quotes or other XML markup.
    void WriteConfiguration(const std::string& universe, const char* gameFamily = "GraveRunner")
    {
        Write("xml/Services/Provider_Aerie.xml",
              std::string("<provider gameFamily=\"") + gameFamily + "\" universe=\"" + universe +
                  "\"><IVersionService/><ITimeService/><IValueService/><ISettingService/>"
                  "<IBankService/><IInventoryService/></provider>");
    }

    // May return null, or a provider that is not initialised, when the start is refused; callers
    // check for what they expect.
    Provider_Aerie* StartProvider()
    {
        Start();
        ServiceProviders::RegisterProvider_Aerie();
        Manager().InitialiseProviders();
        return Manager().GetProvider<Provider_Aerie>();
    }

    // A listener that counts what it is told.
    Delegate0<void> CountChanges() { return Delegate0<void>(this, &AerieProviderTest::Changed); }
    void Changed() { ++m_changes; }
    // Counts over the whole test and is not reset between steps, so the expected numbers below are
    // running totals.
    int m_changes = 0;

    template <typename T>
    T* Service()
    {
        // The null names no provider. Tests that must reach this provider's own service pass
        // GetStaticProviderName instead.
        return Manager().GetService<T>(static_cast<const char*>(nullptr));
    }
};

TEST_F(AerieProviderTest, OfflineItFilesItsServicesOverAClientWithoutUniverse)
{
    Provider_Aerie* provider = StartProvider();
    ASSERT_NE(provider, nullptr);
    ASSERT_NE(provider->GetClient(), nullptr);
    EXPECT_EQ(provider->GetUniverse(), "");
    EXPECT_STREQ(provider->GetClient()->GetUniverse(), "");
    EXPECT_STREQ(provider->GetClient()->GetBuildId(), Provider_Aerie::c_defaultBuildId);
    EXPECT_STREQ(provider->GetClient()->GetGameFamily(), "GraveRunner");

    ASSERT_NE(Service<IVersionService>(), nullptr);
    EXPECT_EQ(Service<IVersionService>()->GetVersionUpdate(), IVersionService::Status_UpToDate);
    ASSERT_NE(Service<ITimeService>(), nullptr);
    // Without the service's clock the device's stands in, and says so.
    EXPECT_FALSE(Service<ITimeService>()->IsReliable());
    // Only a lower bound can be held, since the device's clock moves on between runs; a time left
    // at zero would fail it.
    EXPECT_GT(Service<ITimeService>()->GetTime(), 1700000000u);
    ASSERT_NE(Service<IValueService>(), nullptr);
    SmartValue value = Service<IValueService>()->CreateValue();
    ASSERT_NE(value.GetPtr(), nullptr);
    (*value.GetPtr())["coins"] = 3;
    // The fallback is 0, so reading 3 shows that the member was really stored in the value.
    EXPECT_EQ((*value.GetPtr())["coins"].GetPtr()->AsInt(0), 3);
    ASSERT_NE(Service<ISettingService>(), nullptr);

    // Pumping an offline client sends nothing and changes nothing.
    for (int frame = 0; frame < 3; ++frame)
        Manager().Update(1.0f / 60.0f);
    EXPECT_EQ(provider->GetUniverse(), "");
}

// A filled option wins over the setting, and an address without a closing slash gets one, as the
// second row shows. Plain http is taken for the loopback address but refused for the other hosts
// in the table, where https is accepted.
TEST_F(AerieProviderTest, TheUniverseComesFromTheOptionOverTheSettingAndOnlyWhenItIsSafe)
{
    const struct
    {
        const char* option;
        const char* setting;
        const char* universe;
    } cases[] = {
        {"", "", ""},
        {"", "http://127.0.0.1:4567/aerie", "http://127.0.0.1:4567/aerie/"},
        {"http://127.0.0.1:4568/run/", "http://127.0.0.1:4567/aerie", "http://127.0.0.1:4568/run/"},
        {"https://service.example/aerie/", "", "https://service.example/aerie/"},
        // Refused: the game stays offline, even with a usable setting behind it.
        {"http://10.1.2.3/", "http://127.0.0.1:4567/aerie/", ""},
        {"ftp://127.0.0.1/aerie/", "", ""},
        {"", "http://service.example/aerie/", ""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(c.option) + " | " + c.setting);
        // The provider of the previous row must be gone before the setting and the override
        // change, because the universe is chosen as a provider starts.
        Manager().Reset();
        WriteConfiguration(c.setting);
        Provider_Aerie::SetUniverseOverride(c.option);
        Provider_Aerie* provider = StartProvider();
        ASSERT_NE(provider, nullptr);
        EXPECT_EQ(provider->GetUniverse(), c.universe);
        // The client is asked as well as the provider, so the two cannot disagree about where
        // requests would go.
        EXPECT_STREQ(provider->GetClient()->GetUniverse(), c.universe);
    }
}

TEST_F(AerieProviderTest, WithoutAGameFamilyTheProviderStaysOff)
{
    WriteConfiguration("", "");
    Provider_Aerie* provider = StartProvider();
    // Both outcomes count as off: no provider at all, or one that did not initialise. Either way
    // the lookups by its name below must find no service.
    EXPECT_TRUE(provider == nullptr || !provider->IsInitialised());
    EXPECT_EQ(Manager().GetService<IVersionService>(Provider_Aerie::GetStaticProviderName()), nullptr);
    EXPECT_EQ(Manager().GetService<ITimeService>(Provider_Aerie::GetStaticProviderName()), nullptr);
}

// The plain call refuses a change that would take the balance below 0, while the clipping call
// stops at 0. Both answer with the balance after the call, not with the amount changed.
TEST_F(AerieProviderTest, TheBankKeepsTheGuestsBalancesInTheClient)
{
    StartProvider();
    User* guest = ServiceManager::GetDefaultUser();
    ASSERT_NE(guest, nullptr);
    IBankService* bank = Manager().GetService<IBankService>(Provider_Aerie::GetStaticProviderName());
    ASSERT_NE(bank, nullptr);
    bank->AddBankChangedCallback(CountChanges());

    // A missing user or currency name reads as 0 instead of failing.
    EXPECT_EQ(bank->GetBankValue(nullptr, "coins"), 0);
    EXPECT_EQ(bank->GetBankValue(guest, nullptr), 0);
    // Each step starts from the balance the one before it left. From 5, a plain -10 is refused:
    // the balance stays 5 and the listener is not told. The clipped -10 then gives 0 and the
    // second call to the listener, and 1234 gives the third.
    const struct
    {
        long long delta;
        bool clip;
        int64_t after;
        int changes;
    } steps[] = {
        {5, false, 5, 1},
        {0, false, 5, 1},    // only reads
        {-10, false, 5, 1},  // "add" never goes below 0
        {-10, true, 0, 2},   // "addC" clips to 0
        {1234, false, 1234, 3},
    };
    for (const auto& step : steps)
    {
        SCOPED_TRACE(std::to_string(step.delta) + (step.clip ? " clipped" : ""));
        const int64_t answered = step.clip ? bank->ModifyBankValueWithClipping(guest, "coins", step.delta, TransactionReason(0))
                                           : bank->ModifyBankValue(guest, "coins", step.delta, TransactionReason(0));
        EXPECT_EQ(answered, step.after);
        EXPECT_EQ(bank->GetBankValue(guest, "coins"), step.after);
        EXPECT_EQ(m_changes, step.changes);
    }
    // A currency that was never changed reads as 0, so the changes to the coins stayed with the
    // coins.
    EXPECT_EQ(bank->GetBankValue(guest, "gems"), 0);
}

TEST_F(AerieProviderTest, TheInventoryKeepsTheGuestsItemsInTheClient)
{
    StartProvider();
    User* guest = ServiceManager::GetDefaultUser();
    ASSERT_NE(guest, nullptr);
    IInventoryService* inventory = Manager().GetService<IInventoryService>(Provider_Aerie::GetStaticProviderName());
    ASSERT_NE(inventory, nullptr);
    inventory->AddInventoryChangedCallback(CountChanges());

    EXPECT_EQ(inventory->GetItemCount(nullptr, "magnet"), 0);
    EXPECT_EQ(inventory->GetInventoryCount(nullptr), 0);
    EXPECT_EQ(inventory->GetInventoryItem(nullptr, 0), nullptr);
    // Items follow the bank's rules: 3 are added, taking 5 from 3 is refused and still answers 3,
    // the clipped -1 leaves 2, and a change of 0 only reads. Two of the four calls changed
    // something, hence two calls to the listener.
    EXPECT_EQ(inventory->ModifyItemCount(guest, "magnet", 3), 3);
    EXPECT_EQ(inventory->ModifyItemCount(guest, "magnet", -5), 3);
    EXPECT_EQ(inventory->ModifyItemCountWithClipping(guest, "magnet", -1), 2);
    EXPECT_EQ(inventory->ModifyItemCount(guest, "magnet", 0), 2);
    EXPECT_EQ(inventory->GetItemCount(guest, "magnet"), 2);
    EXPECT_EQ(m_changes, 2);
    // The inventory's count is of different items, not of pieces: two magnets make one entry.
    ASSERT_EQ(inventory->GetInventoryCount(guest), 1);
    EXPECT_STREQ(inventory->GetInventoryItem(guest, 0), "magnet");
}

// The shipped configuration starts the provider offline, with the game's family and build.
TEST_F(AerieProviderTest, TheShippedConfigurationStartsItOffline)
{
    std::ifstream shipped(std::string(AERIE_SHIPPED_SERVICES) + "Provider_Aerie.xml");
    // Without this check an unreadable file would put an empty configuration in place, and the
    // failure would show up further on as a provider that did not start.
    ASSERT_TRUE(shipped.good());
    std::ostringstream text;
    text << shipped.rdbuf();
    // Only the configuration is the shipped one here; the offline set is still the bare one from
    // SetUp.
    Write("xml/Services/Provider_Aerie.xml", text.str());
    Provider_Aerie* provider = StartProvider();
    ASSERT_NE(provider, nullptr);
    EXPECT_EQ(provider->GetUniverse(), "");
    EXPECT_STREQ(provider->GetClient()->GetGameFamily(), "GraveRunner");
    EXPECT_STREQ(provider->GetClient()->GetBuildId(), "2.3.0");
    const char* name = Provider_Aerie::GetStaticProviderName();
    EXPECT_NE(Manager().GetService<IBankService>(name), nullptr);
    EXPECT_NE(Manager().GetService<IInventoryService>(name), nullptr);
    EXPECT_NE(Manager().GetService<ISettingService>(name), nullptr);
    EXPECT_NE(Manager().GetService<ITimeService>(name), nullptr);
    EXPECT_NE(Manager().GetService<IValueService>(name), nullptr);
    EXPECT_NE(Manager().GetService<IVersionService>(name), nullptr);
    EXPECT_NE(Manager().GetService<ICloudService>(name), nullptr);
}

// The provider runs every frame: offline and with nothing due, its update allocates nothing.
TEST_F(AerieProviderTest, AnIdleUpdateAllocatesNothing)
{
    // The shipped set gives the client real static data and a guest with gifts, so the idle frame
    // is measured over the contents a player has.
    CopyShippedAerieSet(SetFolder());
    Provider_Aerie* provider = StartProvider();
    ASSERT_NE(provider, nullptr);
    ASSERT_NE(ServiceManager::GetDefaultUser(), nullptr);
    // These frames let work left over from the start, and buffers that grow once, settle before
    // the count is taken.
    for (int frame = 0; frame < 30; ++frame)
        provider->Update();
    const uint64_t before = Linux::GetThreadHeapAllocationCount();
    // The provider is updated directly and not through the manager, so allocations of the
    // framework's own frame do not count against it.
    for (int frame = 0; frame < 30; ++frame)
        provider->Update();
    EXPECT_EQ(Linux::GetThreadHeapAllocationCount() - before, 0u);
}

// Offline a syncpoint fails by the next frame, whatever the clock.
TEST_F(AerieProviderTest, OfflineASyncpointFailsByTheNextFrame)
{
    ASSERT_NE(StartProvider(), nullptr);
    User* guest = ServiceManager::GetDefaultUser();
    ASSERT_NE(guest, nullptr);
    std::vector<std::string> heard;
    struct Listener
    {
        // A reference to the list above, which therefore has to be declared first and outlive the
        // listener.
        std::vector<std::string>& heard;
        void PreSync(User*) { heard.emplace_back("start"); }
        void Sync(User*, bool ok, const char* why) { heard.push_back(std::string(ok ? "ok " : "failed ") + why); }
    } listener{heard};
    guest->AddPreSyncCallback(Delegate<void(User*)>(&listener, &Listener::PreSync));
    guest->AddSyncCallback(Delegate<void(User*, bool, const char*)>(&listener, &Listener::Sync));
    // Two triggers before one frame end in a single sync: the list below holds one start and one
    // failure, not two of each.
    Event("syncpoint").Trigger();
    Event("syncpoint").Trigger();
    // Triggering only asks for the sync; the callbacks come from the manager's update.
    EXPECT_TRUE(heard.empty());
    Manager().Update(1.0f / 60.0f);
    EXPECT_EQ(heard, (std::vector<std::string>{"start", "failed offline"}));
    // Further frames add nothing, so the failed sync is neither repeated nor reported again.
    for (int frame = 0; frame < 5; ++frame)
        Manager().Update(1.0f / 60.0f);
    EXPECT_EQ(heard.size(), 2u);
    // The delegates point at a local object, so they must be taken off before it goes out of
    // scope. One built afresh from the same object and method stands for the one that was added.
    guest->RemovePreSyncCallback(Delegate<void(User*)>(&listener, &Listener::PreSync));
    guest->RemoveSyncCallback(Delegate<void(User*, bool, const char*)>(&listener, &Listener::Sync));
}

// Each call answers through its callback before it returns, as no update runs between the calls
// and the check. That is also why the local object that receives the answers can be used here.
TEST_F(AerieProviderTest, OfflineTheCloudCallsAnswerOfflineAndTheGuestHasItsOnlineComponent)
{
    // This configuration has no universe attribute at all, where the other tests leave it empty,
    // and lists the cloud service alone.
    Write("xml/Services/Provider_Aerie.xml", "<provider gameFamily=\"GraveRunner\"><ICloudService/></provider>");
    Provider_Aerie* provider = StartProvider();
    ASSERT_NE(provider, nullptr);
    ICloudService* cloud = Service<ICloudService>();
    ASSERT_NE(cloud, nullptr);
    User* guest = ServiceManager::GetDefaultUser();
    ASSERT_NE(guest, nullptr);
    ASSERT_NE(guest->GetComponent(UserComponent_Aerie::c_name), nullptr);
    // The component is there for the guest offline too, but the guest has no id under its key.
    EXPECT_FALSE(guest->HasId(UserComponent_Aerie::c_idKey));
    struct Answers
    {
        std::vector<std::string> heard;
        void Done(User*, const char* error) { heard.push_back(error != nullptr ? error : "ok"); }
    } answers;
    const Delegate2<void, User*, const char*> done(&answers, &Answers::Done);
    cloud->UpdateProductFriendsObjects(guest, "medals", done);
    // A null list with a count of 0 still gets its answer, so a caller waiting for the callback is
    // not left hanging.
    cloud->UpdateObjects(guest, nullptr, 0, done);
    // The user is checked before the connection: a null user hears "invalid user" even though the
    // client is offline.
    cloud->UpdateProductFriendsObjects(nullptr, "medals", done);
    EXPECT_EQ(answers.heard, (std::vector<std::string>{"offline", "offline", "invalid user"}));
}

TEST_F(AerieProviderTest, TheShippedSetStartsAFreshGuestAndTheNextStartReadsTheGuestsFiles)
{
    // Replaces the bare set before the start, so the balances below are the shipped gifts.
    CopyShippedAerieSet(SetFolder());
    const char* name = Provider_Aerie::GetStaticProviderName();
    StartProvider();
    ASSERT_EQ(Provider_Aerie::GetStartFailure(), "");
    IBankService* bank = Manager().GetService<IBankService>(name);
    IInventoryService* inventory = Manager().GetService<IInventoryService>(name);
    ASSERT_NE(bank, nullptr);
    ASSERT_NE(inventory, nullptr);
    User* guest = ServiceManager::GetDefaultUser();
    EXPECT_EQ(bank->GetBankValue(guest, "energy"), 6000);
    EXPECT_EQ(bank->GetBankValue(guest, "gems"), 5);
    EXPECT_EQ(bank->GetBankValue(guest, "coins"), 0);
    EXPECT_EQ(inventory->GetItemCount(guest, "Shotgun"), 1);
    // Moves the balance off the gift, 6000 - 1500 = 4500, so the second start can tell the guest's
    // own file from a gift given afresh.
    EXPECT_EQ(bank->ModifyBankValue(guest, "energy", -1500, TransactionReason(0)), 4500);
    Manager().Update(1.0f / 60.0f);

    // The guest's own files from now on: the gift is not given again.
    Manager().Reset();
    StartProvider();
    ASSERT_EQ(Provider_Aerie::GetStartFailure(), "");
    bank = Manager().GetService<IBankService>(name);
    ASSERT_NE(bank, nullptr);
    // 4500 can only come from the guest's file: a gift given again would show as 6000 if it
    // replaced the balance, or 10500 if it were added. The 5 gems would likewise have become 10 if
    // added twice.
    EXPECT_EQ(bank->GetBankValue(ServiceManager::GetDefaultUser(), "energy"), 4500);
    EXPECT_EQ(bank->GetBankValue(ServiceManager::GetDefaultUser(), "gems"), 5);
}

// Every row spoils a good set in one way and expects three things: no running provider, a failure
// that names the refused file by its full path, and a reason that fits the damage.
TEST_F(AerieProviderTest, AnOfflineSetThatDoesNotServeTheFiveObjectsStopsTheStartAndNamesItsFile)
{
    OnlineData::KeyPair otherKey;
    std::string error;
    ASSERT_TRUE(OnlineData::GenerateKeyPair(1024, 65537, otherKey, error)) << error;
    // The four other objects stay, and the set is written and signed in the usual way, so only the
    // check of the contents can refuse it.
    std::map<std::string, std::string> withoutAch = BareAerieSources();
    withoutAch["CloudObjects.json"] = R"({"data":{"save":{"referenceId":"save","initialValue":{}},)"
                                      R"("strings":{"referenceId":"strings","initialValue":{}},)"
                                      R"("events":{"referenceId":"events","initialValue":{}},)"
                                      R"("medals":{"referenceId":"medals","initialValue":{}}}})";
    // Flips one bit in the middle and keeps the length, so the signature has to catch it and not a
    // size check. The file must not be empty, and it is read whole before the stream that rewrites
    // it cuts it to nothing.
    const auto flipByte = [](const std::filesystem::path& path)
    {
        std::string bytes = ReadText(path);
        bytes[bytes.size() / 2] = static_cast<char>(bytes[bytes.size() / 2] ^ 0x20);
        std::ofstream(path, std::ios::binary) << bytes;
    };
    // The file is the one the message must name, which need not be the one that was touched:
    // removing a signature is reported against the data file it belongs to, and a set that is gone
    // altogether against offlineInfo.offline.
    const struct
    {
        const char* what;
        std::function<void(const std::filesystem::path&)> spoil;
        const char* file;
        const char* reason;
    } cases[] = {
        {"a flipped byte", [&](const std::filesystem::path& set) { flipByte(set / "cloudObjects.offline"); },
         "cloudObjects.offline", "does not verify"},
        {"a missing signature",
         [](const std::filesystem::path& set) { std::filesystem::remove(set / "currencies.offline.sig"); },
         "currencies.offline", "currencies.offline.sig is missing"},
        {"another key",
         [&](const std::filesystem::path& set)
         {
             std::string failure;
             // Bytes of their own: ones this key has verified before stay verified, whatever signs them.
             std::map<std::string, std::string> sources = BareAerieSources();
             sources["Leaderboards.json"] = R"({"data":[{"referenceId":"Other"}]})";
             ASSERT_TRUE(WriteAerieOfflineSet(set, sources, failure, otherKey.m_privatePem)) << failure;
         },
         "offlineInfo.offline", "does not verify"},
        {"an object left out",
         [&](const std::filesystem::path& set)
         {
             std::string failure;
             ASSERT_TRUE(WriteAerieOfflineSet(set, withoutAch, failure)) << failure;
         },
         "cloudObjects.offline", "no \"ach\" object"},
        {"no set", [](const std::filesystem::path& set) { std::filesystem::remove_all(set); }, "offlineInfo.offline",
         "missing"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The running provider goes first, then the guest's files, so no row starts from what an
        // earlier one left in the documents folder. The folder itself stays and only its entries
        // are removed.
        Manager().Reset();
        for (const auto& entry : std::filesystem::directory_iterator(m_documents.Path()))
            std::filesystem::remove_all(entry.path());
        // Puts back whatever the previous row spoiled, so each row has just its own damage.
        CopyShippedAerieSet(SetFolder());
        c.spoil(SetFolder());
        Provider_Aerie* provider = StartProvider();
        EXPECT_TRUE(provider == nullptr || !provider->IsInitialised());
        const std::string& failure = Provider_Aerie::GetStartFailure();
        EXPECT_NE(failure.find((SetFolder() / c.file).string() + " is refused"), std::string::npos) << failure;
        EXPECT_NE(failure.find(c.reason), std::string::npos) << failure;
        // A refused start must not leave a bank behind that the game could find and use.
        EXPECT_EQ(Manager().GetService<IBankService>(Provider_Aerie::GetStaticProviderName()), nullptr);
    }
    // A good set again starts it.
    Manager().Reset();
    // The last row removed the whole folder, so the set is copied in again. The failure text is
    // static, and the check at the end shows that a good start empties it.
    CopyShippedAerieSet(SetFolder());
    Provider_Aerie* provider = StartProvider();
    ASSERT_NE(provider, nullptr);
    EXPECT_TRUE(provider->IsInitialised());
    EXPECT_EQ(Provider_Aerie::GetStartFailure(), "");
}

// The shipped set is the content's profile: a new guest starts with exactly what the profile gives.
TEST(AerieShippedSet, HoldsTheContentsProfile)
{
    // Opens one file of the shipped set with its signature and the signing key, and returns its
    // "data" member. The checks are EXPECT because ASSERT cannot be used in a function that
    // returns a value; after a failure the caller gets a null or partial document, and its own
    // comparisons fail too. The file name is appended directly, so the folder must end in a slash.
    const auto document = [](const char* member)
    {
        const std::string folder = AERIE_SHIPPED_SET;
        std::string text;
        std::string error;
        EXPECT_TRUE(OnlineData::Unpack(ReadText(folder + member + ".offline"),
                                       ReadText(folder + member + ".offline.sig"), ReadText(AERIE_SIGNING_KEY),
                                       OnlineData::DefaultWireKeys(), text, error))
            << member << ": " << error;
        Json::Value root;
        EXPECT_TRUE(Json::Reader().parse(text, root)) << member;
        return root["data"];
    };
    Json::Value profile;
    ASSERT_TRUE(Json::Reader().parse(ReadText(AERIE_SHIPPED_PROFILE), profile));

    const Json::Value objects = document("cloudObjects");
    ASSERT_TRUE(objects.isObject());
    // With the five names looked up below, the exact size rules out a sixth object.
    EXPECT_EQ(objects.size(), 5u);
    for (const char* name : {"save", "strings", "events", "medals", "ach"})
    {
        SCOPED_TRACE(name);
        ASSERT_TRUE(objects.isMember(name));
        // The object's key and the id inside it must agree.
        EXPECT_EQ(objects[name]["referenceId"].asString(), name);
        // The profile's first level is open to everyone, so its events start empty.
        const Json::Value expected =
            std::string(name) == "save" ? profile["attributes"] : Json::Value(Json::objectValue);
        EXPECT_EQ(objects[name]["initialValue"], expected);
    }
    // The empty events expected above rest on this 0; a profile that opens more levels would need
    // a different expectation there.
    EXPECT_EQ(profile["highestUnlockedLevel"].asInt(), 0);

    // Keyed by id, so the order of the currencies in the set does not matter. A currency with a
    // gift of 0 is still entered, so the profile has to list it too.
    Json::Value gifts(Json::objectValue);
    for (const Json::Value& currency : document("currencies"))
        gifts[currency["referenceId"].asString()] = currency["currencyInitialGiftAmount"];
    EXPECT_EQ(gifts, profile["balances"]);
    Json::Value items(Json::objectValue);
    // A guest is given the items with a starting count; the rest of the catalogue is for sale.
    for (const Json::Value& item : document("items"))
        if (item.get("itemDefaultQty", 0).asInt() >= 1)
            items[item["referenceId"].asString()] = item["itemDefaultQty"];
    EXPECT_EQ(items, profile["inventory"]);

    // A list and not a map, so the order of the leaderboards is held as well as their names.
    std::vector<std::string> boards;
    for (const Json::Value& board : document("leaderboards"))
        boards.push_back(board["referenceId"].asString());
    EXPECT_EQ(boards, (std::vector<std::string>{"ClassicSprint", "ExtraDailyEvent", "WraithWarden"}));
    // The settings are the game's online settings as they stand.
    Json::Value settings;
    ASSERT_TRUE(Json::Reader().parse(ReadText(std::filesystem::path(AERIE_SHIPPED_PROFILE).parent_path() / "online_settings.json"), settings));
    // Compared as a whole: a setting added, dropped or changed on one side alone fails here.
    EXPECT_EQ(document("settings"), settings);
}

TEST(AerieVersionService, TheClientsAnswersMapToTheEnginesStatuses)
{
    EXPECT_EQ(AerieVersionService::MapVersionStatus(0), IVersionService::Status_UpToDate);
    EXPECT_EQ(AerieVersionService::MapVersionStatus(1), IVersionService::Status_Optional);
    EXPECT_EQ(AerieVersionService::MapVersionStatus(2), IVersionService::Status_Required);
    // 3 and -1 lie outside the answers mapped above. They count as up to date, so an answer the
    // engine does not know does not ask the player for an update.
    EXPECT_EQ(AerieVersionService::MapVersionStatus(3), IVersionService::Status_UpToDate);
    EXPECT_EQ(AerieVersionService::MapVersionStatus(-1), IVersionService::Status_UpToDate);
}

} // namespace
} // namespace Testing
} // namespace Plinth
