/*
 * Drives the purchase service against the sandboxed store, with test items as the catalogue and a
 * test online store that records the receipts it is given. Each test starts with the observer
 * registered and the service not yet attached. Answers are delivered by Frames, so a test decides
 * when they arrive and can look at the state before and after. Outcomes are read as text from
 * three places: the purchases that ended, the receipts reported as unsolicited, and the
 * transactions left in the queue.
 */
#include "engine/services/providers/apple/apple_purchase_service.h"

#include "engine/platform/kits/sandbox/main_queue.h"
#include "engine/platform/kits/sandbox/sandbox_answers.h"
#include "engine/platform/kits/store/payment_queue.h"
#include "engine/platform/kits/store/store_sandbox.h"
#include "engine/services/providers/apple/apple_test_support.h"
#include "engine/services/providers/apple/payment_observer.h"

#include <gtest/gtest.h>

#include <memory>

using namespace Plinth;
using namespace Plinth::Testing;

namespace
{
// Holds the catalogue, the purchases and the service for one test, so all that the service points
// to outlives it.
class ApplePurchaseTest : public SandboxStoreTest
{
protected:
    void SetUp() override
    {
        SandboxStoreTest::SetUp();
        m_online.items = {&m_gems, &m_gems500, &m_noAds};
        StartService();
    }
    void TearDown() override
    {
        // The service goes first, while the sandbox its destructor reaches into is still set up.
        m_service.reset();
        SandboxStoreTest::TearDown();
    }
    // A service as a launch makes it: the observer first, then the service, unattached.
    void StartService()
    {
        // The old service must be gone before the observer is registered, since its destructor
        // unregisters the observer and would take the new one away.
        m_service.reset();
        PaymentObserverRegister::Register();
        m_service = std::make_unique<ApplePurchaseService>();
        m_service->SetInitialised(true);
    }
    // Frames of the game: the service's update and the kits' answers.
    void Frames(int count = 4)
    {
        // The update comes first, so the pump after it can answer a request sent in the same
        // round.
        for (int i = 0; i < count; ++i)
        {
            m_service->Update();
            Kits::PumpSandboxes();
        }
    }
    void Buy(const IStoreItem* item)
    {
        // The service keeps a bare pointer to the purchase, so the fixture owns it to the end of
        // the test; holding it by pointer keeps its address when the vector grows.
        m_purchases.push_back(std::make_unique<TestPurchase>(item, m_ended));
        m_service->Purchase(m_purchases.back().get());
    }
    // One "state identifier" line for each transaction: "1 1000000001" is a bought one that nobody
    // has finished.
    std::vector<std::string> Queued()
    {
        std::vector<std::string> held;
        for (Kits::PaymentTransaction* transaction : Kits::PaymentQueue::DefaultQueue()->Transactions())
            held.push_back(std::to_string(transaction->State()) + " " + transaction->TransactionIdentifier());
        return held;
    }

    // Prices as "reference price" lines ("-" for a null text).
    struct Prices
    {
        void operator()(const IPurchaseService*, const IStoreItem* item, const char* price)
        {
            lines.push_back(std::string(item != nullptr ? item->GetReferenceId() : "null") + " " +
                            (price != nullptr ? price : "-"));
        }
        // Compared by address, as the delegate points at this very object.
        bool operator==(const Prices& other) const { return this == &other; }
        std::vector<std::string> lines;
    };
    // The delegate refers to the caller's object, which must live until the last answer has come.
    IPurchaseService::DisplayCostCallback To(Prices& prices)
    {
        return IPurchaseService::DisplayCostCallback(&prices, &Prices::operator());
    }

    // The reference comes first, then the product identifier. They differ in every item, so a
    // mix-up of the two would show.
    TestItem m_gems{"gems", "gems_100"};
    TestItem m_gems500{"gems500", "gems_500"};
    TestItem m_noAds{"noads", "no_ads"};
    std::vector<std::string> m_ended;
    std::vector<std::unique_ptr<TestPurchase>> m_purchases;
    std::unique_ptr<ApplePurchaseService> m_service;
};
} // namespace

TEST_F(ApplePurchaseTest, PricesAreTheLocalesTextsAndStayCached)
{
    const TestItem items[] = {{"a", "gems_100"}, {"b", "gems_500"}, {"c", "gems_1200"},
                              {"d", "gems_big"}, {"e", "gems_odd"}, {"f", "unsold"}};
    Prices prices;
    // Six different products, so no caller replaces another and all six are answered.
    for (const TestItem& item : items)
        m_service->GetDisplayCost(&item, To(prices));
    EXPECT_TRUE(prices.lines.empty()) << "answered before the store was asked";
    Frames();
    // Products are answered before invalid identifiers and not in the order asked, hence the sort.
    std::sort(prices.lines.begin(), prices.lines.end());
    EXPECT_EQ(prices.lines, (std::vector<std::string>{"a $0.99", "b 4,99 \xE2\x82\xAC", "c \xC2\xA5" "1,200",
                                                      "d \xC2\xA3" "1,234.50", "e $2.00", "f -"}));
    // A price known is answered inside the call.
    prices.lines.clear();
    // No frame runs after this call, so the answer can only come from the cache.
    m_service->GetDisplayCost(&items[0], To(prices));
    EXPECT_EQ(prices.lines, std::vector<std::string>{"a $0.99"});
}

TEST_F(ApplePurchaseTest, WithoutAPriceToAskForTheAnswerIsNullAtOnce)
{
    const TestItem unsold("plain", nullptr);
    const TestItem empty("empty", "");
    Prices prices;
    m_service->GetDisplayCost(nullptr, To(prices));
    m_service->GetDisplayCost(&unsold, To(prices));
    m_service->GetDisplayCost(&empty, To(prices));
    // Disabled last: until here the null answers are due to the items alone, and "gems" would
    // otherwise have waited for a price.
    m_service->SetEnabled(false);
    m_service->GetDisplayCost(&m_gems, To(prices));
    // Unsorted, because each answer is given inside its call and the lines follow the order of the
    // calls.
    EXPECT_EQ(prices.lines, (std::vector<std::string>{"null -", "plain -", "empty -", "gems -"}));
}

// Two requests for one product in flight: the first response answers its caller, and the second
// response, which holds it again, still answers the products and invalid identifiers after it.
TEST_F(ApplePurchaseTest, AResponseGoesOnPastAProductAlreadyAnswered)
{
    const TestItem first("first", "gems_100");
    const TestItem later("later", "gems_100");
    const TestItem other("other", "gems_500");
    const TestItem bad("bad", "bad_1");
    const TestItem badLater("badLater", "bad_1");
    const TestItem badOther("badOther", "bad_2");
    Prices prices;
    m_service->GetDisplayCost(&first, To(prices));
    m_service->GetDisplayCost(&bad, To(prices));
    // Sends the first request, for "gems_100" and "bad_1", while both callers wait.
    m_service->Update();
    m_service->GetDisplayCost(&later, To(prices));
    m_service->GetDisplayCost(&other, To(prices));
    m_service->GetDisplayCost(&badLater, To(prices));
    m_service->GetDisplayCost(&badOther, To(prices));
    // Sends the second, for all four products. By now "later" and "badLater" have taken over the
    // two shared ones, so the first response answers them, and the second has to step over both to
    // reach "other" and "badOther".
    m_service->Update();
    Frames();
    std::sort(prices.lines.begin(), prices.lines.end());
    // The earlier caller of a product asked for twice is replaced, unanswered.
    EXPECT_EQ(prices.lines,
              (std::vector<std::string>{"badLater -", "badOther -", "later $0.99", "other 4,99 \xE2\x82\xAC"}));
}

TEST_F(ApplePurchaseTest, TheCurrencyAndThePaymentMethodsServed)
{
    // A method with as many currencies as the test lists, down to none at all.
    struct Method : IPaymentMethod
    {
        std::vector<const char*> currencies;
        int GetCurrencyCount() const override { return static_cast<int>(currencies.size()); }
        const char* GetCurrency(int i) const override { return currencies[i]; }
        bool GetAmountNeeded(const char*, double&) const override { return false; }
    };
    EXPECT_TRUE(m_service->SupportsCurrency(nullptr));
    EXPECT_TRUE(m_service->SupportsCurrency(""));
    EXPECT_TRUE(m_service->SupportsCurrency("real"));
    EXPECT_FALSE(m_service->SupportsCurrency("gems"));
    EXPECT_FALSE(m_service->SupportsCurrency("Real"));
    Method real;
    real.currencies = {"real"};
    Method two;
    // The served currency is among them, yet the second one rules the method out.
    two.currencies = {"real", "gems"};
    Method none;
    EXPECT_TRUE(m_service->SupportsPaymentMethod(&real));
    EXPECT_FALSE(m_service->SupportsPaymentMethod(&two));
    EXPECT_FALSE(m_service->SupportsPaymentMethod(&none));
    EXPECT_FALSE(m_service->SupportsPaymentMethod(nullptr));
    EXPECT_STREQ(m_service->GetPaymentProviderName(), "Apple");
    EXPECT_EQ(m_service->ReservedPurchaseOperation1(), 0);
    EXPECT_EQ(m_service->ReservedPurchaseOperation2(), 0);
}

// Each way the player answers ends the purchase its way; only a bought transaction stays queued,
// for the online store to finish.
TEST_F(ApplePurchaseTest, EachAnswerEndsThePurchaseItsWay)
{
    // One way of answering the payment on one system version, with the line the purchase should
    // end with and whether its transaction stays queued.
    struct Case
    {
        const char* purchase;
        const char* version;
        // "receipt" stands for the receipt the case expects.
        const char* ended;
        bool stays;
    };
    // The leading figure is the result: 0 for succeeded, 1 for cancelled, 2 for failed. Buying is
    // tried on both sides of version 7.0, because the receipt comes from a different place on
    // each. A deferred payment ends like a failed one.
    const Case cases[] = {
        {"buy", "7.0", "0 Apple 1000000001 receipt", true},
        {"buy", "6.1", "0 Apple 1000000001 receipt", true},
        {"cancel", "7.0", "1 Apple - -", false},
        {"fail", "7.0", "2 Apple - -", false},
        {"defer", "7.0", "2 Apple - -", false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.purchase) + " on " + c.version);
        // Every case expects the identifier 1000000001 and a queue of its own, so what the case
        // before stored is removed.
        std::filesystem::remove_all(m_sandbox.Path() / "documents" / "sandbox");
        NewLaunch();
        Answer(c.purchase);
        Json::Value device;
        device["systemVersion"] = c.version;
        // The version must be in place before the purchase is settled, since it is read again for
        // each transaction.
        Kits::SandboxAnswers::Get().SetMember("device", device);
        StartService();
        m_ended.clear();
        Buy(&m_gems);
        EXPECT_TRUE(m_service->HasPurchaseInFlight());
        Frames();
        ASSERT_EQ(m_ended.size(), 1u);
        std::string ended = c.ended;
        if (ended.find("receipt") != std::string::npos)
        {
            // Below 7.0 the receipt is the transaction's own record, from 7.0 on the
            // application's.
            const std::string receipt = std::string(c.version) == "6.1"
                                            ? Kits::RecordText({"1000000001", "gems_100", 1})
                                            : AppReceipt();
            ASSERT_FALSE(receipt.empty());
            // The 7 is the length of the word "receipt", which gives way to the encoded text.
            ended.replace(ended.find("receipt"), 7, TestBase64(receipt));
        }
        EXPECT_EQ(m_ended[0], ended);
        EXPECT_FALSE(m_service->HasPurchaseInFlight());
        EXPECT_EQ(Queued().size(), c.stays ? 1u : 0u);
        // A transaction that ended its purchase must not be reported a second time as unsolicited.
        EXPECT_TRUE(m_online.receipts.empty());
        if (c.stays)
        {
            // An identifier the queue does not hold finishes nothing; the purchase's own does.
            m_service->FinishTransaction("1000000002");
            m_service->FinishTransaction(nullptr);
            EXPECT_EQ(Queued().size(), 1u);
            m_service->FinishTransaction("1000000001");
            EXPECT_TRUE(Queued().empty());
        }
    }
}

TEST_F(ApplePurchaseTest, ASecondPurchaseFailsAtOnceAndLeavesTheFirstRunning)
{
    // Leaves the first payment open on a dialog, so it is still in flight when the second purchase
    // comes.
    Answer("ask");
    Buy(&m_gems);
    Buy(&m_gems500);
    // Checked before any frame has run: the refusal is given inside the call, so the second
    // purchase is the first to end.
    EXPECT_EQ(m_ended, std::vector<std::string>{"2 Apple - -"});
    EXPECT_TRUE(m_service->HasPurchaseInFlight());
    Frames();
    ASSERT_TRUE(Linux::DialogPresenter::Get().IsPresenting());
    Linux::DialogPresenter::Get().Answer(1);
    Frames();
    ASSERT_EQ(m_ended.size(), 2u);
    // 18 characters cover the result, the provider and the identifier, and leave out the receipt.
    EXPECT_EQ(m_ended[1].substr(0, 18), "0 Apple 1000000001");

    // Nor does a purchase start that the service cannot make.
    m_ended.clear();
    const TestItem unsold("plain", nullptr);
    Buy(&unsold);
    // A purchase without an item, not a null purchase: it has no product to pay for and is ended
    // as failed.
    Buy(nullptr);
    m_service->SetEnabled(false);
    Buy(&m_gems);
    EXPECT_EQ(m_ended, (std::vector<std::string>(3, "2 Apple - -")));
}

// A purchase bought without a receipt to show for it fails, and the paid transaction stays to be
// reported when the receipt is there.
TEST_F(ApplePurchaseTest, APaidTransactionWithoutItsReceiptStaysQueued)
{
    // The payment goes through but no receipt comes with it.
    Answer("buy", false);
    Buy(&m_gems);
    Frames();
    EXPECT_EQ(m_ended, std::vector<std::string>{"2 Apple - -"});
    EXPECT_EQ(Queued(), std::vector<std::string>{"1 1000000001"});
    // The queue was read when the service attached, so more frames in the same launch don't bring
    // the transaction up again.
    Frames();
    EXPECT_EQ(Queued(), std::vector<std::string>{"1 1000000001"}) << "not a purchase in flight: still kept";
    EXPECT_TRUE(m_online.receipts.empty());

    // At the next launch the receipt is there and no purchase is waiting, so attaching reports the
    // kept transaction to the online store.
    NewLaunch();
    StartService();
    Frames();
    ASSERT_EQ(m_online.receipts.size(), 1u);
    EXPECT_EQ(m_online.receipts[0], "gems Apple 1000000001 " + TestBase64(AppReceipt()));
    // Reporting alone doesn't finish it: the test store only records the receipt.
    EXPECT_EQ(Queued(), std::vector<std::string>{"1 1000000001"});
}

// A transaction for a product no catalogue item carries stays queued, and the purchase waiting for
// that product fails rather than holding every later one back.
TEST_F(ApplePurchaseTest, APurchaseOfAProductTheCatalogueLacksFails)
{
    // The item bought still names its product, so the payment is sent; the lookup fails only when
    // its transaction comes back.
    m_online.items = {&m_gems500};
    Buy(&m_gems);
    Frames();
    EXPECT_EQ(m_ended, std::vector<std::string>{"2 Apple - -"});
    EXPECT_FALSE(m_service->HasPurchaseInFlight());
    EXPECT_EQ(Queued(), std::vector<std::string>{"1 1000000001"});
    // Would be refused at once if the first purchase were still held.
    Buy(&m_gems500);
    Frames();
    ASSERT_EQ(m_ended.size(), 2u);
    EXPECT_EQ(m_ended[1].substr(0, 18), "0 Apple 1000000002");
}

TEST_F(ApplePurchaseTest, ARestoredTransactionOfTheItemBeingBoughtIsUnsolicited)
{
    // Bought and finished first, so there is something to restore and the queue starts empty.
    Buy(&m_noAds);
    Frames();
    m_service->FinishTransaction("1000000001");
    ASSERT_TRUE(Queued().empty());

    // Keeps a second purchase of the same item open while the restore runs, which is the case
    // under test.
    Answer("ask");
    Buy(&m_noAds);
    std::vector<bool> restored;
    struct Restored
    {
        std::vector<bool>* heard;
        void operator()(bool finished) const { heard->push_back(finished); }
        // The delegate is made from a temporary, so equality goes by the vector written to and not
        // by the object's address.
        bool operator==(const Restored& other) const { return heard == other.heard; }
    };
    const Delegate1<void, bool> callback(Restored{&restored}, &Restored::operator());
    EXPECT_TRUE(m_service->RestorePurchases(callback));
    EXPECT_FALSE(m_service->RestorePurchases(callback)) << "a restore is already running";
    Frames();
    EXPECT_EQ(restored, std::vector<bool>{true});
    ASSERT_EQ(m_online.receipts.size(), 1u);
    // 23 characters: the reference, the provider, the new transaction's identifier and the space
    // before the receipt.
    EXPECT_EQ(m_online.receipts[0].substr(0, 23), "noads Apple 1000000002 ");
    EXPECT_TRUE(m_service->HasPurchaseInFlight()) << "the restored transaction is not the purchase's";
    EXPECT_EQ(m_ended.size(), 1u);
    EXPECT_TRUE(m_service->RestorePurchases(callback)) << "the restore ended";
}

// Without the online store nothing is handled: the purchase waits, and its transaction waits in
// the queue for a launch that has one, which handles it once.
TEST_F(ApplePurchaseTest, WithoutTheOnlineStoreTransactionsWaitForALaterLaunch)
{
    OnlineStoreSlot() = nullptr;
    Buy(&m_gems);
    Frames();
    EXPECT_TRUE(m_ended.empty());
    EXPECT_TRUE(m_service->HasPurchaseInFlight());
    EXPECT_EQ(Queued(), std::vector<std::string>{"1 1000000001"});

    // The waiting purchase is forgotten along with the service, so the next launch has only the
    // queued transaction to go by and reports it as unsolicited.
    m_service.reset();
    NewLaunch();
    OnlineStoreSlot() = &m_online;
    StartService();
    Frames();
    // A second run of frames shows that the transaction, though still queued, isn't reported
    // again.
    Frames();
    EXPECT_EQ(m_online.receipts.size(), 1u) << "handled once";
    EXPECT_EQ(Queued(), std::vector<std::string>{"1 1000000001"});
}

// Transactions that name no product, and failed ones the game never asked for, are finished.
TEST_F(ApplePurchaseTest, TransactionsWithoutAProductOrAPurchaseAreFinished)
{
    const Kits::Payment unnamed{"", 1};
    const Kits::Payment gems{"gems_100", 1};
    // This one and the next carry an identifier and a receipt, so the missing product alone
    // decides that they are finished.
    Kits::PaymentTransaction noPayment(Kits::PaymentTransactionStatePurchased, nullptr, "5", "r");
    Kits::PaymentTransaction noProduct(Kits::PaymentTransactionStatePurchased, &unnamed, "6", "r");
    // Its product is in the catalogue, so it gets past the lookup and is finished because nobody
    // waits for it.
    Kits::PaymentTransaction failed(Kits::PaymentTransactionStateFailed, &gems);
    Kits::PaymentTransaction purchasing(Kits::PaymentTransactionStatePurchasing, &gems);
    Kits::PaymentTransaction restoredBare(Kits::PaymentTransactionStateRestored, &gems);
    // One frame attaches the service to the observer, through which the transactions are then sent
    // by hand.
    Frames(1);
    // Sent as one batch, which also shows that an early finish doesn't keep the later ones from
    // being handled.
    PaymentObserver::Instance()->UpdatedTransactions(*Kits::PaymentQueue::DefaultQueue(),
                                                     {&noPayment, &noProduct, &failed, &purchasing, &restoredBare});
    EXPECT_TRUE(noPayment.IsFinished());
    EXPECT_TRUE(noProduct.IsFinished());
    EXPECT_TRUE(failed.IsFinished());
    EXPECT_FALSE(purchasing.IsFinished());
    // Without an identifier a restored transaction has nothing to report yet, and is kept.
    EXPECT_FALSE(restoredBare.IsFinished());
    EXPECT_TRUE(m_online.receipts.empty());
}
