#pragma once

// The listeners of a service over a client system with static data and user state: those who hear
// a new set of its definitions and those who hear a user's synchronised change. Main thread only.

#include <cstdint>
#include <vector>

#include "engine/services/service_interfaces.h"

namespace Aerie
{
class IUser;
}

namespace Plinth
{
class Provider_Aerie;

class AerieChangeCallbacks
{
public:
    void AddChanged(const Delegate0<void>& callback) { m_changed.push_back(callback); }
    void RemoveChanged(const Delegate0<void>& callback);
    void AddUserDataChanged(const UserDataChangedCallback& callback)
    {
        m_userDataChanged.push_back(callback);
    }
    void RemoveUserDataChanged(const UserDataChangedCallback& callback);

    void TellChanged() const;
    // The engine user of the client's user hears it; nobody for a user the provider does not know.
    void TellUserDataChanged(const Provider_Aerie& provider, Aerie::IUser* user, int32_t source) const;

private:
    std::vector<Delegate0<void>> m_changed;
    std::vector<UserDataChangedCallback> m_userDataChanged;
};
} // namespace Plinth
