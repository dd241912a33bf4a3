/*
 * Drives the achievement, bank and inventory objects over a real User on a scripted client,
 * checking the values they answer, the operations they record and the notifications they send. The
 * fixture starts the user with known amounts and attaches one recorder to each object. The
 * recorders share one event list, so a test can also check the order of events across objects.
 * Recorded operations are read from the user's open batch, so tests that inspect them do so
 * between BeginTransaction and EndTransaction.
 */
#include "online/client/scripted_client.h"
#include "online/client/state/user_state.h"

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "online/client/json/istring.h"
#include "online/client/state/state_test_fixture.h"

namespace
{

using Aerie::JsonValue;
using Aerie::StrongPtr;
using Aerie::User;

std::string ToText(const Aerie::IValue& value)
{
    // Adopt takes over the reference ToString hands out instead of adding one. The return value
    // copies the characters before that reference is released.
    StrongPtr<Aerie::IString> text = StrongPtr<Aerie::IString>::Adopt(value.ToString());
    return text->GetString();
}

// The event list is borrowed, so it must stay alive as long as notifications can arrive. The two
// recorders below follow the same rule.
class InventoryRecorder : public Aerie::IInventoryListener
{
public:
    explicit InventoryRecorder(std::vector<std::string>* events) : m_events(events) {}
    void OnUserInventoryChanged(Aerie::UserInventory*) override { m_events->push_back("inventory"); }
    std::vector<std::string>* m_events;
};

class BankRecorder : public Aerie::IUserBankListener
{
public:
    explicit BankRecorder(std::vector<std::string>* events) : m_events(events) {}
    void OnUserBankChanged(Aerie::UserBank*) override { m_events->push_back("bank"); }
    std::vector<std::string>* m_events;
};

class AchievementRecorder : public Aerie::IUserAchievementsListener
{
public:
    explicit AchievementRecorder(std::vector<std::string>* events) : m_events(events) {}
    void OnUserAchievementsChanged(Aerie::UserAchievements*) override { m_events->push_back("achievements"); }
    std::vector<std::string>* m_events;
};

class UserStateTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_platform = new Aerie::Testing::ScriptedPlatform();
        m_client = Aerie::Testing::MakeScriptedClient(m_platform.Get(), "gr");
        m_services = std::make_unique<Aerie::Testing::StateServices>(m_client.Get());
        Aerie::StartingAmounts seeds;
        // The tests' expected numbers start from these amounts: adding 25 coins gives 125, and a
        // script that gives 2 revives leaves 3.
        seeds.m_currencies = {{"coins", 100}, {"gems", 5}};
        seeds.m_items = {{"revive", 1}};
        m_user = new User(m_client.Get(), "u1", &seeds);
        m_inventory = m_services->GetUserInventory(m_user.Get());
        m_bank = m_services->GetUserBank(m_user.Get());
        m_achievements = m_services->GetUserAchievements(m_user.Get());
        // The temporary pointer holds the recorder only for this call. AddListener adds its own
        // reference, which keeps the recorder alive afterwards.
        m_inventory->AddListener(StrongPtr<InventoryRecorder>(new InventoryRecorder(&m_events)).Get());
        m_bank->AddListener(StrongPtr<BankRecorder>(new BankRecorder(&m_events)).Get());
        m_achievements->AddListener(StrongPtr<AchievementRecorder>(new AchievementRecorder(&m_events)).Get());
    }
    void TearDown() override
    {
        // The services go first, and the three borrowed object pointers must not be used after
        // this. The reset does nothing when a test has already released the services.
        m_services.reset();
        m_user = nullptr;
    }
    // The open batch's operations as their log entries.
    std::vector<std::string> OpenOperations()
    {
        std::vector<std::string> out;
        StrongPtr<Aerie::TransactionBatch> batch =
            StrongPtr<Aerie::TransactionBatch>::Adopt(m_user->GetOpenBatch());
        // No open batch and an open batch without operations both give an empty list, so an empty
        // result does not show that a batch is open.
        if (!batch)
            return out;
        for (const StrongPtr<Aerie::Transaction>& transaction : batch->GetTransactions())
        {
            JsonValue entry;
            transaction->Write(&entry);
            out.push_back(ToText(entry));
        }
        return out;
    }
    // Sets a stored count directly in the confirmed data and rebuilds.
    void StoreCount(const char* id, int32_t count)
    {
        // This bypasses the operations, so nothing is recorded. The inventory reads the working
        // data and sees the new count only after the rebuild.
        m_user->GetUserDataFile()->GetData()["inventory"][id]["count"] = count;
        m_user->RebuildWorkingData(Aerie::ChangeSource_Loaded);
    }

    StrongPtr<Aerie::Testing::ScriptedPlatform> m_platform;
    StrongPtr<Aerie::Client> m_client;
    std::unique_ptr<Aerie::Testing::StateServices> m_services;
    StrongPtr<User> m_user;
    // These three are borrowed from m_services and add no reference of their own.
    Aerie::UserInventory* m_inventory = nullptr;
    Aerie::UserBank* m_bank = nullptr;
    Aerie::UserAchievements* m_achievements = nullptr;
    std::vector<std::string> m_events;
};

TEST_F(UserStateTest, AchievementChangesRecordAddAndSetButNotNothing)
{
    m_user->BeginTransaction();
    EXPECT_EQ(m_achievements->AddProgress("runner", 0), 0);
    EXPECT_TRUE(OpenOperations().empty());
    // The cast picks the overload taking an id. A bare nullptr would be ambiguous between the id
    // and the achievement pointer.
    EXPECT_EQ(m_achievements->AddProgress(static_cast<const char*>(nullptr), 3), 0);
    EXPECT_EQ(m_achievements->AddProgress("runner", 3), 3);
    // Recorded all the same; the operation itself leaves a progress of 3 alone.
    EXPECT_EQ(m_achievements->SetProgress("runner", 0), 3);
    EXPECT_EQ(m_achievements->SetProgress(static_cast<const char*>(nullptr), 1), 0);
    const std::vector<std::string> operations = OpenOperations();
    ASSERT_EQ(operations.size(), 2u);
    EXPECT_NE(operations[0].find("\"add\""), std::string::npos) << operations[0];
    EXPECT_NE(operations[1].find("\"set\""), std::string::npos) << operations[1];
    // The zero amount and the null ids told no one, while the set that left the progress at 3 was
    // still announced.
    EXPECT_EQ(m_events, (std::vector<std::string>{"achievements", "achievements"}));
    m_user->EndTransaction();
}

TEST_F(UserStateTest, BankIgnoresAmountsThatAreNoChange)
{
    m_user->BeginTransaction();
    for (double amount : {0.0, std::numeric_limits<double>::infinity(),
                          -std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN()})
    {
        // The answer is the unchanged balance, so an infinite or NaN amount never reaches the
        // stored number.
        EXPECT_EQ(m_bank->Add("coins", amount), 100.0);
        EXPECT_EQ(m_bank->AddClipped("coins", amount), 100.0);
    }
    EXPECT_TRUE(OpenOperations().empty());
    EXPECT_TRUE(m_events.empty());
    EXPECT_EQ(m_bank->Add("coins", 25), 125.0);
    // 5 gems minus 9 would be -4; the clipped form stops at 0 and still counts as a change. The
    // plain Add below, 125 minus 1000, is refused as a whole instead.
    EXPECT_EQ(m_bank->AddClipped("gems", -9), 0.0);
    EXPECT_EQ(m_events, (std::vector<std::string>{"bank", "bank"}));
    m_user->EndTransaction();
    // A refused operation leaves the balance, and the listeners hear of it all the same.
    m_user->BeginTransaction();
    EXPECT_EQ(m_bank->Add("coins", -1000), 125.0);
    EXPECT_EQ(m_events.size(), 3u);
    EXPECT_EQ(m_bank->GetBalance("unknown"), 0.0);
    EXPECT_EQ(m_bank->GetBalance(static_cast<const char*>(nullptr)), 0.0);
    m_user->EndTransaction();
}

TEST_F(UserStateTest, CountsAreCappedByTheItemsMaximum)
{
    struct Case
    {
        const char* maxQty;
        int32_t expected;
    };
    // The stored count is 12 in each case. Only a positive maximum caps what is read, so 10 gives
    // 10, while 0, -1 and a missing maximum leave 12.
    const Case cases[] = {{"10", 10}, {"0", 12}, {"-1", 12}, {nullptr, 12}};
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.maxQty ? test.maxQty : "none");
        const std::string item = std::string(R"([{"referenceId":"capped")") +
                                 (test.maxQty ? std::string(R"(,"itemMaxQty":)") + test.maxQty : "") + "}]";
        m_services->SetItems(item.c_str());
        StoreCount("capped", 12);
        EXPECT_EQ(m_inventory->GetCount("capped"), test.expected);
    }
    // An id that the catalogue does not list has no maximum, so its stored count is read as it is.
    StoreCount("unlisted", 12);
    EXPECT_EQ(m_inventory->GetCount("unlisted"), 12);
    // A look at an unknown id leaves no record behind.
    const int32_t items = m_inventory->GetItemCount();
    EXPECT_EQ(m_inventory->GetCount("never-seen"), 0);
    EXPECT_EQ(m_inventory->GetItemCount(), items);
}

TEST_F(UserStateTest, AScriptedBundleRecordsOnlyWhatItsScriptGives)
{
    m_user->BeginTransaction();
    m_events.clear();
    // The answer is the count of the bundle itself, which stays 0 because its script turns it into
    // other things. The operations hold 500 coins and 2 revives although the amount is 3.
    EXPECT_EQ(m_inventory->Add("starter_bundle", 3), 0);
    EXPECT_EQ(OpenOperations(),
              (std::vector<std::string>{R"({"obj":"coins","op":"add","value":500,"type":"bank"})",
                                        R"({"obj":"revive","op":"add","value":2,"type":"inventory"})"}))
        << ToText(m_user->GetWorkingData());
    // The script's own inventory change and the outer Add are told as one event, not one for each
    // level.
    EXPECT_EQ(std::count(m_events.begin(), m_events.end(), "inventory"), 1);
    EXPECT_EQ(m_bank->GetBalance("coins"), 600.0);
    EXPECT_EQ(m_inventory->GetCount("revive"), 3);
    m_user->EndTransaction();
}

TEST_F(UserStateTest, NestedAdditionsStopAtNineLevels)
{
    m_services->SetItems(
        R"([{"referenceId":"echo","itemUnpackJS":"modifyInventory('echo', 1); setFinalBundleCount(1);"}])");
    m_user->BeginTransaction();
    m_events.clear();
    // Each run of the script adds another echo before it sets its own final count to 1. Nine
    // levels record 1 each and the tenth addition is dropped, so the outer call answers 9 with
    // nine operations.
    EXPECT_EQ(m_inventory->Add("echo", 1), 9);
    EXPECT_EQ(OpenOperations().size(), 9u);
    EXPECT_EQ(m_events, std::vector<std::string>{"inventory"});
    m_user->EndTransaction();
}

TEST_F(UserStateTest, NegativeAmountsRunTheScriptOnlyWithParams)
{
    m_services->SetItems(
        R"([{"referenceId":"box","itemUnpackJS":"modifyCurrency('coins', 1); setFinalBundleCount(getBundleCount());"}])");
    StoreCount("box", 5);
    m_user->BeginTransaction();
    // A plain negative Add takes one box, 5 to 4, without running the script, so the coins stay at
    // 100.
    EXPECT_EQ(m_inventory->Add("box", -1), 4);
    EXPECT_EQ(m_bank->GetBalance("coins"), 100.0);
    StrongPtr<Aerie::CatalogueItem> box =
        StrongPtr<Aerie::CatalogueItem>::Adopt(m_services->GetCatalogue()->GetItem("box"));
    // AddWithParams does run the script for -1: it gives one coin, 100 to 101, and passes the
    // amount on as the final count, which takes the boxes from 4 to 3.
    EXPECT_EQ(m_inventory->AddWithParams(box.Get(), -1, nullptr, 0, 0), 3);
    EXPECT_EQ(m_bank->GetBalance("coins"), 101.0);
    EXPECT_EQ(m_inventory->AddWithParams(nullptr, 1, nullptr, 0, 0), 0);
    m_user->EndTransaction();
}

TEST_F(UserStateTest, ItemIdsAreReadByPosition)
{
    m_user->BeginTransaction();
    m_inventory->Add("magnet", 1);
    m_user->EndTransaction();
    ASSERT_EQ(m_inventory->GetItemCount(), 2);
    // Positions follow the order in which items were first stored, not their names: the seeded
    // revive comes before the magnet added later.
    EXPECT_STREQ(m_inventory->GetItemId(0), "revive");
    EXPECT_STREQ(m_inventory->GetItemId(1), "magnet");
    EXPECT_EQ(m_inventory->GetItemId(-1), nullptr);
    EXPECT_EQ(m_inventory->GetItemId(2), nullptr);
}

TEST_F(UserStateTest, WithoutAnOpenBatchAChangeIsLoggedAtOnceAndTold)
{
    // The comparison is relative, so batches logged while the user was set up do not matter. Each
    // of the three changes below adds one batch of its own.
    const size_t before = m_user->GetTransactionLog()->GetBatches().size();
    EXPECT_EQ(m_bank->Add("coins", 5), 105.0);
    EXPECT_EQ(m_inventory->Add("magnet", 2), 2);
    EXPECT_EQ(m_achievements->AddProgress("runner", 1), 1);
    EXPECT_EQ(m_user->GetTransactionLog()->GetBatches().size(), before + 3);
    EXPECT_EQ(m_events, (std::vector<std::string>{"bank", "inventory", "achievements"}));
    // The state objects hold references to the user as well, so both the test's pointer and the
    // services must go. The second User for the same id then shows what was really saved.
    m_user = nullptr;
    m_services.reset();
    StrongPtr<User> again = new User(m_client.Get(), "u1");
    EXPECT_EQ(again->GetWorkingData()["bank"]["coins"]["qty"].AsInt(), 105);
    EXPECT_EQ(again->GetWorkingData()["inventory"]["magnet"]["count"].AsInt(), 2);
}

TEST_F(UserStateTest, TheInventorySystemHandsOutOneObjectPerUserAndForwards)
{
    StrongPtr<InventoryRecorder> systemListener = new InventoryRecorder(&m_events);
    m_services->m_inventories->AddListener(systemListener.Get());
    EXPECT_EQ(m_services->m_inventories->GetUserInventory(nullptr), nullptr);
    EXPECT_EQ(m_services->GetUserInventory(m_user.Get()), m_inventory);
    m_events.clear();
    m_user->BeginTransaction();
    m_inventory->Add("magnet", 1);
    m_user->EndTransaction();
    // One change is heard twice: first by the fixture's recorder on the inventory, then by the
    // system's listener through the forwarder.
    EXPECT_EQ(m_events, (std::vector<std::string>{"inventory", "inventory"}));
}

} // namespace
