/*
 * Simulates a store. AddPayment queues a transaction, and the configured answer or a dialog button
 * leads to Settle, which moves it to its next state, records a purchase on disk and has Notify
 * tell the observers from the main queue. Finish takes it out of the queue and the saved state; a
 * purchase that was not finished comes back through EnsureLoaded in the next run. Posted work and
 * dialogs refer to transactions by serial and carry the m_generation they began under, so finished
 * transactions and a Reset are noticed. PaymentQueue and MainBundle hold no state and forward to
 * the one StoreSandbox.
 */
#include "engine/platform/kits/store/store_sandbox.h"

#include "engine/core/delegate.h"
#include "engine/platform/dialog.h"
#include "engine/platform/kits/defaults/number_formatter.h"
#include "engine/platform/kits/sandbox/main_queue.h"
#include "engine/platform/kits/sandbox/sandbox_answers.h"
#include "engine/platform/kits/sandbox/sandbox_folders.h"
#include "engine/platform/kits/store/main_bundle.h"
#include "engine/platform/linux/application.h"
#include "engine/platform/platform_log.h"

#include <json/writer.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace Plinth
{
namespace Kits
{
namespace
{
const char c_kit[] = "store";
const char c_stateFile[] = "store.json";
const char c_receiptFile[] = "app_receipt";
// Product identifiers and titles longer than this are not the content's.
constexpr size_t c_maxText = 256;
// More records than this are not a file the sandbox wrote.
constexpr Json::ArrayIndex c_maxRecords = 100000;

// Twenty digits is the length of the largest 64-bit value, 18446744073709551615. A larger number
// of that length still passes, and strtoull then gives the maximum.
bool IsDigits(const std::string& text)
{
    return !text.empty() && text.size() <= 20 &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool IsShortText(const Json::Value& value)
{
    return value.isString() && !value.asString().empty() && value.asString().size() <= c_maxText;
}

bool ReadRecord(const Json::Value& value, StoreRecord& record)
{
    // Types are tested before the values are converted, and a quantity under 1 is refused. The
    // const lookup gives null for a missing key, which fails its test.
    if (!value.isObject() || !value["transactionIdentifier"].isString() || !IsShortText(value["productIdentifier"]) ||
        !value["quantity"].isInt() || value["quantity"].asInt() < 1)
        return false;
    record.transactionIdentifier = value["transactionIdentifier"].asString();
    record.productIdentifier = value["productIdentifier"].asString();
    record.quantity = value["quantity"].asInt();
    // A refused identifier leaves the record already filled in, so a caller must drop it on false,
    // as ReadRecords does.
    return IsDigits(record.transactionIdentifier);
}

// One bad record refuses the whole list. highest is raised, not set, so a single variable can run
// through several lists.
bool ReadRecords(const Json::Value& value, std::vector<StoreRecord>& records, uint64_t& highest)
{
    if (!value.isArray() || value.size() > c_maxRecords)
        return false;
    for (const Json::Value& element : value)
    {
        StoreRecord record;
        if (!ReadRecord(element, record))
            return false;
        highest = std::max<uint64_t>(highest, std::strtoull(record.transactionIdentifier.c_str(), nullptr, 10));
        records.push_back(std::move(record));
    }
    return true;
}

// The identifier stays text and the keys match those ReadRecord looks for; a change on one side
// makes saved files unreadable.
Json::Value RecordValue(const StoreRecord& record)
{
    Json::Value value(Json::objectValue);
    value["transactionIdentifier"] = record.transactionIdentifier;
    value["productIdentifier"] = record.productIdentifier;
    value["quantity"] = record.quantity;
    return value;
}

std::string Compact(const Json::Value& value)
{
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "";
    return Json::writeString(builder, value);
}

// A price as the content writes it: digits with at most one point.
bool ReadPrice(const Json::Value& value, double& price)
{
    if (!value.isString())
        return false;
    const std::string text = value.asString();
    // Accepts "0.99" and "5"; refuses ".5", "5.", "1.2.3", "-1" and "1e3". strtod therefore sees a
    // plain decimal number.
    if (text.empty() || text.size() > 16 || text.front() == '.' || text.back() == '.' ||
        std::count(text.begin(), text.end(), '.') > 1 ||
        !std::all_of(text.begin(), text.end(), [](char c) { return (c >= '0' && c <= '9') || c == '.'; }))
        return false;
    price = std::strtod(text.c_str(), nullptr);
    return true;
}

std::string BundleProductsPath()
{
    Linux::Application* application = Linux::Application::GetShared();
    return application != nullptr ? application->GetBundlePath() + "/sandbox/store_products.json" : std::string();
}
} // namespace

StoreAnswers ReadStoreAnswers(const Json::Value& member)
{
    StoreAnswers answers;
    if (!member.isNull() && !member.isObject())
        PlatformLog("Sandbox answers: \"store\" is not an object; the defaults are used");
    answers.purchase = AnswerString(member, c_kit, "purchase", "ask");
    // AddPayment treats a word without a branch of its own as "ask", so one added here needs a
    // branch there.
    const char* const purchases[] = {"ask", "buy", "cancel", "fail", "defer"};
    if (std::find(std::begin(purchases), std::end(purchases), answers.purchase) == std::end(purchases))
    {
        PlatformLog("Sandbox answers: \"store\" \"purchase\" is not one of ask, buy, cancel, fail, defer; "
                    "the default is used");
        answers.purchase = "ask";
    }
    answers.appReceipt = AnswerBool(member, c_kit, "appReceipt", true);
    answers.invalidProducts = AnswerStrings(member, c_kit, "invalidProducts");
    answers.installedApps = AnswerStrings(member, c_kit, "installedApps");
    answers.productPage = AnswerString(member, c_kit, "productPage", "load");
    if (answers.productPage != "load" && answers.productPage != "fail")
    {
        PlatformLog("Sandbox answers: \"store\" \"productPage\" is not load or fail; the default is used");
        answers.productPage = "load";
    }
    return answers;
}

// Reads into a local state and replaces the caller's at the end, so a refused text changes
// nothing. A missing list is refused as well, since null is not an array.
bool ParseStoreState(const std::string& text, StoreState& state)
{
    Json::Value root;
    if (!ParseSandboxJson(text, root) || !root.isObject() || !root["nextIdentifier"].isUInt64())
        return false;
    StoreState read;
    // Runs through both lists to find the largest identifier in use. A stored counter of 7 beside
    // a record "9" is raised to at least 10; at UINT64_MAX the + 1 is skipped because it would
    // wrap to 0.
    uint64_t highest = 0;
    if (!ReadRecords(root["unfinished"], read.unfinished, highest) || !ReadRecords(root["owned"], read.owned, highest))
        return false;
    // A counter behind the identifiers it handed out would hand one out again.
    read.nextIdentifier = std::max<uint64_t>({root["nextIdentifier"].asUInt64(), StoreState::c_firstIdentifier,
                                              highest == UINT64_MAX ? highest : highest + 1});
    state = std::move(read);
    return true;
}

std::string WriteStoreState(const StoreState& state)
{
    Json::Value root(Json::objectValue);
    root["nextIdentifier"] = Json::UInt64(state.nextIdentifier);
    // Set even when there is nothing to append: without the array the key would be missing and
    // ParseStoreState would refuse the file.
    root["unfinished"] = Json::Value(Json::arrayValue);
    for (const StoreRecord& record : state.unfinished)
        root["unfinished"].append(RecordValue(record));
    root["owned"] = Json::Value(Json::arrayValue);
    for (const StoreRecord& record : state.owned)
        root["owned"].append(RecordValue(record));
    return Compact(root);
}

// Gives a transaction's receipt. It depends on the record alone, so a purchase loaded in a later
// run has the same receipt as when it was made.
std::string RecordText(const StoreRecord& record)
{
    return Compact(RecordValue(record));
}

// All or nothing: one bad entry refuses the list and leaves products untouched. Repeated
// identifiers are accepted, and FindProduct returns the first.
bool ParseStoreProducts(const std::string& text, std::vector<Product>& products)
{
    Json::Value root;
    if (!ParseSandboxJson(text, root) || !root.isObject() || !root["products"].isArray() ||
        root["products"].size() > c_maxRecords)
        return false;
    std::vector<Product> read;
    for (const Json::Value& entry : root["products"])
    {
        Product product;
        if (!entry.isObject() || !IsShortText(entry["productIdentifier"]) || !IsShortText(entry["title"]) ||
            !ReadPrice(entry["price"], product.price) || !IsShortText(entry["priceLocale"]) ||
            !entry["consumable"].isBool())
            return false;
        product.productIdentifier = entry["productIdentifier"].asString();
        product.localizedTitle = entry["title"].asString();
        product.priceLocale = entry["priceLocale"].asString();
        product.consumable = entry["consumable"].asBool();
        read.push_back(std::move(product));
    }
    products = std::move(read);
    return true;
}

// The dialog's buttons: which transaction, and what the button makes of it.
struct StoreSandbox::DialogAnswer
{
    // A serial and not a pointer, as the transaction may be finished or reset while the dialog is
    // up.
    uint64_t serial;
    uint64_t generation;
    void operator()(int button) const
    {
        StoreSandbox& sandbox = StoreSandbox::Get();
        if (generation == sandbox.m_generation)
            sandbox.Settle(serial, button == 1 ? Outcome::Buy : Outcome::Cancel);
    }
    bool operator==(const DialogAnswer& other) const
    {
        return serial == other.serial && generation == other.generation;
    }
};

StoreSandbox& StoreSandbox::Get()
{
    static StoreSandbox s_sandbox;
    return s_sandbox;
}

void StoreSandbox::SetAnswers(const StoreAnswers& answers)
{
    m_answers = answers;
    m_answersSet = true;
}

const StoreAnswers& StoreSandbox::GetAnswers()
{
    if (!m_answersSet)
    {
        m_answers = ReadStoreAnswers(SandboxAnswers::Get().Member(c_kit));
        m_answersSet = true;
    }
    return m_answers;
}

// Marks the products as set, so the bundle's file is not read even for an empty list. Pointers
// from earlier FindProduct calls stop being valid.
void StoreSandbox::SetProducts(std::vector<Product> products)
{
    m_products = std::move(products);
    m_productsSet = true;
}

const Product* StoreSandbox::FindProduct(const std::string& identifier)
{
    if (!m_productsSet)
    {
        // Set before the read, so a file that fails is logged once and not tried again at each
        // lookup.
        m_productsSet = true;
        const std::string path = BundleProductsPath();
        std::string text;
        if (!path.empty() && (!ReadSandboxFile(path, text) || !ParseStoreProducts(text, m_products)))
            PlatformLog(("Sandbox store: the products " + path + " do not read; the store has none").c_str());
    }
    for (const Product& product : m_products)
    {
        if (product.productIdentifier == identifier)
            return &product;
    }
    return nullptr;
}

// Forgets what is in memory and leaves the files, so the next use loads them again. The
// transactions are destroyed, and pointers to them become invalid. m_nextSerial is not wound back,
// so that a serial is not reused.
void StoreSandbox::Reset()
{
    ++m_generation;
    m_loaded = false;
    m_answersSet = false;
    m_productsSet = false;
    m_answers = StoreAnswers();
    m_products.clear();
    m_state = StoreState();
    m_folder.clear();
    m_queue.clear();
    m_finished.clear();
    m_observers.clear();
}

void StoreSandbox::EnsureLoaded()
{
    if (m_loaded)
        return;
    // Set before the early returns, so a missing folder or file is not looked for again.
    m_loaded = true;
    m_folder = SandboxDocumentsFolder();
    // Without a folder the store works in memory alone: Save and the receipt are skipped.
    if (m_folder.empty())
        return;
    const std::string path = m_folder + "/" + c_stateFile;
    std::string text;
    if (!ReadSandboxFile(path, text))
        return;
    if (!ParseStoreState(text, m_state))
    {
        // Kept for a look, out of the way of the next write.
        std::rename(path.c_str(), (path + ".bad").c_str());
        PlatformLog("Sandbox store: store.json does not read; it is put aside as store.json.bad");
        m_state = StoreState();
        return;
    }
    // Saved purchases return as purchased, with the identifier and receipt they had but a new
    // serial. No observer is told here; they are found through Transactions.
    for (const StoreRecord& record : m_state.unfinished)
    {
        Payment payment{record.productIdentifier, record.quantity};
        auto transaction = std::make_unique<PaymentTransaction>(
            PaymentTransactionStatePurchased, &payment, record.transactionIdentifier, RecordText(record));
        transaction->m_serial = m_nextSerial++;
        m_queue.push_back(std::move(transaction));
    }
}

void StoreSandbox::Save()
{
    if (m_folder.empty())
        return;
    if (!WriteSandboxFile(m_folder + "/" + c_stateFile, WriteStoreState(m_state)))
        PlatformLog("Sandbox store: store.json cannot be written");
}

bool StoreSandbox::AppReceipt(std::string& bytes)
{
    // Must come first, because it is what fills in m_folder.
    EnsureLoaded();
    if (!GetAnswers().appReceipt || m_folder.empty())
        return false;
    return ReadSandboxFile(m_folder + "/" + c_receiptFile, bytes) && !bytes.empty();
}

// With the counter at 7 this returns "7" and leaves 8. Nothing is written here: the caller must
// Save, or a later run could hand out the same identifier.
std::string StoreSandbox::NextIdentifier()
{
    return std::to_string(m_state.nextIdentifier++);
}

// Looks in the queue alone, so a finished transaction gives null even while m_finished still holds
// it.
PaymentTransaction* StoreSandbox::FindSerial(uint64_t serial)
{
    for (const std::unique_ptr<PaymentTransaction>& transaction : m_queue)
    {
        if (transaction->m_serial == serial)
            return transaction.get();
    }
    return nullptr;
}

void StoreSandbox::Notify(std::vector<uint64_t> serials)
{
    const uint64_t generation = m_generation;
    MainQueue::Get().Post(
        [this, serials = std::move(serials), generation]
        {
            if (generation != m_generation)
                return;
            std::vector<PaymentTransaction*> transactions;
            // Looked up at the pump: a transaction finished since the post is left out, and the
            // others are seen in their state at that moment.
            for (uint64_t serial : serials)
            {
                if (PaymentTransaction* transaction = FindSerial(serial))
                    transactions.push_back(transaction);
            }
            if (transactions.empty())
                return;
            // A copy, because an observer may add or remove observers while being told.
            const std::vector<IPaymentTransactionObserver*> observers = m_observers;
            for (IPaymentTransactionObserver* observer : observers)
            {
                // One removed by an earlier observer's answer hears nothing more.
                if (generation == m_generation &&
                    std::find(m_observers.begin(), m_observers.end(), observer) != m_observers.end())
                    observer->UpdatedTransactions(*PaymentQueue::DefaultQueue(), transactions);
            }
        });
}

void StoreSandbox::AddObserver(IPaymentTransactionObserver* observer)
{
    EnsureLoaded();
    if (observer != nullptr && std::find(m_observers.begin(), m_observers.end(), observer) == m_observers.end())
        m_observers.push_back(observer);
}

void StoreSandbox::RemoveObserver(IPaymentTransactionObserver* observer)
{
    m_observers.erase(std::remove(m_observers.begin(), m_observers.end(), observer), m_observers.end());
}

void StoreSandbox::AddPayment(const Payment& payment)
{
    EnsureLoaded();
    auto transaction = std::make_unique<PaymentTransaction>(PaymentTransactionStatePurchasing, &payment);
    const uint64_t serial = m_nextSerial++;
    transaction->m_serial = serial;
    m_queue.push_back(std::move(transaction));
    // Posted ahead of the outcome, so that the purchasing state is queued to be heard first.
    Notify({serial});

    const Product* product = FindProduct(payment.productIdentifier);
    const std::string& purchase = GetAnswers().purchase;
    const uint64_t generation = m_generation;
    // Settling is posted so that the transaction is still purchasing when AddPayment returns.
    const auto later = [this, serial, generation](Outcome outcome)
    {
        MainQueue::Get().Post(
            [this, serial, generation, outcome]
            {
                if (generation == m_generation)
                    Settle(serial, outcome);
            });
    };
    // An unknown product fails whatever the configured answer is.
    if (product == nullptr)
        later(Outcome::Fail);
    else if (purchase == "buy")
        later(Outcome::Buy);
    else if (purchase == "cancel")
        later(Outcome::Cancel);
    else if (purchase == "fail")
        later(Outcome::Fail);
    else if (purchase == "defer")
        later(Outcome::Defer);
    else
    {
        std::string price;
        NumberFormatter::ForPrices(product->priceLocale).StringFromNumber(product->price, price);
        // Both buttons share this functor and are told apart by the index they pass. The button
        // settles the transaction directly, without the post that the other answers take.
        const DialogAnswer answer{serial, generation};
        DialogManager::GetInstance()->NewDialogWithText(
            "Sandbox purchase", (product->localizedTitle + " for " + price).c_str(), "No",
            Delegate1<void, int>(answer, &DialogAnswer::operator()), "Yes",
            Delegate1<void, int>(answer, &DialogAnswer::operator()), true);
    }
}

void StoreSandbox::Settle(uint64_t serial, Outcome outcome)
{
    PaymentTransaction* transaction = FindSerial(serial);
    // A transaction is settled once. A deferred one is no longer purchasing, so it stays deferred
    // until it is finished.
    if (transaction == nullptr || transaction->m_state != PaymentTransactionStatePurchasing)
        return;
    switch (outcome)
    {
    case Outcome::Buy:
    {
        StoreRecord record{NextIdentifier(), transaction->m_payment.productIdentifier, transaction->m_payment.quantity};
        transaction->m_state = PaymentTransactionStatePurchased;
        transaction->m_identifier = record.transactionIdentifier;
        transaction->m_receipt = RecordText(record);
        const Product* product = FindProduct(record.productIdentifier);
        // Owned records are what Restore replays, so consumables stay out. So does a product that
        // is no longer in the list.
        if (product != nullptr && !product->consumable)
            m_state.owned.push_back(record);
        // Held here until Finish removes it; a non-consumable is in both lists meanwhile.
        m_state.unfinished.push_back(record);
        // Kept before anyone hears of it: from here on the purchase outlives the process.
        Save();
        if (!m_folder.empty())
        {
            // The receipt is rebuilt from both lists at a purchase. Finish does not rewrite it, so
            // a finished consumable stays in it until the next purchase.
            Json::Value receipt(Json::objectValue);
            receipt["receipt"] = "sandbox";
            receipt["inApp"] = Json::Value(Json::arrayValue);
            for (const StoreRecord& kept : m_state.unfinished)
                receipt["inApp"].append(RecordValue(kept));
            for (const StoreRecord& kept : m_state.owned)
                receipt["inApp"].append(RecordValue(kept));
            if (!WriteSandboxFile(m_folder + "/" + c_receiptFile, Compact(receipt)))
                PlatformLog("Sandbox store: app_receipt cannot be written");
        }
        break;
    }
    // Neither this nor the two cases below use up an identifier or write to disk.
    case Outcome::Cancel:
        transaction->m_state = PaymentTransactionStateFailed;
        transaction->m_errorCode = PaymentErrorPaymentCancelled;
        break;
    case Outcome::Fail:
        transaction->m_state = PaymentTransactionStateFailed;
        transaction->m_errorCode = PaymentErrorUnknown;
        break;
    case Outcome::Defer:
        transaction->m_state = PaymentTransactionStateDeferred;
        break;
    }
    Notify({serial});
}

void StoreSandbox::Finish(PaymentTransaction* transaction)
{
    if (transaction == nullptr)
        return;
    transaction->m_finished = true;
    const auto held = std::find_if(m_queue.begin(), m_queue.end(),
                                   [&](const std::unique_ptr<PaymentTransaction>& t) { return t.get() == transaction; });
    if (held == m_queue.end())
        return;
    const std::string identifier = transaction->m_identifier;
    // Kept alive past this call, because the caller and a Notify in progress may still hold the
    // pointer. The move leaves an empty slot in m_queue for the erase to remove.
    m_finished.push_back(std::move(*held));
    m_queue.erase(held);
    const uint64_t generation = m_generation;
    // Destroys the finished transactions at a later pump; pointers to them end there.
    MainQueue::Get().Post(
        [this, generation]
        {
            if (generation == m_generation)
                m_finished.clear();
        });
    const auto kept = std::find_if(m_state.unfinished.begin(), m_state.unfinished.end(),
                                   [&](const StoreRecord& r) { return r.transactionIdentifier == identifier; });
    // A failed transaction has no identifier and a restored one has no unfinished record, so
    // finishing either writes nothing. The owned list is left alone and can be restored again.
    if (!identifier.empty() && kept != m_state.unfinished.end())
    {
        m_state.unfinished.erase(kept);
        Save();
    }
}

void StoreSandbox::Restore()
{
    EnsureLoaded();
    const uint64_t generation = m_generation;
    MainQueue::Get().Post(
        [this, generation]
        {
            if (generation != m_generation)
                return;
            std::vector<uint64_t> serials;
            for (const StoreRecord& owned : m_state.owned)
            {
                // A restored transaction gets an identifier of its own and is not added to the
                // unfinished records, so it does not come back by itself in the next run.
                StoreRecord record{NextIdentifier(), owned.productIdentifier, owned.quantity};
                Payment payment{record.productIdentifier, record.quantity};
                auto transaction = std::make_unique<PaymentTransaction>(
                    PaymentTransactionStateRestored, &payment, record.transactionIdentifier, RecordText(record));
                transaction->m_serial = m_nextSerial++;
                serials.push_back(transaction->m_serial);
                m_queue.push_back(std::move(transaction));
            }
            // With nothing owned no update is sent, but the restore is still reported finished.
            if (!serials.empty())
            {
                // The counter moved on: a later launch must not hand these identifiers out again.
                Save();
                Notify(std::move(serials));
            }
            // Heard after the restored transactions themselves.
            MainQueue::Get().Post(
                [this, generation]
                {
                    if (generation != m_generation)
                        return;
                    const std::vector<IPaymentTransactionObserver*> observers = m_observers;
                    for (IPaymentTransactionObserver* observer : observers)
                        observer->RestoreCompletedTransactionsFinished(*PaymentQueue::DefaultQueue());
                });
        });
}

// The list is a copy, so a caller can finish transactions while walking it. The pointers stay the
// sandbox's.
std::vector<PaymentTransaction*> StoreSandbox::Transactions()
{
    EnsureLoaded();
    std::vector<PaymentTransaction*> transactions;
    transactions.reserve(m_queue.size());
    for (const std::unique_ptr<PaymentTransaction>& transaction : m_queue)
        transactions.push_back(transaction.get());
    return transactions;
}

// A null payment stores a default one, which Payment() hides behind m_hasPayment. The serial stays
// 0 until the sandbox assigns one.
PaymentTransaction::PaymentTransaction(int state, const Kits::Payment* payment, const std::string& identifier,
                                       const std::string& receipt, int errorCode)
    : m_state(state), m_hasPayment(payment != nullptr), m_payment(payment != nullptr ? *payment : Kits::Payment()),
      m_identifier(identifier), m_receipt(receipt), m_errorCode(errorCode)
{
}

PaymentQueue* PaymentQueue::DefaultQueue()
{
    static PaymentQueue s_queue;
    return &s_queue;
}

void PaymentQueue::AddTransactionObserver(IPaymentTransactionObserver* observer)
{
    StoreSandbox::Get().AddObserver(observer);
}

void PaymentQueue::RemoveTransactionObserver(IPaymentTransactionObserver* observer)
{
    StoreSandbox::Get().RemoveObserver(observer);
}

void PaymentQueue::AddPayment(const Payment& payment)
{
    StoreSandbox::Get().AddPayment(payment);
}

void PaymentQueue::FinishTransaction(PaymentTransaction* transaction)
{
    StoreSandbox::Get().Finish(transaction);
}

void PaymentQueue::RestoreCompletedTransactions()
{
    StoreSandbox::Get().Restore();
}

std::vector<PaymentTransaction*> PaymentQueue::Transactions() const
{
    return StoreSandbox::Get().Transactions();
}

bool MainBundle::AppStoreReceipt(std::string& bytes)
{
    return StoreSandbox::Get().AppReceipt(bytes);
}
} // namespace Kits
} // namespace Plinth
