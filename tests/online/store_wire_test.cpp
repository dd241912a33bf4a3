// Purchases against the loopback service: currency purchases on the spot, real-money orders that
// the tests' platform store pays for, receipts refused and cancelled, orders that outlive a restart
// and are finished later with their own buyer's token, receipts the platform reports on its own,
// and asynchronous receipting settled by the next synchronisation.

#include "online/client/core/device_clock.h"
#include "online/client/state/state_test_fixture.h"
#include "online/client/store/purchase_system.h"
#include "online/client/transport/authentication.h"
#include "online/client/user/user.h"
#include "tests/online/wire_fixture.h"

#include <ctime>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace
{

using Aerie::IPurchase;
using Aerie::StrongPtr;
using Aerie::User;

// Gives a null text the word "null", since building a std::string from a null pointer is
// undefined; a text the purchase system left out then shows up as a readable word in the m_heard
// comparisons.
std::string Said(const char* text)
{
    return text ? text : "null";
}

// Plays the platform store: it remembers the order it was asked to take payment for and writes
// down everything the purchase system says.
class StoreListener : public Aerie::IPurchaseListener
{
public:
    // Only notes the request and never answers it: the test itself then plays the payment's
    // outcome through FinishPurchase or CancelPurchase. The strong reference keeps the order alive
    // until the next one replaces it or a test clears it.
    void OnInvokePlatformPurchase(IPurchase* order) override
    {
        m_invoked = order;
        m_heard.push_back("invoke");
    }
    // Closings are kept in m_closed, apart from m_heard, so that a test can check which receipts
    // were closed, and in what order, without fixing where that falls among the other events.
    void OnFinishPlatformTransaction(const char*, const char*, const char* receipt) override
    {
        m_closed.push_back(Said(receipt));
    }
    void OnPurchaseSucceeded(IPurchase*, const char* code) override { m_heard.push_back(Said(code)); }
    // Code and message are joined by one space, so "AERIE_PURCHASE_CANCELLED" with "cancelled" is
    // compared as "AERIE_PURCHASE_CANCELLED cancelled".
    void OnPurchaseUnsuccessful(IPurchase*, const char* code, const char* message) override
    {
        m_heard.push_back(Said(code) + " " + Said(message));
    }
    void OnPurchaseDeferred(IPurchase*, const char* code) override { m_heard.push_back(Said(code)); }
    void OnDeferredPurchaseSucceeded(IPurchase*, const char* code) override { m_heard.push_back(Said(code)); }
    void OnDeferredPurchaseFailed(IPurchase*, const char* code, const char* message) override
    {
        m_heard.push_back(Said(code) + " " + Said(message));
    }
    // The prefix tells this callback from the deferred one, which writes the bare code. A receipt
    // matched to an order already on file is expected without the prefix.
    void OnUnsolicitedPurchaseSucceeded(IPurchase*, const char* code) override
    {
        m_heard.push_back("unsolicited " + Said(code));
    }
    void OnUnsolicitedPurchaseFailed(IPurchase*, const char* code, const char* message) override
    {
        m_heard.push_back("unsolicited " + Said(code) + " " + Said(message));
    }
    // A purchase paid in currency announces its flow with a null order, and the expected lists of
    // the currency cases rely on seeing "begin null" and "end null".
    void OnPurchaseBeginFlow(IPurchase* order) override { m_heard.push_back(order ? "begin" : "begin null"); }
    // Besides the log entry it counts the ends, because the tests pump until m_ends is 1. A test
    // that runs several orders on one listener must set the count back to 0 after each.
    void OnPurchaseEndFlow(IPurchase* order) override
    {
        m_heard.push_back(order ? "end" : "end null");
        ++m_ends;
    }
    // Counted on its own and not written to m_heard, where it would break the exact comparisons of
    // the event lists.
    void OnPendingPurchaseCountChanged() override { ++m_countChanges; }

    StrongPtr<IPurchase> m_invoked;
    std::vector<std::string> m_heard;
    std::vector<std::string> m_closed;
    int m_ends = 0;
    int m_countChanges = 0;
};

// A way of payment that names no currency at all.
class NoCurrencies : public Aerie::IPaymentMethod
{
public:
    uint32_t GetCurrencyCount() const override { return 0; }
    const char* GetCurrency(int32_t) const override { return nullptr; }
    bool GetAmountNeeded(const char*, double&) const override { return false; }
    void SetAmountNeeded(const char*, double) override {}
    // The object has no state, so a new one is as good as a copy. The reference added here belongs
    // to the caller, who has to release it.
    IPaymentMethod* Copy() const override
    {
        IPaymentMethod* copy = new NoCurrencies;
        copy->AddRef();
        return copy;
    }
};

// Seconds added to the real time. It is a global because the device clock is a plain function, and
// SetUp puts it back to 0 so that one test's steps don't reach the next.
int64_t g_clockOffset = 0;
// Real time keeps running underneath the offset, so a wait measured on this clock shrinks by the
// steps and also by the time spent pumping.
int64_t SteppedClock(void*)
{
    return static_cast<int64_t>(std::time(nullptr)) + g_clockOffset;
}

// Runs one client at a time against a loopback service, with the client's own purchase system
// pointed at a test catalogue. Restart may be called in the middle of a test; every user, order or
// listener reference taken before it belongs to the previous client.
class StoreWire : public wire::ClientOverLinux<>
{
protected:
    void SetUp() override
    {
        m_patience = 30;
        g_clockOffset = 0;
        // The clock is in place before Restart builds the first client, so that no timer of the
        // client starts on a different clock from the one the tests step.
        Aerie::SetDeviceClock(&SteppedClock, nullptr);
        ASSERT_NO_FATAL_FAILURE(StartPeer("online-store-wire", true));
        Restart();
    }
    void TearDown() override
    {
        // The purchase system has to let go of the test's services while the client still exists,
        // so this comes before the base class's teardown.
        ReleaseServices();
        Aerie::SetDeviceClock(nullptr, nullptr);
        wire::ClientOverLinux<>::TearDown();
    }

    // A new client, catalogue and purchase system over the same storage, as after the game started
    // again; the purchase system reads its orders back.
    void Restart()
    {
        // Comes before StartClient because it needs the old client, to hand that client's own
        // services back to its purchase system. On the call from SetUp there is nothing to release
        // yet.
        ReleaseServices();
        StartClient("store-device", "store-build");
        m_services = std::make_unique<Aerie::Testing::StateServices>(m_client.Get());
        // The client's own purchases, over the test catalogue; the client pumps them.
        m_purchases = m_client->GetPurchaseSystem();
        m_purchases->SetStateServices(m_services.get());
        // A new listener means empty logs and zero counts after each restart, so what a test reads
        // afterwards happened in the new client's life. It is added before Load, so that it is
        // already listening when the stored orders come back.
        m_store = new StoreListener;
        m_purchases->AddListener(m_store.Get());
        m_purchases->Load();
    }

    bool Pump(const std::function<bool()>& done, int seconds = 0) { return PumpUntil(done, seconds); }
    // The client's purchases back on the client's own services before the test's go.
    void ReleaseServices()
    {
        // The purchase system was given a bare pointer to m_services. It must be pointed elsewhere
        // before the reset below destroys them, or it would be left with a dangling pointer.
        if (m_purchases && m_client)
            m_purchases->SetStateServices(m_client->GetStateServices());
        m_purchases = nullptr;
        m_services.reset();
    }
    // Pumps for a moment with nothing to wait for.
    void Settle()
    {
        // The condition never holds, so the pump runs for its whole second. Tests call this before
        // checking that a call or a change did not happen.
        Pump([] { return false; }, 1);
    }

    // Waits for the login and then until the user is idle, so that balances and call counts taken
    // afterwards start from a settled state. Each call logs in a separate new user.
    StrongPtr<User> Guest()
    {
        StrongPtr<User> user = m_client->CreateUser(nullptr);
        StrongPtr<Aerie::AuthenticationRequest> guest =
            m_client->GetAuthenticationSystem()->CreateGuestLogin(user.Get());
        EXPECT_EQ(Run(*guest), Aerie::AuthenticationState_Succeeded);
        EXPECT_TRUE(Pump([&] { return !user->IsBusy(); }));
        return user;
    }
    // A user known before the restart, found again by its guid.
    StrongPtr<User> Again(const std::string& guid)
    {
        return m_client->FindUser(nullptr, guid.c_str(), nullptr);
    }

    StrongPtr<Aerie::PurchaseDeliverables> Preview(User& user, const char* item)
    {
        return StrongPtr<Aerie::PurchaseDeliverables>::Adopt(
            m_purchases->CreateDeliverables(&user, m_services->GetCatalogue()->FindItem(item)));
    }
    // The index picks the way of payment: 0 is real money for the items ordered here, while 1 is
    // the price in coins for "magnet". The item must be in the test catalogue, as the result of
    // FindItem is used without a check.
    StrongPtr<Aerie::IPaymentMethod> Method(const char* item, int index)
    {
        return StrongPtr<Aerie::IPaymentMethod>::Adopt(
            m_services->GetCatalogue()->FindItem(item)->GetPaymentMethod(index));
    }
    // A currency purchase is over when this returns and gives null even when it succeeded. A
    // real-money purchase gives its order, which stays in flow until it is finished or cancelled;
    // a second purchase attempted meanwhile also gives null.
    StrongPtr<IPurchase> Buy(User& user, const char* item, int method)
    {
        return StrongPtr<IPurchase>::Adopt(
            m_purchases->Purchase(Preview(user, item).Get(), Method(item, method).Get()));
    }
    // Buys a real-money item and waits until the store is asked to take the payment.
    StrongPtr<IPurchase> Order(User& user, const char* item)
    {
        // The wait below ends as soon as m_invoked is set, so an order left over from an earlier
        // purchase would end it too early.
        m_store->m_invoked = nullptr;
        StrongPtr<IPurchase> order = Buy(user, item, 0);
        EXPECT_TRUE(order);
        EXPECT_TRUE(Pump([&] { return m_store->m_invoked.Get() != nullptr; }));
        return order;
    }
    // The amount may be negative, which lowers the balance. The change is made inside a
    // transaction of the user's.
    void GiveCoins(User& user, double amount)
    {
        user.BeginTransaction();
        m_services->GetUserBank(&user)->Add("coins", amount);
        user.EndTransaction();
    }
    int Count(User& user, const char* item) { return m_services->GetUserInventory(&user)->GetCount(item); }
    // Only an issued name is known to the service. One that is not issued can still be handed to
    // FinishPurchase, and the service then refuses it as invalid, which is how the forged cases
    // are made.
    std::string Receipt(const std::string& name, bool issued)
    {
        if (issued)
            m_peer->IssueReceipt(name);
        return name;
    }
    // The service's orders are keyed by id. The id passes through a JSON value so that asString
    // gives the key whether it is held as a number or as text.
    Json::Value PeerOrder(IPurchase& order)
    {
        const std::string id =
            Json::Value(wire::ToJson(static_cast<Aerie::PurchaseOrder&>(order).GetOrderIdValue())).asString();
        return m_peer->Orders()[id];
    }
    // Reads the file again on each call, so it shows what has really been written to storage and
    // not what the purchase system holds in memory.
    Json::Value StoredOrders()
    {
        return wire::StoredData(m_dir / "client" / m_client->GetStoragePath("Purchases.json"));
    }
    // The operations of the batches the game.sync calls carried whose first operation is a
    // receipt, in order.
    std::vector<Json::Value> SyncedReceiptBatches()
    {
        std::vector<Json::Value> found;
        for (const Json::Value& call : Calls("game", "sync"))
        {
            // A call without pending transactions yields a null value here, which iterates as
            // empty. A batch carried by two calls is found twice, so tests compare the number
            // found before and after a step.
            for (const Json::Value& batch : call["params"][3]["transactionsPending"])
            {
                if (batch["transactionals"][0]["type"] == "iap")
                    found.push_back(batch["transactionals"]);
            }
        }
        return found;
    }

    std::unique_ptr<Aerie::Testing::StateServices> m_services;
    StrongPtr<Aerie::PurchaseSystem> m_purchases;
    StrongPtr<StoreListener> m_store;
};

TEST_F(StoreWire, CurrencyPurchasesChargeExactlyTheBalanceAndRefuseAnyLess)
{
    struct Case
    {
        double coins;
        bool noCurrencies;
        std::vector<std::string> heard;
        int magnets;
        double coinsAfter;
    };
    // "magnet" costs 300 coins: 300 leaves 0, 299 is one short and stays 299, and with a payment
    // that names no currency the purchase goes through on a balance of 0.
    const Case cases[] = {
        {300, false, {"begin null", "AERIE_PURCHASE_SUCCESS", "end null"}, 1, 0},
        {299, false, {"begin null", "AERIE_PURCHASE_INSUFFCIENT_FUNDS cancelled", "end null"}, 0, 299},
        {0, true, {"begin null", "AERIE_PURCHASE_SUCCESS", "end null"}, 1, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.coins) + (c.noCurrencies ? " without currencies" : ""));
        StrongPtr<User> user = Guest();
        // Adds the difference, so the balance ends at the case's amount whatever a guest starts
        // with: from 100, the 299 case adds 199 and the 0 case adds -100.
        GiveCoins(*user, c.coins - m_services->GetUserBank(user.Get())->GetBalance("coins"));
        ASSERT_TRUE(Pump([&] { return !user->IsBusy(); }));
        // The cases share one client and one service, so earlier cases' calls are still recorded.
        // The checks below compare against these counts and not against zero.
        const size_t batches = user->GetTransactionLog()->GetBatches().size();
        const size_t syncs = Calls("game", "sync").size();
        const size_t receipts = SyncedReceiptBatches().size();
        m_store->m_heard.clear();
        NoCurrencies none;
        // The temporaries from Preview and Method live until the end of this whole statement, so
        // the bare pointers taken from them stay valid throughout the call to Purchase.
        StrongPtr<IPurchase> order = StrongPtr<IPurchase>::Adopt(m_purchases->Purchase(
            Preview(*user, "magnet").Get(), c.noCurrencies ? &none : Method("magnet", 1).Get()));
        EXPECT_FALSE(order);
        // Nothing is pumped between the purchase and this check, so the whole flow, its end
        // included, must have been reported from inside Purchase.
        EXPECT_EQ(m_store->m_heard, c.heard);
        EXPECT_EQ(Count(*user, "magnet"), c.magnets);
        EXPECT_EQ(m_services->GetUserBank(user.Get())->GetBalance("coins"), c.coinsAfter);
        if (c.magnets == 0)
        {
            // Refused: nothing logged and nothing sent.
            EXPECT_EQ(user->GetTransactionLog()->GetBatches().size(), batches);
            Settle();
            EXPECT_EQ(Calls("game", "sync").size(), syncs);
            continue;
        }
        // The purchase asked for a synchronisation at once; it carries the receipt, the charge and
        // the item in one batch.
        ASSERT_TRUE(Pump([&] { return SyncedReceiptBatches().size() > receipts && !user->IsBusy(); }));
        const Json::Value sent = SyncedReceiptBatches().back();
        // Receipt, charge and item make three operations. With no currency there is no charge,
        // which leaves two, so the item is looked up from the end of the batch further down.
        ASSERT_EQ(sent.size(), c.noCurrencies ? 2u : 3u);
        EXPECT_EQ(sent[0]["type"], "iap");
        EXPECT_EQ(sent[0]["obj"], "");
        EXPECT_EQ(sent[0]["value"]["catalogueId"], "magnet");
        EXPECT_EQ(sent[0]["value"]["transactionIdentifier"], "");
        EXPECT_EQ(sent[0]["value"]["transactionReceipt"], "");
        if (!c.noCurrencies)
        {
            EXPECT_EQ(sent[1]["type"], "bank");
            EXPECT_EQ(sent[1]["obj"], "coins");
            EXPECT_EQ(sent[1]["value"].asDouble(), -300);
        }
        EXPECT_EQ(sent[sent.size() - 1]["type"], "inventory");
        EXPECT_EQ(sent[sent.size() - 1]["obj"], "magnet");
        // The service agreed: the magnet stays after the reply.
        EXPECT_EQ(Count(*user, "magnet"), 1);
    }
}

TEST_F(StoreWire, RealMoneyOrdersEndAsTheServiceDecides)
{
    enum class Ending
    {
        Paid,
        Forged,
        Cancelled,
        PlatformError,
        CannotPurchase
    };
    struct Case
    {
        const char* name;
        Ending ending;
        std::vector<std::string> heard;
        // Null only for the cannot-purchase case, whose branch leaves the loop before this is
        // compared with anything.
        const char* peerStatus;
        int gems;
        size_t closed;
    };
    // A refused receipt still closes the platform's transaction, hence 1 for "forged" as well as
    // for "paid". The cancelled orders never had a receipt, so they have nothing to close.
    const Case cases[] = {
        {"paid", Ending::Paid, {"begin", "invoke", "AERIE_PURCHASE_SUCCESS", "end"}, "VALID", 1, 1},
        {"forged",
         Ending::Forged,
         {"begin", "invoke", "AERIE_PURCHASE_INVALID_RECEIPT invalid receipt", "end"},
         "INVALID",
         0,
         1},
        {"cancelled",
         Ending::Cancelled,
         {"begin", "invoke", "AERIE_PURCHASE_CANCELLED cancelled", "end"},
         "CANCELLED",
         0,
         0},
        {"platform error",
         Ending::PlatformError,
         {"begin", "invoke", "AERIE_PURCHASE_CANCELLED_PLATFORM_ERROR cancelled due to platform error",
          "end"},
         "CANCELLED",
         0,
         0},
        {"cannot purchase",
         Ending::CannotPurchase,
         {"begin", "AERIE_PURCHASE_ITEM_UNAVAILABLE cannot purchase", "end"},
         nullptr,
         0,
         0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        StrongPtr<User> user = Guest();
        m_store->m_heard.clear();
        m_store->m_closed.clear();
        m_store->m_invoked = nullptr;
        // Set for each case before buying, because the service's answer to the order's creation
        // depends on it.
        m_peer->SetCannotPurchase(c.ending == Ending::CannotPurchase);
        const size_t creates = Calls("order", "create").size();
        const size_t syncs = Calls("game", "sync").size();
        const size_t orders = m_purchases->GetOrders().size();
        StrongPtr<IPurchase> order = Buy(*user, "gem_pack_small", 0);
        ASSERT_TRUE(order);
        EXPECT_TRUE(order->IsRealMoney());
        // One order at a time.
        EXPECT_FALSE(StrongPtr<IPurchase>::Adopt(
            m_purchases->Purchase(Preview(*user, "magnet").Get(), Method("magnet", 1).Get())));
        // The service turns the order down at creation, so the platform store is never invoked and
        // the order is dropped from the list, which goes back to its earlier length.
        if (c.ending == Ending::CannotPurchase)
        {
            ASSERT_TRUE(Pump([&] { return m_store->m_ends == 1; }));
            EXPECT_EQ(m_store->m_heard, c.heard);
            EXPECT_EQ(m_purchases->GetOrders().size(), orders);
            EXPECT_FALSE(m_purchases->GetOrderInFlow());
            // The catalogue may have changed under the game: the user synchronises soon.
            EXPECT_TRUE(Pump([&] { return Calls("game", "sync").size() > syncs; }, 5));
            // Nothing at the top of the loop clears this count, so both ways through the loop do.
            // Otherwise the next case's wait would be satisfied by this case's end.
            m_store->m_ends = 0;
            m_peer->SetCannotPurchase(false);
            continue;
        }
        ASSERT_TRUE(Pump([&] { return m_store->m_invoked.Get() != nullptr; }));
        const std::vector<Json::Value> created = Calls("order", "create");
        ASSERT_EQ(created.size(), creates + 1);
        const Json::Value& sent = created.back()["params"];
        EXPECT_EQ(sent[0], user->GetAuthToken());
        EXPECT_EQ(sent[3]["itemReferenceId"], "gem_pack_small");
        for (const char* member : {"params", "rs", "ts"})
            EXPECT_TRUE(sent[3]["params"].isMember(member)) << member;
        EXPECT_EQ(static_cast<Aerie::PurchaseOrder&>(*order).GetStatus(), "PENDING");

        // For the paid case this issues "receipt-paid", sent with the transaction
        // "tx-receipt-paid". The forged case sends its name without the service having issued it.
        const std::string receipt = Receipt(std::string("receipt-") + c.name, c.ending == Ending::Paid);
        if (c.ending == Ending::Cancelled || c.ending == Ending::PlatformError)
            m_purchases->CancelPurchase(order.Get(), c.ending == Ending::PlatformError);
        else
            m_purchases->FinishPurchase(order.Get(), "appstore", ("tx-" + receipt).c_str(), receipt.c_str());
        ASSERT_TRUE(Pump([&] { return m_store->m_ends == 1; }));
        m_store->m_ends = 0;
        EXPECT_EQ(m_store->m_heard, c.heard);
        EXPECT_EQ(m_store->m_closed.size(), c.closed);
        EXPECT_EQ(static_cast<Aerie::PurchaseOrder&>(*order).GetStatus(), c.peerStatus);
        EXPECT_EQ(PeerOrder(*order)["status"], c.peerStatus);
        EXPECT_FALSE(m_purchases->GetOrderInFlow());
        // The finish reply's "sync" member granted the gems.
        EXPECT_EQ(Count(*user, "gem_pack_small"), c.gems);
        // Orders from earlier cases stay in the list and in the file, so the current one is the
        // last entry: in the third case there are three orders and the index is 2.
        EXPECT_EQ(
            StoredOrders()["purchases"][static_cast<int>(m_purchases->GetOrders().size()) - 1]["status"],
            c.peerStatus);
    }
}

// The finish the service never answered waits through a restart; the periodic finish every five
// seconds carries its own buyer's token although another user is active now.
TEST_F(StoreWire, AnUnansweredFinishIsRetriedAfterARestartWithItsBuyersToken)
{
    StrongPtr<User> other = Guest();
    const std::string otherGuid = other->GetId();
    StrongPtr<User> buyer = Guest();
    const std::string buyerGuid = buyer->GetId();
    const std::string buyerToken = buyer->GetAuthToken();
    StrongPtr<IPurchase> order = Order(*buyer, "gem_pack_small");
    // The fault closes the connection on every order finish until ClearFaults, so it also hits the
    // first attempt after the restart.
    Peers::OnlineFaultPlan drop;
    drop.m_fault = Peers::OnlineFault::Close;
    drop.m_service = "order";
    drop.m_method = "finish";
    m_peer->AddFault(drop);
    const std::string receipt = Receipt("receipt-late", true);
    m_purchases->FinishPurchase(order.Get(), "appstore", "tx-late", receipt.c_str());
    // The retries wait on the device's clock, which runs fast here.
    int frames = 0;
    ASSERT_TRUE(Pump(
        [&]
        {
            // Every twentieth frame moves the clock on one second, so 200 frames pass for at least
            // ten seconds and the retries run out without the test waiting for them in real time.
            if (++frames % 20 == 0)
                ++g_clockOffset;
            return m_store->m_ends == 1;
        }));
    EXPECT_EQ(m_store->m_heard.back(), "end");
    EXPECT_EQ(m_store->m_heard[m_store->m_heard.size() - 2], "AERIE_PURCHASE_DEFERRED");
    EXPECT_EQ(m_purchases->GetPendingPurchaseCount(), 1);
    EXPECT_STREQ(m_purchases->GetPendingPurchaseItemId(), "gem_pack_small");
    // This stored state is what lets the next client know that the finish still has to be sent.
    EXPECT_EQ(StoredOrders()["purchases"][0]["status"], "CL_FINISHING");
    // These references belong to the client that Restart is about to replace. The guids and the
    // token were copied as strings beforehand so that they outlive it.
    order = nullptr;
    buyer = nullptr;
    other = nullptr;

    Restart();
    m_purchases->EnableUnsolicitedCallbacks();
    EXPECT_EQ(m_purchases->GetPendingPurchaseCount(), 1);
    other = Again(otherGuid);
    ASSERT_TRUE(other);
    // With another user active, a finish sent with the active user's token instead of the buyer's
    // would fail the token check below.
    m_client->SetActiveUser(other.Get());
    const size_t before = Calls("order", "finish").size();
    // The first attempt after the restart fails too; nothing more goes before five seconds passed.
    ASSERT_TRUE(Pump([&] { return Calls("order", "finish").size() > before; }));
    EXPECT_EQ(m_store->m_countChanges, 1);
    // Three stepped seconds and about one real second in Settle make four, short of the five
    // between attempts. The two more added below bring it to about six, and the second attempt
    // goes.
    g_clockOffset += 3;
    Settle();
    EXPECT_EQ(Calls("order", "finish").size(), before + 1);
    // The fault is lifted before the clock passes five seconds, so that the next attempt gets its
    // answer.
    m_peer->ClearFaults();
    g_clockOffset += 2;
    ASSERT_TRUE(
        Pump([&] { return m_purchases->GetPendingPurchaseCount() == 0 && !m_store->m_closed.empty(); }));
    const std::vector<Json::Value> finishes = Calls("order", "finish");
    // Exactly two finishes since the restart: the one that failed and the one that was answered.
    ASSERT_EQ(finishes.size(), before + 2);
    for (size_t i = before; i < finishes.size(); ++i)
        EXPECT_EQ(finishes[i]["params"][0], buyerToken);
    EXPECT_EQ(m_store->m_heard.back(), "AERIE_PURCHASE_SUCCESS_DEFERRED");
    EXPECT_EQ(m_store->m_closed, std::vector<std::string>{receipt});
    EXPECT_EQ(m_purchases->GetOrders()[0]->GetStatus(), "VALID");
    EXPECT_EQ(Count(*Again(buyerGuid), "gem_pack_small"), 1);
    EXPECT_EQ(Count(*other, "gem_pack_small"), 0);
    Settle();
    EXPECT_EQ(m_store->m_countChanges, 2);
}

// Orders left "PENDING" by a restart are matched to the receipts the platform reports later; the
// results wait in the file while callbacks are off and come one per frame once they are on.
TEST_F(StoreWire, ReceiptsReportedByThePlatformFindTheirOrders)
{
    StrongPtr<User> buyer = Guest();
    const std::string guid = buyer->GetId();
    Order(*buyer, "gem_pack_small");
    buyer = nullptr;
    // An unpaid order stays in flow and would block the next purchase. The restart ends that flow
    // but keeps the order on file, so a second one can be placed.
    Restart();
    buyer = Again(guid);
    Order(*buyer, "magnet");
    buyer = nullptr;
    Restart();
    buyer = Again(guid);
    ASSERT_EQ(m_purchases->GetOrders().size(), 2u);

    // By catalogue id, then by the store's product id; the same receipt again reuses its order.
    const std::string gems = Receipt("receipt-gems", true);
    const std::string magnet = Receipt("receipt-magnet", true);
    m_purchases->UnsolicitedReceipt(buyer.Get(), "gem_pack_small", "appstore", "tx-gems", gems.c_str());
    m_purchases->UnsolicitedReceipt(buyer.Get(), "gem_pack_small", "appstore", "tx-gems", gems.c_str());
    m_purchases->UnsolicitedReceipt(buyer.Get(), "sku.magnet", "appstore", "tx-magnet", magnet.c_str());
    EXPECT_EQ(m_purchases->GetOrders().size(), 2u);
    EXPECT_EQ(m_purchases->GetPendingPurchaseCount(), 2);
    // Waits on the file and not on the listener, which hears nothing while callbacks are off.
    ASSERT_TRUE(Pump([&] { return StoredOrders()["pendingFinishCallbacks"].size() == 2; }));
    EXPECT_EQ(m_store->m_heard, std::vector<std::string>{});
    EXPECT_EQ(Calls("order", "finish").size(), 2u);
    for (Aerie::PurchaseOrder* order : m_purchases->GetOrders())
        EXPECT_EQ(order->GetStatus(), "VALID");

    m_purchases->EnableUnsolicitedCallbacks();
    // Update is called directly and not through the pump, so that each call is exactly one frame
    // and gives exactly one result; the third call finds nothing left.
    m_purchases->Update();
    EXPECT_EQ(m_store->m_heard, std::vector<std::string>{"AERIE_PURCHASE_SUCCESS_DEFERRED"});
    m_purchases->Update();
    EXPECT_EQ(m_store->m_heard, (std::vector<std::string>{"AERIE_PURCHASE_SUCCESS_DEFERRED",
                                                          "AERIE_PURCHASE_SUCCESS_DEFERRED"}));
    m_purchases->Update();
    EXPECT_EQ(m_store->m_heard.size(), 2u);
    EXPECT_EQ(m_store->m_closed, (std::vector<std::string>{gems, magnet}));
    EXPECT_EQ(StoredOrders()["pendingFinishCallbacks"].size(), 0u);

    // A receipt for nothing the catalogue sells is ignored.
    m_purchases->UnsolicitedReceipt(buyer.Get(), "sku.unknown", "appstore", "tx-x", "receipt-x");
    EXPECT_EQ(m_purchases->GetOrders().size(), 2u);
}

TEST_F(StoreWire, AsynchronousReceiptsGrantAtOnceAndTheSyncSettlesThem)
{
    for (const bool forged : {false, true})
    {
        SCOPED_TRACE(forged ? "forged" : "valid");
        StrongPtr<User> user = Guest();
        ASSERT_TRUE(Pump([&] { return !user->IsBusy(); }));
        m_purchases->SetAsyncReceipting(true);
        const size_t creates = Calls("order", "create").size();
        const size_t syncs = Calls("game", "sync").size();
        StrongPtr<IPurchase> order = Order(*user, "gem_pack_small");
        // With asynchronous receipting the platform store is invoked without any order being
        // created at the service, so the count of create calls doesn't move.
        EXPECT_EQ(Calls("order", "create").size(), creates);
        const std::string receipt = Receipt(forged ? "receipt-forged" : "receipt-async", !forged);
        m_purchases->FinishPurchase(order.Get(), "appstore", "tx-async", receipt.c_str());
        // Checked without pumping: the item is granted inside FinishPurchase, before the service
        // has seen the receipt. That is why even the forged order reads "VALID" at this point.
        EXPECT_EQ(Count(*user, "gem_pack_small"), 1);
        EXPECT_EQ(m_store->m_closed.back(), receipt);
        EXPECT_EQ(static_cast<Aerie::PurchaseOrder&>(*order).GetStatus(), "VALID");
        ASSERT_TRUE(Pump([&] { return Calls("game", "sync").size() > syncs && !user->IsBusy(); }));
        // The synchronisation carries the receipt to the service. A valid one keeps the count at
        // 1, while a forged one takes the granted item back, from 1 to 0.
        EXPECT_EQ(Count(*user, "gem_pack_small"), forged ? 0 : 1);
        EXPECT_EQ(Count(*Again(user->GetId()), "gem_pack_small"), forged ? 0 : 1);
    }
}

} // namespace
