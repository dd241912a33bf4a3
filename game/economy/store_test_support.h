/*
 * Gives the store code a working store service inside the process: a catalogue registers itself
 * for as long as it lives, and its entries answer queries from plain values. Entries and the
 * deliverables they generate keep a reference to their catalogue, so price requests and purchases
 * both end up in its queues, governed by its flags. The asynchronous half moves only when the
 * caller drives it, through AnswerCosts for held prices and End for held purchases. The catalogue
 * must therefore outlive everything obtained from it.
 */
#pragma once

// A store service of the tests' own for the store's tests, fuzzer and benchmarks: groups of
// products (a null entry is a slot left empty) with tags, metadata as JSON text, a maximum count and
// one price; display costs answered at once or held, purchases held until the caller ends them.

#include "engine/services/json_tree_test_support.h"
#include "engine/services/service_interfaces.h"
#include "engine/services/service_manager.h"
#include "engine/services/store_item.h"

#include <cstdio>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace StoreTest
{
using namespace Plinth;

class Method : public IPaymentMethod
{
public:
    Method(std::string currency, double amount) : m_currency(std::move(currency)), m_amount(amount) {}
    int GetCurrencyCount() const override { return 1; }
    const char* GetCurrency(int index) const override { return index == 0 ? m_currency.c_str() : nullptr; }
    bool GetAmountNeeded(const char* currency, double& amount) const override
    {
        // On a mismatch or a null currency the caller's amount is left untouched, so it means
        // something only when true is returned.
        if (currency == nullptr || m_currency != currency)
            return false;
        amount = m_amount;
        return true;
    }
    const std::string& Currency() const { return m_currency; }
    double Amount() const { return m_amount; }

private:
    std::string m_currency;
    double m_amount;
};

class Catalogue;

struct HeldPurchase
{
    // The name and the callback are held by value, so a held purchase does not depend on the
    // deliverables object that began it.
    std::string item;
    IStorePurchaseDeliverables::EndCallback end;
};

struct HeldCost
{
    // Not owned: it stays valid until the catalogue is destroyed, because clearing a group does
    // not destroy its entries.
    const IStoreItem* entry;
    IPurchaseService::DisplayCostCallback callback;
};

// A product: its tags, metadata (JSON text), maximum count and one price.
class Entry : public IStoreItem
{
public:
    Entry(Catalogue& catalogue, std::string name, std::vector<std::string> tags, std::string meta, int maximum,
          const std::string& currency, double price)
        : m_catalogue(catalogue), m_name(std::move(name)), m_tags(std::move(tags)), m_meta(std::move(meta)),
          m_maximum(maximum), m_method(currency, price)
    {
    }
    const char* GetReferenceId() const override { return m_name.c_str(); }
    const char* GetName() const override { return m_name.c_str(); }
    int GetPaymentMethodCount() const override { return 1; }
    const IPaymentMethod* GetPaymentMethod(int index) const override { return index == 0 ? &m_method : nullptr; }
    void GetDisplayCost(const char*, const IPurchaseService::DisplayCostCallback& callback) const override;
    IStorePurchaseDeliverables* GenerateDeliverables(User*) const override;
    int GetTagCount() const override { return int(m_tags.size()); }
    const char* GetTag(int index) const override
    {
        return index >= 0 && index < GetTagCount() ? m_tags[size_t(index)].c_str() : nullptr;
    }
    bool HasTag(const char* tag) const override
    {
        for (const std::string& mine : m_tags)
            if (tag != nullptr && mine == tag)
                return true;
        return false;
    }
    // Parsed once, as the online store keeps its entries' trees.
    SmartConstValue GetMetaData() const override
    {
        // The text is parsed at the first request, not at construction; a parse that yields null
        // is tried again at the next request.
        if (m_tree.GetPtr() == nullptr)
            m_tree = Testing::JsonTreeNode::Parse(m_meta);
        return m_tree;
    }
    int GetMaximumCount() const override { return m_maximum; }
    const IPaymentMethod* GetPaymentMethodForCurrencies(const char* const* currencies, int count) const override
    {
        // Only the first currency listed is compared: {"coins", "gems"} finds nothing on an entry
        // priced in gems.
        return count > 0 && currencies[0] != nullptr && m_method.Currency() == currencies[0] ? &m_method : nullptr;
    }
    // What the store service answers for the price: the platform's text for money, else the amount
    // with six decimals.
    std::string PriceText() const
    {
        // Real money reads the same whatever the amount, so entries at 0.99 and 9.99 both show
        // this text; a price of 5 gems reads "5.000000".
        if (m_method.Currency() == "real")
            return "$1.99";
        char text[64];
        std::snprintf(text, sizeof text, "%f", m_method.Amount());
        return text;
    }

private:
    Catalogue& m_catalogue;
    std::string m_name;
    std::vector<std::string> m_tags;
    std::string m_meta;
    int m_maximum;
    Method m_method;
    // Mutable because the const GetMetaData fills it in.
    mutable SmartConstValue m_tree;
};

class Deliverables : public IStorePurchaseDeliverables
{
public:
    Deliverables(Catalogue& catalogue, std::string item) : m_catalogue(catalogue), m_item(std::move(item)) {}
    void Purchase(User*, const IPaymentMethod*, const BeginCallback& begin, const EndCallback& end) override;

private:
    Catalogue& m_catalogue;
    std::string m_item;
};

// The store service: groups of entries (a null entry is a slot left empty), display costs
// answered at once or held, purchases held until End.
class Catalogue : public IStoreService
{
public:
    Catalogue()
    {
        // Registered before being marked initialised; the destructor takes the registration back
        // while the backend member still exists.
        m_backend.AddService(this);
        SetInitialised(true);
    }
    ~Catalogue() override { m_backend.RemoveService(this); }

    // The group is created at its first product, and products keep the order in which they were
    // added. A repeated name is not merged: it makes a second entry.
    Entry* Add(const std::string& group, const std::string& name, std::vector<std::string> tags, const std::string& meta,
               int maximum, const std::string& currency, double price)
    {
        // Each entry has its own allocation, so the pointers in the groups and those returned to
        // callers survive the vector's growth.
        m_entries.push_back(std::make_unique<Entry>(*this, name, std::move(tags), meta, maximum, currency, price));
        m_groups[group].push_back(m_entries.back().get());
        return m_entries.back().get();
    }
    // An empty slot counts towards its group's size but not towards GetItemCount.
    void AddEmpty(const std::string& group) { m_groups[group].push_back(nullptr); }
    // Only the group's list is emptied: the entries stay owned and still count in GetItemCount,
    // and the group still counts in GetItemGroupCount.
    void Clear(const std::string& group) { m_groups[group].clear(); }

    // The game's catalogue.
    void Standard()
    {
        // Five groups of three, as many products as one store page shows. Bigger packs give a
        // better rate: energy costs 5, then 4, then 3.125 gems a unit, and a gem buys 100, then
        // 125, then 150 coins. A second call would append everything again.
        Add("Energy", "Energy1", {"energy"}, R"({"amount":1,"largeIcon":"energy_l","priceIcon":"gem.png"})", 99, "gems", 5);
        Add("Energy", "Energy3", {"energy"}, R"({"amount":3})", 99, "gems", 12);
        Add("Energy", "Energy8", {"energy"}, R"({"amount":8})", 99, "gems", 25);
        Add("Coins", "Coins1000", {"coin"}, R"({"amount":1000,"icon":"coins_s"})", 99, "gems", 10);
        Add("Coins", "Coins2500", {"coin"}, R"({"amount":2500})", 99, "gems", 20);
        Add("Coins", "Coins6000", {"coin"}, R"({"amount":6000})", 99, "gems", 40);
        Add("Gems", "Gems20", {"gems"}, R"({"amount":20,"largeIcon":"gems_l"})", 99, "real", 0.99);
        Add("Gems", "Gems110", {"gems"}, R"({"amount":110})", 99, "real", 4.99);
        Add("Gems", "Gems240", {"gems"}, R"({"amount":240})", 99, "real", 9.99);
        Add("Items", "CoinMagnet", {"item"}, R"({"isOnSale":true,"largeIcon":"magnet_l"})", 1, "gems", 30);
        Add("Items", "Incredibubble", {"item"}, R"({})", 5, "gems", 30);
        Add("Items", "ZestrelBlade", {"zestrel", "item"}, R"({"isOnSale":true})", 1, "coins", 5000);
        Add("Items2", "WraithwardenPack1", {"item"}, R"({})", 1, "real", 2.99);
        Add("Items2", "Soon1", {"comingsoon"}, R"({})", 0, "gems", 1);
        Add("Items2", "Soon2", {"comingsoon"}, R"({})", 0, "gems", 1);
    }

    // The held display costs answered, each with its entry's price text.
    void AnswerCosts()
    {
        std::deque<HeldCost> asked;
        // Swapped out first, so a callback that asks for another price adds to the live queue, not
        // the one being walked; that request waits for the next call.
        asked.swap(costs);
        for (HeldCost& cost : asked)
            cost.callback(nullptr, cost.entry, static_cast<const Entry*>(cost.entry)->PriceText().c_str());
    }
    // Ends the oldest held purchase with the given result. False means either that none was held
    // or that the end callback itself returned false.
    bool End(int result)
    {
        if (purchases.empty())
            return false;
        // Copied and removed before its callback runs, so the callback may begin or end other
        // purchases without meeting this one again.
        HeldPurchase purchase = purchases.front();
        purchases.pop_front();
        return purchase.end(result, nullptr, nullptr);
    }

    // Read at each request: switching it on later does not release costs already held, which still
    // need AnswerCosts.
    bool costsAtOnce = true;
    bool noDeliverables = false;
    std::deque<HeldCost> costs;
    std::deque<HeldPurchase> purchases;
    // Counts every purchase begun and does not fall when one ends, unlike the size of the queue
    // above.
    int begins = 0;

    const AsciiString& GetProviderName() const override { return m_name; }
    int GetItemCount() const override { return int(m_entries.size()); }
    IStoreItem* GetItem(int index) const override
    {
        return index >= 0 && index < GetItemCount() ? m_entries[size_t(index)].get() : nullptr;
    }
    IStoreItem* GetItem(const char*) const override { return nullptr; }
    int GetItemCountForGroup(const char* group) const override
    {
        const auto found = m_groups.find(group != nullptr ? group : "");
        return found != m_groups.end() ? int(found->second.size()) : 0;
    }
    IStoreItem* GetItemForGroup(const char* group, int index) const override
    {
        const auto found = m_groups.find(group != nullptr ? group : "");
        // Null comes back both for an index out of range and for an empty slot; the group's count
        // tells them apart.
        if (found == m_groups.end() || index < 0 || index >= int(found->second.size()))
            return nullptr;
        return found->second[size_t(index)];
    }
    int GetItemGroupCount() const override { return int(m_groups.size()); }
    IStoreItemGroup* GetItemGroup(int) const override { return nullptr; }
    IStoreItem* FindItemByPaymentProvidersId(const char*, const char*) const override { return nullptr; }
    // No balance is consulted, so a purchase is never turned down here for lack of funds.
    bool CanAfford(User*, IStoreItem*, const IPaymentMethod*) const override { return true; }
    void SetTranslateItemCallback(const Delegate1<std::string, IStoreItem*>&) override {}
    void UnsolicitedReceipt(const char*, const char*, const char*, const char*) override {}
    void EnableUnsolicitedCallbacks() override {}
    void DisableUnsolicitedCallbacks() override {}
    int GetPendingPurchaseCount() const override { return int(purchases.size()); }

private:
    AsciiString m_name{"FixtureStore"};
    ServiceManagerBackend m_backend{ServiceManager::GetInstance()};
    std::vector<std::unique_ptr<Entry>> m_entries;
    // Not owning: the entries belong to m_entries.
    std::map<std::string, std::vector<Entry*>> m_groups;
};

inline void Entry::GetDisplayCost(const char*, const IPurchaseService::DisplayCostCallback& callback) const
{
    // When answered at once, the callback runs before this call returns, so the caller must be
    // ready for it beforehand. The service argument is null on both paths.
    if (m_catalogue.costsAtOnce)
        callback(nullptr, this, PriceText().c_str());
    else
        m_catalogue.costs.push_back({this, callback});
}

inline IStorePurchaseDeliverables* Entry::GenerateDeliverables(User*) const
{
    // A new object for each call, of which the catalogue keeps no pointer.
    return m_catalogue.noDeliverables ? nullptr : new Deliverables(m_catalogue, m_name);
}

inline void Deliverables::Purchase(User*, const IPaymentMethod*, const BeginCallback& begin, const EndCallback& end)
{
    ++m_catalogue.begins;
    // Begin runs before the purchase is queued, so calling End from inside it would reach an older
    // purchase or none.
    begin();
    m_catalogue.purchases.push_back({m_item, end});
}
} // namespace StoreTest
