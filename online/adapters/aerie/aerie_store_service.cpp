/*
 * Turns the client's catalogue into engine store items and carries a purchase from the caller's
 * request to its end callback. Items are made at the first lookup and kept by reference id, so
 * later lookups of an id give the same object. A purchase goes from its deliverables to the
 * service, and the listener's notifications then move it through begin, outcome and end, all on
 * the one record in m_flow. For real money the order travels to the platform's purchase service
 * inside a PlatformPurchase, whose Finish brings the answer back to the client's purchase system.
 * Initialise has to succeed first, since it attaches the listener.
 */
#include "online/adapters/aerie/aerie_store_service.h"

#include "engine/core/string_table.h"
#include "engine/core/translated_string.h"
#include "engine/platform/dialog.h"
#include "engine/services/service_manager.h"
#include "engine/services/user.h"
#include "engine/ui/core/user_interface_manager.h"
#include "online/adapters/aerie/provider_aerie.h"
#include "online/adapters/aerie_value.h"
#include "online/client/state/static_data_systems.h"
#include "online/client/state/user_state.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace Plinth
{
namespace
{
bool IsEmptyText(const char* text)
{
    return text == nullptr || *text == '\0';
}

// Null matches nothing, not even another null, so an item without a payment id or a service
// without a name is never taken for a match.
bool SameText(const char* a, const char* b)
{
    return a != nullptr && b != nullptr && std::strcmp(a, b) == 0;
}

// Null without a purchase aggregate, so callers test the result before use.
IPurchaseService* PurchaseServiceForCurrency(const char* currency)
{
    IPurchaseServiceAggregate* purchases = ServiceManager::GetInstance()->GetServiceAggregate<IPurchaseService>();
    return purchases != nullptr ? purchases->FindServiceForCurrency(currency) : nullptr;
}

// The text of the key in the online service's table; the key itself while the table has none.
std::string StoreText(const char* key)
{
    StringTable* table = UserInterfaceManager::GetInstance().GetStringTable(AerieStoreService::c_stringTable);
    const StringTableData::StringEntry* entry = table != nullptr ? table->GetString(key).GetValue() : nullptr;
    // An entry without text falls back to the key as well. The result is a copy and does not
    // depend on the table afterwards.
    return entry != nullptr && entry->text != nullptr ? entry->text : key;
}

void DialogClosed(int) {}
} // namespace

// Payment methods.

int AeriePaymentMethod::GetCurrencyCount() const
{
    return static_cast<int>(m_method->GetCurrencyCount());
}

const char* AeriePaymentMethod::GetCurrency(int index) const
{
    return m_method->GetCurrency(index);
}

bool AeriePaymentMethod::GetAmountNeeded(const char* currency, double& amount) const
{
    return m_method->GetAmountNeeded(currency, amount);
}

// Items.

AerieStoreItem::AerieStoreItem(AerieStoreService* store, Aerie::StrongPtr<Aerie::CatalogueItem> item)
    : m_store(store), m_item(std::move(item))
{
    // The methods are filled in here so that a new item can be priced and bought without a
    // separate refresh.
    Refresh();
}

// Rebuilds the current list in the catalogue's order and reuses the wrapper of each method already
// seen. If the catalogue goes from A, B to B, C, the list becomes the old wrapper of B and a new
// one for C, while m_made holds A, B and C.
void AerieStoreItem::Refresh()
{
    // Only plain pointers are dropped here; the wrappers themselves belong to m_made.
    m_methods.clear();
    for (const Aerie::StrongPtr<Aerie::PaymentMethod>& method : m_item->GetPaymentMethods())
    {
        // Methods are matched by address. That works because each wrapper holds its method with a
        // strong pointer, so the address of a replaced method can't be taken by a new one.
        const auto kept = std::find_if(m_made.begin(), m_made.end(), [&](const std::unique_ptr<AeriePaymentMethod>& made) {
            return made->GetAerieMethod() == method.Get();
        });
        if (kept != m_made.end())
        {
            m_methods.push_back(kept->get());
            continue;
        }
        // The wrappers sit behind unique_ptr, so m_made can grow and move its elements while the
        // pointers in m_methods stay good.
        m_made.push_back(std::make_unique<AeriePaymentMethod>(Aerie::StrongPtr<Aerie::IPaymentMethod>(method.Get())));
        m_methods.push_back(m_made.back().get());
    }
}

// An index below zero or past the end gives null. An index holds only until the next Refresh,
// which may reorder the list.
const IPaymentMethod* AerieStoreItem::GetPaymentMethod(int index) const
{
    return index >= 0 && index < GetPaymentMethodCount() ? m_methods[static_cast<size_t>(index)] : nullptr;
}

// The argument is only compared, not read, so null or another item's method simply gives null. So
// does a method that a refresh has replaced: its wrapper still exists, but it can no longer be
// used to buy.
Aerie::IPaymentMethod* AerieStoreItem::AerieMethodOf(const IPaymentMethod* method) const
{
    for (const AeriePaymentMethod* own : m_methods)
    {
        if (own == method)
            return own->GetAerieMethod();
    }
    return nullptr;
}

SmartConstValue AerieStoreItem::GetMetaData() const
{
    return SmartConstValue(new AerieValue(m_item->GetMetaData()));
}

// Picks the method that covers the longest unbroken run of the given currencies, counted from the
// first. For gems, coins, keys, a method that takes only coins and keys scores 0 and one that
// takes gems scores 1, so the order of the list is a preference. On a tie the earlier method
// stays; if no method takes the first currency the result is null.
const AeriePaymentMethod* AerieStoreItem::GetPaymentMethodForCurrencies(const char* const* currencies, int count) const
{
    const AeriePaymentMethod* best = nullptr;
    int longest = 0;
    for (const AeriePaymentMethod* method : m_methods)
    {
        int run = 0;
        double amount = 0.0;
        // The count is tested first so that the array isn't read past its end.
        while (run < count && method->GetAmountNeeded(currencies[run], amount))
            ++run;
        if (run > longest)
        {
            longest = run;
            best = method;
        }
    }
    return best;
}

void AerieStoreItem::GetDisplayCost(const char* currency, const IPurchaseService::DisplayCostCallback& callback) const
{
    // The empty test has to come first, as strcmp can't take null.
    if (IsEmptyText(currency) || std::strcmp(currency, AerieStoreService::c_realCurrency) == 0)
    {
        // Without a service the callback still runs, with a null cost, so a caller waiting for the
        // price goes on.
        if (IPurchaseService* service = PurchaseServiceForCurrency(currency))
            service->GetDisplayCost(this, callback);
        else
            callback(nullptr, this, nullptr);
        return;
    }
    const AeriePaymentMethod* first = m_methods.empty() ? nullptr : m_methods.front();
    const char* firstCurrency = first != nullptr ? first->GetCurrency(0) : nullptr;
    double amount = 0.0;
    // An item with no methods, or whose first method names no currency or no amount for it,
    // reports a null cost.
    if (firstCurrency == nullptr || !first->GetAmountNeeded(firstCurrency, amount))
    {
        callback(nullptr, this, nullptr);
        return;
    }
    char text[64];
    // An amount of 250 becomes "250.000000". The text lives on this stack frame, so a callback
    // that wants it later must copy it.
    std::snprintf(text, sizeof(text), "%f", amount);
    callback(nullptr, this, text);
}

// Null when there is no purchase system, the provider has no client user for this one, or the
// client makes no preview. The new object passes to the caller and nothing here keeps it; it holds
// plain pointers to the service and this item, so it must not be used after the service is gone.
IStorePurchaseDeliverables* AerieStoreItem::GenerateDeliverables(User* user) const
{
    Aerie::PurchaseSystem* purchases = m_store->GetPurchaseSystem();
    const Aerie::StrongPtr<Aerie::User> aerieUser = m_store->GetProvider()->AerieUserOf(user);
    if (purchases == nullptr || aerieUser.Get() == nullptr)
        return nullptr;
    Aerie::StrongPtr<Aerie::PurchaseDeliverables> deliverables =
        Aerie::StrongPtr<Aerie::PurchaseDeliverables>::Adopt(purchases->CreateDeliverables(aerieUser.Get(), m_item.Get()));
    if (deliverables.Get() == nullptr)
        return nullptr;
    return new AerieStorePurchaseDeliverables(m_store, this, std::move(deliverables));
}

// An empty id is turned into null, so callers have one case to test for "no id with this
// provider".
const char* AerieStoreItem::GetPaymentProvidersId(const char* provider) const
{
    const char* id = m_item->GetPaymentProvidersId(provider);
    return IsEmptyText(id) ? nullptr : id;
}

void AerieStorePurchaseDeliverables::Purchase(User*, const IPaymentMethod* method, const BeginCallback& begin,
                                              const EndCallback& end)
{
    // The preview was made for its user: the order is that user's.
    m_store->Purchase(*m_item, m_deliverables.Get(), method, begin, end);
}

// The client's purchase system tells the service how the flow goes.

class AerieStoreService::Listener : public AerieServiceListener<Aerie::IPurchaseListener, AerieStoreService>
{
public:
    using AerieServiceListener::AerieServiceListener;

    void OnInvokePlatformPurchase(Aerie::IPurchase* order) override
    {
        Tell(&AerieStoreService::InvokePlatformPurchase, order);
    }
    void OnFinishPlatformTransaction(const char* store, const char* identifier, const char*) override
    {
        Tell(&AerieStoreService::FinishPlatformTransaction, store, identifier);
    }
    void OnPurchaseSucceeded(Aerie::IPurchase*, const char* code) override
    {
        // This only records the result; the caller hears it when the flow ends. The casts give the
        // arguments the exact types that Outcome takes.
        Tell(&AerieStoreService::Outcome, int(PURCHASE_SUCCEEDED), code, static_cast<const char*>(nullptr));
    }
    void OnPurchaseUnsuccessful(Aerie::IPurchase*, const char* code, const char* message) override
    {
        // Only this exact code counts as the user's own cancellation. Any other code, or none, is
        // a failure.
        const int result = SameText(code, "AERIE_PURCHASE_CANCELLED") ? PURCHASE_CANCELLED : PURCHASE_FAILED;
        Tell(&AerieStoreService::Outcome, result, code, message);
    }
    void OnPurchaseDeferred(Aerie::IPurchase*, const char* code) override
    {
        Tell(&AerieStoreService::Outcome, int(PURCHASE_DEFERRED), code, static_cast<const char*>(nullptr));
    }
    // The order isn't passed on: with a single flow at a time, m_flow already says which purchase
    // is meant.
    void OnPurchaseBeginFlow(Aerie::IPurchase*) override { Tell(&AerieStoreService::BeginFlow); }
    void OnPurchaseEndFlow(Aerie::IPurchase*) override { Tell(&AerieStoreService::EndFlow); }
};

// What the platform's purchase service is handed: it reports the payment's outcome to the order,
// then lets itself go. It outlives neither the order nor, safely, the service.
class AerieStoreService::PlatformPurchase : public IStorePurchase
{
public:
    // Takes the service's shared handle but keeps it weakly, so a payment that is still waiting
    // doesn't hold the handle alive and can tell when the service has gone.
    PlatformPurchase(const std::shared_ptr<AerieStoreService*>& service, Aerie::IPurchase* order,
                     const IStoreItem* item)
        : m_service(service), m_order(order), m_item(item)
    {
    }

    // The item belongs to the service's map, so once the service is gone the pointer may no longer
    // be handed out.
    const IStoreItem* GetItem() const override
    {
        return m_service.expired() ? nullptr : m_item;
    }
    // Must be called once only, on an object made with new: the object deletes itself at the end,
    // and the platform's service may not touch it afterwards. If the service has gone meanwhile,
    // the answer is dropped but the object is still freed.
    void Finish(int result, const char* provider, const char* identifier, const char* receipt) override
    {
        const std::shared_ptr<AerieStoreService*> service = m_service.lock();
        Aerie::PurchaseSystem* purchases = service != nullptr ? (*service)->GetPurchaseSystem() : nullptr;
        if (purchases != nullptr)
        {
            // A success counts only with both an identifier and a receipt. Success with an empty
            // receipt becomes CancelPurchase(order, true), a platform failure; PURCHASE_CANCELLED
            // becomes CancelPurchase(order, false), the user's choice.
            if (result == PURCHASE_SUCCEEDED && !IsEmptyText(identifier) && !IsEmptyText(receipt))
                purchases->FinishPurchase(m_order.Get(), provider, identifier, receipt);
            else
                purchases->CancelPurchase(m_order.Get(), result != PURCHASE_CANCELLED);
        }
        delete this;
    }

private:
    std::weak_ptr<AerieStoreService*> m_service;
    // A strong pointer, because the platform may answer long after the call that handed over the
    // order has returned.
    Aerie::StrongPtr<Aerie::IPurchase> m_order;
    const IStoreItem* m_item;
};

// The service.

AerieStoreService::AerieStoreService(Provider_Aerie* provider)
    : m_provider(provider), m_self(std::make_shared<AerieStoreService*>(this))
{
}

AerieStoreService::~AerieStoreService()
{
    // Listening stops before any member is destroyed, so no notification reaches a half-destroyed
    // service. Then m_self, declared last, goes first, and waiting platform purchases see it
    // expired before the items are freed.
    Listener::StopListening(m_listener, GetPurchaseSystem());
}

const AsciiString& AerieStoreService::GetProviderName() const
{
    return AerieProviderName();
}

bool AerieStoreService::Initialise()
{
    // The listener is attached only if the base class succeeds, and the service counts as
    // initialised only if both do.
    return IStoreService::Initialise() && Listener::Listen(m_listener, this, GetPurchaseSystem());
}

// Asked for at each use and not cached; null while the provider has no client, which callers must
// allow for.
Aerie::PurchaseSystem* AerieStoreService::GetPurchaseSystem() const
{
    Aerie::Client* client = m_provider->GetClient();
    return client != nullptr ? client->GetPurchaseSystem().Get() : nullptr;
}

// Every lookup that returns an item ends here. Being const, it fills the mutable map as it goes.
AerieStoreItem* AerieStoreService::ItemOf(const char* referenceId) const
{
    Aerie::Client* client = m_provider->GetClient();
    Aerie::CatalogueSystem* catalogue = client != nullptr ? client->GetCatalogueSystem() : nullptr;
    if (catalogue == nullptr || referenceId == nullptr)
        return nullptr;
    const auto kept = m_items.find(std::string_view(referenceId));
    Aerie::CatalogueItem* entry = catalogue->FindItem(referenceId);
    if (kept != m_items.end())
    {
        // A new static-data set updates entries in place: the kept item follows its methods.
        if (entry != nullptr && kept->second->GetCatalogueItem() == entry)
            kept->second->Refresh();
        // An id that has left the catalogue gives null, but its item stays in the map, so pointers
        // handed out earlier remain valid.
        return entry != nullptr ? kept->second.get() : nullptr;
    }
    if (entry == nullptr)
        return nullptr;
    auto made = std::make_unique<AerieStoreItem>(const_cast<AerieStoreService*>(this),
                                                 Aerie::StrongPtr<Aerie::CatalogueItem>(entry));
    // Taken before the move, which leaves made empty.
    AerieStoreItem* item = made.get();
    m_items.emplace(referenceId, std::move(made));
    return item;
}

int AerieStoreService::GetItemCount() const
{
    Aerie::Client* client = m_provider->GetClient();
    Aerie::CatalogueSystem* catalogue = client != nullptr ? client->GetCatalogueSystem() : nullptr;
    return catalogue != nullptr ? static_cast<int>(catalogue->GetItemCount()) : 0;
}

IStoreItem* AerieStoreService::GetItem(int index) const
{
    Aerie::Client* client = m_provider->GetClient();
    Aerie::CatalogueSystem* catalogue = client != nullptr ? client->GetCatalogueSystem() : nullptr;
    const Aerie::StrongPtr<Aerie::CatalogueItem> entry =
        Aerie::StrongPtr<Aerie::CatalogueItem>::Adopt(catalogue != nullptr ? catalogue->GetItem(index) : nullptr);
    // The entry is looked up again by its id, so an index and a name lead to the same store item.
    return entry.Get() != nullptr ? ItemOf(entry->GetReferenceId()) : nullptr;
}

IStoreItem* AerieStoreService::GetItem(const char* name) const
{
    return ItemOf(name);
}

int AerieStoreService::GetItemCountForGroup(const char* group) const
{
    Aerie::Client* client = m_provider->GetClient();
    Aerie::CatalogueSystem* catalogue = client != nullptr ? client->GetCatalogueSystem() : nullptr;
    const Aerie::StrongPtr<Aerie::ItemGroup> found =
        Aerie::StrongPtr<Aerie::ItemGroup>::Adopt(catalogue != nullptr ? catalogue->GetItemGroup(group) : nullptr);
    return found.Get() != nullptr ? static_cast<int>(found->GetItemCount()) : 0;
}

IStoreItem* AerieStoreService::GetItemForGroup(const char* group, int index) const
{
    Aerie::Client* client = m_provider->GetClient();
    Aerie::CatalogueSystem* catalogue = client != nullptr ? client->GetCatalogueSystem() : nullptr;
    const Aerie::StrongPtr<Aerie::ItemGroup> found =
        Aerie::StrongPtr<Aerie::ItemGroup>::Adopt(catalogue != nullptr ? catalogue->GetItemGroup(group) : nullptr);
    // The group holds ids, not items. An id that the catalogue lacks gives null, so a caller
    // walking a group must test each result.
    return found.Get() != nullptr ? ItemOf(found->GetItemId(index)) : nullptr;
}

int AerieStoreService::GetItemGroupCount() const
{
    Aerie::Client* client = m_provider->GetClient();
    Aerie::CatalogueSystem* catalogue = client != nullptr ? client->GetCatalogueSystem() : nullptr;
    return catalogue != nullptr ? static_cast<int>(catalogue->GetItemGroupCount()) : 0;
}

// Walks the catalogue in order and returns the first match. The walk makes store items for the
// entries it passes, so the first search also fills the map.
IStoreItem* AerieStoreService::FindItemByPaymentProvidersId(const char* provider, const char* id) const
{
    if (IsEmptyText(provider) || IsEmptyText(id))
        return nullptr;
    for (int i = 0; i < GetItemCount(); ++i)
    {
        IStoreItem* item = GetItem(i);
        if (item != nullptr && SameText(item->GetPaymentProvidersId(provider), id))
            return item;
    }
    return nullptr;
}

// Every game currency in the method must be covered. For 100 coins and 5 gems, balances of 100 and
// 4 give false, and 100 and 5 give true. The price comes from the method alone; the item is only
// checked for null. A method that asks only for real money gives true.
bool AerieStoreService::CanAfford(User* user, IStoreItem* item, const IPaymentMethod* method) const
{
    Aerie::Client* client = m_provider->GetClient();
    Aerie::CurrencySystem* currencies = client != nullptr ? client->GetCurrencySystem() : nullptr;
    const Aerie::StrongPtr<Aerie::User> aerieUser = m_provider->AerieUserOf(user);
    if (currencies == nullptr || aerieUser.Get() == nullptr || item == nullptr || method == nullptr)
        return false;
    const Aerie::StrongPtr<Aerie::UserBank> bank =
        Aerie::StrongPtr<Aerie::UserBank>::Adopt(currencies->GetUserBank(aerieUser.Get()));
    for (int i = 0; i < method->GetCurrencyCount(); ++i)
    {
        const char* currency = method->GetCurrency(i);
        double amount = 0.0;
        // Money is the platform's to take: only the game's own currencies are counted.
        if (SameText(currency, c_realCurrency) || !method->GetAmountNeeded(currency, amount))
            continue;
        // A balance equal to the amount is enough. A user without a bank can't pay in any game
        // currency.
        if (bank.Get() == nullptr || bank->GetBalance(currency) < amount)
            return false;
    }
    return true;
}

void AerieStoreService::UnsolicitedReceipt(const char* reference, const char* provider, const char* identifier,
                                           const char* receipt)
{
    Aerie::PurchaseSystem* purchases = GetPurchaseSystem();
    const Aerie::StrongPtr<Aerie::User> user = m_provider->AerieUserOf(ServiceManager::GetDefaultUser());
    if (purchases == nullptr || user.Get() == nullptr || IsEmptyText(reference))
        return;
    // Only the reference is required. A missing provider, identifier or receipt reaches the client
    // as an empty string, not as null.
    purchases->UnsolicitedReceipt(user.Get(), reference, provider != nullptr ? provider : "",
                                  identifier != nullptr ? identifier : "", receipt != nullptr ? receipt : "");
}

void AerieStoreService::EnableUnsolicitedCallbacks()
{
    if (Aerie::PurchaseSystem* purchases = GetPurchaseSystem())
        purchases->EnableUnsolicitedCallbacks();
}

void AerieStoreService::DisableUnsolicitedCallbacks()
{
    if (Aerie::PurchaseSystem* purchases = GetPurchaseSystem())
        purchases->DisableUnsolicitedCallbacks();
}

int AerieStoreService::GetPendingPurchaseCount() const
{
    Aerie::PurchaseSystem* purchases = GetPurchaseSystem();
    return purchases != nullptr ? purchases->GetPendingPurchaseCount() : 0;
}

// Purchases.

void AerieStoreService::Purchase(const AerieStoreItem& item, Aerie::PurchaseDeliverables* deliverables,
                                 const IPaymentMethod* method, const IStorePurchaseDeliverables::BeginCallback& begin,
                                 const IStorePurchaseDeliverables::EndCallback& end)
{
    Aerie::PurchaseSystem* purchases = GetPurchaseSystem();
    if (m_flow.m_active || purchases == nullptr)
    {
        // The refused caller's callback is called directly and its answer ignored. m_flow is left
        // alone, as it may belong to the purchase still running.
        end(PURCHASE_FAILED, nullptr, nullptr);
        return;
    }
    // The record must be complete before the client is called, since notifications can arrive
    // inside that call and are ignored while m_active is false. The reset also clears the last
    // purchase's error and sets the result back to PURCHASE_FAILED.
    m_flow = Flow();
    m_flow.m_active = true;
    m_flow.m_begin = begin;
    m_flow.m_end = end;
    // A purchase in the game's currencies runs its whole flow inside this call.
    const Aerie::StrongPtr<Aerie::IPurchase> order =
        Aerie::StrongPtr<Aerie::IPurchase>::Adopt(purchases->Purchase(deliverables, item.AerieMethodOf(method)));
    // Refused before any flow began (no method of the item's, or the client's own order in flow):
    // the caller still hears its end.
    if (m_flow.m_active && !m_flow.m_begun && order.Get() == nullptr)
        EndFlow();
}

void AerieStoreService::BeginFlow()
{
    if (!m_flow.m_active || m_flow.m_begun)
        return;
    // Set before the callback runs, so a repeated notification can't call it twice in one flow.
    m_flow.m_begun = true;
    if (!m_flow.m_begin.IsEmpty())
        m_flow.m_begin();
}

// Stores the result until EndFlow; a later outcome in the same flow replaces an earlier one. The
// texts are copied, so they need not outlive the notification. A flow that ends without any
// outcome reports PURCHASE_FAILED.
void AerieStoreService::Outcome(int result, const char* key, const char* detail)
{
    if (!m_flow.m_active)
        return;
    m_flow.m_result = result;
    m_flow.m_errorKey = key != nullptr ? key : "";
    m_flow.m_errorDetail = detail != nullptr ? detail : "";
}

void AerieStoreService::EndFlow()
{
    // A second end notification finds no active flow and does nothing, so a purchase's end
    // callback runs once.
    if (!m_flow.m_active)
        return;
    // The end callback may start the next purchase: this one is over first.
    const Flow flow = m_flow;
    m_flow = Flow();
    // The caller decides by its return value whether the error dialog appears. Empty texts are
    // passed as null, and the others are valid only during the callback, as they point into the
    // local copy.
    const bool showError = flow.m_end(flow.m_result, flow.m_errorKey.empty() ? nullptr : flow.m_errorKey.c_str(),
                                      flow.m_errorDetail.empty() ? nullptr : flow.m_errorDetail.c_str());
    if (showError)
        ShowErrorDialog(flow.m_errorKey);
}

void AerieStoreService::ShowErrorDialog(const std::string& key) const
{
    const std::string title = StoreText(c_dialogTitleKey);
    // Without a key the dialog has an empty message. A key that the table lacks is shown as it
    // stands.
    const std::string message = key.empty() ? std::string() : StoreText(key.c_str());
    const std::string ok = StoreText(c_okKey);
    DialogManager::GetInstance()->NewDialogWithText(title.c_str(), message.c_str(), ok.c_str(),
                                                    Delegate1<void, int>(&DialogClosed), true);
}

void AerieStoreService::InvokePlatformPurchase(Aerie::IPurchase* order)
{
    Aerie::PurchaseSystem* purchases = GetPurchaseSystem();
    if (order == nullptr || purchases == nullptr)
        return;
    IPurchaseService* platform = PurchaseServiceForCurrency(c_realCurrency);
    Aerie::IStoreItem* entry = order->GetItem();
    // The order carries the client's own item; its id leads back to the engine's item, which is
    // what the platform's service works with.
    const AerieStoreItem* item = entry != nullptr ? ItemOf(entry->GetReferenceId()) : nullptr;
    if (platform == nullptr || item == nullptr)
    {
        // Nothing can take the money: the order ends as a platform failure.
        purchases->CancelPurchase(order, true);
        return;
    }
    // Nothing is kept here: the object frees itself when the platform calls Finish. Until then the
    // flow stays active and further purchases are refused, unless the client ends it earlier.
    platform->Purchase(new PlatformPurchase(m_self, order, item));
}

void AerieStoreService::FinishPlatformTransaction(const char* store, const char* identifier)
{
    IPurchaseServiceAggregate* purchases = ServiceManager::GetInstance()->GetServiceAggregate<IPurchaseService>();
    if (purchases == nullptr || IsEmptyText(identifier))
        return;
    // The first service whose provider name equals the store's finishes the transaction. With no
    // match, or a null store, nothing happens.
    for (int i = 0; i < purchases->GetServiceCount(); ++i)
    {
        IPurchaseService* service = static_cast<IPurchaseService*>(purchases->GetServiceAt(i));
        if (service != nullptr && SameText(service->GetPaymentProviderName(), store))
        {
            service->FinishTransaction(identifier);
            return;
        }
    }
}
} // namespace Plinth
