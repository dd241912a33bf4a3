/*
 * Holds JSON data that is edited through counted modifier handles and announces a change once the
 * last open handle is reset. Each handle points at one node and keeps the source alive; indexing
 * or appending opens further handles on nodes below it. Sources also look up filters and sorters
 * by name, with a shared built-in set ahead of their own, and the manager creates named sources on
 * first request.
 */
#include "engine/ui/core/data_source.h"

#include <utility>

namespace Plinth
{
namespace Lattice
{
namespace
{
// jsoncpp's comparison operators order values of different kinds by kind and never throw.
bool FilterLess(const Json::Value& element, const DataSourcePath& path, const Json::Value& operand)
{
    // The path picks the value to compare out of the element, so the element is always the left
    // side and the operand the right.
    return path.Resolve(element) < operand;
}
bool FilterLessOrEqual(const Json::Value& element, const DataSourcePath& path, const Json::Value& operand)
{
    return path.Resolve(element) <= operand;
}
bool FilterGreater(const Json::Value& element, const DataSourcePath& path, const Json::Value& operand)
{
    return path.Resolve(element) > operand;
}
bool FilterGreaterOrEqual(const Json::Value& element, const DataSourcePath& path, const Json::Value& operand)
{
    return path.Resolve(element) >= operand;
}
bool FilterEqual(const Json::Value& element, const DataSourcePath& path, const Json::Value& operand)
{
    return path.Resolve(element) == operand;
}
bool FilterNotEqual(const Json::Value& element, const DataSourcePath& path, const Json::Value& operand)
{
    return path.Resolve(element) != operand;
}
bool SortByJsonValue(const Json::Value& a, const Json::Value& b)
{
    return a < b;
}

// Shared by every source and built on first use; never changed afterwards.
const DataSource::FilterMap& BuiltInFilters()
{
    static const DataSource::FilterMap s_filters = {
        {AsciiString("<"), DataSource::Filter(&FilterLess)},
        {AsciiString("<="), DataSource::Filter(&FilterLessOrEqual)},
        {AsciiString(">"), DataSource::Filter(&FilterGreater)},
        {AsciiString(">="), DataSource::Filter(&FilterGreaterOrEqual)},
        {AsciiString("=="), DataSource::Filter(&FilterEqual)},
        {AsciiString("!="), DataSource::Filter(&FilterNotEqual)},
    };
    return s_filters;
}

const DataSource::SorterMap& BuiltInSorters()
{
    static const DataSource::SorterMap s_sorters = {
        {AsciiString("By JSON Value"), DataSource::Sorter(&SortByJsonValue)},
    };
    return s_sorters;
}

// Looks in the built-in map first, so an own entry with the same name is never found. An unknown
// name gives a default-constructed value, which the caller has to test for.
template <typename Map>
typename Map::mapped_type FindIn(const Map& builtIn, const Map& own, const AsciiString& name)
{
    auto it = builtIn.find(name);
    if (it != builtIn.end())
        return it->second;
    it = own.find(name);
    if (it != own.end())
        return it->second;
    return typename Map::mapped_type();
}

template <typename Map>
Map Merge(const Map& builtIn, const Map& own)
{
    // Starting from the built-in entries gives the same precedence as FindIn, so a listing and a
    // lookup agree on every name.
    Map all = builtIn;
    // insert keeps an entry already present, so a built-in entry wins over an own one.
    for (const auto& entry : own)
        all.insert(entry);
    return all;
}
} // namespace

DataSourceModifier DataSource::GetModifier()
{
    return DataSourceModifier(SmartPtr<DataSource>(this), &m_data);
}

void DataSource::TriggerModified()
{
    // Edits stay silent while a handle is open. With a root handle and one child handle the count
    // is 2; resetting the first leaves 1 and says nothing, and resetting the second announces once
    // for both.
    if (m_openModifiers > 0)
        return;
    // Held during the whole dispatch, so another thread cannot add or remove a listener while the
    // list is being walked.
    ScopedLock lock(m_listenersLock);
    m_modifiedEvent.Dispatch(*this);
}

void DataSource::AddModifiedListener(const ModifiedEvent::DelegateType& listener)
{
    ScopedLock lock(m_listenersLock);
    m_modifiedEvent.Add(listener);
}

void DataSource::RemoveModifiedListener(const ModifiedEvent::DelegateType& listener)
{
    ScopedLock lock(m_listenersLock);
    m_modifiedEvent.Remove(listener);
}

DataSource::Filter DataSource::GetFilter(const AsciiString& name) const
{
    return FindIn(BuiltInFilters(), m_filters, name);
}

DataSource::Sorter DataSource::GetSorter(const AsciiString& name) const
{
    return FindIn(BuiltInSorters(), m_sorters, name);
}

DataSource::FilterMap DataSource::GetAllFilters() const
{
    return Merge(BuiltInFilters(), m_filters);
}

DataSource::SorterMap DataSource::GetAllSorters() const
{
    return Merge(BuiltInSorters(), m_sorters);
}

// --- Modifier ------------------------------------------------------------------------------------

DataSourceModifier::DataSourceModifier(const SmartPtr<DataSource>& source, Json::Value* node)
    : m_source(source), m_node(source ? node : nullptr)
{
    // A handle without a source gets a null node and is not counted, so it never affects when a
    // change is announced.
    if (m_source)
        ++m_source->m_openModifiers;
}

// Delegating to the main constructor counts the copy as one more open handle on the same node.
DataSourceModifier::DataSourceModifier(const DataSourceModifier& other)
    : DataSourceModifier(other.m_source, other.m_node)
{
}

// The count stays the same, because the new handle takes over the share of the old one. The old
// one is left without source and node, so resetting it does nothing.
DataSourceModifier::DataSourceModifier(DataSourceModifier&& other) noexcept
    : m_source(std::move(other.m_source)), m_node(other.m_node)
{
    other.m_node = nullptr;
}

void DataSourceModifier::Reset()
{
    m_node = nullptr;
    if (!m_source)
        return;
    // Held here until the announcement is over: the handle may be the source's last holder.
    SmartPtr<DataSource> source = std::move(m_source);
    // The count has to drop before the call, since TriggerModified returns at once while it is
    // above zero. A second Reset finds no source and stops earlier.
    if (--source->m_openModifiers == 0)
        source->TriggerModified();
}

DataSourceModifier DataSourceModifier::operator[](unsigned int index)
{
    // Only a null node or an array can be indexed by number; anything else gives an empty handle.
    // Indexing or assigning through an empty handle does nothing, so a chain with a wrong step
    // ends without an error.
    if (m_node == nullptr || !(m_node->isNull() || m_node->isArray()))
        return DataSourceModifier();
    return DataSourceModifier(m_source, &(*m_node)[static_cast<Json::ArrayIndex>(index)]);
}

DataSourceModifier DataSourceModifier::operator[](const char* name)
{
    if (m_node == nullptr || name == nullptr || !(m_node->isNull() || m_node->isObject()))
        return DataSourceModifier();
    // jsoncpp adds a missing member as null when it is indexed, and turns a null node into an
    // object. Merely asking for a name therefore changes the data.
    return DataSourceModifier(m_source, &(*m_node)[name]);
}

DataSourceModifier& DataSourceModifier::operator=(const Json::Value& value)
{
    // The whole value is replaced, so handles taken earlier on nodes below this one must be
    // fetched again.
    if (m_node != nullptr)
        *m_node = value;
    return *this;
}

DataSourceModifier DataSourceModifier::Append(const Json::Value& value)
{
    if (m_node == nullptr || !(m_node->isNull() || m_node->isArray()))
        return DataSourceModifier();
    // The new handle points at the element just added, so its members can be filled in directly.
    return DataSourceModifier(m_source, &m_node->append(value));
}

// --- Manager -------------------------------------------------------------------------------------

DataSourceManager& DataSourceManager::GetInstance()
{
    static DataSourceManager s_instance;
    return s_instance;
}

// Returns the map's own slot, not a copy, so assigning to the result changes which source later
// callers get under that name.
SmartPtr<DataSource>& DataSourceManager::GetSource(const AsciiString& name)
{
    auto it = m_sources.find(name);
    if (it == m_sources.end())
        it = m_sources.emplace(name, SmartPtr<DataSource>(new DataSource())).first;
    return it->second;
}
} // namespace Lattice
} // namespace Plinth
