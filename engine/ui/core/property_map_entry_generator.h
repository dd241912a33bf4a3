#pragma once

#include "engine/ui/core/property_map_entry.h"

namespace Plinth
{
namespace Lattice
{
// Makes the typed entry for a property that no member declares, when its type is known only as a
// type id at run time. Each result is a new heap entry owned by the caller, or null for a type id
// outside 1 to 10; storing it is the map's work.
class UIPropertyMapEntryGenerator
{
public:
    // Null too when the loaded property has no value for the running SKU.
    static UIPropertyMapEntryGeneric* CreateFromLoadedData(const LoadedPropertyGeneric& property);
    static UIPropertyMapEntryGeneric* CreateFromPropertyDefinition(const PropertyDefinitionGeneric& definition);
    static UIPropertyMapEntryGeneric* CreateFromSerialized(int type, const AsciiString& name, const AsciiString& text);
};

class UIPropertyMapEntryGeneratorTypeSpecific
{
public:
    // Value and backup both hold the value; no parent, so no change is reported.
    template <typename T>
    static UIPropertyMapEntry<T>* CreateNewProperty(const AsciiString& name, const T& value)
    {
        UIPropertyMapEntry<T>* entry = new UIPropertyMapEntry<T>();
        entry->SetName(UIPropertyMapEntryGeneric::Name(name));
        entry->SetValue(value);
        entry->BackupValue();
        return entry;
    }

    template <typename T>
    static UIPropertyMapEntry<T>* CreateFromLoadedData(const LoadedProperty<T>& property)
    {
        const T* value = property.GetNonDefaultValue(GetCurrentSku());
        return value ? CreateNewProperty<T>(property.GetName().GetValue(), *value) : nullptr;
    }

    template <typename T>
    static void CastAndPerformCreateFromLoadedData(const LoadedPropertyGeneric& property,
                                                   UIPropertyMapEntryGeneric*& out)
    {
        out = property.GetType() == UIPropertyType::GetPropertyTypeId<T>()
                  ? CreateFromLoadedData<T>(static_cast<const LoadedProperty<T>&>(property))
                  : nullptr;
    }

    // The definition's default is taken whether or not one was given: without one it holds the
    // type's default.
    template <typename T>
    static void CastAndPerformCreateFromPropertyDefinition(const PropertyDefinitionGeneric& definition,
                                                           UIPropertyMapEntryGeneric*& out)
    {
        out = definition.GetType() == UIPropertyType::GetPropertyTypeId<T>()
                  ? CreateNewProperty<T>(definition.GetName(),
                                         static_cast<const PropertyDefinition<T>&>(definition).GetDefaultValue())
                  : nullptr;
    }
};
} // namespace Lattice
} // namespace Plinth
