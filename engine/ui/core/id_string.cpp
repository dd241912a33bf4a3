#include "engine/ui/core/id_string.h"

#include "engine/core/string_hash.h"

#include <cstring>

namespace Plinth
{
namespace Lattice
{
namespace Internal
{
IDStringTable::IDStringTable(bool caseSensitive) : IDStringTable("Anonymous", caseSensitive) {}

IDStringTable::IDStringTable(const char* name, bool caseSensitive)
    : m_name(name), m_entries(NameOrder{caseSensitive}), m_caseSensitive(caseSensitive ? 1 : 0)
{
}

IDStringTable::~IDStringTable()
{
    for (auto& pair : m_entries)
        delete pair.second;
    m_entries.clear();
}

const IDStringTableEntry* IDStringTable::GetOrCreate(const AsciiString& text)
{
    return GetOrCreateInternal(text, text);
}

const IDStringTableEntry* IDStringTable::GetOrCreateInternal(const AsciiString& key, const AsciiString& text)
{
    // Names are nearly always interned already: those look-ups share the lock, so threads interning
    // known names do not wait for each other.
    {
        std::shared_lock<std::shared_mutex> reading(m_lock);
        const auto found = m_entries.find(key);
        if (found != m_entries.end())
            return found->second;
    }
    std::unique_lock<std::shared_mutex> writing(m_lock);
    IDStringTableEntry*& slot = m_entries[key];
    if (slot == nullptr)
    {
        slot = new IDStringTableEntry(text);
        // The hash is cached before other threads can see the entry, so their reads never write it.
        slot->Hash();
    }
    return slot;
}

unsigned int IDStringTable::GetCount()
{
    std::shared_lock<std::shared_mutex> reading(m_lock);
    return static_cast<unsigned int>(m_entries.size());
}

void IDStringAbstract::SetValueInternal(const AsciiString& text, IDStringTable& table)
{
    if (m_entry && m_entry->Equals(text))
        return;
    if (text.IsEmpty())
    {
        m_entry = nullptr;
        return;
    }
    m_entry = table.GetOrCreate(text);
}

bool IDStringAbstract::Equals(const AsciiString& text) const
{
    return ReferenceEquals(text) || GetValue().Equals(text);
}

bool IDStringAbstract::EqualsI(const AsciiString& text) const
{
    return ReferenceEquals(text) || GetValue().EqualsI(text);
}

bool IDStringAbstract::EqualsI(const IDStringAbstract& other) const
{
    return m_entry == other.m_entry || EqualsI(other.GetValue());
}

bool IDStringAbstract::EqualsI(const char* text) const
{
    if (ReferenceEquals(text))
        return true;
    const unsigned long length = text ? std::strlen(text) : 0;
    const unsigned int hash = length ? StringHash(text, static_cast<int>(length)) : 0;
    return GetValue().EqualsI(text ? text : "", length, hash);
}

bool IDStringAbstract::operator<(const AsciiString& text) const
{
    if (ReferenceEquals(text))
        return false;
    return GetValue().Compare(text) < 0;
}
} // namespace Internal
} // namespace Lattice
} // namespace Plinth
