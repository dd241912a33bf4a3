#pragma once

// The local provider: the device guest's cloud objects, bank, inventory, online settings and
// clock, kept on this device in place of the online service. It offers what the game's economy
// calls and answers "syncpoint" as the online provider does, so the game reaches it through the
// service interfaces alone and the online provider can take its place in the game's list.
//
// Everything lives in one file on the service manager's storage mount, replaced whole through the
// file layer's temporary file at each SaveLocalChanges and each bank or inventory change: a kill
// at any moment leaves the last whole state or the next. Main thread only.

#include "engine/core/delegate.h"
#include "engine/services/cloud_object.h"
#include "engine/services/service.h"
#include "engine/services/service_interfaces.h"
#include "online/adapters/local/local_store.h"

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Plinth
{
class Event;
class Provider_Local;
class ServiceManagerBackend;

const AsciiString& LocalProviderName();

class LocalCloudObject : public ICloudObject
{
public:
    LocalCloudObject(Provider_Local* provider, std::string guid, std::string name)
        : m_provider(provider), m_guid(std::move(guid)), m_name(std::move(name))
    {
    }

    SmartConstValue GetValue() const override;
    const char* GetObjectId() const override { return m_name.c_str(); }
    void ConditionalSetNewer(const char* member, int64_t value) override;
    void ConditionalSetNewer(const char* member, const char* text) override;
    bool ConditionalSetGreaterThan(const char* member, int64_t value) override;
    void ConditionalSetNewer(const char* member, const char* field, int64_t value) override;
    bool ConditionalSetGreaterThan(const char* member, const char* field, int64_t value) override;
    int64_t AtomicAdd(const char* member, int64_t delta) override;
    bool SaveLocalChanges() override;

    const std::string& GetGUID() const { return m_guid; }
    // The object's tree in the provider's state, made empty when the player has none yet.
    Aerie::JsonValue& Tree() const;

private:
    void Changed(int source);

    Provider_Local* m_provider;
    std::string m_guid;
    std::string m_name;
};

class LocalCloudService : public ICloudService
{
public:
    explicit LocalCloudService(Provider_Local* provider) : m_provider(provider) {}

    const AsciiString& GetProviderName() const override { return LocalProviderName(); }

    ICloudObject* GetUserObject(User* user, const char* name) override;
    // There are no friends without the online service.
    ICloudObject* GetFriendObject(User*, IPlayer*, const char*) override { return nullptr; }
    void UpdateObject(User* user, ICloudObject* object,
                      const Delegate3<void, User*, ICloudObject*, const char*>& completion) override;
    void UpdateObjects(User* user, ICloudObject**, unsigned int,
                       const Delegate2<void, User*, const char*>& completion) override;
    void UpdatePlayerObject(
        User* user, IPlayer* player, const char*,
        const Delegate4<void, User*, IPlayer*, ICloudObject*, const char*>& completion) override;
    void UpdateProductFriendsObjects(User* user, const char*,
                                     const Delegate2<void, User*, const char*>& completion) override;
    void AddChangeCallback(const ChangeCallback& callback) override;
    void RemoveChangeCallback(const ChangeCallback& callback) override;

    // A change of an object's member as it would arrive from another of the player's devices:
    // stored, kept and reported with source 0. For tests and tools.
    void ApplyChangeFromAnotherDevice(User* user, const char* object, const char* member, int64_t value);

    void ReportChange(User* user, ICloudObject* object, int source);

private:
    Provider_Local* m_provider;
    std::vector<ChangeCallback> m_callbacks;
};

// The bank and the inventory share their arithmetic: "add" refuses a change that would make the
// value negative and "addC" clips it to 0.
class LocalBankService : public IBankService
{
public:
    explicit LocalBankService(Provider_Local* provider) : m_provider(provider) {}

    const AsciiString& GetProviderName() const override { return LocalProviderName(); }
    void AddBankChangedCallback(const Delegate0<void>& callback) override { m_changed.push_back(callback); }
    void RemoveBankChangedCallback(const Delegate0<void>& callback) override;

    int64_t GetBankValue(User* user, const char* name) const override;
    int64_t ModifyBankValue(User* user, const char* name, long long delta, TransactionReason) override;
    int64_t ModifyBankValueWithClipping(User* user, const char* name, long long delta,
                                        TransactionReason) override;
    int GetCurrencyCount() const override { return 0; }
    ICurrency* GetCurrency(int) const override { return nullptr; }

private:
    int64_t Modify(User* user, const char* name, long long delta, bool clip);

    Provider_Local* m_provider;
    std::vector<Delegate0<void>> m_changed;
};

class LocalInventoryService : public IInventoryService
{
public:
    explicit LocalInventoryService(Provider_Local* provider) : m_provider(provider) {}

    const AsciiString& GetProviderName() const override { return LocalProviderName(); }
    void AddInventoryChangedCallback(const Delegate0<void>& callback) override
    {
        m_changed.push_back(callback);
    }
    void RemoveInventoryChangedCallback(const Delegate0<void>& callback) override;

    int GetItemCount(User* user, const char* id) const override;
    int ModifyItemCount(User* user, const char* id, int delta) override;
    int ModifyItemCountWithClipping(User* user, const char* id, int delta) override;
    int GetInventoryCount(User* user) const override;
    const char* GetInventoryItem(User* user, int index) const override;

private:
    int Modify(User* user, const char* id, int delta, bool clip);

    Provider_Local* m_provider;
    std::vector<Delegate0<void>> m_changed;
};

// The content's online settings, read once.
class LocalSettingService : public ISettingService
{
public:
    static constexpr const char* c_settingsFile = "xml/online_settings.json";

    const AsciiString& GetProviderName() const override { return LocalProviderName(); }
    bool Initialise() override;
    SmartConstValue GetValues() const override;

private:
    Aerie::StrongPtr<Aerie::JsonValue> m_values;
};

// The device clock; never reliable, as the online adapter's time service is without a client.
class LocalTimeService : public ITimeService
{
public:
    const AsciiString& GetProviderName() const override { return LocalProviderName(); }
    uint64_t GetTime() const override;
    bool IsReliable() const override { return false; }
};

class Provider_Local : public IProvider
{
public:
    // The content's profile a user without a state starts from.
    static constexpr const char* c_profileFile = "xml/player_profile.json";

    explicit Provider_Local(ServiceManagerBackend* backend);
    ~Provider_Local() override;

    static const char* GetStaticProviderName() { return "Provider_Local"; }

    // A player profile (the content profile's form) that replaces the first user's state when the
    // provider next starts, before anything reads it; the developer option's file. Empty text
    // forgets it.
    static void SetRunProfile(const std::string& json);
    // Whether the text is a profile the provider takes: a JSON object. Its entries of the wrong type
    // are left out when it is used, as the game leaves them at their defaults.
    static bool IsProfile(const std::string& json);

    bool Initialise() override;
    const char* GetProviderName() override { return GetStaticProviderName(); }
    void OnUserCreated(User* user) override;
    void Update() override;

    LocalCloudService* GetCloudService() const { return m_cloud.get(); }
    LocalBankService* GetBankService() const { return m_bank.get(); }
    LocalInventoryService* GetInventoryService() const { return m_inventory.get(); }

    // The state of the user with that local GUID, made from the profile when it has none.
    LocalUserState& StateOf(const std::string& guid);
    // Null for a null user.
    LocalUserState* StateOf(User* user);
    LocalCloudObject* ObjectOf(User* user, const char* name);
    User* FindUser(const std::string& guid) const;

    // Replaces the store file with the whole state; false (logged) when the file layer refused,
    // which leaves the file as it was and the state as it is.
    bool WriteStore();
    // A bank or inventory change of the user: written now, or when the user's transaction ends.
    void StoreChanged(User* user);

private:
    void ReadStore();
    void MoveAsideBadStore(const void* data, unsigned int size);
    void ReadSeed();
    static bool StateFromProfile(const char* json, LocalUserState& out);
    void OnSyncPoint(const Event& event);

    ServiceManagerBackend* m_backend;
    std::unique_ptr<LocalCloudService> m_cloud;
    std::unique_ptr<LocalBankService> m_bank;
    std::unique_ptr<LocalInventoryService> m_inventory;
    std::unique_ptr<LocalSettingService> m_settings;
    std::unique_ptr<LocalTimeService> m_time;

    LocalUserStates m_users;
    LocalUserState m_seed;
    std::map<std::pair<std::string, std::string>, std::unique_ptr<LocalCloudObject>> m_objects;
    // Set when a refused store could not be moved aside: nothing may write over it then.
    bool m_writeBlocked = false;
    // A bank or inventory change made inside a user's transaction waits for the transaction's end
    // (or the next SaveLocalChanges), so the changes it groups reach the file together.
    bool m_pendingWrite = false;
    bool m_syncRequested = false;
    bool m_listening = false;
};

namespace ServiceProviders
{
void RegisterProvider_Local();
}
} // namespace Plinth
