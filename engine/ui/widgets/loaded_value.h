#pragma once

#include "engine/core/ascii_string.h"
#include "engine/ui/core/loaded_property.h"
#include "engine/ui/core/sku_definition.h"
#include "engine/ui/definitions/component_instantiation_definition.h"

namespace Plinth
{
namespace Lattice
{
// Writes one value into a component's loaded definition data for one SKU, making the property
// when the data has none of that name and type, so that a saved screen carries the value.
template <typename T>
void RecordLoadedValue(ComponentInstantiationDefinition& loaded, const char* name, const T& value,
                       const SkuDefinition* sku)
{
    if (sku == nullptr)
        sku = GetDefaultSku();
    LoadedPropertyGeneric* property = loaded.TryGetProperty(AsciiString(name));
    if (property == nullptr || property->GetType() != UIPropertyType::GetPropertyTypeId<T>())
    {
        property = new LoadedProperty<T>(LoadedPropertyGeneric::Name(name));
        loaded.m_properties.SetProperty(property);
    }
    static_cast<LoadedProperty<T>*>(property)->SetValueAtSku(sku, value);
}
} // namespace Lattice
} // namespace Plinth
