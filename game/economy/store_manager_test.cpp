// The store over a fixture catalogue of the five groups (a store service whose display costs and
// purchases the test answers), the player's own bank and inventory, a purchase service for restores
// and a rewarded-advertisement manager the test makes ready: the rows, the purchase flow and each
// way a purchase ends, the dialogs, restores, the gem conversion's rate and its prompts, and the
// power-up prompt's prices.
#include "game/economy/store_manager.h"

#include "engine/core/timing.h"
#include "engine/services/json_tree_test_support.h"
#include "engine/services/services_test_support.h"
#include "engine/services/store_item.h"
#include "engine/ui/core/component_visual.h"
#include "engine/ui/core/data_source.h"
#include "engine/ui/core/lattice_project_configuration.h"
#include "engine/ui/core/user_interface_manager.h"
#include "engine/ui/widgets/builtin_components.h"
#include "engine/ui/widgets/component_screen_widget.h"
#include "engine/ui/widgets/component_swipie.h"
#include "game/core/singleton.h"
#include "game/economy/economy_test_support.h"
#include "game/economy/internal_database.h"
#include "game/economy/power_up_manager.h"
#include "game/economy/rewarded_ad_manager.h"
#include "game/economy/store_screens.h"
#include "game/economy/store_test_support.h"

#include <gtest/gtest.h>
#include <json/value.h>

#include <cstdio>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace
{
using namespace Plinth;

// A context whose connection and input lock the test sees.
class StoreGame : public EconomyTest::TestGameContext
{
public:
    // Records the call before passing it on, so a test sees the order of locks and unlocks while
    // the base context still keeps its real lock state.
    void LockUserInput(uint32_t bits) override
    {
        locks.push_back("lock " + std::to_string(bits));
        GameContext::LockUserInput(bits);
    }
    void UnlockUserInput(uint32_t bits) override
    {
        locks.push_back("unlock " + std::to_string(bits));
        GameContext::UnlockUserInput(bits);
    }
    // Answers from the state last given to Connect, so a connection check made by the store during
    // a test cannot change what the test has set.
    bool CheckAndSetConnectedState() override { return IsConnected(); }
    void Connect(bool connected) { SetConnected(connected); }
    // The calls in order, each with its bit mask rather than its reason number. A reason n shows
    // as 1 << n: the purchase lock 2 is "lock 4" and the restore lock 3 is "lock 8". Tests compare
    // the whole list, so a missing unlock or a second lock fails.
    std::vector<std::string> locks;
};

using StoreTest::Catalogue;
using StoreTest::Entry;
using StoreTest::HeldCost;

// The platform's purchases, for restores: the answer is the test's.
class Restorer : public IPurchaseService
{
public:
    Restorer()
    {
        // Registration lasts exactly as long as the object. A test that wants no purchase service
        // simply makes no Restorer, and the destructor takes the service out before the next one
        // is made.
        m_backend.AddService(this);
        SetInitialised(true);
    }
    ~Restorer() override { m_backend.RemoveService(this); }
    const AsciiString& GetProviderName() const override { return m_name; }
    bool SupportsCurrency(const char*) const override { return true; }
    bool SupportsPaymentMethod(const IPaymentMethod*) const override { return true; }
    const char* GetPaymentProviderName() const override { return "Fixture"; }
    // Answers inside the call, with the same text for whatever item is asked about.
    void GetDisplayCost(const IStoreItem* item, const DisplayCostCallback& callback) override { callback(this, item, "$1"); }
    void Purchase(IStorePurchase*) override {}
    void FinishTransaction(const char*) override {}
    // A refusal returns false and leaves the callback unheld, so no answer can follow it. An
    // accepted restore keeps the callback and stays unfinished until the test calls it, which lets
    // the test look at the state in between.
    bool RestorePurchases(const Delegate1<void, bool>& callback) override
    {
        if (!accept)
            return false;
        held = callback;
        return true;
    }

    bool accept = true;
    Delegate1<void, bool> held;

private:
    AsciiString m_name{"FixtureRestorer"};
    ServiceManagerBackend m_backend{ServiceManager::GetInstance()};
};

// Advertisements the test makes ready and answers.
class Ads : public RewardedAdManager
{
public:
    // An empty placement is not ready even while ready is set, so a prompt opened without a
    // placement has no advertisement to offer.
    bool IsPlacementReady(const std::string& placement) const override { return ready && !placement.empty(); }
    // Keeps the completion instead of running it. The test plays the end of the advertisement by
    // calling pending with true for watched or false for not watched; a later showing replaces the
    // completion held here.
    void ShowPlacement(const std::string& placement, std::function<void(bool)> completion) override
    {
        shown.push_back(placement);
        pending = std::move(completion);
    }
    void PreparePlacement(const std::string& placement) override { prepared.push_back(placement); }
    bool ready = false;
    std::vector<std::string> shown;
    std::vector<std::string> prepared;
    std::function<void(bool)> pending;
};

// Dereferences the source without testing it, so it may be used only while "Store" is registered,
// that is between SetUp and TearDown. The result refers to the source's own value, so each call
// reads the current data.
const Json::Value& Store()
{
    return Lattice::DataSourceManager::GetInstance().GetSource(AsciiString("Store"))->GetData();
}
// Reads through the const operators of Json::Value, so a missing group or slot gives a null value
// instead of being added to the data. A null value reads as an empty string or false, which is how
// an absent row would appear to a test.
const Json::Value& Row(int group, const char* slot)
{
    return Store()["List"][unsigned(group)][slot];
}
// Null until a dialog writes its first key. Tests set it back to null before a case, after which
// an empty title means that this case opened no dialog.
const Json::Value& Confirmation()
{
    return Store()["Confirmation"];
}

// From here on the name StoreTest in this unnamed namespace means the fixture and hides the
// namespace of the shared store support. That is why the support types are brought in by
// using-declarations above it; a new one has to be added there too.
class StoreTest : public Testing::ServicesTest
{
protected:
    // The store is made last, when the services, the user, the player's bank and inventory, the
    // catalogue and the replaced singletons are all in place. TearDown takes things down from the
    // store backwards, so that the store does not outlive what it reaches through those globals.
    void SetUp() override
    {
        ServicesTest::SetUp();
        Start();
        Manager().InitialiseProviders();
        ASSERT_NE(ServiceManager::GetDefaultUser(), nullptr);
        // The data source manager is a singleton that outlives a test, so sources left by an
        // earlier one are dropped before this test's store exists. TearDown drops this test's own
        // in the same way.
        Lattice::DataSourceManager::GetInstance().Destroy();
        game = std::make_unique<StoreGame>();
        bank = std::make_unique<EconomyTest::TestPlayer>();
        owned = std::make_unique<EconomyTest::OwnedItems>();
        catalogue = std::make_unique<Catalogue>();
        // The pointer is saved before it is replaced. Both replacements, ads and powerUps, are
        // members of the fixture, so TearDown must put the old pointers back or the singletons
        // would point into a destroyed object.
        m_savedAds = Singleton<RewardedAdManager>::instance;
        Singleton<RewardedAdManager>::instance = &ads;
        EconomyTest::ResetSettings();
        // The power-ups over this test's player, in place of whatever an earlier test left.
        m_savedPowerUps = Singleton<PowerUpManager>::instance;
        // Uses the database and the inventory installed by bank and owned, so it has to come after
        // both of those are made.
        powerUps.SetPlayerProgress(&bank->Database(), &EconomyTest::TestSettings(), GameInstalledInventory());
        Singleton<PowerUpManager>::instance = &powerUps;
        store = std::make_unique<StoreManager>();
    }
    void TearDown() override
    {
        store.reset();
        Singleton<PowerUpManager>::instance = m_savedPowerUps;
        Singleton<RewardedAdManager>::instance = m_savedAds;
        catalogue.reset();
        owned.reset();
        bank.reset();
        game.reset();
        Lattice::DataSourceManager::GetInstance().Destroy();
        ServicesTest::TearDown();
    }
    // The first look-up also loads the items. A test that goes through here needs no
    // LoadStoreItems call, but its catalogue must be filled beforehand.
    SmartPtr<StoreItem> Item(const std::string& name) { return store->GetStoreItem(name); }
    // Balance 1 is gems and balance 0 coins, the same order as the first two arguments of
    // SetBalances.
    int Gems() { return GameGetBalance(1); }

    std::unique_ptr<StoreGame> game;
    std::unique_ptr<EconomyTest::TestPlayer> bank;
    std::unique_ptr<EconomyTest::OwnedItems> owned;
    std::unique_ptr<Catalogue> catalogue;
    Ads ads;
    PowerUpManager powerUps;
    std::unique_ptr<StoreManager> store;

private:
    RewardedAdManager* m_savedAds = nullptr;
    PowerUpManager* m_savedPowerUps = nullptr;
};

// --- Rows -------------------------------------------------------------------------------------------

TEST(StoreColours, EveryTagAndVariant)
{
    struct Case
    {
        const char* tag;
        const char* row;
        const char* pricing;
        const char* purchased;
    };
    // The colours differ by tag in more than the row: "comingsoon" and "zestrel" use the row's
    // colour for the pricing as well, and "zestrel" alone among the known tags has its own
    // purchased colour.
    const Case cases[] = {
        {"energy", "38,190,94,255", "146,204,168,255", "248,202,122,255"},
        {"coin", "228,190,19,255", "222,213,171,255", "248,202,122,255"},
        {"gems", "72,57,230,255", "156,150,219,255", "248,202,122,255"},
        {"item", "226,131,7,255", "158,146,119,255", "248,202,122,255"},
        {"comingsoon", "148,139,82,255", "148,139,82,255", "248,202,122,255"},
        {"zestrel", "156,197,38,255", "156,197,38,255", "209,230,149,255"},
        // The comparison is exact: another case or an unknown tag is black everywhere.
        {"Energy", "0,0,0,255", "0,0,0,255", "0,0,0,255"},
        {"", "0,0,0,255", "0,0,0,255", "0,0,0,255"},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(GetColourForTag(c.tag, 0), c.row) << c.tag;
        EXPECT_EQ(GetColourForTag(c.tag, 1), c.pricing) << c.tag;
        EXPECT_EQ(GetColourForTag(c.tag, 2), c.purchased) << c.tag;
        EXPECT_EQ(GetColourForTag(c.tag, 7), c.purchased) << c.tag;
    }
}

// Ownership is added before anything is loaded, so the first writing of the rows already has to
// take it into account.
TEST_F(StoreTest, RowsMirrorTheCatalogueWithPricesOwnershipAndSales)
{
    catalogue->Standard();
    owned->Add("CoinMagnet");
    owned->Add("Incredibubble");
    // Loaded by the first look-up, which matches the name exactly.
    ASSERT_TRUE(Item("CoinMagnet"));
    EXPECT_FALSE(Item("coinmagnet"));
    ASSERT_EQ(Store()["List"].size(), 5u);

    struct Case
    {
        int group;
        const char* slot;
        const char* name;
        const char* amount;
        const char* price;
        const char* priceIcon;
        const char* labelColour;
        bool purchased;
        bool purchasable;
        bool onSale;
    };
    // No texts are loaded in these tests, so a translated string comes out as an asterisk and its
    // key: "*Purchased" is the text of the key "Purchased". A string without the asterisk, such as
    // a price, was written as it stands.
    const Case cases[] = {
        // A gem price with decimals shows as its whole number, with the gem.
        {0, "TopItem", "Energy1", "1", "5", "gem.png", "255,255,255,255", false, true, false},
        {1, "TopItem", "Coins1000", "1,000", "10", "gem.png", "255,255,255,255", false, true, false},
        // Money shows the platform's text, without an icon.
        {2, "TopItem", "Gems20", "20", "$1.99", "", "255,255,255,255", false, true, false},
        // Owned one-off: purchased, its sale hidden; owned with a maximum of 5: still for sale.
        {3, "TopItem", "CoinMagnet", "0", "*Purchased", "", "248,202,122,255", true, false, false},
        {3, "BottomItem", "Incredibubble", "0", "30", "gem.png", "255,255,255,255", false, true, false},
        {3, "LargeItem", "ZestrelBlade", "0", "5000", "coin.png", "255,255,255,255", false, true, true},
        {4, "BottomItem", "Soon1", "0", "*ComingSoon", "", "216,206,141,255", false, false, false},
    };
    for (const Case& c : cases)
    {
        const Json::Value& row = Row(c.group, c.slot);
        EXPECT_EQ(row["Name"].asString(), c.name);
        EXPECT_EQ(row["Amount"].asString(), c.amount) << c.name;
        EXPECT_EQ(row["Price"].asString(), c.price) << c.name;
        EXPECT_EQ(row["PriceIcon"].asString(), c.priceIcon) << c.name;
        EXPECT_EQ(row["PriceLabelColour"].asString(), c.labelColour) << c.name;
        EXPECT_EQ(row["IsPurchased"].asBool(), c.purchased) << c.name;
        EXPECT_EQ(row["purchasable"].asBool(), c.purchasable) << c.name;
        EXPECT_EQ(row["IsOnSale"].asBool(), c.onSale) << c.name;
    }
    EXPECT_EQ(Row(3, "TopItem")["Scale"].asString(), "0.6,0.6,0.6");
    EXPECT_EQ(Row(3, "BottomItem")["Scale"].asString(), "1,1,1");
    EXPECT_EQ(Row(3, "LargeItem")["Colour"].asString(), "156,197,38,255");
    EXPECT_EQ(Row(1, "TopItem")["ItemIcon"].asString(), "coins_s");
    // Owned, the row hides the sale, while the question about the product still answers it.
    EXPECT_TRUE(store->IsItemOnSale("CoinMagnet"));
    EXPECT_FALSE(store->IsItemOnSale("Nothing"));
    EXPECT_EQ(Store()["List"][2u]["GroupName"].asString(), "Gems");
    EXPECT_FALSE(Store()["List"][2u]["OfflineLockout"].asBool());
}

TEST_F(StoreTest, EmptySlotsMissingServiceAndOutOfRangeGiveEmptyRowsThatBuyNothing)
{
    // The last group is reduced to one slot holding an empty entry, with the other two slots
    // absent altogether. Both kinds must still give rows, since the first is read as TopItem and
    // the last as LargeItem below.
    catalogue->Standard();
    catalogue->Clear("Items2");
    catalogue->AddEmpty("Items2");
    store->LoadStoreItems();
    EXPECT_EQ(Row(4, "TopItem")["Name"].asString(), "");
    EXPECT_FALSE(Row(4, "TopItem")["purchasable"].asBool());
    EXPECT_EQ(Row(4, "LargeItem")["Price"].asString(), "");
    EXPECT_FALSE(store->GetStoreItemFromGroup(5, 0));
    EXPECT_FALSE(store->GetStoreItemFromGroup(0, 3));
    EXPECT_FALSE(store->GetStoreItemFromGroup(-1, 0));
    // The item itself exists even though its entry is null, so the two calls that follow reach the
    // purchase flow and have to stop there. A null item would test something else.
    ASSERT_TRUE(store->GetStoreItemFromGroup(4, 0));
    store->ConfirmPurchaseForItem(store->GetStoreItemFromGroup(4, 0));
    store->BuyItem(store->GetStoreItemFromGroup(4, 1));
    EXPECT_TRUE(catalogue->purchases.empty());
    // Not even a failure dialog: the object is still null, so neither the question nor the
    // purchase wrote a single key.
    EXPECT_TRUE(Confirmation().isNull());

    // Destroying the catalogue takes the store service away. The rebuild still makes five groups
    // of three slots, hence 15 items, but none has an entry, so a look-up by name finds nothing.
    catalogue.reset();
    store->LoadStoreItems();
    ASSERT_EQ(Store()["List"].size(), 5u);
    EXPECT_EQ(Row(0, "TopItem")["Name"].asString(), "");
    EXPECT_EQ(store->GetItems().size(), 15u);
    EXPECT_FALSE(store->GetStoreItem("Energy1"));
}

TEST_F(StoreTest, ALateDisplayCostForAReleasedItemOrAnotherEntryChangesNothing)
{
    catalogue->Standard();
    // Prices are now held until the test answers them, which makes it possible to rebuild the list
    // between a request and its answer.
    catalogue->costsAtOnce = false;
    store->LoadStoreItems();
    ASSERT_EQ(catalogue->costs.size(), 13u);
    // The list rebuilt: the first requests' items are gone, and their answers with them.
    std::deque<HeldCost> stale;
    // Moves the first requests out before the reload, which then queues its own in the emptied
    // list. The "77" can therefore come only from the old requests and the "5" at the end only
    // from the new ones.
    stale.swap(catalogue->costs);
    store->LoadStoreItems();
    for (HeldCost& cost : stale)
        cost.callback(nullptr, cost.entry, "77");
    EXPECT_EQ(Row(0, "TopItem")["Price"].asString(), "");

    // An answer naming another entry than the item's.
    SmartPtr<StoreItem> energy = store->GetStoreItemFromGroup(0, 0);
    // The item is alive here, so the weak hold does not protect it; the answer is dropped because
    // its entry belongs to the group's second slot. The next call has the right entry but a null
    // price, and the row stays empty for that reason.
    energy->OnDisplayCostReceived(nullptr, store->GetStoreItemFromGroup(0, 1)->GetEntry(), "12");
    EXPECT_EQ(Row(0, "TopItem")["Price"].asString(), "");
    energy->OnDisplayCostReceived(nullptr, energy->GetEntry(), nullptr);
    EXPECT_EQ(Row(0, "TopItem")["Price"].asString(), "");
    catalogue->AnswerCosts();
    EXPECT_EQ(Row(0, "TopItem")["Price"].asString(), "5");
}

TEST_F(StoreTest, LosingTheConnectionLocksOutOnlyTheGemPage)
{
    catalogue->Standard();
    store->LoadStoreItems();
    game->Connect(false);
    // Group 2 is the gems page, the one sold for real money. The other four stay open offline, so
    // the test checks both that the lock-out appears and that it does not spread.
    for (unsigned group = 0; group < 5; ++group)
        EXPECT_EQ(Store()["List"][group]["OfflineLockout"].asBool(), group == 2) << group;
    game->Connect(true);
    EXPECT_FALSE(Store()["List"][2u]["OfflineLockout"].asBool());
    // A rebuild while offline starts locked out.
    game->Connect(false);
    store->LoadStoreItems();
    EXPECT_TRUE(Store()["List"][2u]["OfflineLockout"].asBool());
}

// --- The purchase flow ------------------------------------------------------------------------------

TEST_F(StoreTest, ThePriceCheckAsksOnlyForGemPricesTheBalanceCovers)
{
    catalogue->Standard();
    // Given a group outside the store's five, so that a price of exactly 30 gems can be tried
    // without altering a row of the standard catalogue. The same product then stands on both sides
    // of the check, with 25 gems and with 30.
    catalogue->Add("Extra", "Coins30", {"coin"}, R"({"amount":1000})", 99, "gems", 30);
    struct Case
    {
        const char* name;
        int gems;
        const char* title;
        bool bought;
    };
    // A balance equal to the price is enough: 30 gems for the 30-gem pack and 12 for the 12-gem
    // one. In the titles each word is translated by itself, so "*BUY 1,000 *Coins?" is the key
    // "BUY", the amount with its thousands separator, and the key "Coins".
    const Case cases[] = {
        {"Coins30", 25, "*insufficient_funds", false},
        {"Coins30", 30, "*BUY 1,000 *Coins?", false},
        {"Energy3", 12, "*BUY 3 *Energy?", false},
        {"CoinMagnet", 30, "*BuyWeaponTitle", false},
        // Money and coins skip the question and the gem check.
        {"Gems20", 0, "", true},
        {"ZestrelBlade", 0, "", true},
    };
    for (const Case& c : cases)
    {
        bank->SetBalances(0, c.gems, 0);
        // Clears what the row before wrote. Without this, a product that skips the question would
        // show the previous product's title.
        Lattice::DataSourceManager::GetInstance().GetSource(AsciiString("Store"))->GetModifier()["Confirmation"] = Json::Value();
        SmartPtr<StoreItem> item = Item(c.name);
        if (!item)
        {
            // The extra product is in no store group: made as a row of its own.
            item = SmartPtr<StoreItem>(new StoreItem(catalogue->GetItemForGroup("Extra", 0),
                                                     Lattice::DataSourceManager::GetInstance().GetSource(AsciiString("Store")), 1, "TopItem"));
        }
        catalogue->purchases.clear();
        store->ConfirmPurchaseForItem(item);
        EXPECT_EQ(Confirmation()["Title"].asString(), c.title) << c.name << " " << c.gems;
        EXPECT_EQ(catalogue->purchases.size(), c.bought ? 1u : 0u) << c.name;
        // Only rows that ended in a question are answered. The row with 25 gems passes the balance
        // part of the condition, so the title is what keeps it out: its dialog offers no purchase
        // to confirm.
        if (!c.bought && c.gems >= 12 && std::string(c.title) != "*insufficient_funds")
        {
            EXPECT_TRUE(Confirmation()["Button2Enabled"].asBool());
            EXPECT_EQ(Confirmation()["Button1Text"].asString(), "Yes");
            // Yes buys the asked product.
            store->GetConfirmationScreen().PressButton(1);
            EXPECT_EQ(catalogue->purchases.size(), 1u) << c.name;
        }
    }
}

TEST_F(StoreTest, EachEndOfAPurchaseGrantsOrShowsItsDialog)
{
    catalogue->Standard();
    struct Case
    {
        const char* name;
        int result;
        bool answer;
        const char* title;
        int coins;
        int gems;
        int energy;
        std::vector<std::string> locks;
    };
    // The bank was charged by the store service for gem-priced packs: the player's copy follows.
    const std::vector<std::string> none;
    const std::vector<std::string> purchase = {"lock 4", "unlock 4"};
    // Results 0, 1 and 2 are success, cancellation and failure, as the dialog titles show; 3 opens
    // no dialog. Gem-priced packs of coins and energy end without dialog or lock, whatever the
    // result. Energy is counted in thousandths, so a pack of 3 grants 3000, and 12 gems leave 88
    // of 100. Incredibubble leaves the player's copy at 100 gems although it is priced in gems.
    const Case cases[] = {
        {"Energy3", 0, false, "", 0, 100 - 12, 3000, none},
        {"Energy3", 1, true, "", 0, 100, 0, none},
        {"Energy3", 2, false, "", 0, 100, 0, none},
        {"Energy3", 3, true, "", 0, 100, 0, none},
        {"Coins2500", 0, false, "", 2500, 100 - 20, 0, none},
        {"Coins2500", 1, true, "", 0, 100, 0, none},
        {"Coins2500", 2, false, "", 0, 100, 0, none},
        {"Gems110", 0, false, "*iap_successful", 0, 210, 0, purchase},
        {"Gems110", 1, false, "*iap_cancelled", 0, 100, 0, purchase},
        {"Gems110", 2, false, "*iap_failed", 0, 100, 0, purchase},
        {"Gems110", 3, true, "", 0, 100, 0, purchase},
        {"Incredibubble", 0, false, "*iap_successful", 0, 100, 0, purchase},
        {"Incredibubble", 1, false, "*iap_cancelled", 0, 100, 0, purchase},
        {"Incredibubble", 2, false, "*iap_failed", 0, 100, 0, purchase},
    };
    for (const Case& c : cases)
    {
        // Resets all three balances, since a grant from the row before would otherwise be added to
        // this one's expected totals.
        bank->SetBalances(0, 100, 0);
        game->locks.clear();
        SmartPtr<StoreItem> item = Item(c.name);
        ASSERT_TRUE(item) << c.name;
        Lattice::DataSourceManager::GetInstance().GetSource(AsciiString("Store"))->GetModifier()["Confirmation"] = Json::Value();
        // Goes straight to the purchase, without the question that ConfirmPurchaseForItem may ask.
        // The purchase then waits in the catalogue until End gives its result and takes it off the
        // list, which is why each row finds exactly one.
        store->BuyItem(item);
        ASSERT_EQ(catalogue->purchases.size(), 1u) << c.name;
        EXPECT_EQ(catalogue->End(c.result), c.answer) << c.name << " " << c.result;
        EXPECT_EQ(Confirmation()["Title"].asString(), c.title) << c.name << " " << c.result;
        EXPECT_EQ(GameGetBalance(0), c.coins) << c.name << " " << c.result;
        EXPECT_EQ(Gems(), c.gems) << c.name << " " << c.result;
        EXPECT_EQ(GameEnergy(), c.energy) << c.name << " " << c.result;
        EXPECT_EQ(game->locks, c.locks) << c.name << " " << c.result;
    }
}

// The service has the bought item when the purchase ends but tells of the change later: the row is
// written with the item owned all the same, not offered again at its price behind the stinger.
TEST_F(StoreTest, ABoughtItemsRowReadsOwnedAsThePurchaseEnds)
{
    catalogue->Standard();
    bank->SetBalances(5000, 100, 0);
    SmartPtr<StoreItem> blade = Item("ZestrelBlade");
    ASSERT_TRUE(blade);
    ASSERT_FALSE(Row(3, "LargeItem")["IsPurchased"].asBool());
    store->BuyItem(blade);
    ASSERT_EQ(catalogue->purchases.size(), 1u);
    // Has to stand between the purchase and its end. Added earlier, the item would be owned before
    // it was bought; added later, the row written at the end could not know of it.
    owned->AddUnannounced("ZestrelBlade");
    catalogue->End(PURCHASE_SUCCEEDED);
    const Json::Value& row = Row(3, "LargeItem");
    EXPECT_EQ(row["Name"].asString(), "ZestrelBlade");
    EXPECT_TRUE(row["IsPurchased"].asBool());
    EXPECT_FALSE(row["IsOnSale"].asBool());
    EXPECT_FALSE(row["purchasable"].asBool());
    EXPECT_EQ(row["Price"].asString(), "*Purchased");
}

TEST_F(StoreTest, SuccessDialogsNameTheGoodsAndAFailureRetriesTheSameProduct)
{
    catalogue->Standard();
    store->BuyItem(Item("Gems110"));
    catalogue->End(PURCHASE_SUCCEEDED);
    EXPECT_EQ(Confirmation()["Subtitle"].asString(), "*iap_successful_desc");
    EXPECT_EQ(Confirmation()["Icon"].asString(), "");
    // A success leaves nothing to choose, so the dialog has one button; the failure further down
    // enables the choice between trying again and cancelling.
    EXPECT_FALSE(Confirmation()["Button2Enabled"].asBool());

    store->BuyItem(Item("Incredibubble"));
    catalogue->End(PURCHASE_SUCCEEDED);
    EXPECT_EQ(Confirmation()["Subtitle"].asString(), "*iap_successful_desc2");
    const InternalDatabase* database = GameInstalledDatabase();
    ASSERT_NE(database, nullptr);
    // Gems110 was bought first and is not in the list: a pack that is used up at once is not
    // remembered as a new purchase, while the power-up is.
    EXPECT_EQ(database->GetNewPurchases(), (std::vector<std::string>{"Incredibubble"}));

    store->BuyItem(Item("Gems20"));
    catalogue->End(PURCHASE_FAILED);
    EXPECT_EQ(Confirmation()["Button1Text"].asString(), "TRY AGAIN!");
    EXPECT_EQ(Confirmation()["Button2Text"].asString(), "CANCEL");
    // Without an interface the dialog is down, so the retry buys again at once.
    store->GetConfirmationScreen().PressButton(1);
    // The failed purchase was removed when it ended, so the one found here was made by the retry,
    // and its name shows that the retry kept the product.
    ASSERT_EQ(catalogue->purchases.size(), 1u);
    EXPECT_EQ(catalogue->purchases.front().item, "Gems20");
}

TEST_F(StoreTest, APurchaseThatCannotStartFailsWithItsDialogAndChargesNothing)
{
    catalogue->Standard();
    bank->SetBalances(0, 100, 0);
    catalogue->noDeliverables = true;
    store->BuyItem(Item("Coins1000"));
    EXPECT_EQ(Confirmation()["Title"].asString(), "*iap_failed");
    // Counts purchases actually begun with the service. Zero shows that the failure came before
    // the service was involved, which is why the gems are still 100 and no coins arrived.
    EXPECT_EQ(catalogue->begins, 0);
    EXPECT_EQ(Gems(), 100);
    EXPECT_EQ(GameGetBalance(0), 0);

    // No user: the same.
    catalogue->noDeliverables = false;
    // Removes the signed-in user while the deliverables are available again, so that the missing
    // user is the only reason left for the failure.
    Manager().GetUserStore()->SetSlotUser(0, nullptr);
    Lattice::DataSourceManager::GetInstance().GetSource(AsciiString("Store"))->GetModifier()["Confirmation"] = Json::Value();
    store->BuyItem(Item("Gems20"));
    EXPECT_EQ(Confirmation()["Title"].asString(), "*iap_failed");
    EXPECT_EQ(catalogue->begins, 0);
}

TEST_F(StoreTest, RestoresWithAndWithoutACompletion)
{
    struct Case
    {
        bool service;
        bool accept;
        int answer; // -1 none
        bool withCompletion;
        const char* title;
        bool completed;
        std::vector<std::string> locks;
    };
    // Without a service, or when the service refuses, the lock list stays empty: input is locked
    // only for a restore that was accepted and will be answered. An accepted one unlocks after
    // failure as well as success.
    const Case cases[] = {
        {false, true, -1, true, "*restore_failed", false, {}},
        {true, false, -1, true, "*restore_failed", false, {}},
        {true, true, 1, true, "*restore_success", true, {"lock 8", "unlock 8"}},
        // The settings screen restores without a completion.
        {true, true, 1, false, "*restore_success", false, {"lock 8", "unlock 8"}},
        {true, true, 0, true, "*restore_failed", false, {"lock 8", "unlock 8"}},
    };
    for (const Case& c : cases)
    {
        // Made anew for each row and destroyed at the end of it, so no two are registered together
        // and the first row really runs with no purchase service.
        std::unique_ptr<Restorer> restorer = c.service ? std::make_unique<Restorer>() : nullptr;
        if (restorer)
            restorer->accept = c.accept;
        game->locks.clear();
        Lattice::DataSourceManager::GetInstance().GetSource(AsciiString("Store"))->GetModifier()["Confirmation"] = Json::Value();
        bool completed = false;
        // The second form passes an empty std::function. Calling that would throw, so the row
        // without a completion also checks that the store tests it before running it.
        store->RestorePurchases(c.withCompletion ? std::function<void()>([&completed] { completed = true; })
                                                 : std::function<void()>());
        if (c.answer >= 0)
        {
            ASSERT_FALSE(restorer->held.IsEmpty());
            // Looked at while the answer is still held, to show that input stays locked for the
            // whole wait and not just around the call.
            EXPECT_EQ(game->locks, (std::vector<std::string>{"lock 8"}));
            restorer->held(c.answer == 1);
        }
        EXPECT_EQ(Confirmation()["Title"].asString(), c.title);
        EXPECT_EQ(completed, c.completed);
        EXPECT_EQ(game->locks, c.locks);
    }
}

// --- Gem conversion ---------------------------------------------------------------------------------

struct Rate
{
    int gems;
    int awarded;
};
// The rate comes packed in 64 bits, the gems in the low half and the amount awarded in the high
// half; the cast to 32 bits cuts off the upper half to leave the gems.
Rate Scale(int required, const char* group)
{
    const uint64_t packed = UIConvertGemsPromptScreen::GetScalingGemCostForCurrency(required, group);
    return {int(uint32_t(packed)), int(uint32_t(packed >> 32))};
}

TEST_F(StoreTest, TheGemRateFollowsThePacks)
{
    catalogue->Standard();
    struct Case
    {
        int required;
        int gems;
        int awarded;
    };
    // The packs are 1000 for 10 gems, 2500 for 20 and 6000 for 40. Inside the table the first
    // entry above the requirement is taken, so exactly 1000 moves on to 11 gems: the slope to the
    // second pack is 1500 / 10 = 150, giving 1150. Beyond the table the last pack's average
    // counts: 6000 / 40 = 150 a gem, so 7000 needs 47 gems, which award 7050.
    const Case coins[] = {{1, 1, 100}, {999, 10, 1000}, {1000, 11, 1150}, {2499, 20, 2500},
                          {5999, 40, 6000}, {6000, 40, 6000}, {7000, 47, 7050}};
    for (const Case& c : coins)
    {
        const Rate rate = Scale(c.required, "Coins");
        EXPECT_EQ(rate.gems, c.gems) << c.required;
        EXPECT_EQ(rate.awarded, c.awarded) << c.required;
    }
    // Energy packs give less than one unit a gem: beyond the table each unit costs a gem.
    const Rate energy = Scale(10, "Energy");
    EXPECT_EQ(energy.gems, 10);
    EXPECT_EQ(energy.awarded, 10);
    // One unit is the first entry above 1: the second pack's slope reaches 2 units at 9 gems.
    EXPECT_EQ(Scale(1, "Energy").gems, 9);
    EXPECT_EQ(Scale(1, "Energy").awarded, 2);
}

TEST_F(StoreTest, TheGemRateOfUnusualPackLists)
{
    struct Pack
    {
        double gems;
        int amount;
    };
    struct Case
    {
        const char* what;
        std::vector<Pack> packs;
        int required;
        int gems;
        int awarded;
    };
    // With two packs, 3000 lies beyond the table and uses the last average, 2500 / 20 = 125 a gem,
    // hence 24 gems. With one pack each gem gives 100, so a requirement of 50 is met by the first
    // gem. The last three lists yield no usable rate and answer 0 for both numbers.
    const Case cases[] = {
        // Cheaper than the one before: skipped, but the next pack's slope starts from it.
        {"cheaper", {{10, 1000}, {5, 500}, {20, 2000}}, 1000, 16, 1100},
        {"two packs", {{10, 1000}, {20, 2500}}, 3000, 24, 3000},
        {"one pack", {{10, 1000}}, 50, 1, 100},
        // No gem price at all: nothing to offer, rather than a rate divided by nothing.
        {"no gem price", {{0, 1000}, {0, 2000}, {0, 3000}}, 100, 0, 0},
        {"empty", {}, 100, 0, 0},
        {"nothing awarded", {{10, 0}, {20, 0}, {30, 0}}, 100, 0, 0},
    };
    for (const Case& c : cases)
    {
        // One store service of the name at a time: the old one goes first.
        catalogue.reset();
        catalogue = std::make_unique<Catalogue>();
        int i = 0;
        for (const Pack& pack : c.packs)
            catalogue->Add("Coins", "P" + std::to_string(i++), {"coin"}, "{\"amount\":" + std::to_string(pack.amount) + "}", 99,
                           "gems", pack.gems);
        const Rate rate = Scale(c.required, "Coins");
        EXPECT_EQ(rate.gems, c.gems) << c.what;
        EXPECT_EQ(rate.awarded, c.awarded) << c.what;
    }
}

TEST_F(StoreTest, ConvertingSpendsTheGemsAndGrantsTheAward)
{
    catalogue->Standard();
    struct Case
    {
        int kind;
        int required;
        int gems;
        int gemsAfter;
        int coinsAfter;
        int energyAfter;
        bool completed;
    };
    // The first two rows stand on either side of the price: 999 coins are offered as 1000 for 10
    // gems. With 10 the balance goes to 0 and the award is the full 1000; with 9 nothing moves and
    // the completion does not run.
    const Case cases[] = {
        {0, 999, 10, 0, 1000, 0, true},
        {0, 999, 9, 9, 0, 0, false},
        // One unit of energy is offered as 2 for 9 gems.
        {1, 1, 9, 0, 0, 2000, true},
    };
    for (const Case& c : cases)
    {
        bank->SetBalances(0, c.gems, 0);
        bool completed = false;
        store->ShowConvertGemsPrompt(c.kind, c.required, [&completed] { completed = true; }, "");
        UIConvertGemsPromptScreen& prompt = store->GetConvertGemsPrompt();
        // Called directly, as the button would call it, so the conversion runs without any
        // interface. It works on the offer that ShowConvertGemsPrompt has just stored.
        prompt.OnConvertCurrency(nullptr);
        EXPECT_EQ(Gems(), c.gemsAfter) << c.kind << " " << c.required << " " << c.gems;
        EXPECT_EQ(GameGetBalance(0), c.coinsAfter) << c.kind << " " << c.required;
        EXPECT_EQ(GameEnergy(), c.energyAfter) << c.kind << " " << c.required;
        EXPECT_EQ(completed, c.completed) << c.kind << " " << c.required << " " << c.gems;
    }
    // Still holds the offer of the last row, the energy one, because the conversion does not clear
    // it.
    const Json::Value& prompt = Lattice::DataSourceManager::GetInstance().GetSource(AsciiString("ConvertGemsPrompt"))->GetData();
    EXPECT_EQ(prompt["Title"].asString(), "MoreEnergyTitle");
    EXPECT_EQ(prompt["GemsCost"].asInt(), 9);
}

TEST_F(StoreTest, TheAdvertisementStandsInForTheGemsWhenTheCostIsSmall)
{
    catalogue->Standard();
    ads.ready = true;
    // Taken once and read after each prompt, which works because the prompts write into this same
    // value. It also needs the source to exist before the first prompt is shown.
    const Json::Value& data = Lattice::DataSourceManager::GetInstance().GetSource(AsciiString("ConvertGemsPrompt"))->GetData();
    struct Case
    {
        int required;
        const char* placement;
        bool offered;
    };
    // 1,400 coins cost 13 gems, 1,700 cost 15 and 1,850 cost 16.
    const Case cases[] = {{1400, "CONVERT_GEMS_AMMO_COIN", true}, {1700, "CONVERT_GEMS_AMMO_COIN", true},
                          {1850, "CONVERT_GEMS_AMMO_COIN", false}, {1400, "", false}};
    for (const Case& c : cases)
    {
        store->ShowConvertGemsPrompt(0, c.required, {}, c.placement);
        EXPECT_EQ(data["IsRewardedAdAvailable"].asBool(), c.offered) << c.required << " " << c.placement;
    }

    // A player without the gems watches: the award is granted and no gem is taken.
    bank->SetBalances(0, 3, 0);
    bool completed = false;
    store->ShowConvertGemsPrompt(0, 1400, [&completed] { completed = true; }, "CONVERT_GEMS_AMMO_COIN");
    store->GetConvertGemsPrompt().OnShowRewardedAd(nullptr);
    ASSERT_TRUE(ads.pending);
    // An advertisement that was not watched to its end grants nothing, yet the offer stays open,
    // so the same prompt can show another one straight afterwards.
    ads.pending(false);
    EXPECT_FALSE(completed);
    EXPECT_EQ(GameGetBalance(0), 0);
    store->GetConvertGemsPrompt().OnShowRewardedAd(nullptr);
    ads.pending(true);
    EXPECT_TRUE(completed);
    EXPECT_EQ(Gems(), 3);
    // The award is what the gems would have bought, not the 1,400 asked for: 13 gems are the first
    // pack's 10 and three more at 150, so 1000 + 450.
    EXPECT_EQ(GameGetBalance(0), 1450);
    EXPECT_EQ(ads.prepared, (std::vector<std::string>{"CONVERT_GEMS_AMMO_COIN", "CONVERT_GEMS_AMMO_COIN"}));
}

TEST_F(StoreTest, NoPackToConvertWithShowsNoPrompt)
{
    // The catalogue of the fixture has been left empty here, so no rate can be worked out. The 50
    // gems given later show that the conversion stops for want of an offer and not for want of
    // gems.
    bool completed = false;
    store->ShowConvertGemsPrompt(0, 100, [&completed] { completed = true; }, "CONVERT_GEMS_AMMO_COIN");
    EXPECT_FALSE(store->GetConvertGemsPrompt().HasOffer());
    bank->SetBalances(0, 50, 0);
    store->GetConvertGemsPrompt().OnConvertCurrency(nullptr);
    EXPECT_EQ(Gems(), 50);
    EXPECT_FALSE(completed);
}

// --- The power-up prompt ----------------------------------------------------------------------------

TEST_F(StoreTest, ThePromptShowsItsOwnProductsPriceAndIgnoresTheOneBefore)
{
    catalogue->Standard();
    catalogue->costsAtOnce = false;
    store->LoadStoreItems();
    // Drops the requests made for the list's rows, so that the single one counted below must be
    // the prompt's own.
    catalogue->costs.clear();
    const Json::Value& data = Lattice::DataSourceManager::GetInstance().GetSource(AsciiString("PurchasePowerupPrompt"))->GetData();
    store->ShowPurchasePowerupPrompt("magnet");
    EXPECT_EQ(data["Name"].asString(), "CoinMagnet");
    EXPECT_EQ(data["description"].asString(), "MagnetPromptPurchase");
    ASSERT_EQ(catalogue->costs.size(), 1u);
    // Copied out before the list is cleared, so that it can be answered after the next prompt has
    // been opened.
    HeldCost magnet = catalogue->costs.front();
    catalogue->costs.clear();

    store->ShowPurchasePowerupPrompt("ZestrelBlade");
    EXPECT_EQ(data["description"].asString(), "zestrelblade_description");
    EXPECT_EQ(data["item"]["Name"].asString(), "ZestrelBlade");
    // The magnet's answer arrives after the blade was offered.
    magnet.callback(nullptr, magnet.entry, "30.000000");
    EXPECT_EQ(data["Name"].asString(), "ZestrelBlade");
    // Empty means two things: opening the second prompt cleared the price, and the magnet's 30 was
    // not taken for the blade's. Only the blade's own answer fills it in.
    EXPECT_EQ(data["Price"].asString(), "");
    catalogue->AnswerCosts();
    EXPECT_EQ(data["Price"].asInt(), 5000);
    EXPECT_EQ(data["PriceIcon"].asString(), "coin.png");

    // Neither a power-up nor a product: no prompt, the offer kept.
    store->ShowPurchasePowerupPrompt("Nothing");
    EXPECT_EQ(data["Name"].asString(), "ZestrelBlade");
}

TEST_F(StoreTest, BuyingFromThePromptChecksTheGemsThenBuysWithoutAsking)
{
    catalogue->Standard();
    store->ShowPurchasePowerupPrompt("bubble");
    bank->SetBalances(0, 29, 0);
    // The purchase is made once the prompt has left the screen, so the test reports that moment
    // itself. The product costs 30 gems: 29 buy nothing, and the offer survives the refusal, so
    // the same call succeeds with 30.
    store->GetPowerupPrompt().OnScreenTransitionedOut();
    EXPECT_TRUE(catalogue->purchases.empty());
    bank->SetBalances(0, 30, 0);
    store->GetPowerupPrompt().OnScreenTransitionedOut();
    ASSERT_EQ(catalogue->purchases.size(), 1u);
    EXPECT_EQ(catalogue->purchases.front().item, "Incredibubble");
    EXPECT_TRUE(Confirmation()["Title"].isNull());
}

// --- The dialog's dismissal -------------------------------------------------------------------------

TEST_F(StoreTest, ADismissalRunsAfterTheDialogHasGoneAndAlsoWhenItWasDown)
{
    Lattice::InstallWidgets();
    UserInterfaceManager ui;
    ui.Init(LatticeProjectConfiguration(), AsciiString("~base"));
    ASSERT_NE(ui.GetRootComponent(), nullptr);
    auto* dialog = Component::TryCast<ComponentScreenWidget>(
        ui.CreateComponent(ui.GetRootComponent(), AsciiString("ComponentScreen"), AsciiString("PurchaseConfirmation")));
    ASSERT_NE(dialog, nullptr);
    UIPurchaseConfirmationScreen& screen = store->GetConfirmationScreen();
    // Attaches the hand-made component in place of a loaded screen. It has to be detached before
    // the interface is destroyed, since the component goes with it and the screen would be left
    // with a dangling pointer.
    screen.SetScreenPtr(dialog);
    int ran = 0;
    for (const bool shown : {true, false})
    {
        ran = 0;
        screen.SetEnabled(shown);
        store->HideConfirmationWithCallback([&ran] { ++ran; });
        // Holds in both passes: even a dialog that is already down does not run the callback
        // inside the call, so a caller may rely on its own code finishing first.
        EXPECT_EQ(ran, 0) << shown;
        // Thirty frames of 1/30 s make one second, enough for the dialog to leave. The count
        // afterwards must be exactly 1, so a callback repeated on later frames fails as well.
        for (int frame = 0; frame < 30; ++frame)
        {
            Timing::Update();
            // The screen is made here rather than loaded, so its frames are the test's to give.
            dialog->Update(1.0f / 30.0f);
            ui.Update(1.0f / 30.0f);
        }
        EXPECT_EQ(ran, 1) << shown;
        EXPECT_FALSE(screen.IsEnabled());
    }
    screen.SetScreenPtr(nullptr);
    ui.Destroy();
}

// --- The store's pages ------------------------------------------------------------------------------

// A store screen of the five pages, each with its top product's buy button, made here rather than
// loaded so that the page control is the test's to move.
class StorePagesTest : public StoreTest
{
protected:
    // The rows are loaded before the screen is attached and enabled, so that it binds to a filled
    // list.
    void SetUp() override
    {
        StoreTest::SetUp();
        catalogue->Standard();
        store->LoadStoreItems();
        Lattice::InstallWidgets();
        ui.Init(LatticeProjectConfiguration(), AsciiString("~base"));
        ASSERT_NE(ui.GetRootComponent(), nullptr);
        root = Component::TryCast<ComponentScreenWidget>(
            ui.CreateComponent(ui.GetRootComponent(), AsciiString("ComponentScreen"), AsciiString("Store")));
        ASSERT_NE(root, nullptr);
        pages = Component::TryCast<ComponentSwipie>(
            ui.CreateComponent(root, AsciiString("ComponentSwipie"), AsciiString("StorePagesSwipie")));
        ASSERT_NE(pages, nullptr);
        pages->SetSize(_Vector2<float>(480.0f, 220.0f));
        pages->GetPageTemplate()->SetSize(_Vector2<float>(440.0f, 220.0f));
        // Added to the template before the pages are made from it, which gives each of the five
        // pages its own button. The ten frames after the resize let the control build the pages
        // before they are counted.
        ui.CreateComponent<ComponentVisual>(pages->GetPageTemplate(), AsciiString("BuyButton"));
        pages->ResizePageArray(5);
        Frames(10);
        ASSERT_EQ(pages->GetNumPages(), 5);
        screen().SetScreenPtr(root);
        screen().SetEnabled(true);
    }
    // Detaching the screen comes first, while both the store and the component still exist. Later
    // steps destroy the store and then the interface, and the base TearDown copes with a store
    // that is already gone.
    void TearDown() override
    {
        screen().SetScreenPtr(nullptr);
        // The screens' callbacks go with the store, before the manager they are listed in.
        store.reset();
        ui.Destroy();
        StoreTest::TearDown();
    }
    UIStoreScreen& screen() { return store->GetStoreScreenHandle(); }
    // The button found on a page is what tells the screen which page was tapped, so passing
    // another page's button stands for a tap on a neighbour that is partly in view.
    Component* BuyButton(int page) { return pages->GetPage(page)->GetComponent(AsciiString("BuyButton")); }
    // Uses root, so it can be called only after SetUp has made the screen. The screen is updated
    // apart from the interface because it was not loaded by it.
    void Frames(int count)
    {
        for (int frame = 0; frame < count; ++frame)
        {
            Timing::Update();
            root->Update(1.0f / 30.0f);
            ui.Update(1.0f / 30.0f);
        }
    }
    std::string Title() { return Confirmation()["Title"].asString(); }

    UserInterfaceManager ui;
    ComponentScreenWidget* root = nullptr;
    ComponentSwipie* pages = nullptr;
};

TEST_F(StorePagesTest, EachPageNamesItsGroupInTheTitle)
{
    // Bound, the title is the first group's, whatever page shows.
    EXPECT_EQ(Store()["CurrentPageTitle"].asString(), "store heading Energy");
    const char* const groups[] = {"Energy", "Coins", "Gems", "Items", "Items2"};
    // Out of order on purpose of coverage: each page differs from the one before, so a title left
    // unchanged by a page change would not match.
    for (int page : {2, 4, 0, 3, 1})
    {
        pages->SetCurrentPage(page, true);
        screen().OnStorePageChanged();
        EXPECT_EQ(Store()["CurrentPageTitle"].asString(), std::string("store heading ") + groups[page]) << page;
    }
}

TEST_F(StorePagesTest, ATapOnANeighbouringPageOnlyBringsItIntoView)
{
    bank->SetBalances(0, 100, 0);
    screen().JumpToPage(2);
    // The items' page, to the right: brought into view, nothing asked.
    screen().OnBuyTopItem(BuyButton(3));
    // One second of frames, for the scroll started by the tap to reach its page before the current
    // page is read.
    Frames(30);
    EXPECT_EQ(pages->GetCurrentPage(), 3);
    EXPECT_EQ(Title(), "");
    EXPECT_TRUE(catalogue->purchases.empty());
    // Tapped again, now on the current page: the magnet's question.
    screen().OnBuyTopItem(BuyButton(3));
    EXPECT_EQ(Title(), "*BuyWeaponTitle");
    // And to the left, from there: the gems' page comes, no pack is bought.
    Lattice::DataSourceManager::GetInstance().GetSource(AsciiString("Store"))->GetModifier()["Confirmation"] = Json::Value();
    // This button sells for real money and would start a purchase without a question if its page
    // were current. An empty purchase list is therefore the check that matters here, besides the
    // missing title.
    screen().OnBuyTopItem(BuyButton(2));
    Frames(30);
    EXPECT_EQ(pages->GetCurrentPage(), 2);
    EXPECT_EQ(Title(), "");
    EXPECT_TRUE(catalogue->purchases.empty());
}

TEST_F(StorePagesTest, OfflineARealMoneyTapOnlyRebuildsThePagesOnce)
{
    screen().JumpToPage(2);
    game->Connect(false);
    screen().SetEnabled(true);
    screen().OnBuyTopItem(BuyButton(2));
    EXPECT_TRUE(screen().IsRebuildRequested());
    EXPECT_TRUE(catalogue->purchases.empty());
    // While the rebuild is pending, no tap buys, not even one priced in gems.
    bank->SetBalances(0, 100, 0);
    screen().JumpToPage(1);
    screen().OnBuyTopItem(BuyButton(1));
    EXPECT_EQ(Title(), "");
    // The next frame rebuilds and clears the request; a gem-priced tap then asks again.
    screen().Update(1.0f / 30.0f);
    EXPECT_FALSE(screen().IsRebuildRequested());
    // The rebuild must end with as many pages as before; added to the old ones instead of
    // replacing them, they would be ten.
    EXPECT_EQ(pages->GetNumPages(), 5);
    screen().OnBuyTopItem(BuyButton(1));
    EXPECT_EQ(Title(), "*BUY 1,000 *Coins?");
    // Online again, the lifted lock-out rebuilds the pages at the next frame; then the pack goes to
    // the purchase.
    game->Connect(true);
    EXPECT_TRUE(screen().IsRebuildRequested());
    screen().Update(1.0f / 30.0f);
    screen().JumpToPage(2);
    screen().OnBuyTopItem(BuyButton(2));
    // Online, the same tap that asked for a rebuild earlier leaves the request unset and reaches
    // the service as the test's single purchase.
    EXPECT_FALSE(screen().IsRebuildRequested());
    EXPECT_EQ(catalogue->purchases.size(), 1u);
}
} // namespace
