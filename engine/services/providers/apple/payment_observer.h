#pragma once

// The one process-wide listener of the payment queue and answerer of product requests, made at
// launch before any service exists. Until a purchase service attaches, what it hears is left to
// the queue, which keeps the transactions.

#include "engine/platform/kits/store/payment_queue.h"
#include "engine/platform/kits/store/products_request.h"

namespace Plinth
{
class ApplePurchaseService;

class PaymentObserver : public Kits::IPaymentTransactionObserver, public Kits::IProductsRequestDelegate
{
public:
    // Null before PaymentObserverRegister::Register.
    static PaymentObserver* Instance();

    ApplePurchaseService* purchase() const { return m_purchase; }
    void setPurchase(ApplePurchaseService* purchase) { m_purchase = purchase; }

    void UpdatedTransactions(Kits::PaymentQueue& queue, const std::vector<Kits::PaymentTransaction*>& transactions) override;
    void RestoreCompletedTransactionsFinished(Kits::PaymentQueue& queue) override;
    void RestoreCompletedTransactionsFailed(Kits::PaymentQueue& queue, int errorCode) override;
    void ProductsRequestDidReceiveResponse(Kits::ProductsRequest* request, const Kits::ProductsResponse& response) override;

private:
    // Not owned.
    ApplePurchaseService* m_purchase = nullptr;
};

class PaymentObserverRegister
{
public:
    // Makes the process's observer and adds it to the default payment queue; again, nothing.
    static void Register();
    // Takes it off the queue and lets it go.
    static void Unregister();
};
} // namespace Plinth
