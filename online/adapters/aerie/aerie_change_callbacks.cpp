/*
 * Keeps two lists of callbacks and calls one when definitions change and the other when a user's
 * data changes. A user's change is first matched to an engine user by id. Both passes run over a
 * copy of the list, so a callback removed during a pass is still called in it, and one added waits
 * for the next.
 */
#include "online/adapters/aerie/aerie_change_callbacks.h"

#include <algorithm>

#include "online/adapters/aerie/provider_aerie.h"
#include "online/client/user/user.h"

namespace Plinth
{
void AerieChangeCallbacks::RemoveChanged(const Delegate0<void>& callback)
{
    // Drops every equal entry, so one call undoes repeated adds.
    m_changed.erase(std::remove(m_changed.begin(), m_changed.end(), callback), m_changed.end());
}

void AerieChangeCallbacks::RemoveUserDataChanged(const UserDataChangedCallback& callback)
{
    m_userDataChanged.erase(std::remove(m_userDataChanged.begin(), m_userDataChanged.end(), callback),
                            m_userDataChanged.end());
}

void AerieChangeCallbacks::TellChanged() const
{
    // Walks a copy: a callback may remove itself.
    const std::vector<Delegate0<void>> callbacks = m_changed;
    for (const Delegate0<void>& callback : callbacks)
        callback();
}

void AerieChangeCallbacks::TellUserDataChanged(const Provider_Aerie& provider, Aerie::IUser* user,
                                               int32_t source) const
{
    // The client's only user class is its User, whose id is the engine user's GUID.
    User* engineUser =
        user != nullptr ? provider.GetEngineUser(static_cast<Aerie::User*>(user)->GetId()) : nullptr;
    if (engineUser == nullptr)
        return;
    const std::vector<UserDataChangedCallback> callbacks = m_userDataChanged;
    // A source other than ChangeSource_Remote is passed on as local.
    for (const UserDataChangedCallback& callback : callbacks)
        callback(engineUser, source == ChangeSource_Remote ? ChangeSource_Remote : ChangeSource_Local);
}
} // namespace Plinth
