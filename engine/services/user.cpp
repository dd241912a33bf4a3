/*
 * Holds one player's identity, the ids mapped to it on other services, and the attached components
 * that transactions, merges and unmapped id lookups are passed on to. The component list is sorted
 * by priority at each attachment, so later walks simply follow its order. Transactions and merges
 * walk a copy, because a component may change the list while it is called; plain lookups read the
 * list itself. Components are held as bare pointers, so one that is deleted before the user must
 * be detached first.
 */
#include "engine/services/user.h"

#include <algorithm>
#include <cstring>

namespace Plinth
{
User::User(const char* localGUID, const char* displayName, bool guest)
    : m_localGUID(localGUID != nullptr ? localGUID : ""),
      m_displayName(displayName != nullptr ? displayName : ""), m_guest(guest)
{
}

User::~User() = default;

void User::AttachComponent(UserComponent* component)
{
    // A component attached twice stays listed once, so it gets one call per transaction or merge.
    if (component == nullptr || std::find(m_components.begin(), m_components.end(), component) != m_components.end())
        return;
    m_components.push_back(component);
    std::stable_sort(m_components.begin(), m_components.end(),
                     [](const UserComponent* a, const UserComponent* b) { return a->GetPriority() < b->GetPriority(); });
    // Comes last, so the component is already in its sorted place when it hears of the user.
    component->Attached(this);
}

UserComponent* User::GetComponent(int index) const
{
    return index >= 0 && index < GetComponentCount() ? m_components[static_cast<size_t>(index)] : nullptr;
}

UserComponent* User::GetComponent(const char* name) const
{
    if (name == nullptr || name[0] == '\0')
        return nullptr;
    for (UserComponent* component : m_components)
    {
        if (std::strcmp(component->GetComponentName(), name) == 0)
            return component;
    }
    return nullptr;
}

void User::MapId(const char* key, const char* id)
{
    if (key == nullptr)
        return;
    if (id == nullptr || id[0] == '\0')
    {
        UnmapId(key);
        return;
    }
    const auto found = m_ids.find(key);
    if (found != m_ids.end())
    {
        // Mapping the same id again adds no history: "a", "a", "b" leaves "b" mapped and one "a"
        // in the history.
        if (found->second == id)
            return;
        m_idHistory[key].push_back(found->second);
        found->second = id;
        return;
    }
    m_ids.emplace(key, id);
}

void User::UnmapId(const char* key)
{
    if (key == nullptr)
        return;
    const auto found = m_ids.find(key);
    if (found == m_ids.end())
        return;
    m_idHistory[key].push_back(found->second);
    m_ids.erase(found);
}

const char* User::GetId(const char* key) const
{
    if (key == nullptr)
        return nullptr;
    // MapId never stores an empty id, so a mapped one is returned unchecked; a component's answer
    // is not.
    const auto found = m_ids.find(key);
    if (found != m_ids.end())
        return found->second.c_str();
    for (const UserComponent* component : m_components)
    {
        const char* id = component->GetId(key);
        if (id != nullptr && id[0] != '\0')
            return id;
    }
    return nullptr;
}

const std::vector<std::string>& User::GetIdHistory(const char* key) const
{
    static const std::vector<std::string> s_none;
    const auto found = key != nullptr ? m_idHistory.find(key) : m_idHistory.end();
    return found != m_idHistory.end() ? found->second : s_none;
}

void User::BeginTransaction()
{
    if (m_transactionDepth++ > 0)
        return;
    const std::vector<UserComponent*> components = m_components;
    for (UserComponent* component : components)
        component->BeginTransaction();
}

void User::EndTransaction()
{
    // An end without a begin is ignored, so the depth never drops below zero. From depth 2, the
    // first end only counts down to 1 and the second closes the components.
    if (m_transactionDepth == 0 || --m_transactionDepth > 0)
        return;
    const std::vector<UserComponent*> components = m_components;
    for (UserComponent* component : components)
        component->EndTransaction();
}

void User::DetachComponent(UserComponent* component)
{
    m_components.erase(std::remove(m_components.begin(), m_components.end(), component), m_components.end());
}

void User::MergeUser(User* guest, const Delegate2<void, bool, const char*>& completion)
{
    // A copy: a component may detach itself while it merges.
    const std::vector<UserComponent*> components = m_components;
    // Every component gets the same completion, so with two of them it can run twice.
    for (UserComponent* component : components)
        component->MergeUser(guest, completion);
}
} // namespace Plinth
