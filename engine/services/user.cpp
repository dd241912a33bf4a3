#include "engine/services/user.h"

#include <algorithm>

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
    if (component != nullptr &&
        std::find(m_components.begin(), m_components.end(), component) == m_components.end())
        m_components.push_back(component);
}

void User::DetachComponent(UserComponent* component)
{
    m_components.erase(std::remove(m_components.begin(), m_components.end(), component), m_components.end());
}

void User::MergeUser(User* guest, const Delegate2<void, bool, const char*>& completion)
{
    // A copy: a component may detach itself while it merges.
    const std::vector<UserComponent*> components = m_components;
    for (UserComponent* component : components)
        component->MergeUser(guest, completion);
}
} // namespace Plinth
