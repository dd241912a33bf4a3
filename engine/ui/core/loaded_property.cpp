#include "engine/ui/core/loaded_property.h"

#include <tinyxml.h>

#include <algorithm>

namespace Plinth
{
namespace Lattice
{
namespace Internal
{
void WriteSkuValuesToXml(TiXmlElement* element, SkuValueTexts& values)
{
    if (element == nullptr)
        return;
    std::stable_sort(values.begin(), values.end(), [](const auto& a, const auto& b) {
        return a.first->GetSortedIndex() < b.first->GetSortedIndex();
    });
    const SkuDefinition* primary = GetPrimarySku();
    const SkuDefinition* defaultSku = GetDefaultSku();
    for (const auto& value : values)
    {
        if (value.first == primary || value.first == defaultSku)
        {
            element->SetAttribute("value", value.second._GetPtr());
            continue;
        }
        TiXmlElement child("skuval");
        child.SetAttribute("sku", value.first->GetName()._GetPtr());
        child.SetAttribute("value", value.second._GetPtr());
        element->InsertEndChild(child);
    }
}
} // namespace Internal

void LoadedPropertyMap::Clear()
{
    for (auto& pair : m_map)
        delete pair.second;
    m_map.clear();
}

void LoadedPropertyMap::CopyFrom(const LoadedPropertyMap& other)
{
    Clear();
    for (const auto& pair : other.m_map)
    {
        if (pair.second)
            SetProperty(pair.second->Clone());
    }
}

const LoadedPropertyGeneric* LoadedPropertyMap::GetProperty(const AsciiString& name) const
{
    auto it = Find(name);
    return it == m_map.end() ? nullptr : it->second;
}

LoadedPropertyGeneric* LoadedPropertyMap::GetProperty(const AsciiString& name)
{
    auto it = Find(name);
    return it == m_map.end() ? nullptr : it->second;
}

void LoadedPropertyMap::SetProperty(LoadedPropertyGeneric* property)
{
    if (property == nullptr)
        return;
    LoadedPropertyGeneric*& slot = m_map[property->GetName()];
    if (slot != property)
        delete slot;
    slot = property;
}

bool LoadedPropertyMap::EraseProperty(const AsciiString& name)
{
    auto it = Find(name);
    if (it == m_map.end())
        return false;
    delete it->second;
    m_map.Erase(it);
    return true;
}
} // namespace Lattice
} // namespace Plinth
