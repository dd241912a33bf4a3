#pragma once

// The online store: the client's catalogue as the engine's store items, and purchases through the
// client's purchase system. Items in the game's currencies are charged and granted by the client at
// once; a real-money item becomes an order the platform's purchase service (the one that takes
// "real") is asked to pay, and that service's answer goes back to the order. One purchase flows at
// a time. Main thread only.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/services/service_interfaces.h"
#include "engine/services/store_item.h"
#include "online/adapters/aerie/aerie_client_links.h"
#include "engine/core/value_handles.h"
#include "online/client/core/ref_counted.h"
#include "online/client/state/catalogue.h"
#include "online/client/store/purchase_system.h"

namespace Plinth
{
class AerieStoreService;
class Provider_Aerie;

// One way to pay for an item, over the catalogue's own.
class AeriePaymentMethod : public IPaymentMethod
{
public:
    explicit AeriePaymentMethod(Aerie::StrongPtr<Aerie::IPaymentMethod> method) : m_method(std::move(method)) {}

    int GetCurrencyCount() const override;
    const char* GetCurrency(int index) const override;
    bool GetAmountNeeded(const char* currency, double& amount) const override;

    Aerie::IPaymentMethod* GetAerieMethod() const { return m_method.Get(); }

private:
    Aerie::StrongPtr<Aerie::IPaymentMethod> m_method;
};

// A catalogue entry. It lives as long as the store service; its payment methods follow each new
// static-data set, and those it handed out before stay valid.
class AerieStoreItem : public IStoreItem
{
public:
    AerieStoreItem(AerieStoreService* store, Aerie::StrongPtr<Aerie::CatalogueItem> item);

    const char* GetReferenceId() const override { return m_item->GetReferenceId(); }
    const char* GetName() const override { return m_item->GetName(); }
    int GetPaymentMethodCount() const override { return static_cast<int>(m_methods.size()); }
    const IPaymentMethod* GetPaymentMethod(int index) const override;
    // "real", null or empty: what the purchase service of that currency answers (null without
    // one); any other currency: the first method's first amount with six decimals, at once.
    void GetDisplayCost(const char* currency, const IPurchaseService::DisplayCostCallback& callback) const override;
    IStorePurchaseDeliverables* GenerateDeliverables(User* user) const override;
    const char* GetPaymentProvidersId(const char* provider) const override;
    const char* GetFacebookOpenGraphObjectId() const override { return m_item->GetFacebookOpenGraphObjectId(); }

    int GetTagCount() const override { return static_cast<int>(m_item->GetTagCount()); }
    const char* GetTag(int index) const override { return m_item->GetTag(index); }
    bool HasTag(const char* tag) const override { return m_item->HasTag(tag); }
    SmartConstValue GetMetaData() const override;
    int GetMaximumCount() const override { return m_item->GetMaximumCount(); }
    const AeriePaymentMethod* GetPaymentMethodForCurrencies(const char* const* currencies, int count) const override;

    Aerie::CatalogueItem* GetCatalogueItem() const { return m_item.Get(); }
    // The method's entry in the catalogue, when it is one of this item's; else null.
    Aerie::IPaymentMethod* AerieMethodOf(const IPaymentMethod* method) const;
    // Follows the catalogue's methods after a new static-data set.
    void Refresh();

private:
    AerieStoreService* m_store;
    Aerie::StrongPtr<Aerie::CatalogueItem> m_item;
    std::vector<AeriePaymentMethod*> m_methods;
    // Every method made, the replaced ones too: a caller may still hold one.
    std::vector<std::unique_ptr<AeriePaymentMethod>> m_made;
};

// One purchase of an item for a user: the client's preview of what it delivers.
class AerieStorePurchaseDeliverables : public IStorePurchaseDeliverables
{
public:
    AerieStorePurchaseDeliverables(AerieStoreService* store, const AerieStoreItem* item,
                                   Aerie::StrongPtr<Aerie::PurchaseDeliverables> deliverables)
        : m_store(store), m_item(item), m_deliverables(std::move(deliverables))
    {
    }

    // While another purchase flows this one ends at once with PURCHASE_FAILED and no dialog: its
    // caller hears of it, and a store that waits for the end (with input locked) goes on.
    void Purchase(User* user, const IPaymentMethod* method, const BeginCallback& begin, const EndCallback& end) override;

private:
    AerieStoreService* m_store;
    const AerieStoreItem* m_item;
    Aerie::StrongPtr<Aerie::PurchaseDeliverables> m_deliverables;
};

class AerieStoreService : public IStoreService
{
public:
    static constexpr const char* c_realCurrency = "real";
    static constexpr const char* c_dialogTitleKey = "AERIE_PURCHASEDIALOG_TITLE";
    static constexpr const char* c_okKey = "AERIE_PURCHASEDIALOG_OK";
    static constexpr const char* c_stringTable = "aerie";

    explicit AerieStoreService(Provider_Aerie* provider);
    ~AerieStoreService() override;

    const AsciiString& GetProviderName() const override;
    bool Initialise() override;

    int GetItemCount() const override;
    IStoreItem* GetItem(int index) const override;
    IStoreItem* GetItem(const char* name) const override;
    int GetItemCountForGroup(const char* group) const override;
    IStoreItem* GetItemForGroup(const char* group, int index) const override;
    int GetItemGroupCount() const override;
    // Groups have no operations of their own yet: always null.
    IStoreItemGroup* GetItemGroup(int) const override { return nullptr; }
    IStoreItem* FindItemByPaymentProvidersId(const char* provider, const char* id) const override;
    bool CanAfford(User* user, IStoreItem* item, const IPaymentMethod* method) const override;
    void SetTranslateItemCallback(const Delegate1<std::string, IStoreItem*>& callback) override
    {
        m_translate = callback;
    }
    // For the default user's account: the client validates the receipt and delivers the item; the
    // platform's transaction is finished once the service has settled it.
    void UnsolicitedReceipt(const char* reference, const char* provider, const char* identifier,
                            const char* receipt) override;
    void EnableUnsolicitedCallbacks() override;
    void DisableUnsolicitedCallbacks() override;
    int GetPendingPurchaseCount() const override;

    // The item of the catalogue entry; null when the catalogue has none of that id.
    AerieStoreItem* ItemOf(const char* referenceId) const;
    Provider_Aerie* GetProvider() const { return m_provider; }
    Aerie::PurchaseSystem* GetPurchaseSystem() const;
    bool HasPurchaseInFlight() const { return m_flow.m_active; }

    // The deliverables' share.
    void Purchase(const AerieStoreItem& item, Aerie::PurchaseDeliverables* deliverables, const IPaymentMethod* method,
                  const IStorePurchaseDeliverables::BeginCallback& begin,
                  const IStorePurchaseDeliverables::EndCallback& end);

private:
    class Listener;
    class PlatformPurchase;
    struct Flow
    {
        bool m_active = false;
        bool m_begun = false;
        IStorePurchaseDeliverables::BeginCallback m_begin;
        IStorePurchaseDeliverables::EndCallback m_end;
        int m_result = PURCHASE_FAILED;
        std::string m_errorKey;
        std::string m_errorDetail;
    };

    // The listener's share.
    void BeginFlow();
    void Outcome(int result, const char* key, const char* detail);
    void EndFlow();
    void InvokePlatformPurchase(Aerie::IPurchase* order);
    void FinishPlatformTransaction(const char* store, const char* identifier);
    void ShowErrorDialog(const std::string& key) const;

    Provider_Aerie* m_provider;
    Aerie::StrongPtr<Listener> m_listener;
    mutable std::map<std::string, std::unique_ptr<AerieStoreItem>, std::less<>> m_items;
    Delegate1<std::string, IStoreItem*> m_translate;
    Flow m_flow;
    // The platform purchases read this while they wait: it goes when the service goes.
    std::shared_ptr<AerieStoreService*> m_self;
};
} // namespace Plinth
