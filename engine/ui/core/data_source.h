#pragma once

#include "engine/core/ascii_string.h"
#include "engine/core/critical_section.h"
#include "engine/core/delegate.h"
#include "engine/core/delegate_event.h"
#include "engine/core/reference_counter.h"
#include "engine/core/smart_ptr.h"
#include "engine/ui/core/data_source_path.h"

#include <json/value.h>

#include <map>

namespace Plinth
{
namespace Lattice
{
class DataSourceModifier;

// A named JSON document that game code fills and screens show. Edits go through modifier handles;
// the source announces once when the last open handle closes, so a burst of writes costs its
// listeners one call. Main thread only, but for its listeners: a screen built on a loading worker
// binds its components to their sources while the main thread writes and announces them, so the
// listeners are added, removed and called under the source's own lock.
class DataSource : public virtual ReferenceCounter
{
public:
    using ModifiedEvent = DelegateEvent<void(const DataSource&)>;
    using Filter = Delegate<bool(const Json::Value&, const DataSourcePath&, const Json::Value&)>;
    using Sorter = Delegate<bool(const Json::Value&, const Json::Value&)>;
    using FilterMap = std::map<AsciiString, Filter, AsciiString::CaseInsensitiveCompare>;
    using SorterMap = std::map<AsciiString, Sorter, AsciiString::CaseInsensitiveCompare>;

    DataSource() = default;
    ~DataSource() override = default;
    DataSource(const DataSource&) = delete;
    DataSource& operator=(const DataSource&) = delete;

    const Json::Value& GetData() const { return m_data; }
    // Replaces the document without announcing it; a handle opened and dropped afterwards
    // publishes it. Handles still open on inner nodes must not be written afterwards.
    void SetData(const Json::Value& data) { m_data = data; }

    // A handle on the document root. The source must already be held by a SmartPtr.
    DataSourceModifier GetModifier();
    void TriggerModified();

    // From any thread; the listeners are called on the announcing (main) thread and must take no
    // lock of their own.
    void AddModifiedListener(const ModifiedEvent::DelegateType& listener);
    void RemoveModifiedListener(const ModifiedEvent::DelegateType& listener);
    // Main thread only, like the rest of the source.
    ModifiedEvent& GetModifiedEvent() { return m_modifiedEvent; }
    int GetOpenModifierCount() const { return m_openModifiers; }

    Filter GetFilter(const AsciiString& name) const;
    Sorter GetSorter(const AsciiString& name) const;
    FilterMap GetAllFilters() const;
    SorterMap GetAllSorters() const;

private:
    friend class DataSourceModifier;

    ModifiedEvent m_modifiedEvent;
    CriticalSection m_listenersLock;
    Json::Value m_data;
    int m_openModifiers = 0;
    FilterMap m_filters;
    SorterMap m_sorters;
};

// A scoped write handle on one node of a source's document. Every live handle with a source counts
// in that source's open modifiers. Writes that the node's kind cannot take (a member of an array, an
// element of a string) are ignored: the JSON library would throw on them.
class DataSourceModifier
{
public:
    DataSourceModifier() = default;
    DataSourceModifier(const SmartPtr<DataSource>& source, Json::Value* node);
    DataSourceModifier(const DataSourceModifier& other);
    DataSourceModifier(DataSourceModifier&& other) noexcept;
    ~DataSourceModifier() { Reset(); }

    // Assigning a handle would be read as assigning a value; handles are only copied or moved
    // into new ones.
    DataSourceModifier& operator=(const DataSourceModifier&) = delete;
    DataSourceModifier& operator=(DataSourceModifier&&) = delete;

    void Reset();

    DataSourceModifier operator[](unsigned int index);
    DataSourceModifier operator[](const char* name);
    DataSourceModifier& operator=(const Json::Value& value);
    DataSourceModifier Append(const Json::Value& value);

    bool HasSource() const { return static_cast<bool>(m_source); }
    bool HasNode() const { return m_node != nullptr; }

private:
    SmartPtr<DataSource> m_source;
    Json::Value* m_node = nullptr;
};

// The process-wide table of sources by name (exact, case-sensitive names).
class DataSourceManager
{
public:
    static DataSourceManager& GetInstance();

    // Never null: a new name gets a new, empty source.
    SmartPtr<DataSource>& GetSource(const AsciiString& name);
    // Holders elsewhere keep their sources alive; the names start afresh.
    void Destroy() { m_sources.clear(); }
    size_t GetSourceCount() const { return m_sources.size(); }

private:
    DataSourceManager() = default;

    std::map<AsciiString, SmartPtr<DataSource>> m_sources;
};
} // namespace Lattice
} // namespace Plinth
