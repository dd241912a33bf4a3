#include "engine/ui/core/id_string.h"

#include "engine/core/string_hash.h"

#include <atomic>
#include <cstdint>
#include <cstring>

namespace Plinth
{
namespace Lattice
{
namespace Internal
{
namespace
{
// Each thread remembers the names it interned last, so the names a thread keeps using are found
// without touching the table's lock at all. Tables are told apart by an id never given twice, so a
// remembered entry of a table that has gone is never taken for one of a new table at its address.
std::atomic<uint64_t> g_nextTableId{1};

struct RecentName
{
    uint64_t tableId = 0;
    const IDStringTableEntry* entry = nullptr;
};
constexpr unsigned c_recentNames = 64;
thread_local RecentName t_recentNames[c_recentNames];
} // namespace

IDStringTable::IDStringTable(bool caseSensitive) : IDStringTable("Anonymous", caseSensitive) {}

IDStringTable::IDStringTable(const char* name, bool caseSensitive)
    : m_name(name), m_entries(NameOrder{caseSensitive}), m_caseSensitive(caseSensitive ? 1 : 0),
      m_id(g_nextTableId.fetch_add(1, std::memory_order_relaxed))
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
    RecentName& recent = t_recentNames[text.Hash() % c_recentNames];
    if (recent.tableId == m_id && recent.entry != nullptr &&
        (m_caseSensitive == 1 ? recent.entry->Equals(text) : recent.entry->EqualsI(text)))
        return recent.entry;
    const IDStringTableEntry* entry = GetOrCreateInternal(text, text);
    recent.tableId = m_id;
    recent.entry = entry;
    return entry;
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
