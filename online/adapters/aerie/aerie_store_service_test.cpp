// The online store through the service framework, against the loopback online service: the
// catalogue's groups and prices, purchases in the game's currencies, real money through the
// platform's purchase service (a recording one, and the sandbox store's), and receipts the
// platform reports on its own.

#include "online/adapters/aerie/aerie_store_service.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/platform/kits/sandbox/main_queue.h"
#include "engine/platform/kits/sandbox/sandbox_answers.h"
#include "engine/platform/kits/sandbox/sandbox_folders.h"
#include "engine/platform/kits/store/payment_queue.h"
#include "engine/platform/kits/store/store_sandbox.h"
#include "engine/platform/linux/dialog_presenter.h"
#include "engine/services/providers/apple/apple_test_support.h"
#include "engine/services/providers/apple/online_store.h"
#include "engine/services/providers/apple/payment_observer.h"
#include "engine/services/providers/apple/provider_apple.h"
#include "engine/services/service_manager.h"
#include "engine/services/user.h"
#include "online/adapters/aerie/aerie_monetization_service.h"
#include "online/adapters/aerie/aerie_services_test_support.h"
#include "online/adapters/aerie/provider_aerie.h"
#include "online/client/client.h"
#include "online/client/user/user.h"

namespace Plinth
{
namespace Testing
{
namespace
{

// Five groups of three, as the game's store reads them. Gem packs are real money, sold by the
// platform as the sandbox's products; the others cost gems or coins.
std::map<std::string, std::string> StoreSources()
{
    // The map goes from file name to file text, and the bare set brings CloudObjects.json. Each
    // assignment below adds one more file to the same offline set.
    std::map<std::string, std::string> sources = BareAerieSources();
    // With every gift amount at 0, a balance in these tests comes from what the test itself adds
    // or buys, so sums such as 1000 - 100 = 900 can be checked exactly.
    sources["Currencies.json"] =
        R"({"data":[{"referenceId":"coins","currencyName":"Coins","currencyEarnable":true,"currencyInitialGiftAmount":0},)"
        R"({"referenceId":"gems","currencyName":"Gems","currencyEarnable":true,"currencyInitialGiftAmount":0},)"
        R"({"referenceId":"energy","currencyName":"Energy","currencyEarnable":true,"currencyInitialGiftAmount":0}]})";
    // An entry of "itemPricing" is one payment method, and its "p" lists the currencies that
    // method takes. This helper makes a single method with a single currency; bubble, written out
    // by hand below, has two entries and so two methods.
    auto priced = [](const std::string& id, const std::string& currency, int amount) {
        return R"({"referenceId":")" + id + R"(","itemName":")" + id + R"(","itemPricing":[{"p":[{"currency":")" +
               currency + R"(","amount":)" + std::to_string(amount) + "}]}]}";
    };
    // Real money is marked by "p" being the string "real" instead of a list. The unpack script is
    // what turns the pack into gems: gems.small adds 100, which the test with asynchronous
    // receipts expects in the bank.
    auto gems = [](const std::string& id, int count) {
        return R"({"referenceId":")" + id + R"(","itemName":")" + id +
               R"(","itemPricing":[{"p":"real"}],"itemUnpackJS":"modifyCurrency('gems', )" + std::to_string(count) +
               R"();"})";
    };
    // Several tests rest on these numbers: magnet at 100 coins and rufus at 5000 decide which
    // purchase 1000 coins can pay for, shield's 250 gems is the displayed cost, and bubble must
    // list coins before gems because its methods are addressed by index. Change a price here
    // together with those expectations.
    sources["Items.json"] = "{\"data\":[" + priced("energy.small", "gems", 10) + "," + priced("energy.medium", "gems", 20) +
                            "," + priced("energy.large", "gems", 30) + "," + priced("coins.small", "gems", 5) + "," +
                            priced("coins.medium", "gems", 25) + "," + priced("coins.large", "gems", 50) + "," +
                            gems("gems.small", 100) + "," + gems("gems.medium", 500) + "," + gems("gems.large", 1200) +
                            "," + priced("magnet", "coins", 100) + "," + priced("shield", "gems", 250) +
                            R"(,{"referenceId":"bubble","itemName":"bubble","itemTags":["powerup","new"],)"
                            R"("itemMetaData":{"icon":"bubble.png"},"itemMaxQty":3,)"
                            R"("itemPricing":[{"p":[{"currency":"coins","amount":500},{"currency":"gems","amount":5}]}]},)" +
                            priced("wraith", "gems", 300) + "," + priced("rufus", "coins", 5000) + "," +
                            priced("hog", "gems", 900) + "]}";
    // A group refers to its items by id, and the order of the list is the index GetItemForGroup
    // takes, so {"magnet", "shield", "bubble"} makes bubble index 2.
    auto group = [](const std::string& id, const std::vector<std::string>& items) {
        std::string text = R"({"referenceId":")" + id + R"(","name":")" + id + R"(","items":[)";
        // Wrapping the literal in std::string makes the first + a string concatenation; without it
        // two character pointers would be added, which does not compile.
        for (size_t i = 0; i < items.size(); ++i)
            text += (i > 0 ? "," : "") + std::string(R"({"referenceId":")") + items[i] + "\"}";
        return text + "]}";
    };
    sources["ItemGroups.json"] = "{\"data\":[" + group("Energy", {"energy.small", "energy.medium", "energy.large"}) + "," +
                                 group("Coins", {"coins.small", "coins.medium", "coins.large"}) + "," +
                                 group("Gems", {"gems.small", "gems.medium", "gems.large"}) + "," +
                                 group("Items", {"magnet", "shield", "bubble"}) + "," +
                                 group("Items2", {"wraith", "rufus", "hog"}) + "]}";
    // "skusLookup" leads from the catalogue's item to the platform's product, and the store also
    // searches it backwards: "gems_500" has to lead to gems.medium. Apple is the one provider
    // listed, so the same product asked for under another provider finds nothing.
    sources["PaymentProviders.json"] =
        R"({"data":[{"paymentProviderId":"Apple","skusLookup":{"gems.small":"gems_100","gems.medium":"gems_500",)"
        R"("gems.large":"gems_1200"},"prices":{"gems.small":99,"gems.medium":499,"gems.large":999}}]})";
    return sources;
}

// A platform purchase service that holds the purchase it is handed until the test ends it.
class HoldingPurchaseService : public IPurchaseService
{
public:
    // The name is returned by reference, so it lives in a static that outlasts the call.
    const AsciiString& GetProviderName() const override
    {
        static const AsciiString s_name("Provider_Holding");
        return s_name;
    }
    // A caller that names no currency, by null or by an empty string, is accepted just like
    // "real"; the game's own currencies are turned down.
    bool SupportsCurrency(const char* currency) const override
    {
        return currency == nullptr || *currency == '\0' || std::string(currency) == "real";
    }
    bool SupportsPaymentMethod(const IPaymentMethod*) const override { return true; }
    const char* GetPaymentProviderName() const override { return "Apple"; }
    // The answer comes inside the call, so a test can compare what it heard without pumping
    // frames.
    void GetDisplayCost(const IStoreItem* item, const DisplayCostCallback& callback) override
    {
        callback(this, item, "$0.99");
    }
    // Keeps the bare pointer and does nothing else, so the purchase stays in flight until someone
    // calls Finish on it. Whoever finishes one during a test must take it out of the list first,
    // because TearDown finishes whatever is still there.
    void Purchase(IStorePurchase* purchase) override { held.push_back(purchase); }
    void FinishTransaction(const char* identifier) override { finished.push_back(identifier); }
    bool RestorePurchases(const Delegate1<void, bool>&) override { return false; }

    std::vector<IStorePurchase*> held;
    std::vector<std::string> finished;
};

// How one purchase went, as the game's store hears it.
struct Heard
{
    int begins = 0;
    // One entry per end, written as the result number, a space and the key, for example "0
    // AERIE_PURCHASE_SUCCESS". Being a list, it also shows an end that is reported twice.
    std::vector<std::string> ends;
    // The answer End gives back: true lets the store show its error dialog, false keeps the screen
    // free of it.
    bool showError = false;
    void Begin() { ++begins; }
    // A null key is written as "-", so an end with result 2 and no key reads "2 -" and differs
    // from one with an empty key.
    bool End(int result, const char* key, const char*)
    {
        ends.push_back(std::to_string(result) + " " + (key != nullptr ? key : "-"));
        return showError;
    }
    // Both callbacks are bound to this object's address, so a Heard has to stay alive and in place
    // until its purchase has ended.
    IStorePurchaseDeliverables::BeginCallback BeginCallback() { return {this, &Heard::Begin}; }
    IStorePurchaseDeliverables::EndCallback EndCallback() { return {this, &Heard::End}; }
};

// Looks the provider up again at every call instead of keeping a pointer, so it follows the
// service manager from one test to the next and gives null when the provider is not there.
IStoreService* ProviderStore()
{
    Provider_Aerie* provider = ServiceManager::GetInstance()->GetProvider<Provider_Aerie>();
    return provider != nullptr ? provider->GetStoreService() : nullptr;
}

// Shared by the tests against the held purchase service and, as a base, by the sandbox ones.
// GoogleTest does not run this fixture's tests again for the derived class.
class AerieStoreServiceTest : public AerieServicesTest
{
protected:
    void SetUp() override
    {
        // The base has to be up before the store can be asked for. If the store is missing, the
        // fatal assertion keeps GoogleTest from running the test body, so the tests use m_store
        // without checking it.
        AerieServicesTest::SetUp();
        m_store = Manager().GetService<IStoreService>(Provider_Aerie::GetStaticProviderName());
        ASSERT_NE(m_store, nullptr);
    }
    void TearDown() override
    {
        // The presenter is shared by the whole process: a dialog left open here would make the
        // next test's IsPresenting checks wrong.
        while (Linux::DialogPresenter::Get().IsPresenting())
            Linux::DialogPresenter::Get().Answer(0);
        // Order matters: held purchases are ended while the services are still running, then the
        // holding service is withdrawn, and the base comes down last.
        for (IStorePurchase* purchase : m_holding.held)
            purchase->Finish(PURCHASE_CANCELLED, "Apple", nullptr, nullptr);
        // The service is a member of this fixture, so it must be out of the backend before the
        // fixture is destroyed.
        if (m_holdingFiled)
            Backend().RemoveService<IPurchaseService>(&m_holding);
        AerieServicesTest::TearDown();
    }
    std::map<std::string, std::string> OfflineSources() const override { return StoreSources(); }
    // No purchase service is in this list. Real money therefore has nobody to take it until a test
    // calls FileHoldingService or the sandbox fixture adds the platform's provider.
    std::string ServiceElements() const override
    {
        return "<IBankService/><IInventoryService/><IStoreService/><IMonetizationStatusService/>";
    }

    // Called by the tests that need it and not from SetUp, because others check what happens while
    // no purchase service exists. The flag tells TearDown to take the service back.
    void FileHoldingService()
    {
        Backend().AddService<IPurchaseService>(&m_holding);
        m_holding.SetInitialised(true);
        m_holdingFiled = true;
    }
    IBankService* Bank() { return Manager().GetService<IBankService>(Provider_Aerie::GetStaticProviderName()); }
    IInventoryService* Inventory()
    {
        return Manager().GetService<IInventoryService>(Provider_Aerie::GetStaticProviderName());
    }
    // Starts buying the item with its first payment method.
    void Buy(const char* id, Heard& heard)
    {
        // A failed assertion in here leaves Buy but not the calling test, which then goes on to
        // its own expectations.
        IStoreItem* item = m_store->GetItem(id);
        ASSERT_NE(item, nullptr) << id;
        // The caller owns the deliverables, and they are gone when Buy returns. A real-money
        // purchase is still running at that point, so it must not depend on them.
        std::unique_ptr<IStorePurchaseDeliverables> deliverables(item->GenerateDeliverables(m_user));
        ASSERT_NE(deliverables, nullptr) << id;
        deliverables->Purchase(m_user, item->GetPaymentMethod(0), heard.BeginCallback(), heard.EndCallback());
    }

    IStoreService* m_store = nullptr;
    HoldingPurchaseService m_holding;
    bool m_holdingFiled = false;
};

TEST_F(AerieStoreServiceTest, TheStoreReadsFiveGroupsOfThreeFromTheCatalogue)
{
    EXPECT_EQ(m_store->GetItemGroupCount(), 5);
    const struct
    {
        const char* group;
        const char* first;
        const char* last;
    } groups[] = {{"Energy", "energy.small", "energy.large"},
                  {"Coins", "coins.small", "coins.large"},
                  {"Gems", "gems.small", "gems.large"},
                  {"Items", "magnet", "bubble"},
                  {"Items2", "wraith", "hog"}};
    for (const auto& g : groups)
    {
        SCOPED_TRACE(g.group);
        ASSERT_EQ(m_store->GetItemCountForGroup(g.group), 3);
        EXPECT_STREQ(m_store->GetItemForGroup(g.group, 0)->GetReferenceId(), g.first);
        EXPECT_STREQ(m_store->GetItemForGroup(g.group, 2)->GetReferenceId(), g.last);
        // Index 3 is one past the last of three items and has to give null.
        EXPECT_EQ(m_store->GetItemForGroup(g.group, 3), nullptr);
        // The same entry is the same item however it is reached.
        EXPECT_EQ(m_store->GetItemForGroup(g.group, 0), m_store->GetItem(g.first));
    }
    EXPECT_EQ(m_store->GetItemCountForGroup("Characters"), 0);
    EXPECT_EQ(m_store->GetItemForGroup(nullptr, 0), nullptr);
    EXPECT_EQ(m_store->GetItem("unknown"), nullptr);
    EXPECT_EQ(m_store->FindItemByPaymentProvidersId("Apple", "gems_500"), m_store->GetItem("gems.medium"));
    EXPECT_EQ(m_store->FindItemByPaymentProvidersId("Apple", "gems_999"), nullptr);
    EXPECT_EQ(m_store->FindItemByPaymentProvidersId("Google", "gems_500"), nullptr);

    // The cast is not checked at run time; it relies on this provider's store handing out its
    // items as AerieStoreItem.
    auto* bubble = static_cast<AerieStoreItem*>(m_store->GetItem("bubble"));
    EXPECT_TRUE(bubble->HasTag("new"));
    EXPECT_STREQ(bubble->GetTag(0), "powerup");
    EXPECT_EQ(bubble->GetMaximumCount(), 3);
    EXPECT_STREQ(bubble->GetMetaData()["icon"].AsString(""), "bubble.png");
}

TEST_F(AerieStoreServiceTest, APaymentMethodIsChosenByTheLongestRunOfLeadingCurrencies)
{
    auto* bubble = static_cast<AerieStoreItem*>(m_store->GetItem("bubble"));
    ASSERT_EQ(bubble->GetPaymentMethodCount(), 2);
    const char* const gemsThenCoins[] = {"gems", "coins"};
    const char* const coinsOnly[] = {"coins"};
    const char* const energy[] = {"energy", "gems"};
    // Method 0 takes coins and method 1 takes gems. For {"gems", "coins"} method 0 fails at the
    // first currency, a run of 0, while method 1 matches gems, a run of 1, and is chosen although
    // it comes second.
    EXPECT_EQ(bubble->GetPaymentMethodForCurrencies(gemsThenCoins, 2), bubble->GetPaymentMethod(1));
    EXPECT_EQ(bubble->GetPaymentMethodForCurrencies(coinsOnly, 1), bubble->GetPaymentMethod(0));
    // A method that does not take the first currency is no match, whatever follows.
    EXPECT_EQ(bubble->GetPaymentMethodForCurrencies(energy, 2), nullptr);
    // With a count of 0 there is no leading currency to match, so there is no method either.
    EXPECT_EQ(bubble->GetPaymentMethodForCurrencies(gemsThenCoins, 0), nullptr);
    double amount = 0.0;
    EXPECT_TRUE(bubble->GetPaymentMethod(0)->GetAmountNeeded("coins", amount));
    EXPECT_EQ(amount, 500.0);
    // A currency the method does not take is reported by the return value, so a caller has to look
    // at that before using the amount.
    EXPECT_FALSE(bubble->GetPaymentMethod(0)->GetAmountNeeded("gems", amount));
    EXPECT_STREQ(bubble->GetPaymentMethod(1)->GetCurrency(0), "gems");
}

TEST_F(AerieStoreServiceTest, DisplayCostsInTheGamesCurrenciesAnswerAtOnceAndMoneyAsksThePurchaseService)
{
    std::vector<std::string> answered;
    struct Listener
    {
        std::vector<std::string>* answered;
        void Cost(const IPurchaseService*, const IStoreItem*, const char* cost)
        {
            answered->push_back(cost != nullptr ? cost : "null");
        }
    } listener{&answered};
    const IPurchaseService::DisplayCostCallback callback(&listener, &Listener::Cost);
    m_store->GetItem("shield")->GetDisplayCost("gems", callback);
    // No purchase service takes money yet.
    m_store->GetItem("gems.small")->GetDisplayCost("real", callback);
    // Filed between two identical questions: the same item and currency give a null cost before
    // this line and "$0.99" after it.
    FileHoldingService();
    m_store->GetItem("gems.small")->GetDisplayCost("real", callback);
    m_store->GetItem("gems.small")->GetDisplayCost(nullptr, callback);
    // Comparing the whole list checks that each of the four questions was answered once, in order
    // and without any frame being pumped. The 250 gems of shield appear with six decimals,
    // "250.000000".
    EXPECT_EQ(answered, (std::vector<std::string>{"250.000000", "null", "$0.99", "$0.99"}));
}

TEST_F(AerieStoreServiceTest, PurchasesInTheGamesCurrenciesChargeTheBankOrShowWhyNot)
{
    Bank()->ModifyBankValue(m_user, "coins", 1000, TransactionReason{});
    Heard bought;
    Buy("magnet", bought);
    EXPECT_EQ(bought.begins, 1);
    // A purchase in coins is over by the time Buy returns, so nothing is pumped: 1000 - 100 leaves
    // 900 and one magnet is in the inventory.
    EXPECT_EQ(bought.ends, std::vector<std::string>{"0 AERIE_PURCHASE_SUCCESS"});
    EXPECT_EQ(Bank()->GetBankValue(m_user, "coins"), 900);
    EXPECT_EQ(Inventory()->GetItemCount(m_user, "magnet"), 1);
    EXPECT_FALSE(Linux::DialogPresenter::Get().IsPresenting());

    Heard refused;
    refused.showError = true;
    // rufus costs 5000 coins and 900 are left. The refusal must leave the balance alone, and
    // because the end callback returns true it is also shown to the player.
    Buy("rufus", refused);
    EXPECT_EQ(refused.ends, std::vector<std::string>{"2 AERIE_PURCHASE_INSUFFCIENT_FUNDS"});
    EXPECT_EQ(Bank()->GetBankValue(m_user, "coins"), 900);
    ASSERT_TRUE(Linux::DialogPresenter::Get().IsPresenting());
    const Linux::DialogRequest& dialog = Linux::DialogPresenter::Get().GetPresented();
    // Without the string table loaded the keys stand for their texts.
    EXPECT_EQ(dialog.m_title, "AERIE_PURCHASEDIALOG_TITLE");
    EXPECT_EQ(dialog.m_message, "AERIE_PURCHASE_INSUFFCIENT_FUNDS");
    EXPECT_EQ(dialog.m_buttonCount, 1);
    // A refusal has to clear the purchase in flight, or every later purchase would be turned away
    // as a second one.
    EXPECT_FALSE(static_cast<AerieStoreService*>(m_store)->HasPurchaseInFlight());
}

TEST_F(AerieStoreServiceTest, MoneyWithoutAPurchaseServiceFails)
{
    Heard heard;
    Buy("gems.small", heard);
    // Unlike a purchase in coins, one for real money ends in a later frame, so the test pumps
    // until the end is heard. It has begun by then, even though it fails.
    ASSERT_TRUE(PumpUntil([&] { return !heard.ends.empty(); }));
    EXPECT_EQ(heard.begins, 1);
    EXPECT_EQ(heard.ends, std::vector<std::string>{"2 AERIE_PURCHASE_CANCELLED_PLATFORM_ERROR"});
}

TEST_F(AerieStoreServiceTest, ASecondPurchaseWhileOneFlowsEndsAtOnceWithAFailure)
{
    FileHoldingService();
    Bank()->ModifyBankValue(m_user, "coins", 1000, TransactionReason{});
    Heard first;
    Buy("gems.small", first);
    // The service's order is created before the platform is handed the purchase, so once something
    // is held exactly one "create" has been made.
    ASSERT_TRUE(PumpUntil([&] { return !m_holding.held.empty(); }));
    EXPECT_EQ(CallsOf("order", "create"), 1);

    Heard second;
    // Asks for the error dialog on purpose: the check below shows that none appears for this kind
    // of failure even when the caller would allow it.
    second.showError = true;
    Buy("magnet", second);
    // Ignored, it would never end and its caller would wait for good.
    EXPECT_EQ(second.begins, 0);
    EXPECT_EQ(second.ends, std::vector<std::string>{"2 -"});
    EXPECT_FALSE(Linux::DialogPresenter::Get().IsPresenting());
    EXPECT_EQ(Bank()->GetBankValue(m_user, "coins"), 1000);

    // The first one goes on to its own end.
    IStorePurchase* held = m_holding.held.front();
    // Emptied before Finish is called, so that TearDown does not finish the same purchase a second
    // time.
    m_holding.held.clear();
    EXPECT_STREQ(held->GetItem()->GetReferenceId(), "gems.small");
    // Cancelling on the platform's side must also cancel the order that was created with the
    // service; the first buyer hears result 1.
    held->Finish(PURCHASE_CANCELLED, "Apple", nullptr, nullptr);
    ASSERT_TRUE(PumpUntil([&] { return !first.ends.empty(); }));
    EXPECT_EQ(first.ends, std::vector<std::string>{"1 AERIE_PURCHASE_CANCELLED"});
    EXPECT_EQ(CallsOf("order", "cancel"), 1);
}

TEST_F(AerieStoreServiceTest, AReceiptThePlatformReportsOnItsOwnIsSentForTheDefaultUser)
{
    m_peer->IssueReceipt("receipt-issued");
    // No Buy comes before this: the store has to build the purchase from the item, the provider's
    // name, the transaction and the receipt alone.
    m_store->UnsolicitedReceipt("gems.small", "Apple", "tx-1", "receipt-issued");
    ASSERT_TRUE(PumpUntil([&] { return CallsOf("order", "finish") == 1; }));
    EXPECT_EQ(m_store->GetPendingPurchaseCount(), 1);
    // An item the catalogue does not know is no purchase of this game's.
    m_store->UnsolicitedReceipt("unknown.item", "Apple", "tx-2", "receipt-unknown");
    // That a call is not made cannot be waited for, so 30 frames, half a second of game time, give
    // a wrong one the chance to show up. The count must still be 1 afterwards.
    for (int frame = 0; frame < 30; ++frame)
        Manager().Update(1.0f / 60.0f);
    EXPECT_EQ(CallsOf("order", "finish"), 1);
    for (const Json::Value& entry : m_peer->Log())
    {
        // The log holds the calls to all services, so the others are passed over.
        if (entry["service"].asString() != "order" || entry["method"].asString() != "finish")
            continue;
        // The receipt's fields travel in the fourth parameter of the call.
        const Json::Value& params = entry["params"][3];
        EXPECT_EQ(params["transactionReceipt"], "receipt-issued");
        EXPECT_EQ(params["transactionIdentifier"], "tx-1");
        EXPECT_EQ(params["store"], "Apple");
        EXPECT_EQ(params["itemReferenceId"], "gems.small");
    }
}

TEST_F(AerieStoreServiceTest, ThePayingStatusIsTheAccountsProfiles)
{
    IMonetizationStatusService* status =
        Manager().GetService<IMonetizationStatusService>(Provider_Aerie::GetStaticProviderName());
    ASSERT_NE(status, nullptr);
    // Without a user both answers are false, so "not paying" cannot be read as the opposite of
    // "paying" for a null user.
    EXPECT_FALSE(status->IsIapPaying(nullptr));
    EXPECT_FALSE(status->IsIapNonPaying(nullptr));
    const Aerie::StrongPtr<Aerie::User> account = m_provider->AerieUserOf(m_user);
    // 1 is paying and 2 is a cheat; 0 and values outside the known ones, such as -1 and 7, count
    // as not paying. The cases run on one account in turn, so each also shows that the status
    // before it was replaced.
    const struct
    {
        int iapStatus;
        bool paying;
        bool cheat;
    } cases[] = {{0, false, false}, {1, true, false}, {2, false, true}, {-1, false, false}, {7, false, false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.iapStatus);
        Json::Value profile(Json::objectValue);
        profile["iapStatus"] = c.iapStatus;
        m_peer->SetProfile(m_user->GetId("aeid"), profile);
        // Counted before the sync is scheduled, so the wait below is for a new one and not for an
        // earlier call. Waiting for the account to be idle as well keeps the checks from reading
        // the old profile.
        const int syncs = CallsOf("game", "sync");
        account->ScheduleSync(0, true);
        ASSERT_TRUE(PumpUntil([&] { return CallsOf("game", "sync") > syncs && !account->IsBusy(); }));
        EXPECT_EQ(status->IsIapPaying(m_user), c.paying);
        EXPECT_EQ(status->IsIapCheat(m_user), c.cheat);
        EXPECT_EQ(status->IsIapNonPaying(m_user), !c.paying && !c.cheat);
    }
}

// The platform's side for real: the sandbox store answers "buy", the platform's purchase service
// pays for the order and the online store settles it with the service.
class AerieStoreSandboxTest : public AerieStoreServiceTest
{
protected:
    void SetUp() override
    {
        // Everything up to the base's SetUp prepares state shared by the whole process: folders,
        // sandbox store, main queue and store lookup. It has to be in place before the base brings
        // the providers up.
        std::filesystem::create_directories(m_sandbox.Path() / "documents");
        std::filesystem::create_directories(m_sandbox.Path() / "caches");
        Kits::SetSandboxFolders((m_sandbox.Path() / "documents").string(), (m_sandbox.Path() / "caches").string());
        Kits::StoreSandbox::Get().Reset();
        Kits::MainQueue::Get().Clear();
        // The product ids must match the catalogue's "skusLookup". "gems_1200" is not offered, so
        // gems.large has no product to buy in this sandbox.
        Kits::StoreSandbox::Get().SetProducts({{"gems_100", "100 Gems", 0.99, "en_US", true},
                                               {"gems_500", "500 Gems", 4.99, "en_US", true}});
        Kits::StoreAnswers answers;
        answers.purchase = "buy";
        Kits::StoreSandbox::Get().SetAnswers(answers);
        SetOnlineStoreLookup(&ProviderStore);
        // The shell's launch registers the process's payment observer.
        PaymentObserverRegister::Register();
        AerieStoreServiceTest::SetUp();
        // Fails early, with a clear cause, when the platform's provider did not come up; otherwise
        // the purchases below would end in a platform error.
        ASSERT_NE(Manager().GetService<IPurchaseService>("Provider_Apple"), nullptr);
    }
    void RegisterPlatformProviders() override
    {
        // The provider's file lists the purchase service alone, so the other services still come
        // from the online provider.
        Write("xml/Services/Provider_Apple.xml", "<provider><IPurchaseService/></provider>");
        ServiceProviders::RegisterProvider_Apple();
    }
    void TearDown() override
    {
        // The reverse of SetUp: services come down first, while the lookup, the sandbox and its
        // folders still exist, and the shared state is cleared after them so the next test starts
        // empty.
        AerieStoreServiceTest::TearDown();
        SetOnlineStoreLookup(nullptr);
        Kits::StoreSandbox::Get().Reset();
        Kits::MainQueue::Get().Clear();
        Kits::SandboxAnswers::Get().Clear();
        Kits::SetSandboxFolders("", "");
    }
    // The application receipt the sandbox writes for its first purchase of the product, as the
    // purchase service hands it on.
    static std::string FirstReceipt(const char* product)
    {
        // Holds for the first purchase after the sandbox's Reset, which gets this transaction
        // identifier. A second purchase in the same test would need a receipt of its own.
        Json::Value record(Json::objectValue);
        record["transactionIdentifier"] = "1000000001";
        record["productIdentifier"] = product;
        record["quantity"] = 1;
        Json::Value receipt(Json::objectValue);
        receipt["receipt"] = "sandbox";
        // Appending to a member that does not exist yet makes it an array, so the record ends up
        // as the first element of a list.
        receipt["inApp"].append(record);
        Json::StreamWriterBuilder writer;
        // Without indentation the JSON is written on one line. The text has to equal the sandbox's
        // byte for byte, since one extra space would change the Base64 form. The order of the
        // assignments above does not matter, as JsonCpp keeps members sorted by name.
        writer["indentation"] = "";
        return TestBase64(Json::writeString(writer, receipt));
    }

    TempFolder m_sandbox{"aerie-store-sandbox"};
};

TEST_F(AerieStoreSandboxTest, AGemPackBoughtInTheSandboxIsSettledWithTheServiceAndItsTransactionFinished)
{
    // The peer has to know the receipt before the purchase starts, because the order is settled
    // with it while the frames are pumped.
    m_peer->IssueReceipt(FirstReceipt("gems_100"));
    Heard heard;
    Buy("gems.small", heard);
    ASSERT_TRUE(PumpUntil([&] { return !heard.ends.empty(); }));
    EXPECT_EQ(heard.ends, std::vector<std::string>{"0 AERIE_PURCHASE_SUCCESS"});
    EXPECT_EQ(CallsOf("order", "create"), 1);
    EXPECT_EQ(CallsOf("order", "finish"), 1);
    const Json::Value orders = m_peer->Orders();
    ASSERT_EQ(orders.size(), 1u);
    EXPECT_EQ(orders["order-1"]["status"], "VALID");
    EXPECT_EQ(Inventory()->GetItemCount(m_user, "gems.small"), 1);
    // An empty queue shows that the platform's transaction was finished once the service had
    // settled the order.
    EXPECT_TRUE(Kits::PaymentQueue::DefaultQueue()->Transactions().empty());
}

TEST_F(AerieStoreSandboxTest, WithReceiptsSentAtTheNextSynchronisationTheGemsReachTheBankAtOnce)
{
    // Has to be set before buying, since it decides the path the purchase takes: no order is
    // created with the service, where the test above sees one.
    m_provider->GetClient()->GetPurchaseSystem()->SetAsyncReceipting(true);
    m_peer->IssueReceipt(FirstReceipt("gems_100"));
    // Taken before the purchase so the check is on the difference: the unpack script of gems.small
    // adds 100 on top of whatever was there.
    const int64_t before = Bank()->GetBankValue(m_user, "gems");
    Heard heard;
    Buy("gems.small", heard);
    ASSERT_TRUE(PumpUntil([&] { return !heard.ends.empty(); }));
    EXPECT_EQ(heard.ends, std::vector<std::string>{"0 AERIE_PURCHASE_SUCCESS"});
    EXPECT_EQ(Bank()->GetBankValue(m_user, "gems"), before + 100);
    EXPECT_EQ(CallsOf("order", "create"), 0);
    EXPECT_TRUE(Kits::PaymentQueue::DefaultQueue()->Transactions().empty());
}

} // namespace
} // namespace Testing
} // namespace Plinth
