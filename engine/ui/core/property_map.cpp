/*
 * Stores an entity's properties as a vector of name and entry pairs, in the order the names were
 * first added. The setters look a name up, then either update the entry found or create one and
 * give it this map as parent, which is how a changed value gets back here through OnValueChanged.
 * A slot may exist with a null entry, so lookups must handle both a missing name and an unfilled
 * slot. An entry's type is fixed once filed: the setters here return null on a clash. The owned
 * flag decides which entries Clear deletes.
 */
#include "engine/ui/core/property_map.h"

#include "engine/ui/core/property_map_entry_generator.h"

#include "engine/core/critical_section.h"
#include "engine/platform/platform_log.h"

#include <set>
#include <string>

namespace Plinth
{
UIPropertyEditorHeader* UIPropertyMapEntryGeneric::GetEditorHeader() const
{
    // Filled on first use, so an entry whose holder is empty still never returns a null header.
    if (m_editorHeader.Get() == nullptr)
        m_editorHeader.SetPointer(UIPropertyEditorHeader::Create());
    return m_editorHeader.Get();
}

void UIPropertyMapEntryGeneric::OnValueChanged()
{
    // An entry that is not yet filed has no parent, so values set during its creation are not
    // reported.
    if (m_parent)
        m_parent->FireValueChangedEvent(*this);
}

UIPropertyMap::~UIPropertyMap()
{
    // The slots hold raw pointers, so destroying the vector alone would leak the owned entries.
    Clear();
}

// Sums the footprints of the entries, including those owned by property members; the slot vector
// itself is not counted.
unsigned int UIPropertyMap::GetMemoryAllocationsSize() const
{
    unsigned int total = 0;
    for (const Slot& slot : m_slots)
    {
        if (slot.second.entry)
            total += slot.second.entry->GetMemoryFootprint();
    }
    return total;
}

// Call this on an empty map: the assignment replaces the slots without deleting entries they hold.
// The prototype is copied, so the caller keeps it.
void UIPropertyMap::Init(GameCore::GameCoreEntity* owner, const Slots* prototype)
{
    m_owner = owner;
    if (prototype)
        m_slots = *prototype;
}

// Copies only the names and their order, with null entries, so no entry is ever shared between
// maps. The caller owns the result.
UIPropertyMap::Slots* UIPropertyMap::CreatePrototype() const
{
    Slots* prototype = new Slots();
    prototype->reserve(m_slots.size());
    for (const Slot& slot : m_slots)
        prototype->emplace_back(slot.first, PropertyEntrySlot());
    return prototype;
}

UIPropertyMap::iterator UIPropertyMap::Find(const AsciiString& name)
{
    // Length and hash are worked out once here, not again for each slot. The reference test comes
    // first because it settles a shared string without comparing text.
    const unsigned long length = name.GetLength();
    const unsigned int hash = name.Hash();
    const char* text = name._GetPtr();
    for (auto it = m_slots.begin(); it != m_slots.end(); ++it)
    {
        if (it->first.ReferenceEquals(name) || it->first.GetValue().EqualsI(text, length, hash))
            return it;
    }
    return m_slots.end();
}

UIPropertyMap::iterator UIPropertyMap::Find(const Name& name)
{
    // Property names share one case-insensitive table, so equal names are the same entry.
    const auto* entry = name.GetEntry();
    for (auto it = m_slots.begin(); it != m_slots.end(); ++it)
    {
        if (it->first.GetEntry() == entry)
            return it;
    }
    return m_slots.end();
}

// Adds a slot with a null entry when the name is new, which callers take as "not filled yet". The
// reference points into the vector, so adding another name can invalidate it.
UIPropertyMap::PropertyEntrySlot& UIPropertyMap::operator[](const Name& name)
{
    auto it = Find(name);
    if (it != m_slots.end())
        return it->second;
    m_slots.emplace_back(name, PropertyEntrySlot());
    return m_slots.back().second;
}

// Null covers two cases: the name has no slot, or its slot, for example one from a prototype, is
// still unfilled.
UIPropertyMapEntryGeneric* UIPropertyMap::GetProperty(const AsciiString& name)
{
    auto it = Find(name);
    return it == m_slots.end() ? nullptr : it->second.entry;
}

const UIPropertyMapEntryGeneric* UIPropertyMap::GetProperty(const AsciiString& name) const
{
    auto it = Find(name);
    return it == m_slots.end() ? nullptr : it->second.entry;
}

UIPropertyMapEntryGeneric* UIPropertyMap::GetPropertyInternal(const Name& name)
{
    auto it = Find(name);
    return it == m_slots.end() ? nullptr : it->second.entry;
}

const UIPropertyMapEntryGeneric* UIPropertyMap::GetPropertyInternal(const Name& name) const
{
    auto it = Find(name);
    return it == m_slots.end() ? nullptr : it->second.entry;
}

// Files an entry that a property member embeds. A slot left empty by a prototype is filled in
// place and keeps its position. If the name is taken, the entry is not given a parent, and
// UIProperty::Init then tries the existing entry instead.
bool UIPropertyMap::TryAddNewExternalProperty(UIPropertyMapEntryGeneric& entry)
{
    PropertyEntrySlot& slot = (*this)[entry.GetName()];
    if (slot.entry)
        return false;
    entry.SetParent(this);
    slot.entry = &entry;
    // Zero keeps Clear from deleting an entry that is part of another object.
    slot.owned = 0;
    return true;
}

// The entry must not be null, and the name must have no entry yet: the slot's pointer is
// overwritten without a delete. The map owns the entry from here on.
void UIPropertyMap::AppendOwned(const Name& name, UIPropertyMapEntryGeneric* entry)
{
    entry->SetParent(this);
    PropertyEntrySlot& slot = (*this)[name];
    slot.entry = entry;
    slot.owned = 1;
}

UIPropertyMapEntryGeneric* UIPropertyMap::SetOrCreateProperty(const UIPropertyMapEntryGeneric& entry)
{
    PropertyEntrySlot& slot = (*this)[entry.GetName()];
    if (slot.entry)
    {
        // The type is compared first, so an entry of another type is never asked to copy; the
        // caller gets null.
        if (slot.entry->GetType() == entry.GetType() && slot.entry->CopyBothValuesFrom(entry))
            return slot.entry;
        return nullptr;
    }
    UIPropertyMapEntryGeneric* clone = entry.CloneEntry();
    clone->SetParent(this);
    slot.entry = clone;
    slot.owned = 1;
    return clone;
}

UIPropertyMapEntryGeneric* UIPropertyMap::SetOrCreateProperty(const Lattice::LoadedPropertyGeneric& property)
{
    if (!property.HasNonDefaultValueForCurrentSku())
        return nullptr;
    // Uses Find and not the index operator, so a property that is refused or cannot be created
    // leaves no empty slot behind.
    auto it = Find(property.GetName());
    if (it != m_slots.end() && it->second.entry)
    {
        UIPropertyMapEntryGeneric* entry = it->second.entry;
        if (entry->GetType() != property.GetType() || !entry->TrySetFromLoadedProperty(property))
            return nullptr;
        // Marked only once the value has been accepted; a refused one returns above with the mark
        // unchanged.
        entry->SetLoadedValueMark(true);
        return entry;
    }
    UIPropertyMapEntryGeneric* entry = Lattice::UIPropertyMapEntryGenerator::CreateFromLoadedData(property);
    if (entry == nullptr)
        return nullptr;
    entry->SetLoadedValueMark(true);
    AppendOwned(property.GetName(), entry);
    return entry;
}

// Follows the same path as the loaded-property overload, but does not set the loaded mark, since a
// default is not loaded data.
UIPropertyMapEntryGeneric* UIPropertyMap::SetOrCreateProperty(const PropertyDefinitionGeneric& definition)
{
    auto it = Find(definition.GetInternedName());
    if (it != m_slots.end() && it->second.entry)
    {
        UIPropertyMapEntryGeneric* entry = it->second.entry;
        if (entry->GetType() != definition.GetType() || !entry->SetFromDefinitionDefault(definition))
            return nullptr;
        return entry;
    }
    UIPropertyMapEntryGeneric* entry = Lattice::UIPropertyMapEntryGenerator::CreateFromPropertyDefinition(definition);
    if (entry == nullptr)
        return nullptr;
    AppendOwned(definition.GetInternedName(), entry);
    return entry;
}

// The new entry has no name and no parent, and belongs to the caller until it is filed.
UIPropertyMapEntryGeneric* UIPropertyMap::CreateEntryOfType(int type)
{
    switch (type)
    {
    case UIPropertyType::UIPT_bool: return new UIPropertyMapEntry<bool>();
    case UIPropertyType::UIPT_string: return new UIPropertyMapEntry<AsciiString>();
    case UIPropertyType::UIPT_vector3: return new UIPropertyMapEntry<_Vector3<float>>();
    case UIPropertyType::UIPT_vector2: return new UIPropertyMapEntry<_Vector2<float>>();
    case UIPropertyType::UIPT_float: return new UIPropertyMapEntry<float>();
    case UIPropertyType::UIPT_rotation: return new UIPropertyMapEntry<ComponentRotation>();
    case UIPropertyType::UIPT_int: return new UIPropertyMapEntry<int>();
    case UIPropertyType::UIPT_colour: return new UIPropertyMapEntry<Colour>();
    case UIPropertyType::UIPT_Vector4: return new UIPropertyMapEntry<_Vector4<float>>();
    case UIPropertyType::UIPT_uint: return new UIPropertyMapEntry<unsigned int>();
    default: return nullptr;
    }
}

UIPropertyMapEntryGeneric* UIPropertyMap::SetOrCreateProperty(int type, const Name& name, const AsciiString& text)
{
    auto it = Find(name);
    if (it != m_slots.end() && it->second.entry)
    {
        if (it->second.entry->GetType() != type)
            return nullptr;
        // An existing entry only takes the new text; no backup follows, unlike for a created entry
        // below.
        it->second.entry->FromSerializedString(text);
        return it->second.entry;
    }
    UIPropertyMapEntryGeneric* entry = CreateEntryOfType(type);
    if (entry == nullptr)
        return nullptr;
    entry->SetName(name);
    // Set before the entry is filed, so no change is reported, then backed up as created entries are.
    entry->FromSerializedString(text);
    entry->BackupValue();
    AppendOwned(name, entry);
    return entry;
}

// Brings over the other map's values and adds the properties missing here; names found only in
// this map stay. The first pass assumes both maps list the same names in the same order, as maps
// built from one prototype do, and so avoids a name search per property.
void UIPropertyMap::CloneProperties(const UIPropertyMap& other)
{
    if (other.m_slots.size() >= m_slots.size())
    {
        size_t matched = 0;
        for (; matched < m_slots.size(); ++matched)
        {
            Slot& mine = m_slots[matched];
            const Slot& theirs = other.m_slots[matched];
            // Any difference in name, type or fill ends the pairwise pass. An unfilled slot here
            // does so too, because filling it is left to the search by name.
            if (mine.first.GetEntry() != theirs.first.GetEntry() || mine.second.entry == nullptr ||
                theirs.second.entry == nullptr || mine.second.entry->GetType() != theirs.second.entry->GetType() ||
                !mine.second.entry->CopyBothValuesFrom(*theirs.second.entry))
            {
                break;
            }
        }
        if (matched == m_slots.size())
        {
            // With A, B here and A, B, C there, two pairs matched and only C is cloned. An empty
            // map matches at once and clones everything. Appending without a lookup relies on the
            // other map holding each name once.
            for (size_t i = matched; i < other.m_slots.size(); ++i)
            {
                const Slot& theirs = other.m_slots[i];
                if (theirs.second.entry == nullptr)
                    continue;
                UIPropertyMapEntryGeneric* clone = theirs.second.entry->CloneEntry();
                clone->SetParent(this);
                PropertyEntrySlot slot;
                slot.entry = clone;
                slot.owned = 1;
                m_slots.emplace_back(theirs.first, slot);
            }
            return;
        }
    }
    // Starts again from the first slot, so pairs already copied are simply set again. A property
    // whose type clashes is skipped, as the null result is ignored.
    for (const Slot& theirs : other.m_slots)
    {
        if (theirs.second.entry)
            SetOrCreateProperty(*theirs.second.entry);
    }
}

void UIPropertyMap::BackupProperties()
{
    for (Slot& slot : m_slots)
    {
        if (slot.second.entry)
            slot.second.entry->BackupValue();
    }
}

// Backups live in the entries, so only values go back; properties added since the backup stay in
// the map.
void UIPropertyMap::RestoreBackupProperties()
{
    for (Slot& slot : m_slots)
    {
        if (slot.second.entry)
            slot.second.entry->RestoreBackupValue();
    }
}

void UIPropertyMap::Clear()
{
    for (Slot& slot : m_slots)
    {
        // Entries of property members are only dropped from the list, as their owners destroy
        // them.
        if (slot.second.owned == 1 && slot.second.entry)
        {
            delete slot.second.entry;
            slot.second.entry = nullptr;
        }
    }
    m_slots.clear();
}

namespace UIPropertyDetail
{
void ReportTypeClash(const UIPropertyMapEntryGeneric::Name& name, int declaredType, int existingType)
{
    static CriticalSection s_lock;
    // Keyed by the interned name, so a second clash on one name is silent even when its types
    // differ.
    static std::set<const void*> s_reported;
    s_lock.Enter();
    const bool first = s_reported.insert(name.GetEntry()).second;
    // The lock covers only the set; building and writing the line happens outside it, so other
    // threads do not wait on logging.
    s_lock.Leave();
    if (!first)
        return;
    std::string line = "Property \"";
    line += name.c_str();
    line += "\" declared as ";
    line += UIPropertyType::ToExposedName(declaredType)._GetPtr();
    line += " but the entity already holds it as ";
    line += UIPropertyType::ToExposedName(existingType)._GetPtr();
    line += "; the member keeps an entry of its own";
    PlatformLog(line.c_str());
}
} // namespace UIPropertyDetail
} // namespace Plinth
