#pragma once

// A player account as the service framework keeps it. The online adapters attach components that
// carry the account's online side; until they do, a user is its local identity only.

#include "engine/core/delegate.h"
#include "engine/core/delegate_event.h"

#include <string>
#include <vector>

namespace Plinth
{
class User;

// A part of a user that an adapter attaches (the online account, a social link).
class UserComponent
{
public:
    virtual ~UserComponent() {}
    // Takes over what it holds of the guest; calls the completion once when done.
    virtual void MergeUser(User* guest, const Delegate2<void, bool, const char*>& completion) = 0;
};

class User
{
public:
    User(const char* localGUID, const char* displayName, bool guest);
    ~User();

    User(const User&) = delete;
    User& operator=(const User&) = delete;

    const char* GetLocalGUID() const { return m_localGUID.c_str(); }
    // The account's id on the online service; empty until an online component sets it.
    const char* GetId() const { return m_id.c_str(); }
    void SetId(const char* id) { m_id = id != nullptr ? id : ""; }
    const char* GetDisplayName() const { return m_displayName.c_str(); }
    bool IsGuest() const { return m_guest; }

    // Groups bank changes into one transaction; nested pairs count, the outermost end closes it.
    void BeginTransaction() { ++m_transactionDepth; }
    void EndTransaction()
    {
        if (m_transactionDepth > 0)
            --m_transactionDepth;
    }
    bool IsInTransaction() const { return m_transactionDepth > 0; }
    int GetTransactionDepth() const { return m_transactionDepth; }

    // The user does not own its components.
    void AttachComponent(UserComponent* component);
    void DetachComponent(UserComponent* component);
    // Hands the merge to each component in attachment order; with none, nothing happens.
    void MergeUser(User* guest, const Delegate2<void, bool, const char*>& completion);

    DelegateEvent<void(User*)> OnPreSync;
    DelegateEvent<void(User*, bool, const char*)> OnSync;
    void AddPreSyncCallback(const Delegate<void(User*)>& callback) { OnPreSync.Add(callback); }
    void RemovePreSyncCallback(const Delegate<void(User*)>& callback) { OnPreSync.Remove(callback); }
    void AddSyncCallback(const Delegate<void(User*, bool, const char*)>& callback) { OnSync.Add(callback); }
    void RemoveSyncCallback(const Delegate<void(User*, bool, const char*)>& callback)
    {
        OnSync.Remove(callback);
    }

private:
    std::string m_localGUID;
    std::string m_id;
    std::string m_displayName;
    bool m_guest;
    int m_transactionDepth = 0;
    std::vector<UserComponent*> m_components;
};
} // namespace Plinth
