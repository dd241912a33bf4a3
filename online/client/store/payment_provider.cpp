/*
 * Fills a payment provider's id, SKUs and prices from static data and answers lookups by catalogue
 * id. ReadStaticData reads the SKUs first and the prices second into the same map, so an id named
 * by either object gets an entry. A price also goes on to the catalogue item's payment methods, so
 * the catalogue must have its items before the prices are read. The getters share Find and turn a
 * miss into an empty string or -1.
 */
#include "online/client/store/payment_provider.h"

#include <cmath>
#include <cstdio>

#include "online/client/state/catalogue.h"

namespace Aerie
{

namespace
{

// The key of an entry: static data names items by text, older sets by number.
bool KeyText(IValue* key, std::string& text)
{
    if (!key)
        return false;
    if (key->IsString())
    {
        text = key->AsString("");
        return true;
    }
    if (key->IsNumber())
    {
        // The decimal text is the same key a text entry would give: number 1042 and text "1042"
        // meet in one map entry. The buffer has room for a 32-bit value with its sign.
        char buffer[32];
        std::snprintf(buffer, sizeof(buffer), "%d", key->AsInt());
        text = buffer;
        return true;
    }
    return false;
}

} // namespace

const PaymentProvider::Entry* PaymentProvider::Find(const char* catalogueId) const
{
    if (!catalogueId)
        return nullptr;
    // The map compares with std::less<>, so the lookup works on the C string without building a
    // std::string first.
    const auto found = m_entries.find(catalogueId);
    return found == m_entries.end() ? nullptr : &found->second;
}

const char* PaymentProvider::GetDisplayPrice(const char* catalogueId) const
{
    const Entry* entry = Find(catalogueId);
    return entry ? entry->m_displayPrice.c_str() : "";
}

const char* PaymentProvider::GetDisplayPrice(const IStoreItem* item) const
{
    return item ? GetDisplayPrice(item->GetReferenceId()) : "";
}

const char* PaymentProvider::GetSku(const char* catalogueId) const
{
    const Entry* entry = Find(catalogueId);
    return entry ? entry->m_sku.c_str() : "";
}

const char* PaymentProvider::GetSku(const IStoreItem* item) const
{
    return item ? GetSku(item->GetReferenceId()) : "";
}

int32_t PaymentProvider::GetPriceCents(const char* catalogueId) const
{
    const Entry* entry = Find(catalogueId);
    // An entry made by skusLookup alone still has 0 cents, so 0 does not prove that a price was
    // read; -1 means there is no entry.
    return entry ? entry->m_cents : -1;
}

bool PaymentProvider::HasEntry(const char* catalogueId) const
{
    return Find(catalogueId) != nullptr;
}

void PaymentProvider::ReadStaticData(IValue& element, CatalogueSystem* catalogue)
{
    if (!element.IsObject())
        return;
    if (element.HasMember("paymentProviderId") && element.GetMember("paymentProviderId")->IsString())
        m_id = element.GetMember("paymentProviderId")->AsString("");
    IValue* skus = element.HasMember("skusLookup") ? element.GetMember("skusLookup") : nullptr;
    for (uint32_t i = 0; skus && skus->IsObject() && i < skus->Size(); ++i)
    {
        IValue* value = skus->GetMemberAt(i);
        std::string key;
        if (!value || value->IsNull() || !KeyText(skus->GetMemberName(i), key))
            continue;
        const char* sku = value->AsString("");
        m_entries[key].m_sku = sku ? sku : "";
    }
    IValue* prices = element.HasMember("prices") ? element.GetMember("prices") : nullptr;
    for (uint32_t i = 0; prices && prices->IsObject() && i < prices->Size(); ++i)
    {
        IValue* value = prices->GetMemberAt(i);
        std::string key;
        if (!value || value->IsNull() || !KeyText(prices->GetMemberName(i), key))
            continue;
        if (value->IsNumber() || value->IsBool())
        {
            Entry& entry = m_entries[key];
            // A boolean price counts as 1 or 0 cents.
            entry.m_cents = value->IsBool() ? (value->AsBool() ? 1 : 0) : value->AsInt();
            char text[32];
            // Cents become units with two decimals and no currency sign: 499 gives "4.99" and 5
            // gives "0.05".
            std::snprintf(text, sizeof(text), "%.02f",
                          static_cast<double>(static_cast<float>(entry.m_cents) / 100.0f));
            entry.m_displayPrice = text;
        }
        CatalogueItem* item = catalogue ? catalogue->FindItem(key.c_str()) : nullptr;
        // Read again as a double so that a fraction shows: 499.5 still fills the entry through
        // AsInt, but fails the floor test below and leaves the payment methods as they were.
        const double amount = value->IsBool() ? (value->AsBool() ? 1.0 : 0.0) : value->AsDouble();
        if (!item || !(value->IsNumber() || value->IsBool()) || amount < 0.0 || std::floor(amount) != amount)
            continue;
        for (const StrongPtr<PaymentMethod>& method : item->GetPaymentMethods())
        {
            // Only a method whose first currency is "real" takes the new amount, which is in cents
            // like the entry.
            const char* first = method->GetCurrency(0);
            if (first && std::string_view(first) == "real")
                method->SetAmountNeeded("real", amount);
        }
    }
}

} // namespace Aerie
