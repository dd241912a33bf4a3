#pragma once

// The store's catalogue as the static data describes it: every item that can be owned or sold with
// its ways of payment, the platform stores that sell the real-money items, and the named groups of
// items that make the store's pages. Items and stores are updated in place by each new static-data
// set, so a record the host holds stays valid; groups are rebuilt each time.

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "online/client/core/ref_counted.h"
#include "online/client/json/json_value.h"

namespace Aerie
{

class CatalogueSystem;
class Client;
class PaymentProvider;

// One way to pay for an item: real money (the one currency "real"), or an amount of one of the
// game's currencies.
class IPaymentMethod : public RefCounted
{
public:
    virtual uint32_t GetCurrencyCount() const = 0;
    virtual const char* GetCurrency(int32_t index) const = 0;
    virtual bool GetAmountNeeded(const char* currency, double& amount) const = 0;
    virtual void SetAmountNeeded(const char* currency, double amount) = 0;
    // A new method with one reference for the caller.
    virtual IPaymentMethod* Copy() const = 0;
};

class PaymentMethod : public IPaymentMethod
{
public:
    PaymentMethod(const char* currency, double amount);

    uint32_t GetCurrencyCount() const override { return static_cast<uint32_t>(m_currencies.size()); }
    const char* GetCurrency(int32_t index) const override;
    bool GetAmountNeeded(const char* currency, double& amount) const override;
    void SetAmountNeeded(const char* currency, double amount) override;
    IPaymentMethod* Copy() const override;

private:
    PaymentMethod() = default;

    std::vector<std::string> m_currencies;
    std::map<std::string, double, std::less<>> m_amounts;
};

class IStoreItem : public RefCounted
{
public:
    virtual const char* GetReferenceId() const = 0;
    virtual const char* GetName() const = 0;
    virtual const char* GetExtraText() const = 0;
    // False for an unknown store or a price text that does not fit the buffer with its terminator.
    virtual bool GetStaticDisplayCost(const char* providerId, char* buffer, uint32_t bufferSize) const = 0;
    virtual uint32_t GetTagCount() const = 0;
    virtual const char* GetTag(int32_t index) const = 0;
    virtual bool HasTag(const char* tag) const = 0;
    virtual IValue* GetMetaData() const = 0;
    virtual int32_t GetMaximumCount() const = 0;
    virtual int32_t GetDefaultQuantity() const = 0;
    virtual bool HasLinkedItem() const = 0;
    // With a reference added, or null.
    virtual IStoreItem* GetLinkedItem() const = 0;
    virtual int32_t GetExtraNumber() const = 0;
    virtual const char* GetPaymentProvidersId(const char* providerId) const = 0;
    virtual uint32_t GetPaymentMethodCount() const = 0;
    // With a reference added, or null.
    virtual IPaymentMethod* GetPaymentMethod(int32_t index) const = 0;
    virtual const char* GetFacebookOpenGraphObjectId() const = 0;
    virtual int32_t GetExtraNumber2() const = 0;
};

class CatalogueItem : public IStoreItem
{
public:
    CatalogueItem(Client* owner, CatalogueSystem* system);
    ~CatalogueItem() override;

    const char* GetReferenceId() const override { return m_referenceId.c_str(); }
    const char* GetName() const override { return m_name.c_str(); }
    const char* GetExtraText() const override { return m_extraText.c_str(); }
    bool GetStaticDisplayCost(const char* providerId, char* buffer, uint32_t bufferSize) const override;
    uint32_t GetTagCount() const override { return static_cast<uint32_t>(m_tags.size()); }
    const char* GetTag(int32_t index) const override;
    bool HasTag(const char* tag) const override;
    IValue* GetMetaData() const override { return m_metaData.Get(); }
    int32_t GetMaximumCount() const override { return m_maximumCount; }
    int32_t GetDefaultQuantity() const override { return m_defaultQuantity; }
    bool HasLinkedItem() const override { return !m_linkedItem.empty() || !m_linkedItem2.empty(); }
    IStoreItem* GetLinkedItem() const override;
    int32_t GetExtraNumber() const override { return m_extraNumber; }
    const char* GetPaymentProvidersId(const char* providerId) const override;
    uint32_t GetPaymentMethodCount() const override { return static_cast<uint32_t>(m_methods.size()); }
    IPaymentMethod* GetPaymentMethod(int32_t index) const override;
    const char* GetFacebookOpenGraphObjectId() const override { return m_openGraphId.c_str(); }
    int32_t GetExtraNumber2() const override { return m_extraNumber2; }

    // Null when the item has none.
    const char* GetUnpackScript() const { return m_unpackScript.empty() ? nullptr : m_unpackScript.c_str(); }
    void ReadStaticData(IValue& element);
    const std::vector<StrongPtr<PaymentMethod>>& GetPaymentMethods() const { return m_methods; }

private:
    [[maybe_unused]] Client* m_owner = nullptr;
    CatalogueSystem* m_system = nullptr;
    std::string m_referenceId;
    std::vector<std::string> m_tags;
    std::set<std::string, std::less<>> m_tagSet;
    std::string m_name;
    std::string m_extraText;
    std::string m_unpackScript;
    StrongPtr<IValue> m_metaData;
    int32_t m_maximumCount = -1;
    int32_t m_defaultQuantity = -1;
    std::string m_linkedItem;
    std::string m_linkedItem2;
    int32_t m_extraNumber = -1;
    int32_t m_extraNumber2 = 0;
    std::vector<StrongPtr<PaymentMethod>> m_methods;
    std::string m_openGraphId;
};

class ItemGroup : public RefCounted
{
public:
    explicit ItemGroup(Client* owner) : m_owner(owner) {}

    const char* GetReferenceId() const { return m_referenceId.c_str(); }
    const char* GetName() const { return m_name.c_str(); }
    uint32_t GetItemCount() const { return static_cast<uint32_t>(m_itemIds.size()); }
    const char* GetItemId(int32_t index) const;
    void ReadStaticData(IValue& element);

private:
    [[maybe_unused]] Client* m_owner = nullptr;
    std::string m_referenceId;
    std::string m_name;
    std::vector<std::string> m_itemIds;
};

class ICatalogueListener : public RefCounted
{
public:
    virtual void OnCatalogueChanged(CatalogueSystem* system) = 0;
};

class CatalogueSystem : public RefCounted
{
public:
    explicit CatalogueSystem(Client* owner);
    ~CatalogueSystem() override;

    void AddListener(ICatalogueListener* listener);
    void RemoveListener(ICatalogueListener* listener);

    void Update() {}
    void Initialise() {}
    uint32_t GetItemCount() const { return static_cast<uint32_t>(m_itemOrder.size()); }
    // Every lookup that returns a record adds a reference for the caller.
    CatalogueItem* GetItem(int32_t index) const;
    CatalogueItem* GetItem(const char* referenceId) const;
    ItemGroup* GetItemGroup(const char* referenceId) const;
    uint32_t GetItemGroupCount() const { return static_cast<uint32_t>(m_groupOrder.size()); }
    const char* GetItemGroupId(int32_t index) const;
    PaymentProvider* GetPaymentProvider(const char* providerId) const;

    // The three sections of one static-data set, applied in this order; the listeners are told once.
    void ApplyStaticData(IValue& items, IValue& paymentProviders, IValue& itemGroups);

    // Lookups without a reference added, for the library's own readers.
    CatalogueItem* FindItem(const char* referenceId) const;
    PaymentProvider* FindPaymentProvider(const char* providerId) const;

private:
    void ReadItems(IValue& items);
    void ReadPaymentProviders(IValue& providers);
    void ReadItemGroups(IValue& groups);

    std::set<ICatalogueListener*> m_listeners;
    Client* m_owner = nullptr;
    std::map<std::string, StrongPtr<CatalogueItem>, std::less<>> m_items;
    std::vector<CatalogueItem*> m_itemOrder;
    std::map<std::string, StrongPtr<ItemGroup>, std::less<>> m_groups;
    std::vector<std::string> m_groupOrder;
    std::map<std::string, StrongPtr<PaymentProvider>, std::less<>> m_providers;
};

} // namespace Aerie
