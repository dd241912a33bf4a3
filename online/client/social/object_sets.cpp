/*
 * Static data is turned here into shared sets of names that can be looked up by position or by
 * category. ApplyStaticData reads the category of each entry, then either refreshes the set
 * already filed under it or files a new one. The vector and the map hold the same objects: the
 * vector keeps first-seen order, the map finds a category. Lookups add a reference that the caller
 * has to release.
 */
#include "online/client/social/object_sets.h"

#include <string_view>

namespace Aerie
{

namespace
{

// The value must already be known to be a string. Copying by length keeps a text with a zero byte
// inside whole.
std::string Text(IValue& value)
{
    uint32_t length = 0;
    const char* bytes = value.AsSizedString(&length);
    return std::string(bytes, length);
}

// The member when the value is an object that has it: the static data is read, never grown.
IValue* FindMember(IValue& object, const char* name)
{
    if (!object.IsObject() || !object.HasMember(name))
        return nullptr;
    return object.GetMember(name);
}

} // namespace

void IObjectSetListener::OnObjectSetsChanged(ObjectSetSystem*) {}

const char* ObjectSet::GetInstance(uint32_t index) const
{
    return index < m_instances.size() ? m_instances[index].c_str() : nullptr;
}

void ObjectSet::ReadStaticData(IValue& value)
{
    if (!value.IsObject())
        return;
    if (IValue* category = FindMember(value, "category"); category != nullptr && category->IsString())
        m_category = Text(*category);
    IValue* instances = FindMember(value, "instances");
    if (instances == nullptr || !instances->IsArray())
        return;
    // Cleared only once the new value is known to be an array, so an entry without one keeps the
    // old names. ["red",3,"blue"] leaves "red" and "blue".
    m_instances.clear();
    for (uint32_t i = 0; i < instances->Size(); ++i)
    {
        IValue* name = instances->GetAt(i);
        if (name != nullptr && name->IsString())
            m_instances.push_back(Text(*name));
    }
}

IObjectSet* ObjectSetSystem::GetObjectSet(uint32_t index) const
{
    if (index >= m_ordered.size())
        return nullptr;
    ObjectSet* set = m_ordered[index].Get();
    set->AddRef();
    return set;
}

IObjectSet* ObjectSetSystem::GetObjectSet(const char* category) const
{
    if (category == nullptr)
        return nullptr;
    const auto found = m_byCategory.find(std::string_view(category));
    if (found == m_byCategory.end())
        return nullptr;
    found->second->AddRef();
    return found->second.Get();
}

void ObjectSetSystem::ApplyStaticData(IValue& data)
{
    // Anything but an object counts as empty: no set changes, yet the listeners are still told.
    const uint32_t count = data.IsObject() ? data.Size() : 0;
    for (uint32_t position = 0; position < count; ++position)
    {
        IValue* key = data.GetMemberName(position);
        IValue* value = data.GetMemberAt(position);
        if (key == nullptr || !key->IsString() || value == nullptr || !value->IsObject())
            continue;
        IValue* categoryValue = FindMember(*value, "category");
        // Entries without a category text share the empty key, and so one set.
        const std::string category =
            categoryValue != nullptr && categoryValue->IsString() ? Text(*categoryValue) : std::string();
        auto found = m_byCategory.find(category);
        if (found != m_byCategory.end())
        {
            // Refreshed in place, so a host that kept the pointer sees the new names.
            found->second->ReadStaticData(*value);
            continue;
        }
        StrongPtr<ObjectSet> set(new ObjectSet(m_owner));
        set->ReadStaticData(*value);
        // The map takes its copy first, since the move on the next line empties the local pointer.
        m_byCategory.emplace(category, set);
        m_ordered.push_back(std::move(set));
    }
    m_listeners.Notify([this](IObjectSetListener& listener) { listener.OnObjectSetsChanged(this); });
}

} // namespace Aerie
