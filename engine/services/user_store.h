#pragma once

// The store of the player accounts: one slot, holding the device's guest until a sign-in replaces
// it. The list of users is kept under "Users2" (read from "Users" when that is missing) in the
// device-local key store or in the cloud key store, as the configuration chooses.

#include "engine/core/delegate.h"
#include "engine/core/delegate_event.h"
#include "engine/services/merge_result_handler.h"

#include <cstddef>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Plinth
{
class User;
class UserStore;

// A slot of the store. Its user may be null; the callbacks run around a change of its user.
class UserHandle
{
public:
    User* GetUser() const { return m_user; }
    int GetSlot() const { return m_slot; }

    DelegateEvent<void(UserHandle*)> OnPreChange;
    DelegateEvent<void(UserHandle*)> OnChange;
    void AddPreChangeCallback(const Delegate<void(UserHandle*)>& callback) { OnPreChange.Add(callback); }
    void RemovePreChangeCallback(const Delegate<void(UserHandle*)>& callback)
    {
        OnPreChange.Remove(callback);
    }
    void AddChangeCallback(const Delegate<void(UserHandle*)>& callback) { OnChange.Add(callback); }
    void RemoveChangeCallback(const Delegate<void(UserHandle*)>& callback) { OnChange.Remove(callback); }

private:
    friend class UserStore;
    explicit UserHandle(int slot) : m_slot(slot) {}

    User* m_user = nullptr;
    int m_slot;
};

class UserStore
{
public:
    static constexpr const char* c_listKey = "Users2";
    static constexpr const char* c_oldListKey = "Users";
    // Where a list that could not be read is kept, so a new guest does not erase it.
    static constexpr const char* c_unreadableListKey = "Users2.unreadable";

    UserStore(const char* folder, bool useLocalKeyStoreOnly, const char* localUserStorePath);
    ~UserStore();

    UserStore(const UserStore&) = delete;
    UserStore& operator=(const UserStore&) = delete;

    // Restores the users of the list, or makes the guest on the first start; each user it makes is
    // announced to the service manager.
    void Initialise();
    // Lets go of the merges that have reported their result.
    void Update();

    int GetUserSlotCount() const { return static_cast<int>(m_slots.size()); }
    UserHandle* GetUserSlotHandle(int slot) const;
    User* GetUser(const char* localGUID) const;
    int GetUserCount() const { return static_cast<int>(m_users.size()); }

    // Puts the user in the slot, with the slot's callbacks before and after.
    void SetSlotUser(int slot, User* user);

    // The cloud key store's calls around a change of its dictionary.
    // Reads the list again: users still in it keep their objects (and whatever listens to them),
    // new ones are made and announced, the others are announced gone and deleted, and the slot
    // follows the list, with its callbacks when its user changes. A missing or unreadable list
    // keeps what is there.
    void Load();
    // Writes the list back under "Users2" when the stored list is still the one last read or
    // written; when it changed meanwhile (another device's write) that one is read instead.
    void Save();
    // Forgets every user (the slot empties, with its callbacks), empties the stored lists and
    // makes a new device identifier: the account the store belonged to is gone.
    void ClearStore();
    // Made with the store and again at each ClearStore.
    const std::string& GetDeviceIdentifier() const { return m_deviceIdentifier; }

    void StartMergeUser(User* guest, User* member);
    void MergeComplete(const MergeResultHandler& handler, User* user, MergeResult result);

    // Asked whether a member should take over a guest: true to merge, or false with a reason.
    using ShouldMergeQuery = Delegate<bool(User* member, User* guest, const char*& reason)>;
    void SetShouldMergeQuery(const ShouldMergeQuery& query) { m_shouldMerge = query; }
    void SetPreMergeCallback(const Delegate1<void, const MergeResultHandler&>& callback)
    {
        m_preMerge = callback;
    }
    DelegateEvent<void(User*, MergeResult)> OnMergeComplete;
    // The merges started and not yet reported complete at an update.
    size_t GetMergesInFlight() const { return m_merges.size(); }

    bool UsesLocalKeyStoreOnly() const { return m_useLocalKeyStoreOnly; }
    const std::string& GetLocalUserStorePath() const { return m_localUserStorePath; }

private:
    bool ReadValue(const char* key, std::string& out) const;
    bool WriteValue(const char* key, const std::string& value) const;
    struct ListEntry
    {
        std::string localGUID;
        std::string displayName;
        std::string id;
        bool guest = false;
    };
    // The users of a stored list in order and the slot's GUID; false for a list that is not one.
    static bool ParseEntries(const std::string& text, std::vector<ListEntry>& entries, std::string& slotGUID);
    bool ParseList(const std::string& text);
    std::string MakeListText() const;
    void SaveList() const;
    // The slot's user replaced, with the slot's callbacks before and after.
    void ChangeSlotUser(UserHandle& handle, User* user);
    static std::string MakeLocalGUID();

    std::string m_folder;
    bool m_useLocalKeyStoreOnly;
    std::string m_localUserStorePath;
    std::vector<std::unique_ptr<User>> m_users;
    std::vector<std::unique_ptr<UserHandle>> m_slots;
    bool m_initialised = false;
    // The list as last read or written, which a save expects to find.
    mutable std::string m_storedList;
    std::string m_deviceIdentifier;
    ShouldMergeQuery m_shouldMerge;
    Delegate1<void, const MergeResultHandler&> m_preMerge;
    // The merges in flight: each handler's completion is bound to the copy kept here. A pre-merge
    // callback may hold a copy of its own and report through that, so a finished merge is known
    // by its two users, not by the handler's address.
    std::vector<std::unique_ptr<MergeResultHandler>> m_merges;
    std::vector<std::pair<std::string, std::string>> m_finishedMerges;
};
} // namespace Plinth
