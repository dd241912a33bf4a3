#pragma once

// What the game reads of the store's catalogue: an item, its ways of payment (its price list) and
// the purchase of it. The online adapters give them their content; the store service hands out
// items it keeps for as long as it lives.

#include "engine/core/delegate.h"
#include "engine/core/value_handles.h"
#include "engine/services/service_interfaces.h"

namespace Plinth
{
class User;

// One way to pay for an item: amounts of one or more currencies ("coins", "gems", or "real" for
// money through the platform).
class IPaymentMethod
{
public:
    virtual ~IPaymentMethod() = default;
    virtual int GetCurrencyCount() const = 0;
    // Null outside the method's currencies.
    virtual const char* GetCurrency(int index) const = 0;
    // False when the method does not take the currency.
    virtual bool GetAmountNeeded(const char* currency, double& amount) const = 0;
};

// Purchase outcomes.
enum PURCHASE : int
{
    PURCHASE_SUCCEEDED = 0,
    PURCHASE_CANCELLED = 1,
    PURCHASE_FAILED = 2,
    PURCHASE_DEFERRED = 3,
};

// One purchase of an item for a user, made by the item and owned by whoever asked for it. The
// store keeps what it needs of the purchase: the object may go as soon as Purchase returns.
class IStorePurchaseDeliverables
{
public:
    using BeginCallback = Delegate<void()>;
    // The outcome (PURCHASE), an error key and its detail (either may be null); answering true asks
    // the store to show the error.
    using EndCallback = Delegate<bool(int result, const char* errorKey, const char* errorDetail)>;

    virtual ~IStorePurchaseDeliverables() = default;
    // The begin callback runs as the purchase starts, the end callback once, at its end (at once or
    // later).
    virtual void Purchase(User* user, const IPaymentMethod* method, const BeginCallback& begin,
                          const EndCallback& end) = 0;
};

class IStoreItem;

// A platform payment for an item, made by the online store, which the purchase service reports the
// outcome to.
class IStorePurchase
{
public:
    virtual ~IStorePurchase() = default;
    // Null when the purchase names no item.
    virtual const IStoreItem* GetItem() const = 0;
    // The outcome (PURCHASE), the payment provider, and the platform's transaction identifier and
    // receipt (both null unless it succeeded). Lets the purchase go: the caller never touches it
    // again.
    virtual void Finish(int result, const char* provider, const char* transactionIdentifier, const char* receipt) = 0;
};

class IStoreItem
{
public:
    virtual ~IStoreItem() = default;
    // The item's id; for the group "Characters" it is a character id.
    virtual const char* GetReferenceId() const = 0;
    virtual const char* GetName() const = 0;
    // The price list: its first entry is the item's first price.
    virtual int GetPaymentMethodCount() const = 0;
    // Null outside the list; the item keeps it.
    virtual const IPaymentMethod* GetPaymentMethod(int index) const = 0;
    // Asks for the price in the currency as a display text, answered at once or later, with a
    // null text when the store can give none.
    virtual void GetDisplayCost(const char* currency, const IPurchaseService::DisplayCostCallback& callback) const = 0;
    // A new purchase for the user, the caller's to delete; null when the item cannot be bought.
    virtual IStorePurchaseDeliverables* GenerateDeliverables(User* user) const = 0;
    // The catalogue's description of the item: its tags in order, its metadata tree, and how many
    // a player may own (1 a one-off, 0 not for sale yet). An item of a store without them has no
    // tags, a null tree and nothing for sale.
    virtual int GetTagCount() const { return 0; }
    // Null outside the tags.
    virtual const char* GetTag(int index) const
    {
        (void)index;
        return nullptr;
    }
    virtual bool HasTag(const char* tag) const
    {
        (void)tag;
        return false;
    }
    virtual SmartConstValue GetMetaData() const { return SmartConstValue(); }
    virtual int GetMaximumCount() const { return 0; }
    // The way of payment that takes the longest run of the list's leading currencies; null when
    // none takes the first.
    virtual const IPaymentMethod* GetPaymentMethodForCurrencies(const char* const* currencies, int count) const
    {
        (void)currencies;
        (void)count;
        return nullptr;
    }
    // What the payment provider ("Apple") sells the item as; null when it does not sell it.
    virtual const char* GetPaymentProvidersId(const char* provider) const
    {
        (void)provider;
        return nullptr;
    }
    // The item as an object of Facebook's open graph, which gifts of it name; null when it is none.
    virtual const char* GetFacebookOpenGraphObjectId() const { return nullptr; }

    // Whether some entry of the price list takes the currency.
    bool HasPriceInCurrency(const char* currency) const
    {
        double amount = 0.0;
        return GetPrice(currency, amount);
    }
    // The amount of the currency in the first entry of the price list that takes it; false when
    // none does.
    bool GetPrice(const char* currency, double& amount) const
    {
        for (int i = 0; i < GetPaymentMethodCount(); ++i)
        {
            const IPaymentMethod* method = GetPaymentMethod(i);
            if (method != nullptr && method->GetAmountNeeded(currency, amount))
                return true;
        }
        return false;
    }
    // The currency of the first price; null without one.
    const char* GetFirstPriceCurrency() const
    {
        const IPaymentMethod* method = GetPaymentMethodCount() > 0 ? GetPaymentMethod(0) : nullptr;
        return method != nullptr && method->GetCurrencyCount() > 0 ? method->GetCurrency(0) : nullptr;
    }
};
} // namespace Plinth
