// The client's own state systems and purchases against the loopback service, as a host reaches them
// through the client alone: each user's achievements, bank and inventory, the listeners a sync and
// a local change tell, a new user's starting items, a migrated progress and a real-money order.

#include "online/client/download_manager.h"
#include "online/client/state/carrier_transactions.h"
#include "online/client/state/catalogue.h"
#include "online/client/state/static_data_systems.h"
#include "online/client/state/user_state.h"
#include "online/client/store/purchase_system.h"
#include "online/client/transport/authentication.h"
#include "online/client/user/user.h"
#include "tests/online/wire_fixture.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace
{

using Aerie::IUser;
using Aerie::StrongPtr;
using Aerie::User;

// What the three state systems' listeners heard, in order.
using Journal = std::vector<std::string>;

class AchievementsHeard : public Aerie::IAchievementListener
{
public:
    explicit AchievementsHeard(Journal& journal) : m_journal(journal) {}
    void OnUserDataChanged(Aerie::AchievementSystem*, IUser*, int32_t source) override
    {
        m_journal.push_back("achievements data " + std::to_string(source));
    }
    void OnUserAchievementsChanged(Aerie::UserAchievements*) override { m_journal.emplace_back("achievements"); }

private:
    Journal& m_journal;
};

class BankHeard : public Aerie::IBankListener
{
public:
    explicit BankHeard(Journal& journal) : m_journal(journal) {}
    void OnUserDataChanged(Aerie::CurrencySystem*, IUser*, int32_t source) override
    {
        m_journal.push_back("bank data " + std::to_string(source));
    }
    void OnUserBankChanged(Aerie::UserBank*) override { m_journal.emplace_back("bank"); }

private:
    Journal& m_journal;
};

class InventoryHeard : public Aerie::IInventoryListener
{
public:
    explicit InventoryHeard(Journal& journal) : m_journal(journal) {}
    void OnUserDataChanged(Aerie::InventorySystem*, IUser*, int32_t source) override
    {
        m_journal.push_back("inventory data " + std::to_string(source));
    }
    void OnUserInventoryChanged(Aerie::UserInventory*) override { m_journal.emplace_back("inventory"); }

private:
    Journal& m_journal;
};

class StoreListener : public Aerie::IPurchaseListener
{
public:
    void OnInvokePlatformPurchase(Aerie::IPurchase* order) override { m_invoked = order; }
    void OnPurchaseSucceeded(Aerie::IPurchase*, const char* code) override { m_heard.emplace_back(code); }
    void OnPurchaseUnsuccessful(Aerie::IPurchase*, const char* code, const char*) override
    {
        m_heard.emplace_back(code);
    }
    void OnPurchaseEndFlow(Aerie::IPurchase*) override { ++m_ends; }

    StrongPtr<Aerie::IPurchase> m_invoked;
    std::vector<std::string> m_heard;
    int m_ends = 0;
};

class ClientSystemsWire : public wire::ClientOverLinux<>
{
protected:
    void SetUp() override
    {
        m_patience = 30;
        ASSERT_NO_FATAL_FAILURE(StartPeer("online-client-systems-wire", true, "client"));
        StartClient("systems-device", "systems-build");
        m_user = Guest();
        ASSERT_TRUE(PumpUntil(
            [&] { return !m_client->GetStaticData()->IsUpdatePending() && !m_client->GetDownloadManager()->IsBusy(); }));
        ASSERT_EQ(m_client->GetAchievementSystem()->GetAchievementCount(), 1);
        m_client->GetAchievementSystem()->AddListener(StrongPtr<AchievementsHeard>(new AchievementsHeard(m_heard)).Get());
        m_client->GetCurrencySystem()->AddListener(StrongPtr<BankHeard>(new BankHeard(m_heard)).Get());
        m_client->GetInventorySystem()->AddListener(StrongPtr<InventoryHeard>(new InventoryHeard(m_heard)).Get());
    }
    void TearDown() override
    {
        m_user = nullptr;
        wire::ClientOverLinux<>::TearDown();
    }

    bool SyncNow() { return wire::ClientOverLinux<>::SyncNow(*m_user); }

    StrongPtr<Aerie::UserAchievements> Achievements(User* user)
    {
        return StrongPtr<Aerie::UserAchievements>::Adopt(m_client->GetAchievementSystem()->GetUserAchievements(user));
    }
    StrongPtr<Aerie::UserBank> Bank(User* user)
    {
        return StrongPtr<Aerie::UserBank>::Adopt(m_client->GetCurrencySystem()->GetUserBank(user));
    }
    StrongPtr<Aerie::UserInventory> Inventory(User* user)
    {
        return StrongPtr<Aerie::UserInventory>::Adopt(m_client->GetInventorySystem()->GetUserInventory(user));
    }

    StrongPtr<User> m_user;
    Journal m_heard;
};

TEST_F(ClientSystemsWire, EachUsersStateIsHandedOutAndEveryChangeTellsEachListenerOnce)
{
    StrongPtr<Aerie::UserAchievements> achievements = Achievements(m_user.Get());
    StrongPtr<Aerie::UserBank> bank = Bank(m_user.Get());
    StrongPtr<Aerie::UserInventory> inventory = Inventory(m_user.Get());
    ASSERT_TRUE(achievements && bank && inventory);
    EXPECT_EQ(Achievements(m_user.Get()).Get(), achievements.Get());
    EXPECT_EQ(StrongPtr<User>::Adopt(bank->GetUser()).Get(), m_user.Get());
    StrongPtr<Aerie::IAchievement> distance =
        StrongPtr<Aerie::IAchievement>::Adopt(m_client->GetAchievementSystem()->GetAchievement("distance"));
    StrongPtr<Aerie::Currency> coins = StrongPtr<Aerie::Currency>::Adopt(m_client->GetCurrencySystem()->GetCurrency("coins"));
    EXPECT_EQ(bank->GetBalance(coins.Get()), 100.0);

    // Another device changed all three on the service.
    const std::string account = m_user->GetAerieId();
    Json::Value progress;
    progress["distance"]["achievementId"] = "distance";
    progress["distance"]["ts"] = 1;
    progress["distance"]["progress"] = 7;
    Json::Value balances;
    balances["coins"]["currencyId"] = "coins";
    balances["coins"]["ts"] = 1;
    balances["coins"]["qty"] = 250;
    Json::Value items;
    items["hat"]["catalogueId"] = "hat";
    items["hat"]["ts"] = 1;
    items["hat"]["count"] = 1;
    m_peer->SetSection(account, "achievements", progress);
    m_peer->SetSection(account, "bank", balances);
    m_peer->SetSection(account, "inventory", items);
    m_heard.clear();
    ASSERT_TRUE(SyncNow());
    EXPECT_EQ(m_heard,
              (std::vector<std::string>{"achievements data 2", "bank data 2", "inventory data 2"}));
    EXPECT_EQ(achievements->GetProgress(distance.Get()), 7);
    EXPECT_EQ(bank->GetBalance("coins"), 250.0);
    EXPECT_EQ(inventory->GetCount("hat"), 1);

    // A local transaction: each change tells the object's and the system's listeners once.
    m_heard.clear();
    m_user->BeginTransaction();
    EXPECT_EQ(achievements->AddProgress(distance.Get(), 3), 10);
    EXPECT_EQ(bank->Add(coins.Get(), -50.0), 200.0);
    EXPECT_EQ(inventory->Add("revive", 1), 1);
    m_user->EndTransaction();
    EXPECT_EQ(m_heard,
              (std::vector<std::string>{"achievements data 1", "achievements", "bank data 1", "bank",
                                        "inventory data 1", "inventory"}));
    // The service takes the changes with the next sync, which changes nothing more for anyone.
    m_heard.clear();
    ASSERT_TRUE(SyncNow());
    EXPECT_EQ(m_peer->Account(account)["userData"]["achievements"]["distance"]["progress"], 10);
    EXPECT_EQ(m_peer->Account(account)["userData"]["bank"]["coins"]["qty"].asDouble(), 200.0);
    EXPECT_EQ(achievements->GetProgress("distance"), 10);
}

TEST_F(ClientSystemsWire, ANewUserHoldsTheCataloguesStartingItemsAndAMigratedShareOfProgress)
{
    // Made after the static data came: its inventory starts with the items' default counts.
    StrongPtr<User> fresh = m_client->CreateUser(nullptr);
    StrongPtr<Aerie::UserInventory> inventory = Inventory(fresh.Get());
    EXPECT_EQ(inventory->GetCount("revive"), 2);
    EXPECT_EQ(inventory->GetCount("hat"), 0);
    EXPECT_EQ(inventory->GetItemCount(), 1);
    EXPECT_EQ(Bank(fresh.Get())->GetBalance("gems"), 5.0);

    // Half of an achievement whose maximum is 40.
    Aerie::JsonValue migrated;
    ASSERT_TRUE(migrated.Parse(R"({"achievements":{"distance":0.5,"unknown":1}})"));
    StrongPtr<Aerie::SkytrailMigrationTransaction> migration(new Aerie::SkytrailMigrationTransaction(m_client.Get()));
    migration->SetValue(migrated);
    m_heard.clear();
    m_user->BeginTransaction();
    m_user->AddTransaction(migration.Get(), false);
    m_user->EndTransaction();
    EXPECT_EQ(Achievements(m_user.Get())->GetProgress("distance"), 20);
    EXPECT_EQ(Achievements(m_user.Get())->GetProgress("unknown"), 0);
    EXPECT_EQ(m_heard, std::vector<std::string>{"achievements data 1"});
}

TEST_F(ClientSystemsWire, ARealMoneyOrderThroughTheClientsPurchasesEndsAsTheServiceDecides)
{
    StrongPtr<Aerie::PurchaseSystem> purchases = m_client->GetPurchaseSystem();
    ASSERT_TRUE(purchases);
    StrongPtr<StoreListener> store(new StoreListener());
    purchases->AddListener(store.Get());
    Aerie::CatalogueItem* item = m_client->GetCatalogueSystem()->FindItem("gems.pack");
    ASSERT_NE(item, nullptr);

    struct Case
    {
        const char* receipt;
        bool issued;
        const char* heard;
        const char* status;
        int gems;
    };
    const Case cases[] = {
        {"receipt-paid", true, "AERIE_PURCHASE_SUCCESS", "VALID", 1},
        {"receipt-forged", false, "AERIE_PURCHASE_INVALID_RECEIPT", "INVALID", 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.receipt);
        store->m_invoked = nullptr;
        store->m_heard.clear();
        store->m_ends = 0;
        StrongPtr<Aerie::PurchaseDeliverables> preview =
            StrongPtr<Aerie::PurchaseDeliverables>::Adopt(purchases->CreateDeliverables(m_user.Get(), item));
        StrongPtr<Aerie::IPaymentMethod> method = StrongPtr<Aerie::IPaymentMethod>::Adopt(item->GetPaymentMethod(0));
        StrongPtr<Aerie::IPurchase> order =
            StrongPtr<Aerie::IPurchase>::Adopt(purchases->Purchase(preview.Get(), method.Get()));
        ASSERT_TRUE(order);
        // The client pumps its own purchase system.
        ASSERT_TRUE(PumpUntil([&] { return store->m_invoked.Get() != nullptr; }));
        if (c.issued)
            m_peer->IssueReceipt(c.receipt);
        purchases->FinishPurchase(order.Get(), "appstore", (std::string("tx-") + c.receipt).c_str(), c.receipt);
        ASSERT_TRUE(PumpUntil([&] { return store->m_ends == 1; }));
        EXPECT_EQ(store->m_heard, std::vector<std::string>{c.heard});
        const Aerie::PurchaseOrder& placed = static_cast<Aerie::PurchaseOrder&>(*order);
        EXPECT_EQ(placed.GetStatus(), c.status);
        const std::string id = wire::ToJson(placed.GetOrderIdValue()).asString();
        EXPECT_EQ(m_peer->Orders()[id]["status"], c.status);
        EXPECT_EQ(Inventory(m_user.Get())->GetCount("gems.pack"), c.gems);
    }
}

} // namespace
