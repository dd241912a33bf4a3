#include "online/client/state/catalogue.h"

#include <cstring>
#include <string_view>

#include "online/client/store/payment_provider.h"

namespace Aerie
{

namespace
{

IValue* Member(IValue& object, const char* name)
{
    if (!object.IsObject() || !object.HasMember(name))
        return nullptr;
    return object.GetMember(name);
}

void CopyString(IValue& object, const char* name, std::string& into)
{
    IValue* value = Member(object, name);
    if (value && value->IsString())
        into = value->AsString("");
}

void CopyInt(IValue& object, const char* name, int32_t& into)
{
    IValue* value = Member(object, name);
    if (value && value->IsNumber())
        into = value->AsInt();
}

const char* StringMember(IValue& object, const char* name)
{
    IValue* value = Member(object, name);
    return value && value->IsString() ? value->AsString("") : nullptr;
}

template <typename T>
T* WithReference(T* record)
{
    if (record)
        record->AddRef();
    return record;
}

} // namespace

PaymentMethod::PaymentMethod(const char* currency, double amount)
{
    m_currencies.emplace_back(currency ? currency : "");
    m_amounts[m_currencies.back()] = amount;
}

const char* PaymentMethod::GetCurrency(int32_t index) const
{
    if (index < 0 || static_cast<size_t>(index) >= m_currencies.size())
        return nullptr;
    return m_currencies[static_cast<size_t>(index)].c_str();
}

bool PaymentMethod::GetAmountNeeded(const char* currency, double& amount) const
{
    if (!currency)
        return false;
    const auto found = m_amounts.find(currency);
    if (found == m_amounts.end())
        return false;
    amount = found->second;
    return true;
}

void PaymentMethod::SetAmountNeeded(const char* currency, double amount)
{
    if (!currency)
        return;
    const auto found = m_amounts.find(currency);
    if (found != m_amounts.end())
        found->second = amount;
}

IPaymentMethod* PaymentMethod::Copy() const
{
    PaymentMethod* copy = new PaymentMethod();
    copy->m_currencies = m_currencies;
    copy->m_amounts = m_amounts;
    copy->AddRef();
    return copy;
}

CatalogueItem::CatalogueItem(Client* owner, CatalogueSystem* system) : m_owner(owner), m_system(system)
{
    m_metaData = StrongPtr<IValue>::Adopt(JsonValue().CreateValue());
}

CatalogueItem::~CatalogueItem() = default;

bool CatalogueItem::GetStaticDisplayCost(const char* providerId, char* buffer, uint32_t bufferSize) const
{
    if (!providerId || !*providerId || !buffer || !m_system)
        return false;
    PaymentProvider* provider = m_system->FindPaymentProvider(providerId);
    if (!provider)
        return false;
    const char* price = provider->GetDisplayPrice(this);
    const size_t length = std::strlen(price);
    if (length >= bufferSize)
        return false;
    std::memcpy(buffer, price, length + 1);
    return true;
}

const char* CatalogueItem::GetTag(int32_t index) const
{
    if (index < 0 || static_cast<size_t>(index) >= m_tags.size())
        return nullptr;
    return m_tags[static_cast<size_t>(index)].c_str();
}

bool CatalogueItem::HasTag(const char* tag) const
{
    return tag && m_tagSet.count(std::string_view(tag)) > 0;
}

IStoreItem* CatalogueItem::GetLinkedItem() const
{
    if (!HasLinkedItem() || !m_system)
        return nullptr;
    return m_system->GetItem(m_linkedItem.c_str());
}

const char* CatalogueItem::GetPaymentProvidersId(const char* providerId) const
{
    PaymentProvider* provider = m_system && providerId ? m_system->FindPaymentProvider(providerId) : nullptr;
    return provider ? provider->GetSku(this) : nullptr;
}

IPaymentMethod* CatalogueItem::GetPaymentMethod(int32_t index) const
{
    if (index < 0 || static_cast<size_t>(index) >= m_methods.size())
        return nullptr;
    return WithReference<IPaymentMethod>(m_methods[static_cast<size_t>(index)].Get());
}

void CatalogueItem::ReadStaticData(IValue& element)
{
    m_methods.clear();
    m_linkedItem.clear();
    m_linkedItem2.clear();
    m_extraNumber = 0;
    m_extraNumber2 = 0;

    CopyString(element, "referenceId", m_referenceId);
    CopyString(element, "itemName", m_name);
    CopyString(element, "itemUnpackJS", m_unpackScript);
    CopyString(element, "facebookOpenGraphObjectId", m_openGraphId);
    CopyInt(element, "itemMaxQty", m_maximumCount);
    CopyInt(element, "itemDefaultQty", m_defaultQuantity);
    IValue* metaData = Member(element, "itemMetaData");
    if (metaData && metaData->IsObject())
        m_metaData = metaData;
    IValue* tags = Member(element, "itemTags");
    if (tags && tags->IsArray())
    {
        m_tags.clear();
        m_tagSet.clear();
        for (uint32_t i = 0; i < tags->Size(); ++i)
        {
            IValue* tag = tags->GetAt(i);
            if (!tag || !tag->IsString())
                continue;
            m_tags.emplace_back(tag->AsString(""));
            m_tagSet.insert(m_tags.back());
        }
    }
    IValue* pricing = Member(element, "itemPricing");
    if (!pricing || !pricing->IsArray())
        return;
    bool realAdded = false;
    for (uint32_t i = 0; i < pricing->Size(); ++i)
    {
        IValue* offer = pricing->GetAt(i);
        if (!offer || !offer->IsObject())
            continue;
        for (uint32_t m = 0; m < offer->Size(); ++m)
        {
            IValue* value = offer->GetMemberAt(m);
            if (!value)
                continue;
            if (value->IsArray())
            {
                for (uint32_t e = 0; e < value->Size(); ++e)
                {
                    IValue* entry = value->GetAt(e);
                    IValue* amount = entry ? Member(*entry, "amount") : nullptr;
                    const char* currency = entry ? StringMember(*entry, "currency") : nullptr;
                    if (!amount || !amount->IsNumber() || !currency)
                        continue;
                    m_methods.emplace_back(new PaymentMethod(currency, static_cast<double>(amount->AsInt())));
                }
            }
            else if (value->IsString() && std::string_view(value->AsString("")) == "real" && !realAdded)
            {
                m_methods.emplace_back(new PaymentMethod("real", 0.0));
                realAdded = true;
            }
        }
    }
}

const char* ItemGroup::GetItemId(int32_t index) const
{
    if (index < 0 || static_cast<size_t>(index) >= m_itemIds.size())
        return nullptr;
    return m_itemIds[static_cast<size_t>(index)].c_str();
}

void ItemGroup::ReadStaticData(IValue& element)
{
    CopyString(element, "referenceId", m_referenceId);
    CopyString(element, "name", m_name);
    IValue* items = Member(element, "items");
    for (uint32_t i = 0; items && items->IsArray() && i < items->Size(); ++i)
    {
        IValue* item = items->GetAt(i);
        const char* id = item ? StringMember(*item, "referenceId") : nullptr;
        if (id)
            m_itemIds.emplace_back(id);
    }
}

CatalogueSystem::CatalogueSystem(Client* owner) : m_owner(owner) {}

CatalogueSystem::~CatalogueSystem()
{
    for (ICatalogueListener* listener : m_listeners)
        listener->Release();
}

void CatalogueSystem::AddListener(ICatalogueListener* listener)
{
    if (listener && m_listeners.insert(listener).second)
        listener->AddRef();
}

void CatalogueSystem::RemoveListener(ICatalogueListener* listener)
{
    if (listener && m_listeners.erase(listener) > 0)
        listener->Release();
}

CatalogueItem* CatalogueSystem::GetItem(int32_t index) const
{
    if (index < 0 || static_cast<size_t>(index) >= m_itemOrder.size())
        return nullptr;
    return WithReference(m_itemOrder[static_cast<size_t>(index)]);
}

CatalogueItem* CatalogueSystem::FindItem(const char* referenceId) const
{
    if (!referenceId)
        return nullptr;
    const auto found = m_items.find(std::string_view(referenceId));
    return found == m_items.end() ? nullptr : found->second.Get();
}

CatalogueItem* CatalogueSystem::GetItem(const char* referenceId) const
{
    return WithReference(FindItem(referenceId));
}

ItemGroup* CatalogueSystem::GetItemGroup(const char* referenceId) const
{
    if (!referenceId)
        return nullptr;
    const auto found = m_groups.find(std::string_view(referenceId));
    return found == m_groups.end() ? nullptr : WithReference(found->second.Get());
}

const char* CatalogueSystem::GetItemGroupId(int32_t index) const
{
    if (index < 0 || static_cast<size_t>(index) >= m_groupOrder.size())
        return nullptr;
    return m_groupOrder[static_cast<size_t>(index)].c_str();
}

PaymentProvider* CatalogueSystem::FindPaymentProvider(const char* providerId) const
{
    if (!providerId)
        return nullptr;
    const auto found = m_providers.find(std::string_view(providerId));
    return found == m_providers.end() ? nullptr : found->second.Get();
}

PaymentProvider* CatalogueSystem::GetPaymentProvider(const char* providerId) const
{
    return WithReference(FindPaymentProvider(providerId));
}

void CatalogueSystem::ApplyStaticData(IValue& items, IValue& paymentProviders, IValue& itemGroups)
{
    ReadItems(items);
    ReadPaymentProviders(paymentProviders);
    ReadItemGroups(itemGroups);
    StrongPtr<CatalogueSystem> self(this);
    const std::vector<StrongPtr<ICatalogueListener>> listeners(m_listeners.begin(), m_listeners.end());
    for (const StrongPtr<ICatalogueListener>& listener : listeners)
        listener->OnCatalogueChanged(this);
}

void CatalogueSystem::ReadItems(IValue& items)
{
    for (uint32_t i = 0; items.IsArray() && i < items.Size(); ++i)
    {
        IValue* element = items.GetAt(i);
        const char* id = element ? StringMember(*element, "referenceId") : nullptr;
        if (!id)
            continue;
        CatalogueItem* item = FindItem(id);
        if (!item)
        {
            StrongPtr<CatalogueItem> made = new CatalogueItem(m_owner, this);
            item = made.Get();
            m_items.emplace(id, std::move(made));
            m_itemOrder.push_back(item);
        }
        item->ReadStaticData(*element);
    }
}

void CatalogueSystem::ReadPaymentProviders(IValue& providers)
{
    for (uint32_t i = 0; providers.IsArray() && i < providers.Size(); ++i)
    {
        IValue* element = providers.GetAt(i);
        const char* id = element ? StringMember(*element, "paymentProviderId") : nullptr;
        if (!id)
            continue;
        PaymentProvider* provider = FindPaymentProvider(id);
        if (!provider)
        {
            StrongPtr<PaymentProvider> made = new PaymentProvider(m_owner);
            provider = made.Get();
            m_providers.emplace(id, std::move(made));
        }
        provider->ReadStaticData(*element, this);
    }
}

void CatalogueSystem::ReadItemGroups(IValue& groups)
{
    m_groups.clear();
    m_groupOrder.clear();
    for (uint32_t i = 0; groups.IsArray() && i < groups.Size(); ++i)
    {
        IValue* element = groups.GetAt(i);
        const char* id = element ? StringMember(*element, "referenceId") : nullptr;
        if (!id)
            continue;
        auto found = m_groups.find(std::string_view(id));
        if (found == m_groups.end())
        {
            const std::string key = id;
            found = m_groups.emplace(key, StrongPtr<ItemGroup>(new ItemGroup(m_owner))).first;
            m_groupOrder.push_back(key);
        }
        found->second->ReadStaticData(*element);
    }
}

} // namespace Aerie
