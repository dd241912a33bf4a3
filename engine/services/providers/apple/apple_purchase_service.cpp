/*
 * Asked prices gather in a set until the next Update sends them as one request, and
 * ProductsAnswered matches the response to the waiting callers by product identifier. A purchase
 * goes out as a payment, and its outcome comes back through UpdateTransactions, which tries the
 * purchase in flight first and the online store second. A transaction leaves the queue there when
 * nothing is left to settle, or through FinishTransaction once it is named. Callbacks and Finish
 * run the caller's code inside these methods, so the pending entry, the purchase in flight and the
 * restore callback are let go before the call.
 */
#include "engine/services/providers/apple/apple_purchase_service.h"

#include "engine/core/base64.h"
#include "engine/core/os_string.h"
#include "engine/platform/kits/defaults/number_formatter.h"
#include "engine/platform/kits/sandbox/device.h"
#include "engine/platform/kits/store/main_bundle.h"
#include "engine/platform/kits/store/payment_queue.h"
#include "engine/platform/kits/store/products_request.h"
#include "engine/services/providers/apple/online_store.h"
#include "engine/services/providers/apple/payment_observer.h"

#include <cstdlib>
#include <cstring>

namespace Plinth
{
namespace
{
// From this system version the application's receipt stands for every transaction.
constexpr double c_appReceiptVersion = 7.0;

// A null matches nothing, not even another null, so two items lacking an identifier are never
// taken for the same one.
bool SameText(const char* a, const char* b)
{
    return a != nullptr && b != nullptr && std::strcmp(a, b) == 0;
}

bool IsEmptyText(const char* text)
{
    return text == nullptr || *text == '\0';
}

// The version text is read as a leading number: "7.1.2" counts as 7.1 and takes the application's
// receipt, "6.1" takes the transaction's own. An empty result means there is no receipt, and
// UpdateTransactions then treats the transaction as incomplete.
std::string ReceiptOf(const Kits::PaymentTransaction& transaction)
{
    if (std::strtod(Kits::Device::SystemVersion().c_str(), nullptr) >= c_appReceiptVersion)
    {
        std::string receipt;
        return Kits::MainBundle::AppStoreReceipt(receipt) ? receipt : std::string();
    }
    return transaction.TransactionReceipt();
}

std::string Base64Of(const std::string& bytes)
{
    std::string text(Base64::GetRequiredEncodeBufferSize(bytes.size()), '\0');
    if (!Base64::Encode(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), text.data(), text.size()))
        return std::string();
    // The buffer has the size the encoder asked for; cutting it at the terminator makes size()
    // agree with the text.
    text.resize(std::strlen(text.c_str()));
    return text;
}

// The product identifier the item is sold as; null when none.
const char* ProductOf(const IStoreItem* item)
{
    const char* product = item != nullptr ? item->GetPaymentProvidersId(ApplePurchaseService::c_paymentProvider) : nullptr;
    // An empty identifier is folded into null, so callers have one case to test.
    return IsEmptyText(product) ? nullptr : product;
}
} // namespace

// Built on the first call, so it can be used at any point of start-up, and the reference stays
// good afterwards.
const AsciiString& AppleProviderName()
{
    static const AsciiString s_name("Provider_Apple");
    return s_name;
}

ApplePurchaseService::ApplePurchaseService() = default;

ApplePurchaseService::~ApplePurchaseService()
{
    // The observer goes with the service; what the queue holds stays with it.
    PaymentObserverRegister::Unregister();
}

// No currency named counts as served. Otherwise the match is exact, case included: "real" passes,
// "Real" does not.
bool ApplePurchaseService::SupportsCurrency(const char* currency) const
{
    return IsEmptyText(currency) || std::strcmp(currency, c_currency) == 0;
}

// The method must ask for this currency alone; one that lists "real" and "gems" is refused.
bool ApplePurchaseService::SupportsPaymentMethod(const IPaymentMethod* method) const
{
    return method != nullptr && method->GetCurrencyCount() == 1 && SameText(method->GetCurrency(0), c_currency);
}

// Does its work once, on whichever entry point is used first. The payment observer has to be
// registered by then, because there is no second try.
void ApplePurchaseService::Attach()
{
    if (!m_notAttached)
        return;
    // Cleared before the held transactions are handled: the online store may answer a receipt by
    // calling FinishTransaction, which comes back through here.
    m_notAttached = false;
    if (PaymentObserver* observer = PaymentObserver::Instance())
        observer->setPurchase(this);
    // Transactions queued before the observer knew this service take the same path as live ones.
    // No purchase has been started yet, so they are settled as unsolicited.
    const std::vector<Kits::PaymentTransaction*> transactions = Kits::PaymentQueue::DefaultQueue()->Transactions();
    if (!transactions.empty())
        UpdateTransactions(transactions);
}

void ApplePurchaseService::Update()
{
    Attach();
    if (!m_productsToRequest.empty())
        RequestProducts();
}

void ApplePurchaseService::RequestProducts()
{
    auto request = std::make_unique<Kits::ProductsRequest>(std::move(m_productsToRequest));
    // A moved-from set has no guaranteed content; without the clear, the next Update could ask for
    // the same products again.
    m_productsToRequest.clear();
    request->SetDelegate(PaymentObserver::Instance());
    request->Start();
    // The request is owned here until ProductsAnswered finds it by address.
    m_requests.push_back(std::move(request));
}

// A null item, a disabled service, a known price or an item without a product is answered before
// this returns; otherwise the callback waits for a response. The item is kept as a bare pointer
// and read again then, so it must outlive the wait.
void ApplePurchaseService::GetDisplayCost(const IStoreItem* item, const DisplayCostCallback& callback)
{
    if (item == nullptr || !IsEnabled())
    {
        callback(this, item, nullptr);
        return;
    }
    Attach();
    const char* reference = item->GetReferenceId();
    if (reference != nullptr)
    {
        const auto price = m_displayPrices.find(reference);
        if (price != m_displayPrices.end())
        {
            callback(this, item, price->second.c_str());
            return;
        }
    }
    const char* product = ProductOf(item);
    if (product == nullptr)
    {
        callback(this, item, nullptr);
        return;
    }
    // A later caller for the same product takes the place of an earlier one, unanswered.
    m_pendingPrices[product] = std::make_unique<ItemAndCallback>(ItemAndCallback{item, callback});
    // A set, so two callers asking for "gems_100" between updates put it in the request once.
    m_productsToRequest.insert(product);
}

// Answers the callers waiting for the products listed, valid or not, then drops the request.
void ApplePurchaseService::ProductsAnswered(Kits::ProductsRequest* request, const Kits::ProductsResponse& response)
{
    for (const Kits::Product& product : response.products)
    {
        const auto pending = m_pendingPrices.find(product.productIdentifier);
        // Its caller was answered already (two requests for one product were in flight) or
        // replaced: the products after it still have callers waiting.
        if (pending == m_pendingPrices.end())
            continue;
        // Taken out of the map before the callback runs, so a callback that asks for the same
        // product again adds a fresh entry instead of having it erased under it.
        const std::unique_ptr<ItemAndCallback> waiting = std::move(pending->second);
        m_pendingPrices.erase(pending);
        std::string price;
        // A price that can't be put into text is answered with null and not cached, so a later
        // call asks the store again.
        if (!Kits::NumberFormatter::ForPrices(product.priceLocale).StringFromNumber(product.price, price))
        {
            waiting->callback(this, waiting->item, nullptr);
            continue;
        }
        const char* reference = waiting->item->GetReferenceId();
        const char* text = price.c_str();
        if (reference != nullptr)
        {
            // The caller gets the cached string's text, which stays valid after the callback until
            // the entry is replaced. For an item without a reference the text lasts only for the
            // call.
            std::string& kept = m_displayPrices[reference];
            kept = price;
            text = kept.c_str();
        }
        waiting->callback(this, waiting->item, text);
    }
    for (const std::string& identifier : response.invalidProductIdentifiers)
    {
        const auto pending = m_pendingPrices.find(identifier);
        if (pending == m_pendingPrices.end())
            continue;
        const std::unique_ptr<ItemAndCallback> waiting = std::move(pending->second);
        m_pendingPrices.erase(pending);
        waiting->callback(this, waiting->item, nullptr);
    }
    // The search starts after the callbacks, which may have added requests. The address is only
    // compared, so a null request matches nothing.
    for (auto held = m_requests.begin(); held != m_requests.end(); ++held)
    {
        if (held->get() == request)
        {
            m_requests.erase(held);
            break;
        }
    }
}

// Each purchase given either becomes the one in flight or is finished as failed before this
// returns; a second one is refused, not queued.
void ApplePurchaseService::Purchase(IStorePurchase* purchase)
{
    if (purchase == nullptr)
        return;
    if (m_purchaseInFlight == nullptr && IsEnabled())
    {
        Attach();
        const char* product = ProductOf(purchase->GetItem());
        // Checked again because Attach may call into the online store, which could start a
        // purchase of its own meanwhile.
        if (product != nullptr && m_purchaseInFlight == nullptr)
        {
            // Set before the payment is added, so an outcome reported straight away finds its
            // purchase.
            m_purchaseInFlight = purchase;
            Kits::PaymentQueue::DefaultQueue()->AddPayment({product, 1});
            return;
        }
    }
    purchase->Finish(PURCHASE_FAILED, c_paymentProvider, nullptr, nullptr);
}

// Needs a purchase in flight. The texts may be temporaries of the caller, good only until Finish
// returns.
void ApplePurchaseService::FinishInFlight(int result, const char* transactionIdentifier, const char* receipt)
{
    // Finish may start the next purchase: the service is ready for it first.
    IStorePurchase* purchase = m_purchaseInFlight;
    m_purchaseInFlight = nullptr;
    purchase->Finish(result, c_paymentProvider, transactionIdentifier, receipt);
}

void ApplePurchaseService::UpdateTransactions(const std::vector<Kits::PaymentTransaction*>& transactions)
{
    IStoreService* store = FindOnlineStore();
    // Nobody to settle them with: they wait in the queue for a later launch.
    if (store == nullptr)
        return;
    Kits::PaymentQueue* queue = Kits::PaymentQueue::DefaultQueue();
    for (Kits::PaymentTransaction* transaction : transactions)
    {
        const int state = transaction->State();
        // Still undecided: it can be neither settled nor finished until its state changes.
        if (state == Kits::PaymentTransactionStatePurchasing)
            continue;
        const Kits::Payment* payment = transaction->Payment();
        if (payment == nullptr || payment->productIdentifier.empty())
        {
            // No catalogue could ever match it, so keeping it would only bring it back at each
            // launch.
            queue->FinishTransaction(transaction);
            continue;
        }
        const char* product = payment->productIdentifier.c_str();
        const IStoreItem* item = store->FindItemByPaymentProvidersId(c_paymentProvider, product);
        if (item == nullptr || item->GetReferenceId() == nullptr)
        {
            // The transaction stays for a catalogue that knows its product; the purchase waiting
            // for it would wait for good, and hold every later purchase back.
            if (m_purchaseInFlight != nullptr && SameText(ProductOf(m_purchaseInFlight->GetItem()), product))
                FinishInFlight(PURCHASE_FAILED, nullptr, nullptr);
            continue;
        }
        const std::string receipt = ReceiptOf(*transaction);
        const std::string& identifier = transaction->TransactionIdentifier();
        const bool complete = !identifier.empty() && !receipt.empty();
        const bool bought = state == Kits::PaymentTransactionStatePurchased;
        const IStoreItem* buying = m_purchaseInFlight != nullptr ? m_purchaseInFlight->GetItem() : nullptr;
        // A restored transaction never ends the purchase in flight, even for the same item. With
        // "gems" being bought, a transaction for "gems500" doesn't match either and goes on to the
        // unsolicited path below.
        const bool inFlight = m_purchaseInFlight != nullptr && state != Kits::PaymentTransactionStateRestored &&
                              (buying == nullptr || SameText(buying->GetReferenceId(), item->GetReferenceId()));
        if (inFlight)
        {
            if (bought && complete)
            {
                // Finished once the online store has settled it.
                FinishInFlight(PURCHASE_SUCCEEDED, identifier.c_str(), Base64Of(receipt).c_str());
            }
            else if (bought)
            {
                // Paid for: it stays in the queue, to be reported again at the next launch.
                FinishInFlight(PURCHASE_FAILED, nullptr, nullptr);
            }
            else
            {
                // Neither bought nor restored: a cancel is told apart by its error code, and every
                // other outcome counts as failed.
                FinishInFlight(transaction->ErrorCode() == Kits::PaymentErrorPaymentCancelled ? PURCHASE_CANCELLED
                                                                                              : PURCHASE_FAILED,
                               nullptr, nullptr);
                queue->FinishTransaction(transaction);
            }
            continue;
        }
        const bool paid = bought || state == Kits::PaymentTransactionStateRestored;
        // Handing over the receipt doesn't finish the transaction; the online store does that
        // later through FinishTransaction. An unpaid one has nobody waiting for it and is dropped
        // at once.
        if (paid && complete)
            store->UnsolicitedReceipt(item->GetReferenceId(), c_paymentProvider, identifier.c_str(),
                                      Base64Of(receipt).c_str());
        else if (!paid)
            queue->FinishTransaction(transaction);
        // A paid transaction without its receipt yet stays for the next launch.
    }
}

// Finishes the first settled transaction with this identifier; a null or unknown one changes
// nothing. Returning right after the finish avoids walking the list once the queue has changed.
void ApplePurchaseService::FinishTransaction(const char* transactionIdentifier)
{
    Attach();
    if (transactionIdentifier == nullptr)
        return;
    Kits::PaymentQueue* queue = Kits::PaymentQueue::DefaultQueue();
    for (Kits::PaymentTransaction* transaction : queue->Transactions())
    {
        const int state = transaction->State();
        if (state == Kits::PaymentTransactionStatePurchasing || state == Kits::PaymentTransactionStateFailed ||
            transaction->TransactionIdentifier().empty())
            continue;
        if (transaction->TransactionIdentifier() == transactionIdentifier)
        {
            queue->FinishTransaction(transaction);
            return;
        }
    }
}

bool ApplePurchaseService::RestorePurchases(const Delegate1<void, bool>& callback)
{
    // A held callback marks a restore still running, so a second one is refused until RestoreEnded
    // empties the slot.
    if (!m_restoreCallback.IsEmpty())
        return false;
    Attach();
    Kits::PaymentQueue::DefaultQueue()->RestoreCompletedTransactions();
    m_restoreCallback = callback;
    return true;
}

void ApplePurchaseService::RestoreEnded(bool finished)
{
    // Copied and cleared first, so the callback itself can start another restore.
    const Delegate1<void, bool> callback = m_restoreCallback;
    m_restoreCallback = Delegate1<void, bool>();
    callback(finished);
}
} // namespace Plinth
