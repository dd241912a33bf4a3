#pragma once

#include "engine/core/ascii_string.h"
#include "engine/core/critical_section.h"

#include <cstdint>
#include <map>
#include <mutex>
#include <shared_mutex>
#include <utility>
#include <vector>

namespace Plinth
{
namespace Lattice
{
namespace Internal
{
// A stored text of a name table; its address is the identity of the name.
using IDStringTableEntry = AsciiString;

// One table of interned names. Entries are never removed before the table dies, so a name may keep
// a pointer to its text anywhere, and reading it needs no lock.
class IDStringTable
{
public:
    explicit IDStringTable(bool caseSensitive);
    IDStringTable(const char* name, bool caseSensitive);
    virtual ~IDStringTable();

    IDStringTable(const IDStringTable&) = delete;
    IDStringTable& operator=(const IDStringTable&) = delete;

    const IDStringTableEntry* GetOrCreate(const AsciiString& text);
    const AsciiString& GetName() const { return m_name; }
    bool IsCaseSensitive() const { return m_caseSensitive == 1; }
    unsigned int GetCount();

private:
    const IDStringTableEntry* GetOrCreateInternal(const AsciiString& key, const AsciiString& text);

    // Case-folding tables order their names without regard to case, so a look-up needs no folded copy.
    struct NameOrder
    {
        bool m_caseSensitive;
        bool operator()(const AsciiString& a, const AsciiString& b) const
        {
            return m_caseSensitive ? a.Compare(b) < 0 : a.CompareI(b) < 0;
        }
    };

    AsciiString m_name;
    std::map<AsciiString, IDStringTableEntry*, NameOrder> m_entries;
    int m_caseSensitive;
    uint64_t m_id;
    std::shared_mutex m_lock;
};

#define PLINTH_ID_STRING_TABLE(ClassName, TableName, CaseSensitive)                                          \
    class ClassName : public IDStringTable                                                                   \
    {                                                                                                        \
    public:                                                                                                  \
        ClassName() : IDStringTable(TableName, CaseSensitive) {}                                             \
        static ClassName& GetInstance()                                                                      \
        {                                                                                                    \
            static ClassName s_instance;                                                                     \
            return s_instance;                                                                               \
        }                                                                                                    \
    };

PLINTH_ID_STRING_TABLE(ComponentIdTable, "Anonymous", true)
PLINTH_ID_STRING_TABLE(ComponentTypeNameTable, "ComponentTypeNameTable", false)
PLINTH_ID_STRING_TABLE(PropertyNameTable, "PropertyNameTable", false)
PLINTH_ID_STRING_TABLE(EventCommandNameTable, "Anonymous", true)
PLINTH_ID_STRING_TABLE(AnimationNameTable, "Anonymous", true)
PLINTH_ID_STRING_TABLE(IDStringTableDefault, "Anonymous", true)

#undef PLINTH_ID_STRING_TABLE

// The untyped core of an interned name: one pointer to the table's text, null for the empty name.
class IDStringAbstract
{
public:
    IDStringAbstract() = default;

    const AsciiString& GetValue() const { return m_entry ? *m_entry : AsciiString::EmptyString; }
    const char* c_str() const { return GetValue()._GetPtr(); }
    bool IsEmpty() const { return m_entry == nullptr; }
    const IDStringTableEntry* GetEntry() const { return m_entry; }

    void SetValueInternal(const AsciiString& text, IDStringTable& table);
    void SetValueInternal(const IDStringAbstract& other) { m_entry = other.m_entry; }

    bool ReferenceEquals(const IDStringAbstract& other) const
    {
        return this == &other || m_entry == other.m_entry;
    }
    bool ReferenceEquals(const AsciiString& text) const { return m_entry == &text; }
    bool ReferenceEquals(const char* text) const { return m_entry && m_entry->_GetPtr() == text; }

    bool Equals(const AsciiString& text) const;
    bool operator==(const AsciiString& text) const { return Equals(text); }
    bool operator==(const IDStringAbstract& other) const
    {
        return m_entry == other.m_entry || Equals(other.GetValue());
    }
    bool EqualsI(const AsciiString& text) const;
    bool EqualsI(const IDStringAbstract& other) const;
    bool EqualsI(const char* text) const;
    bool operator<(const AsciiString& text) const;
    bool operator<(const IDStringAbstract& other) const { return *this < other.GetValue(); }

protected:
    const IDStringTableEntry* m_entry = nullptr;
};

// A name of one table. Names of one table compare by pointer; names of different tables must not
// be mixed.
template <typename Table>
class IDString : public IDStringAbstract
{
public:
    IDString() = default;
    IDString(const char* text) { SetValueInternal(AsciiString(text), Table::GetInstance()); }
    IDString(const AsciiString& text) { SetValueInternal(text, Table::GetInstance()); }

    IDString& operator=(const char* text)
    {
        SetValueInternal(AsciiString(text), Table::GetInstance());
        return *this;
    }
    IDString& operator=(const AsciiString& text)
    {
        SetValueInternal(text, Table::GetInstance());
        return *this;
    }

    bool operator==(const IDString& other) const { return IDStringAbstract::operator==(other); }
    bool operator!=(const IDString& other) const { return !(*this == other); }
    using IDStringAbstract::operator==;

    struct CaseInsensitiveEquals
    {
        bool operator()(const IDString& a, const IDString& b) const { return a.EqualsI(b); }
    };
    struct VectorMapCompareEquals
    {
        bool operator()(const IDString& a, const IDString& b) const { return a == b.GetValue(); }
    };
};

// A small map over names kept as an unsorted vector of pairs in insertion order.
template <typename K, typename V, typename Eq>
class UIIDStringVectorMap
{
public:
    using value_type = std::pair<K, V>;
    using iterator = typename std::vector<value_type>::iterator;
    using const_iterator = typename std::vector<value_type>::const_iterator;

    iterator begin() { return m_pairs.begin(); }
    iterator end() { return m_pairs.end(); }
    const_iterator begin() const { return m_pairs.begin(); }
    const_iterator end() const { return m_pairs.end(); }
    size_t size() const { return m_pairs.size(); }
    bool empty() const { return m_pairs.empty(); }
    void clear() { m_pairs.clear(); }
    void reserve(size_t count) { m_pairs.reserve(count); }
    size_t capacity() const { return m_pairs.capacity(); }
    // For keys known to be new: no look-up first.
    void Append(const K& key, const V& value) { m_pairs.emplace_back(key, value); }

    iterator Find(const K& key)
    {
        Eq eq;
        for (auto it = m_pairs.begin(); it != m_pairs.end(); ++it)
        {
            if (eq(it->first, key))
                return it;
        }
        return m_pairs.end();
    }
    const_iterator Find(const K& key) const { return const_cast<UIIDStringVectorMap*>(this)->Find(key); }

    V& operator[](const K& key)
    {
        auto it = Find(key);
        if (it != m_pairs.end())
            return it->second;
        m_pairs.emplace_back(key, V());
        return m_pairs.back().second;
    }

    bool Erase(const K& key)
    {
        auto it = Find(key);
        if (it == m_pairs.end())
            return false;
        m_pairs.erase(it);
        return true;
    }
    iterator Erase(iterator position) { return m_pairs.erase(position); }

private:
    std::vector<value_type> m_pairs;
};
} // namespace Internal

template <typename V, typename Table>
using UIIDStringValueMap =
    Internal::UIIDStringVectorMap<Internal::IDString<Table>, V,
                                  typename Internal::IDString<Table>::VectorMapCompareEquals>;
template <typename V, typename Table>
using UIIDStringValueMapCaseInsensitive =
    Internal::UIIDStringVectorMap<Internal::IDString<Table>, V,
                                  typename Internal::IDString<Table>::CaseInsensitiveEquals>;
} // namespace Lattice
} // namespace Plinth
