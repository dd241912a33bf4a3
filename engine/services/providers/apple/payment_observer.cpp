/*
 * Passes payment queue and product request callbacks on to the attached purchase service and drops
 * them while none is attached. One heap-allocated observer serves the process, created and
 * destroyed through the register class.
 */
#include "engine/services/providers/apple/payment_observer.h"

#include "engine/services/providers/apple/apple_purchase_service.h"

namespace Plinth
{
namespace
{
PaymentObserver* s_observer = nullptr;
} // namespace

PaymentObserver* PaymentObserver::Instance()
{
    return s_observer;
}

void PaymentObserver::UpdatedTransactions(Kits::PaymentQueue&, const std::vector<Kits::PaymentTransaction*>& transactions)
{
    if (m_purchase != nullptr)
        m_purchase->UpdateTransactions(transactions);
}

void PaymentObserver::RestoreCompletedTransactionsFinished(Kits::PaymentQueue&)
{
    if (m_purchase != nullptr)
        m_purchase->RestoreEnded(true);
}

void PaymentObserver::RestoreCompletedTransactionsFailed(Kits::PaymentQueue&, int)
{
    // The error code is dropped; the purchase service learns only that the restore failed.
    if (m_purchase != nullptr)
        m_purchase->RestoreEnded(false);
}

void PaymentObserver::ProductsRequestDidReceiveResponse(Kits::ProductsRequest* request,
                                                         const Kits::ProductsResponse& response)
{
    if (m_purchase != nullptr)
        m_purchase->ProductsAnswered(request, response);
}

void PaymentObserverRegister::Register()
{
    if (s_observer != nullptr)
        return;
    s_observer = new PaymentObserver();
    Kits::PaymentQueue::DefaultQueue()->AddTransactionObserver(s_observer);
}

void PaymentObserverRegister::Unregister()
{
    if (s_observer == nullptr)
        return;
    // The queue has to let go of the observer before the delete, or it would keep a dangling
    // pointer; the null then lets Register make a new one.
    Kits::PaymentQueue::DefaultQueue()->RemoveTransactionObserver(s_observer);
    delete s_observer;
    s_observer = nullptr;
}
} // namespace Plinth
