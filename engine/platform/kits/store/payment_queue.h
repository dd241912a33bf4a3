#pragma once

// The platform's payment queue: payments added for products, the transactions they become, and
// the observers told of every change. Main thread only; observers hear of changes at the frame
// step's pump, never inside the call that caused them.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Plinth
{
namespace Kits
{
enum PaymentTransactionState : int
{
    PaymentTransactionStatePurchasing = 0,
    PaymentTransactionStatePurchased = 1,
    PaymentTransactionStateFailed = 2,
    PaymentTransactionStateRestored = 3,
    PaymentTransactionStateDeferred = 4,
};

// Error codes of a failed transaction.
enum PaymentError : int
{
    PaymentErrorUnknown = 0,
    PaymentErrorPaymentCancelled = 2,
};

struct Payment
{
    std::string productIdentifier;
    int quantity = 1;
};

class PaymentTransaction
{
public:
    // A transaction of the given state; a null payment makes one without any.
    PaymentTransaction(int state, const Kits::Payment* payment, const std::string& identifier = std::string(),
                       const std::string& receipt = std::string(), int errorCode = PaymentErrorUnknown);

    int State() const { return m_state; }
    // Null when the transaction has no payment.
    const Kits::Payment* Payment() const { return m_hasPayment ? &m_payment : nullptr; }
    // Empty while the transaction has none (before it is purchased, or when it failed).
    const std::string& TransactionIdentifier() const { return m_identifier; }
    // The transaction's own receipt; empty when it has none.
    const std::string& TransactionReceipt() const { return m_receipt; }
    int ErrorCode() const { return m_errorCode; }
    // Whether FinishTransaction was called with it.
    bool IsFinished() const { return m_finished; }

private:
    friend class StoreSandbox;

    int m_state;
    bool m_hasPayment;
    Kits::Payment m_payment;
    std::string m_identifier;
    std::string m_receipt;
    int m_errorCode;
    bool m_finished = false;
    // The sandbox's own number for it, never reused in a run.
    uint64_t m_serial = 0;
};

class PaymentQueue;

class IPaymentTransactionObserver
{
public:
    virtual ~IPaymentTransactionObserver() = default;
    virtual void UpdatedTransactions(PaymentQueue& queue, const std::vector<PaymentTransaction*>& transactions) = 0;
    virtual void RemovedTransactions(PaymentQueue&, const std::vector<PaymentTransaction*>&) {}
    virtual void RestoreCompletedTransactionsFinished(PaymentQueue& queue) = 0;
    virtual void RestoreCompletedTransactionsFailed(PaymentQueue& queue, int errorCode) = 0;
};

class PaymentQueue
{
public:
    static PaymentQueue* DefaultQueue();

    // An observer is told of changes until it is removed; adding one twice adds it once.
    void AddTransactionObserver(IPaymentTransactionObserver* observer);
    void RemoveTransactionObserver(IPaymentTransactionObserver* observer);
    void AddPayment(const Payment& payment);
    // Takes the transaction out of the queue (a purchase the player made is then settled for good).
    // One the queue does not hold is only marked finished.
    void FinishTransaction(PaymentTransaction* transaction);
    // Replays the non-consumable products bought before as restored transactions, then reports
    // the restore finished.
    void RestoreCompletedTransactions();
    // The transactions not finished yet, oldest first.
    std::vector<PaymentTransaction*> Transactions() const;
};
} // namespace Kits
} // namespace Plinth
