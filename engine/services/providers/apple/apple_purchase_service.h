#pragma once

// Real-money purchases through the platform's payment queue: prices of store items from product
// requests, one payment at a time for the online store's purchase in flight, the queue's
// transactions handed to that purchase or, when they belong to none (restored, interrupted or
// earlier purchases), to the online store as unsolicited receipts. A transaction reported with its
// receipt stays in the queue until the online store finishes it. The service attaches itself to
// the process's payment observer on first use, and then handles what the queue already holds.
// Main thread only.

#include "engine/core/delegate.h"
#include "engine/services/service_interfaces.h"
#include "engine/services/store_item.h"

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace Plinth
{
namespace Kits
{
class PaymentTransaction;
class ProductsRequest;
struct ProductsResponse;
} // namespace Kits

const AsciiString& AppleProviderName();

// A price asked for and not answered yet.
struct ItemAndCallback
{
    const IStoreItem* item;
    IPurchaseService::DisplayCostCallback callback;
};

class ApplePurchaseService : public IPurchaseService
{
public:
    static constexpr const char* c_paymentProvider = "Apple";
    static constexpr const char* c_currency = "real";

    ApplePurchaseService();
    ~ApplePurchaseService() override;

    bool Initialise() override { return true; }
    void Update() override;
    const AsciiString& GetProviderName() const override { return AppleProviderName(); }

    bool SupportsCurrency(const char* currency) const override;
    bool SupportsPaymentMethod(const IPaymentMethod* method) const override;
    const char* GetPaymentProviderName() const override { return c_paymentProvider; }
    void GetDisplayCost(const IStoreItem* item, const DisplayCostCallback& callback) override;
    void Purchase(IStorePurchase* purchase) override;
    void FinishTransaction(const char* transactionIdentifier) override;
    bool RestorePurchases(const Delegate1<void, bool>& callback) override;

    // The payment observer's share.
    void UpdateTransactions(const std::vector<Kits::PaymentTransaction*>& transactions);
    void ProductsAnswered(Kits::ProductsRequest* request, const Kits::ProductsResponse& response);
    void RestoreEnded(bool finished);

    bool HasPurchaseInFlight() const { return m_purchaseInFlight != nullptr; }

private:
    void Attach();
    void RequestProducts();
    // Lets the purchase in flight go with the outcome.
    void FinishInFlight(int result, const char* transactionIdentifier, const char* receipt);

    std::set<std::string> m_productsToRequest;
    // Reference id of the item to its price text, kept while the service lives.
    std::map<std::string, std::string> m_displayPrices;
    // By product identifier: at most one caller waits for each.
    std::map<std::string, std::unique_ptr<ItemAndCallback>> m_pendingPrices;
    // Not owned: Finish lets it go.
    IStorePurchase* m_purchaseInFlight = nullptr;
    bool m_notAttached = true;
    Delegate1<void, bool> m_restoreCallback;
    // The requests sent and not answered yet.
    std::vector<std::unique_ptr<Kits::ProductsRequest>> m_requests;
};
} // namespace Plinth
