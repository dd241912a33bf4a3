#pragma once

#include "engine/core/ascii_string.h"
#include "engine/core/reference_counter.h"
#include "engine/core/smart_ptr.h"
#include "engine/ui/core/data_source_path.h"

#include <json/forwards.h>

#include <atomic>

#include <map>
#include <utility>
#include <vector>

namespace Plinth
{
namespace Lattice
{
class DataSource;

// How components reach a data source's JSON: the value the reference stands for and a count that
// moves whenever that value may have changed, which is all a bound component compares per update.
class IDataSourceReference : public virtual ReferenceCounter
{
public:
    ~IDataSourceReference() override = default;

    virtual DataSource* GetDataSource() const = 0;
    virtual const Json::Value& GetData() const = 0;
    virtual DataSourceSchema GetSchema() const = 0;
    virtual unsigned int GetModifyCount() const = 0;
    virtual const AsciiString& GetIDFromOwner() const = 0;
};

class DataSourceReferenceBase : public IDataSourceReference
{
public:
    DataSourceSchema GetSchema() const override;
    unsigned int GetModifyCount() const override { return m_modifyCount.load(std::memory_order_relaxed); }
    // Also from the main thread's announcement while a loading worker binds the owner: only the
    // count's moving matters, so a relaxed increment is enough.
    void IncrementModifyCount() { m_modifyCount.fetch_add(1, std::memory_order_relaxed); }

private:
    std::atomic<unsigned int> m_modifyCount{1};
};

// A reference owned by a component; the owner clears the link when it goes, since holders of the
// reference may outlive it.
template <typename T>
class DataSourceReferenceComponentBase : public DataSourceReferenceBase
{
public:
    explicit DataSourceReferenceComponentBase(T* owner) : m_owner(owner) {}

    T* GetOwner() const { return m_owner; }
    void ClearOwner() { m_owner = nullptr; }
    const AsciiString& GetIDFromOwner() const override
    {
        return m_owner ? m_owner->GetId() : AsciiString::EmptyString;
    }

protected:
    T* m_owner;
};

// What a lookup by name answers, by name.
using DataSourceReferenceMap = std::map<AsciiString, const IDataSourceReference*>;

// The references one bind read, each with the modify count it had. Ordered by address and kept in
// one vector, so the per-update test walks contiguous memory and a rebind reuses the storage.
class DataSourceDependencies
{
public:
    using Entry = std::pair<SmartPtr<const IDataSourceReference>, unsigned int>;

    // The slot of the reference, inserted holding 0 when new.
    unsigned int& Slot(const SmartPtr<const IDataSourceReference>& reference);
    const unsigned int* Find(const IDataSourceReference* reference) const;
    void Clear() { m_entries.clear(); }
    bool IsEmpty() const { return m_entries.empty(); }
    size_t GetSize() const { return m_entries.size(); }
    std::vector<Entry>::const_iterator begin() const { return m_entries.begin(); }
    std::vector<Entry>::const_iterator end() const { return m_entries.end(); }

private:
    std::vector<Entry> m_entries;
};
} // namespace Lattice
} // namespace Plinth
