#pragma once

#include "engine/ui/core/id_string.h"
#include "engine/ui/core/property_alias_definition.h"
#include "engine/ui/core/property_types.h"
#include "engine/ui/core/sku_definition.h"

#include <utility>
#include <vector>

class TiXmlElement;

namespace Plinth
{
namespace Lattice
{
// One property value as a screen file, a style or an instantiation definition states it: not one
// value but one per SKU.
class LoadedPropertyGeneric
{
public:
    using Name = Internal::IDString<Internal::PropertyNameTable>;

    LoadedPropertyGeneric(const Name& name, int type) : m_name(name), m_type(type) {}
    virtual ~LoadedPropertyGeneric() = default;
    LoadedPropertyGeneric(const LoadedPropertyGeneric&) = delete;
    LoadedPropertyGeneric& operator=(const LoadedPropertyGeneric&) = delete;

    // No value for any SKU and no alias definitions.
    virtual bool IsEmpty() const = 0;
    virtual bool HasNoSkuValues() const = 0;
    virtual bool HasValueAtSku(const SkuDefinition* sku) const = 0;
    virtual bool EraseValueAtSku(const SkuDefinition* sku) = 0;
    virtual AsciiString GetValueAtSkuAsString(const SkuDefinition* sku) const = 0;
    // A null SKU is no key: the text is dropped.
    virtual void SetValueAtSkuFromString(const SkuDefinition* sku, const AsciiString& text) = 0;
    virtual bool HasNonDefaultValueForCurrentSku() const = 0;
    virtual bool HasNonDefaultValue(const SkuDefinition* sku) const = 0;
    virtual AsciiString GetNonDefaultValueAsStringForCurrentSku() const = 0;
    virtual AsciiString GetNonDefaultValueAsString(const SkuDefinition* sku) const = 0;
    // The primary or default SKU's value as the attribute "value", every other as a child "skuval"
    // with "sku" and "value", in SKU order.
    virtual void SaveToXml(TiXmlElement* element) const = 0;
    virtual LoadedPropertyGeneric* Clone() const = 0;
    // Keeps only the value chosen for the SKU, as the default SKU's.
    virtual void CollapseToSku(const SkuDefinition* sku) = 0;

    const Name& GetName() const { return m_name; }
    int GetType() const { return m_type; }

private:
    Name m_name;
    int m_type;
};

namespace Internal
{
using SkuValueTexts = std::vector<std::pair<const SkuDefinition*, AsciiString>>;
void WriteSkuValuesToXml(TiXmlElement* element, SkuValueTexts& values);
} // namespace Internal

template <typename T>
class LoadedProperty : public LoadedPropertyGeneric
{
public:
    using Pair = std::pair<const SkuDefinition*, T>;

    explicit LoadedProperty(const Name& name) : LoadedPropertyGeneric(name, UIPropertyType::GetPropertyTypeId<T>()) {}

    // The value stored for exactly this SKU, else the type's default; no fallback is followed.
    const T& GetValueAtSku(const SkuDefinition* sku) const
    {
        const T* value = Find(sku);
        return value ? *value : UIPropertyType_DefaultValue<T>();
    }

    // The running SKU's own value, else its fallback's, and so on up to the default SKU's; null
    // when no SKU of the chain has one. The walk visits at most as many SKUs as the project has, so
    // fallbacks that loop end it instead of running for ever.
    const T* GetNonDefaultValue(const SkuDefinition* sku) const
    {
        const SkuDefinition* defaultSku = GetDefaultSku();
        unsigned int remaining = GetSkuCount();
        for (const SkuDefinition* d = sku; d != nullptr && remaining != 0; d = d->GetFallback(), --remaining)
        {
            if (const T* value = Find(d))
                return value;
            if (d == defaultSku)
                return nullptr;
        }
        return nullptr;
    }

    void SetValueAtSku(const SkuDefinition* sku, const T& value)
    {
        if (sku == nullptr)
            return;
        for (Pair& pair : m_values)
        {
            if (pair.first == sku)
            {
                pair.second = value;
                return;
            }
        }
        m_values.emplace_back(sku, value);
    }
    const std::vector<Pair>& GetValues() const { return m_values; }
    std::vector<PropertyAliasDefinition>& GetAliasDefinitions() { return m_aliasDefinitions; }
    const std::vector<PropertyAliasDefinition>& GetAliasDefinitions() const { return m_aliasDefinitions; }

    bool IsEmpty() const override { return m_values.empty() && m_aliasDefinitions.empty(); }
    bool HasNoSkuValues() const override { return m_values.empty(); }
    bool HasValueAtSku(const SkuDefinition* sku) const override { return Find(sku) != nullptr; }
    bool EraseValueAtSku(const SkuDefinition* sku) override
    {
        for (auto it = m_values.begin(); it != m_values.end(); ++it)
        {
            if (it->first == sku)
            {
                m_values.erase(it);
                return true;
            }
        }
        return false;
    }
    AsciiString GetValueAtSkuAsString(const SkuDefinition* sku) const override
    {
        return Serialize(GetValueAtSku(sku));
    }
    void SetValueAtSkuFromString(const SkuDefinition* sku, const AsciiString& text) override
    {
        SetValueAtSku(sku, Deserialize<T>(text._GetPtr()));
    }
    bool HasNonDefaultValueForCurrentSku() const override { return HasNonDefaultValue(GetCurrentSku()); }
    bool HasNonDefaultValue(const SkuDefinition* sku) const override { return GetNonDefaultValue(sku) != nullptr; }
    AsciiString GetNonDefaultValueAsStringForCurrentSku() const override
    {
        return GetNonDefaultValueAsString(GetCurrentSku());
    }
    AsciiString GetNonDefaultValueAsString(const SkuDefinition* sku) const override
    {
        const T* value = GetNonDefaultValue(sku);
        return Serialize(value ? *value : UIPropertyType_DefaultValue<T>());
    }
    void SaveToXml(TiXmlElement* element) const override
    {
        Internal::SkuValueTexts texts;
        texts.reserve(m_values.size());
        for (const Pair& pair : m_values)
            texts.emplace_back(pair.first, Serialize(pair.second));
        Internal::WriteSkuValuesToXml(element, texts);
    }
    LoadedPropertyGeneric* Clone() const override
    {
        LoadedProperty* clone = new LoadedProperty(GetName());
        clone->m_values = m_values;
        clone->m_aliasDefinitions = m_aliasDefinitions;
        return clone;
    }
    void CollapseToSku(const SkuDefinition* sku) override
    {
        const T* found = GetNonDefaultValue(sku);
        const bool has = found != nullptr;
        const T kept = has ? *found : UIPropertyType_DefaultValue<T>();
        m_values.clear();
        if (has)
            SetValueAtSku(GetDefaultSku(), kept);
    }

private:
    const T* Find(const SkuDefinition* sku) const
    {
        for (const Pair& pair : m_values)
        {
            if (pair.first == sku)
                return &pair.second;
        }
        return nullptr;
    }

    std::vector<Pair> m_values;
    std::vector<PropertyAliasDefinition> m_aliasDefinitions;
};

// The loaded properties of one component or style, one per name (without regard to case), in
// insertion order. Owns them.
class LoadedPropertyMap
{
public:
    using Name = LoadedPropertyGeneric::Name;
    using Map = UIIDStringValueMapCaseInsensitive<LoadedPropertyGeneric*, Internal::PropertyNameTable>;
    using iterator = Map::iterator;
    using const_iterator = Map::const_iterator;

    LoadedPropertyMap() = default;
    LoadedPropertyMap(const LoadedPropertyMap& other) { CopyFrom(other); }
    LoadedPropertyMap& operator=(const LoadedPropertyMap& other)
    {
        if (this != &other)
            CopyFrom(other);
        return *this;
    }
    ~LoadedPropertyMap() { Clear(); }

    void Clear();
    void CopyFrom(const LoadedPropertyMap& other);
    iterator Begin() { return m_map.begin(); }
    iterator End() { return m_map.end(); }
    const_iterator Begin() const { return m_map.begin(); }
    const_iterator End() const { return m_map.end(); }
    size_t GetSize() const { return m_map.size(); }

    iterator Find(const AsciiString& name) { return m_map.Find(Name(name)); }
    const_iterator Find(const AsciiString& name) const { return m_map.Find(Name(name)); }
    const LoadedPropertyGeneric* GetProperty(const AsciiString& name) const;
    LoadedPropertyGeneric* GetProperty(const AsciiString& name);
    // Takes ownership; one already held under the name is deleted.
    void SetProperty(LoadedPropertyGeneric* property);
    void SetProperty(const LoadedPropertyGeneric& property) { SetProperty(property.Clone()); }
    bool EraseProperty(const AsciiString& name);

private:
    Map m_map;
};
} // namespace Lattice
} // namespace Plinth
