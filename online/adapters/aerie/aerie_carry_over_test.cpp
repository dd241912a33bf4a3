// The local store's carry-over into the online client's guest, over the real provider, the
// shipped offline set and temporary folders.

#include "online/adapters/aerie/aerie_carry_over.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "engine/services/service_manager.h"
#include "engine/services/services_test_support.h"
#include "engine/services/user.h"
#include "online/adapters/aerie/aerie_test_support.h"
#include "online/adapters/aerie/provider_aerie.h"
#include "online/client/cloud/cloud_object.h"
#include "online/client/cloud/cloud_object_system.h"
#include "online/client/files/json_file.h"
#include "online/client/state/transaction_log.h"
#include "online/client/user/user.h"

namespace Plinth
{
namespace Testing
{
namespace
{

// EXPECT rather than ASSERT, since a function that returns a value cannot use ASSERT; a bad
// literal is reported with its text and the test runs on.
Aerie::StrongPtr<Aerie::JsonValue> Tree(const char* json)
{
    Aerie::StrongPtr<Aerie::JsonValue> tree(new Aerie::JsonValue());
    EXPECT_TRUE(tree->Parse(json)) << json;
    return tree;
}

// Each test begins with a guest made by one start without a store. Tests then write a store or a
// run profile and call Restart to see what the next start does with it.
class AerieCarryOverTest : public ServicesTest
{
protected:
    void SetUp() override
    {
        ServicesTest::SetUp();
        Provider_Aerie::SetUniverseOverride("");
        // The folders, the provider file and the offline set have to be in place before Restart,
        // which initialises the provider.
        UseAerieTestFolders(m_documents.Path(), m_content.Path());
        Write("xml/Services/Provider_Aerie.xml",
              "<provider gameFamily=\"GraveRunner\"><ITimeService/><IValueService/><ISettingService/>"
              "<IBankService/><IInventoryService/></provider>");
        CopyShippedAerieSet(m_content.Path() / "aerie");
        // A first start makes the guest, whose GUID the stores name.
        Restart();
        // The planner finds a player by this GUID, so a store written under another one gives the
        // guest nothing.
        m_guid = ServiceManager::GetDefaultUser()->GetLocalGUID();
    }
    void TearDown() override
    {
        // The base fixture goes down first, then the provider's static options are cleared, so
        // that no folder or run profile reaches the next test.
        ServicesTest::TearDown();
        Provider_Aerie::ClearPlatformOptions();
        Provider_Aerie::SetRunProfile("");
    }

    // Stands in for ending and starting the program: the services are built anew while the files
    // in the test folders stay. The provider pointer is fetched again because the reset manager no
    // longer has the old one. A failed ASSERT here leaves only this helper, not the test that
    // called it.
    void Restart()
    {
        Manager().Reset();
        Start();
        ServiceProviders::RegisterProvider_Aerie();
        Manager().InitialiseProviders();
        m_provider = Manager().GetProvider<Provider_Aerie>();
        ASSERT_NE(m_provider, nullptr);
        ASSERT_TRUE(m_provider->IsInitialised()) << Provider_Aerie::GetStartFailure();
    }

    std::filesystem::path StorePath() const { return m_documents.Path() / LocalStore::c_fileName; }
    void WriteStore(const std::string& text) { WriteFile(StorePath(), text); }
    // The local provider's store of one player: coins 1234, energy 4500, magnets 3, two objects.
    std::string PlayerStore(const std::string& guid, int64_t coins = 1234)
    {
        // The coins are a parameter so that a test can make a second store whose text, and
        // therefore mark, differs from the first.
        LocalUserState state;
        state.bank = {{"coins", coins}, {"energy", 4500}, {"gems", 5}};
        state.inventory = {{"magnet", 3}, {"Shotgun", 1}};
        state.objects["save"] = Tree(R"({"characterIndex":2,"gemBagP":1})");
        state.objects["strings"] = Tree(R"({"name":"Wren"})");
        LocalUserStates users;
        users[guid] = std::move(state);
        return LocalStore::Write(users);
    }

    int64_t Balance(const char* name)
    {
        IBankService* bank = Manager().GetService<IBankService>(Provider_Aerie::GetStaticProviderName());
        // -1 stands for a missing service, which keeps it apart from a real balance of 0.
        return bank != nullptr ? bank->GetBankValue(ServiceManager::GetDefaultUser(), name) : -1;
    }
    int Count(const char* item)
    {
        IInventoryService* inventory = Manager().GetService<IInventoryService>(Provider_Aerie::GetStaticProviderName());
        return inventory != nullptr ? inventory->GetItemCount(ServiceManager::GetDefaultUser(), item) : -1;
    }
    Aerie::StrongPtr<Aerie::User> Guest() const { return m_provider->AerieUserOf(ServiceManager::GetDefaultUser()); }
    std::string Member(const char* object, const char* member)
    {
        const auto objects = m_provider->GetClient()->GetCloudObjectSystem()->GetUserObjects(Guest().Get());
        const auto value = Aerie::StrongPtr<Aerie::IValue>::Adopt(objects->GetUserObject(object)->GetValue());
        if (!value->HasMember(member))
            return "missing";
        Aerie::IValue* found = value->GetMember(member);
        // Text comes back in quotes and numbers without, so the string "2" cannot pass for the
        // number 2, nor a member holding the text "missing" for an absent one.
        return found->IsString() ? "\"" + std::string(found->AsString("")) + "\"" : std::to_string(found->AsInt(0));
    }
    // Empty while the guest has no mark; ExpectGifts relies on that.
    std::string Mark() { return Guest()->GetMetaData(c_carryOverMark); }
    size_t Batches() { return Guest()->GetTransactionLog()->GetBatches().size(); }

    // What a guest has before any carry. Energy starts at 6000, above the 4500 in PlayerStore, so
    // a carry has to take some away.
    void ExpectGifts()
    {
        EXPECT_EQ(Balance("coins"), 0);
        EXPECT_EQ(Balance("energy"), 6000);
        EXPECT_EQ(Count("magnet"), 0);
        EXPECT_EQ(Mark(), "");
    }
    void ExpectCarried(const std::string& store)
    {
        EXPECT_EQ(Balance("coins"), 1234);
        // Reached by adding -1500 to 6000. Adding the stored amount itself would give 10500.
        EXPECT_EQ(Balance("energy"), 4500);
        EXPECT_EQ(Balance("gems"), 5);
        EXPECT_EQ(Count("magnet"), 3);
        EXPECT_EQ(Count("Shotgun"), 1);
        EXPECT_EQ(Member("save", "characterIndex"), "2");
        EXPECT_EQ(Member("save", "gemBagP"), "1");
        EXPECT_EQ(Member("strings", "name"), "\"Wren\"");
        EXPECT_EQ(Mark(), OnlineData::Sha1Hex(store));
    }

    Provider_Aerie* m_provider = nullptr;
    std::string m_guid;
};

TEST_F(AerieCarryOverTest, TheGuestTakesTheStoresValuesOnceInOneBatch)
{
    ExpectGifts();
    const std::string store = PlayerStore(m_guid);
    WriteStore(store);
    // Counted after the first start, so batches that start may have logged are not taken for the
    // carry's.
    const size_t before = Batches();
    Restart();
    ExpectCarried(store);
    // The amounts and the mark went to the log together.
    EXPECT_EQ(Batches(), before + 1);
    // Offline no reply confirms it: the store stays, and the next start carries nothing more.
    EXPECT_TRUE(std::filesystem::exists(StorePath()));
    Restart();
    ExpectCarried(store);
    // The balances alone would not reveal a second carry, because its differences would all be 0;
    // a further batch in the log would.
    EXPECT_EQ(Batches(), before + 1);

    // A marked guest never carries again, whatever store lies there later.
    WriteStore(PlayerStore(m_guid, 99));
    Restart();
    // The new store says 99 coins, but the mark decides before the store is read, and the mark
    // remains that of the first store.
    EXPECT_EQ(Balance("coins"), 1234);
    EXPECT_EQ(Mark(), OnlineData::Sha1Hex(store));
}

// The cases share one guest, which works because none of them marks it or changes its balances:
// each starts again from the gifts.
TEST_F(AerieCarryOverTest, StoresThatGiveThisGuestNothingLeaveItsGifts)
{
    const struct
    {
        const char* what;
        std::string store;
        // Only a store that does not read is moved; a readable one for another player stays where
        // it is.
        bool movedAside;
    } cases[] = {
        {"another player's store", PlayerStore("someone-else"), false},
        {"a damaged store", "{\"users\": {", true},
        {"a store of the wrong shape", R"({"someone":{"bank":{"coins":"many"}}})", true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Drops the file left by the case before, so that the one read below can only come from
        // this case.
        std::filesystem::remove(m_documents.Path() / LocalStore::c_badFileName);
        WriteStore(c.store);
        Restart();
        ExpectGifts();
        EXPECT_EQ(std::filesystem::exists(StorePath()), !c.movedAside);
        if (c.movedAside)
        {
            // Moving aside must keep the text as it was, damage included.
            EXPECT_EQ(ReadText(m_documents.Path() / LocalStore::c_badFileName), c.store);
        }
    }
}

// Walks through the confirmation by hand: carry, put the mark into the synchronised data, end a
// synchronisation, then update. The file may be renamed only after the last step.
TEST_F(AerieCarryOverTest, TheStoreIsKeptAsCarriedOnceTheServiceHoldsTheMark)
{
    const std::string store = PlayerStore(m_guid);
    WriteStore(store);
    Restart();
    // Start has already used up its own forced check without finding the mark, so this update has
    // nothing to do.
    Manager().Update(1.0f / 60.0f);
    ASSERT_TRUE(std::filesystem::exists(StorePath()));
    // The synchronised data as a reply that took the batch leaves it.
    Guest()->GetUserDataFile()->GetData()["metaData"][c_carryOverMark] = Mark().c_str();
    // Looked for when a synchronisation ends, not before.
    Manager().Update(1.0f / 60.0f);
    // The mark is there by now, but no notification has raised the flag, so Update returns before
    // looking.
    EXPECT_TRUE(std::filesystem::exists(StorePath()));
    // Ending a synchronisation notifies the listener; the next update then finds the mark and
    // renames the store.
    Guest()->Synchronize(true);
    Manager().Update(1.0f / 60.0f);
    EXPECT_FALSE(std::filesystem::exists(StorePath()));
    EXPECT_EQ(ReadText(m_documents.Path() / c_carriedFileName), store);
}

// Shows why the mark travels with the amounts: losing the batch loses both, so the guest is
// unmarked again and the store still lies there to be carried.
TEST_F(AerieCarryOverTest, ABatchTheServiceRefusesTakesTheMarkAndTheNextStartCarriesAgain)
{
    const std::string store = PlayerStore(m_guid);
    WriteStore(store);
    Restart();
    ExpectCarried(store);
    // What a refusal does: the log lets the batch go, and the working data loses it.
    const auto batches = Guest()->GetTransactionLog()->GetBatches();
    ASSERT_FALSE(batches.empty());
    // The carry's batch is the newest one, hence back(). Cancelling it undoes its effect on the
    // working data, as the empty mark and the 0 coins below show.
    ASSERT_TRUE(Guest()->CancelPendingBatch(batches.back().Get()));
    // Without saving, the restart could read the cancelled batch back from the file.
    ASSERT_TRUE(Guest()->GetTransactionLog()->Save());
    EXPECT_EQ(Mark(), "");
    EXPECT_EQ(Balance("coins"), 0);
    Restart();
    ExpectCarried(store);
}

// Store and profile are both present at one start, so the order shows: the carry brings coins to
// 1234, then the profile's difference of -1182 brings them to 52.
TEST_F(AerieCarryOverTest, TheRunProfileReplacesTheGuestsStateAtEachStartGivenIt)
{
    const std::string store = PlayerStore(m_guid);
    WriteStore(store);
    Provider_Aerie::SetRunProfile(R"({"attributes":{"characterIndex":3},"balances":{"coins":52,"energy":10},)"
                                  R"("inventory":{"magnet":1}})");
    Restart();
    EXPECT_EQ(Balance("coins"), 52);
    EXPECT_EQ(Balance("energy"), 10);
    EXPECT_EQ(Count("magnet"), 1);
    // The profile's attributes land in the "save" object, where this one replaces the stored 2.
    EXPECT_EQ(Member("save", "characterIndex"), "3");
    // The store was carried first, and stays carried.
    EXPECT_EQ(Mark(), OnlineData::Sha1Hex(store));
    // Used once: the next start keeps what the run left.
    Restart();
    EXPECT_EQ(Balance("coins"), 52);
}

// The planner on its own: what it plans from stores and working data.
TEST(AerieCarryOverPlanner, PlansTheDifferenceToTheStoredValues)
{
    // No provider is needed here, since the planner works on text and a JSON tree alone. The
    // object "unknown" is in the input to show that a name outside the carried ones does not reach
    // the plan.
    LocalUserStates users;
    users["g"].bank = {{"coins", 1234}, {"energy", 4500}, {"gems", 7}};
    users["g"].inventory = {{"magnet", 3}, {"Shotgun", 1}};
    users["g"].objects["save"] = Tree(R"({"a":1})");
    users["g"].objects["unknown"] = Tree(R"({"b":1})");
    const std::string store = LocalStore::Write(users);
    // Coins are absent and count as 0, which gives 1234; energy gives 4500 - 6000 = -1500. Gems
    // floor from 7.5 to 7 and the Shotgun count is equal, so both are left out. The "other" entry
    // in the metadata is not a mark.
    const auto working = Tree(R"({"bank":{"energy":{"qty":6000},"gems":{"qty":7.5}},)"
                              R"("inventory":{"Shotgun":{"count":1}},"metaData":{"other":"x"}})");

    AerieCarryOverPlan plan = PlanAerieCarryOver(&store, "g", *working);
    ASSERT_EQ(plan.m_step, AerieCarryOverPlan::Step::Carry);
    EXPECT_EQ(plan.m_bank, (std::map<std::string, int64_t>{{"coins", 1234}, {"energy", -1500}}));
    EXPECT_EQ(plan.m_items, (std::map<std::string, int64_t>{{"magnet", 3}}));
    ASSERT_EQ(plan.m_objects.size(), 1u);
    EXPECT_EQ(plan.m_objects.count("save"), 1u);
    EXPECT_EQ(plan.m_mark, OnlineData::Sha1Hex(store));

    // "abc" is not this store's hash, yet it stops the carry, because any text under the key
    // counts as the mark.
    const auto marked = Tree(R"({"metaData":{"localStoreCarriedOver":"abc"}})");
    EXPECT_EQ(PlanAerieCarryOver(&store, "g", *marked).m_step, AerieCarryOverPlan::Step::Nothing);
    EXPECT_EQ(PlanAerieCarryOver(nullptr, "g", *working).m_step, AerieCarryOverPlan::Step::Nothing);
    EXPECT_EQ(PlanAerieCarryOver(&store, "h", *working).m_step, AerieCarryOverPlan::Step::Nothing);
    const std::string damaged = "[";
    EXPECT_EQ(PlanAerieCarryOver(&damaged, "g", *working).m_step, AerieCarryOverPlan::Step::MoveAside);
}

} // namespace
} // namespace Testing
} // namespace Plinth
