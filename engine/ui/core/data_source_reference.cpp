/*
 * Derives a reference's schema from its current data and keeps the dependency list sorted by
 * address, so that Slot and Find can both use a binary search.
 */
#include "engine/ui/core/data_source_reference.h"

#include <json/value.h>

#include <algorithm>
#include <functional>

namespace Plinth
{
namespace Lattice
{
// Walks the whole value on each call and keeps nothing, so the result is a snapshot whose cost
// grows with the data.
DataSourceSchema DataSourceReferenceBase::GetSchema() const
{
    DataSourceSchema schema;
    schema.AddFromExample(GetData());
    return schema;
}

namespace
{
struct EntryBefore
{
    bool operator()(const DataSourceDependencies::Entry& entry, const IDataSourceReference* reference) const
    {
        // std::less orders pointers to unrelated objects, which the plain operator does not
        // guarantee.
        return std::less<const IDataSourceReference*>()(entry.first.GetPtr(), reference);
    }
};
} // namespace

// The result points into the vector, so it must be written before the next call that inserts or
// clears, which may move or destroy the entry.
unsigned int& DataSourceDependencies::Slot(const SmartPtr<const IDataSourceReference>& reference)
{
    const IDataSourceReference* key = reference.GetPtr();
    auto it = std::lower_bound(m_entries.begin(), m_entries.end(), key, EntryBefore());
    // The search stops at the first entry not below the key, which is either the match or the
    // place where inserting keeps the order.
    if (it == m_entries.end() || it->first.GetPtr() != key)
        it = m_entries.insert(it, Entry(reference, 0u));
    return it->second;
}

// Null means the reference is not listed, which differs from a listed one whose count is still 0.
const unsigned int* DataSourceDependencies::Find(const IDataSourceReference* reference) const
{
    auto it = std::lower_bound(m_entries.begin(), m_entries.end(), reference, EntryBefore());
    if (it == m_entries.end() || it->first.GetPtr() != reference)
        return nullptr;
    return &it->second;
}
} // namespace Lattice
} // namespace Plinth
