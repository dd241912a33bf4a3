#pragma once

// The key store that follows the player between devices: one dictionary kept under the cloud
// key-value entry "AerieCrossDeviceSSO", with the local key store as fall-back while no cloud
// account is available. Dormant unless the keychain's cloud switch is present
// (KeyStoreHost::SetCloudSwitchPresent).
//
// Linux has no cloud key-value store. Its stand-in keeps the entries in a private file store under
// the documents folder (one file per entry key, the dictionary as name/value pairs each followed
// by a zero byte), and the account is that folder: its identity never changes during a run, and
// nothing outside the process ever changes the entries, so no external change event is raised.
//
// Main thread only.

#include "engine/core/delegate.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Plinth
{
// The user store the cloud store has reload, save or clear around a change of its dictionary. It
// belongs to the services, above this library, which fill these in at start-up; each answers false
// when there is no user store. Until then nothing reloads or saves, and clearing empties the stored
// user lists directly. Main thread; a default-constructed table removes them again.
struct CloudUserStoreHooks
{
    // Reads the user list again from the key store.
    bool (*Load)() = nullptr;
    // Writes the user list back (the cloud had none).
    bool (*Save)() = nullptr;
    // Forgets every user and empties the stored lists (the cloud account changed).
    bool (*Clear)() = nullptr;
};
void SetCloudUserStoreHooks(const CloudUserStoreHooks& hooks);
const CloudUserStoreHooks& GetCloudUserStoreHooks();

class CloudKeyStore
{
public:
    enum AccountChangeType
    {
        AccountSignedOut = 0,
        AccountAvailable = 1,
        AccountChanged = 2,
    };

    // Created on first use and never deleted.
    static CloudKeyStore* GetInstance();

    // While a cloud account is available these use the dictionary (an empty value is a value);
    // otherwise they hand over to LocalKeyStore.
    bool GetValue(const char* name, std::string& out);
    bool SetValue(const char* name, const char* value);
    // Refuses when a stored value differs from expected (two empty texts are equal).
    bool SetValueIf(const char* name, const char* value, const char* expected);

    // Once per frame: writes the dictionary back when it changed.
    void Update();
    void CheckIdentityState();
    void InitialChange();
    void AccountChange();
    void ServerChange();
    void ClearKeyStore(bool keepEmpty);

    // Nothing in this system listens for account changes; without a listener the last change
    // type is kept as the pending change (-1 while none happened).
    void SetAccountChangeListener(const Delegate<void(AccountChangeType)>& listener)
    {
        m_listener = listener;
    }
    int32_t GetPendingAccountChange() const { return m_pendingAccountChange; }
    bool IsDirty() const { return m_dirty; }

    virtual ~CloudKeyStore();

private:
    CloudKeyStore();
    CloudKeyStore(const CloudKeyStore&) = delete;
    CloudKeyStore& operator=(const CloudKeyStore&) = delete;

    // Reloads the in-memory dictionary; false when the cloud held none (an empty one is started).
    bool LoadDictionary();
    void ReportChange(AccountChangeType change);

    bool m_loaded;
    bool m_dirty;
    Delegate<void(AccountChangeType)> m_listener;
    int32_t m_pendingAccountChange;
};

// The platform side of the cloud store: what the phone's change notifications deliver. Nothing on
// Linux raises them; they are kept so the store's reaction to them stays one code path.
namespace CloudKeyStoreHelper
{
// A cloud key-value change notification. Reasons: 0 server change, 1 initial sync, 2 quota
// violation, 3 account change.
struct KeyValueChange
{
    int m_reason = 0;
    bool m_hasChangedKeys = false;
    std::vector<std::string> m_changedKeys;
};

// The switch is present and there is a folder to keep the entries in.
bool IsCloudKeyStoreAvailable();
// The account's identity changed. Before the store exists the notice is kept and replayed when it
// is created.
void AccountAvailabilityChanged();
// The entries changed outside the process; kept the same way before the store exists.
void UpdateKeyValueItems(const KeyValueChange& change);
} // namespace CloudKeyStoreHelper
} // namespace Plinth
