#pragma once

// A player account as the service framework keeps it. The online adapters attach components that
// carry the account's online side; until they do, a user is its local identity only.

#include "engine/core/delegate.h"
#include "engine/core/delegate_event.h"

#include <map>
#include <string>
#include <vector>

namespace Plinth
{
class User;

// A part of a user that an adapter attaches (the online account, a social link). The user calls
// up into its adapter only through these.
class UserComponent
{
public:
    virtual ~UserComponent() {}
    // Takes over what it holds of the guest; calls the completion once when done.
    virtual void MergeUser(User* guest, const Delegate2<void, bool, const char*>& completion) = 0;
    // The name the user files the component under; empty files it under no name.
    virtual const char* GetComponentName() const { return ""; }
    // Lower first; equal priorities keep their attachment order.
    virtual int GetPriority() const { return 0; }
    virtual void Attached(User*) {}
    // An id the component knows for the service key, or null; asked when the user has none mapped.
    virtual const char* GetId(const char*) const { return nullptr; }
    // The user's outermost transaction opening and closing.
    virtual void BeginTransaction() {}
    virtual void EndTransaction() {}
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

    // Ids on other services, by service key. A replaced or unmapped id moves to the key's history,
    // oldest first.
    void MapId(const char* key, const char* id);
    void UnmapId(const char* key);
    // The mapped id, else the first non-empty one a component answers, else null.
    const char* GetId(const char* key) const;
    bool HasId(const char* key) const { return GetId(key) != nullptr; }
    const std::vector<std::string>& GetIdHistory(const char* key) const;
    const char* GetDisplayName() const { return m_displayName.c_str(); }
    bool IsGuest() const { return m_guest; }
    // A guest is not signed in, whatever online account it has.
    bool IsSignedIn() const { return !m_guest; }
    // A sign-in with a provider ends the user's time as the guest; the store keeps that at its
    // next save.
    void SetSignedIn() { m_guest = false; }

    // Groups bank changes into one transaction; nested pairs count. The outermost begin and end
    // open and close it in each component.
    void BeginTransaction();
    void EndTransaction();
    bool IsInTransaction() const { return m_transactionDepth > 0; }
    int GetTransactionDepth() const { return m_transactionDepth; }

    // The user does not own its components; they stay in priority order.
    void AttachComponent(UserComponent* component);
    void DetachComponent(UserComponent* component);
    int GetComponentCount() const { return static_cast<int>(m_components.size()); }
    UserComponent* GetComponent(int index) const;
    // The first component filed under the name; null for none or an empty name.
    UserComponent* GetComponent(const char* name) const;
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
    std::map<std::string, std::string> m_ids;
    std::map<std::string, std::vector<std::string>> m_idHistory;
};
} // namespace Plinth
