#pragma once

#include "engine/ui/core/property_map_entry.h"

#include <utility>
#include <vector>

namespace Plinth
{
namespace GameCore
{
class GameCoreEntity;
}

// The ordered table of one entity's named, typed properties. Lookups are linear; names interned in
// the case-insensitive property-name table make each comparison one pointer test.
class UIPropertyMap
{
public:
    using Name = UIPropertyMapEntryGeneric::Name;
    struct PropertyEntrySlot
    {
        UIPropertyMapEntryGeneric* entry = nullptr;
        // 1 when the map deletes the entry; 0 for entries that belong to a property member.
        int owned = 1;
    };
    using Slot = std::pair<Name, PropertyEntrySlot>;
    using Slots = std::vector<Slot>;
    using iterator = Slots::iterator;
    using const_iterator = Slots::const_iterator;

    UIPropertyMap() = default;
    virtual ~UIPropertyMap();
    virtual unsigned int GetMemoryAllocationsSize() const;

    UIPropertyMap(const UIPropertyMap&) = delete;
    UIPropertyMap& operator=(const UIPropertyMap&) = delete;

    void Init(GameCore::GameCoreEntity* owner, const Slots* prototype);
    Slots* CreatePrototype() const;
    GameCore::GameCoreEntity* GetOwner() const { return m_owner; }

    iterator Begin() { return m_slots.begin(); }
    iterator End() { return m_slots.end(); }
    const_iterator Begin() const { return m_slots.begin(); }
    const_iterator End() const { return m_slots.end(); }
    unsigned int GetSize() const { return static_cast<unsigned int>(m_slots.size()); }

    iterator Find(const AsciiString& name);
    iterator Find(const Name& name);
    const_iterator Find(const AsciiString& name) const { return const_cast<UIPropertyMap*>(this)->Find(name); }
    const_iterator Find(const Name& name) const { return const_cast<UIPropertyMap*>(this)->Find(name); }

    PropertyEntrySlot& operator[](const Name& name);

    UIPropertyMapEntryGeneric* GetProperty(const AsciiString& name);
    const UIPropertyMapEntryGeneric* GetProperty(const AsciiString& name) const;
    UIPropertyMapEntryGeneric* GetPropertyInternal(const Name& name);
    const UIPropertyMapEntryGeneric* GetPropertyInternal(const Name& name) const;

    template <typename T>
    UIPropertyMapEntry<T>* GetProperty(const AsciiString& name)
    {
        return Typed<T>(GetProperty(name));
    }
    template <typename T>
    UIPropertyMapEntry<T>* GetPropertyInternal(const Name& name)
    {
        return Typed<T>(GetPropertyInternal(name));
    }

    template <typename T>
    bool SetProperty(const Name& name, const T& value, UIPropertyMapEntry<T>** outEntry = nullptr)
    {
        PropertyEntrySlot& slot = (*this)[name];
        UIPropertyMapEntry<T>* entry = nullptr;
        bool result = false;
        if (slot.entry)
        {
            entry = Typed<T>(slot.entry);
            if (entry)
            {
                entry->SetValue(value);
                result = true;
            }
        }
        else
        {
            slot = CreateProperty<T>(name, value);
            slot.entry->SetParent(this);
            entry = static_cast<UIPropertyMapEntry<T>*>(slot.entry);
            result = true;
        }
        if (outEntry)
            *outEntry = entry;
        return result;
    }

    template <typename T>
    PropertyEntrySlot CreateProperty(const Name& name, const T& value)
    {
        UIPropertyMapEntry<T>* entry = new UIPropertyMapEntry<T>();
        entry->SetName(name);
        entry->SetValue(value);
        entry->BackupValue();
        PropertyEntrySlot slot;
        slot.entry = entry;
        slot.owned = 1;
        return slot;
    }

    bool TryAddNewExternalProperty(UIPropertyMapEntryGeneric& entry);
    UIPropertyMapEntryGeneric* SetOrCreateProperty(const UIPropertyMapEntryGeneric& entry);
    UIPropertyMapEntryGeneric* SetOrCreateProperty(int type, const Name& name, const AsciiString& text);
    // The value for the running SKU; null when it has none or the name holds another type. The
    // entry is marked as loaded data.
    UIPropertyMapEntryGeneric* SetOrCreateProperty(const Lattice::LoadedPropertyGeneric& property);
    // The definition's default; null when the name holds another type.
    UIPropertyMapEntryGeneric* SetOrCreateProperty(const PropertyDefinitionGeneric& definition);
    void CloneProperties(const UIPropertyMap& other);
    void BackupProperties();
    void RestoreBackupProperties();
    void FireValueChangedEvent(UIPropertyMapEntryGeneric& entry);
    void Clear();

    // A new free-standing entry of a type id 1 to 10, null for any other.
    static UIPropertyMapEntryGeneric* CreateEntryOfType(int type);

private:
    template <typename T>
    static UIPropertyMapEntry<T>* Typed(UIPropertyMapEntryGeneric* entry)
    {
        if (entry == nullptr || entry->GetType() != UIPropertyType::GetPropertyTypeId<T>())
            return nullptr;
        return static_cast<UIPropertyMapEntry<T>*>(entry);
    }
    void AppendOwned(const Name& name, UIPropertyMapEntryGeneric* entry);

    GameCore::GameCoreEntity* m_owner = nullptr;
    Slots m_slots;
};

using UIPropertyMapPrototype = UIPropertyMap::Slots;

namespace UIPropertyDetail
{
UIPropertyMap& PropertyMapOf(GameCore::GameCoreEntity& entity);
// Logs one line per clashing name, however many instances declare it.
void ReportTypeClash(const UIPropertyMapEntryGeneric::Name& name, int declaredType, int existingType);
} // namespace UIPropertyDetail

// A property member of an entity class: an embedded entry filed in the entity's map.
template <typename T>
class UIProperty
{
public:
    UIProperty() = default;
    UIProperty(const UIProperty&) = delete;
    UIProperty& operator=(const UIProperty&) = delete;

    void Init(GameCore::GameCoreEntity* entity, const UIPropertyMapEntryGeneric::Name& name, const T& defaultValue)
    {
        m_embedded.SetName(name);
        m_embedded.SetValueSilently(defaultValue);
        m_live = &m_embedded;
        UIPropertyMap& map = UIPropertyDetail::PropertyMapOf(*entity);
        if (!map.TryAddNewExternalProperty(m_embedded))
        {
            UIPropertyMapEntry<T>* existing = nullptr;
            if (map.SetProperty<T>(name, defaultValue, &existing) && existing)
            {
                m_live = existing;
            }
            else
            {
                // The name holds an entry of another type: the member keeps an entry of its own, so
                // its reads and writes still work; only the map cannot list it.
                const UIPropertyMapEntryGeneric* other = map.GetPropertyInternal(name);
                UIPropertyDetail::ReportTypeClash(name, m_embedded.GetType(),
                                                  other ? other->GetType() : UIPropertyType::UIPT_Invalid);
                m_embedded.SetParent(&map);
            }
        }
        m_live->BackupValue();
    }
    void Init(GameCore::GameCoreEntity* entity, const UIPropertyDeclarationHeader<T>& declaration)
    {
        Init(entity, declaration.GetName(), declaration.GetDefault());
        m_live->SetEditorHeader(declaration.GetOrCreateEditorHeader());
    }

    void SetModifierValue(const T& value) { m_live->InitPropertyModifier()->SetValue(value); }

    UIPropertyMapEntry<T>* GetEntry() { return m_live; }
    const UIPropertyMapEntry<T>* GetEntry() const { return m_live; }
    const T& GetValue() const { return m_live->GetValue(); }
    void SetValue(const T& value) { m_live->SetValue(value); }
    UIPropertyMapEntry<T>* operator->() { return m_live; }
    const UIPropertyMapEntry<T>* operator->() const { return m_live; }

private:
    UIPropertyMapEntry<T>* m_live = &m_embedded;
    UIPropertyMapEntry<T> m_embedded;
};
} // namespace Plinth
