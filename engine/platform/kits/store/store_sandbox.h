#pragma once

// The store kit on a machine with no store: products come from the content pack, a payment asks
// the player in a dialog ("No" fails it as cancelled, "Yes" buys it), and what has been bought is
// kept in "sandbox/store.json" under the documents folder until the game finishes it, so a
// purchase outlives a crash. The run's answers (--platform-sandbox, member "store") can buy,
// cancel, fail or defer without asking, take the receipt away, call products invalid, name the
// installed applications and fail product pages. Main thread only.

#include "engine/platform/kits/store/payment_queue.h"
#include "engine/platform/kits/store/products_request.h"

#include <json/value.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Plinth
{
namespace Kits
{
struct StoreAnswers
{
    // "ask", "buy", "cancel", "fail" (error 0) or "defer".
    std::string purchase = "ask";
    bool appReceipt = true;
    std::vector<std::string> invalidProducts;
    // URL schemes of the applications installed.
    std::vector<std::string> installedApps;
    // "load" or "fail".
    std::string productPage = "load";
};

// The answers in the member; wrong types and unknown words are logged and give the defaults.
StoreAnswers ReadStoreAnswers(const Json::Value& member);

// One bought transaction as the sandbox keeps it; its JSON text is the transaction's receipt.
struct StoreRecord
{
    std::string transactionIdentifier;
    std::string productIdentifier;
    int quantity = 1;
};

struct StoreState
{
    static constexpr uint64_t c_firstIdentifier = 1000000001;

    uint64_t nextIdentifier = c_firstIdentifier;
    // Bought and not finished yet, oldest first.
    std::vector<StoreRecord> unfinished;
    // The non-consumables bought, which a restore replays.
    std::vector<StoreRecord> owned;
};

// "store.json": false for anything but the sandbox's own shape.
bool ParseStoreState(const std::string& text, StoreState& state);
std::string WriteStoreState(const StoreState& state);
std::string RecordText(const StoreRecord& record);
// "store_products.json": false for anything but an object with a "products" array of whole entries.
bool ParseStoreProducts(const std::string& text, std::vector<Product>& products);

class StoreSandbox
{
public:
    static StoreSandbox& Get();

    // The run's answers are read at first use unless set here.
    void SetAnswers(const StoreAnswers& answers);
    const StoreAnswers& GetAnswers();
    // The content pack's products are read at first use unless set here.
    void SetProducts(std::vector<Product> products);
    const Product* FindProduct(const std::string& identifier);
    // Forgets everything held in memory (queue, observers, answers, products), as a new launch
    // would: the next use reads the files again. Waiting answers are dropped. For tests.
    void Reset();

    // The payment queue's share.
    void AddObserver(IPaymentTransactionObserver* observer);
    void RemoveObserver(IPaymentTransactionObserver* observer);
    void AddPayment(const Payment& payment);
    void Finish(PaymentTransaction* transaction);
    void Restore();
    std::vector<PaymentTransaction*> Transactions();
    // The application receipt: every transaction bought that the sandbox still keeps.
    bool AppReceipt(std::string& bytes);

private:
    enum class Outcome
    {
        Buy,
        Cancel,
        Fail,
        Defer,
    };
    struct DialogAnswer;

    StoreSandbox() = default;
    void EnsureLoaded();
    void Save();
    void Settle(uint64_t serial, Outcome outcome);
    PaymentTransaction* FindSerial(uint64_t serial);
    // Tells the observers at the next pump of the transactions still held then.
    void Notify(std::vector<uint64_t> serials);
    std::string NextIdentifier();

    bool m_loaded = false;
    bool m_answersSet = false;
    bool m_productsSet = false;
    StoreAnswers m_answers;
    std::vector<Product> m_products;
    StoreState m_state;
    std::string m_folder;
    std::vector<std::unique_ptr<PaymentTransaction>> m_queue;
    // Finished transactions live until the next pump: an observer may still hold the list.
    std::vector<std::unique_ptr<PaymentTransaction>> m_finished;
    std::vector<IPaymentTransactionObserver*> m_observers;
    uint64_t m_nextSerial = 1;
    // Raised by Reset, so answers posted before it find nothing.
    uint64_t m_generation = 0;
};
} // namespace Kits
} // namespace Plinth
