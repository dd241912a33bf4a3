#pragma once

// Named lists of instance names from the "ObjectSets" static data, by category. Sets are made the
// first time their category appears and read again by every later set of static data; they are
// never removed while the client lives, so a host may keep one.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "online/client/core/ref_counted.h"
#include "online/client/json/ivalue.h"
#include "online/client/state/listener_set.h"

namespace Aerie
{

class Client;
class ObjectSetSystem;

class IObjectSet : public RefCounted
{
public:
    virtual const char* GetCategoryName() const = 0;
    virtual uint32_t GetInstanceCount() const = 0;
    // Null at or past the count.
    virtual const char* GetInstance(uint32_t index) const = 0;
};

class ObjectSet final : public IObjectSet
{
public:
    explicit ObjectSet(Client* owner) : m_owner(owner) {}

    const char* GetCategoryName() const override { return m_category.c_str(); }
    uint32_t GetInstanceCount() const override { return static_cast<uint32_t>(m_instances.size()); }
    const char* GetInstance(uint32_t index) const override;

    // "category" when a text; "instances", when an array, replaces the names with its texts.
    void ReadStaticData(IValue& value);

private:
    [[maybe_unused]] Client* m_owner;
    std::string m_category;
    std::vector<std::string> m_instances;
};

class IObjectSetListener : public RefCounted
{
public:
    virtual void OnObjectSetsChanged(ObjectSetSystem* system);
};

class ObjectSetSystem final : public RefCounted
{
public:
    explicit ObjectSetSystem(Client* owner) : m_owner(owner) {}

    virtual void AddListener(IObjectSetListener* listener) { m_listeners.Add(listener); }
    virtual void RemoveListener(IObjectSetListener* listener) { m_listeners.Remove(listener); }
    virtual void Update() {}
    virtual uint32_t GetObjectSetCount() const { return static_cast<uint32_t>(m_ordered.size()); }
    // Each adds a reference for the caller: null at or past the count, for a null category or for
    // a category without a set.
    virtual IObjectSet* GetObjectSet(uint32_t index) const;
    virtual IObjectSet* GetObjectSet(const char* category) const;

    // The "ObjectSets" data: an object whose object members are filed by their "category".
    void ApplyStaticData(IValue& data);

private:
    ListenerSet<IObjectSetListener> m_listeners;
    Client* m_owner;
    std::vector<StrongPtr<ObjectSet>> m_ordered;
    std::map<std::string, StrongPtr<ObjectSet>, std::less<>> m_byCategory;
};

} // namespace Aerie
