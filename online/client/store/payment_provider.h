#pragma once

// A platform store that sells the catalogue's real-money items: per catalogue id, the store's
// product id (SKU), the price in cents and the price as the store shows it.

#include <cstdint>
#include <map>
#include <string>

#include "online/client/core/ref_counted.h"
#include "online/client/json/ivalue.h"

namespace Aerie
{

class CatalogueSystem;
class Client;
class IStoreItem;

class PaymentProvider : public RefCounted
{
public:
    explicit PaymentProvider(Client* owner) : m_owner(owner) {}

    const char* GetId() const { return m_id.c_str(); }
    // Empty for an unknown id or a null item.
    const char* GetDisplayPrice(const char* catalogueId) const;
    const char* GetDisplayPrice(const IStoreItem* item) const;
    const char* GetSku(const char* catalogueId) const;
    const char* GetSku(const IStoreItem* item) const;
    // -1 for an unknown id.
    int32_t GetPriceCents(const char* catalogueId) const;
    bool HasEntry(const char* catalogueId) const;

    // The catalogue's items of the same ids take a whole non-negative price as their real amount.
    void ReadStaticData(IValue& element, CatalogueSystem* catalogue);

private:
    struct Entry
    {
        std::string m_displayPrice;
        std::string m_sku;
        int32_t m_cents = 0;
    };
    const Entry* Find(const char* catalogueId) const;

    [[maybe_unused]] Client* m_owner = nullptr;
    std::string m_id;
    std::map<std::string, Entry, std::less<>> m_entries;
};

} // namespace Aerie
