#pragma once

// The game's view of one user's achievement progress, currency balances and inventory. None of the
// three objects keeps a value: each reads the user's working data and turns every change into an
// operation of the user's open batch, applied at once, so whatever reads next sees the change.

#include <cstdint>
#include <map>
#include <set>

#include "online/client/core/ref_counted.h"
#include "online/client/json/json_value.h"

namespace Aerie
{

class CatalogueItem;
class CatalogueSystem;
class Client;
class Currency;
class CurrencySystem;
class IAchievement;
class IStoreItem;
class IUser;
class InventorySystem;
class Transaction;
class User;
class UserAchievements;
class UserBank;
class UserInventory;

// What the state objects and the item scripts need of the client's other systems. The client fills
// it in as it makes them; every lookup answers a borrowed pointer, null when the system is missing.
class IStateServices
{
public:
    virtual ~IStateServices() = default;
    virtual CatalogueSystem* GetCatalogue() = 0;
    virtual UserInventory* GetUserInventory(User* user) = 0;
    virtual UserBank* GetUserBank(User* user) = 0;
    virtual UserAchievements* GetUserAchievements(User* user) = 0;
    // False for an achievement the static data does not define.
    virtual bool GetAchievementMaximum(const char* achievementId, int32_t& maximum) = 0;
};

class IUserAchievementsListener : public RefCounted
{
public:
    virtual void OnUserAchievementsChanged(UserAchievements* achievements) = 0;
};

class IUserBankListener : public RefCounted
{
public:
    virtual void OnUserBankChanged(UserBank* bank) = 0;
};

class IInventoryListener : public RefCounted
{
public:
    virtual void OnUserInventoryChanged(UserInventory* inventory) = 0;
    // The user's report that its synchronised inventory changed; the system never calls it itself.
    virtual void OnUserDataChanged(InventorySystem* system, IUser* user, int32_t source);
};

// The shared part: the user link, the listener set and how one operation is recorded.
template <typename Listener>
class UserStateObject : public RefCounted
{
public:
    void AddListener(Listener* listener)
    {
        if (listener && m_listeners.insert(listener).second)
            listener->AddRef();
    }
    void RemoveListener(Listener* listener)
    {
        if (listener && m_listeners.erase(listener) > 0)
            listener->Release();
    }
    void SetUserData(void* data) { m_userData = data; }
    void* GetUserData() const { return m_userData; }
    // With a reference added.
    User* GetUser() const;

protected:
    UserStateObject(Client* owner, User* user);
    ~UserStateObject() override;
    template <typename Call>
    void Notify(Call call)
    {
        const std::vector<StrongPtr<Listener>> listeners(m_listeners.begin(), m_listeners.end());
        for (const StrongPtr<Listener>& listener : listeners)
            call(listener.Get());
    }
    // The operation joins the open batch, which is applied at once. Without an open batch it gets a
    // batch of its own, applied, logged and saved: a change is never dropped.
    void Record(Transaction* transaction);
    IValue* Read(const char* section, const char* id, const char* member) const;

    Client* m_owner = nullptr;
    StrongPtr<User> m_user;

private:
    std::set<Listener*> m_listeners;
    void* m_userData = nullptr;
};

class UserAchievements : public UserStateObject<IUserAchievementsListener>
{
public:
    // The forwarder, when given, hears every change after the object's own listeners.
    UserAchievements(Client* owner, User* user, IUserAchievementsListener* forwarder = nullptr);

    int32_t GetProgress(const char* achievementId) const;
    // 0 for a null achievement; otherwise as by its id.
    int32_t GetProgress(const IAchievement* achievement) const;
    int32_t AddProgress(const char* achievementId, int32_t amount);
    int32_t AddProgress(const IAchievement* achievement, int32_t amount);
    int32_t SetProgress(const char* achievementId, int32_t value);
    int32_t SetProgress(const IAchievement* achievement, int32_t value);

private:
    void Changed();
    StrongPtr<IUserAchievementsListener> m_forwarder;
};

class UserBank : public UserStateObject<IUserBankListener>
{
public:
    // The currency system's listeners, when it is given and still there, hear every change after
    // the bank's own.
    UserBank(Client* owner, User* user, CurrencySystem* system = nullptr);

    double GetBalance(const char* currencyId) const;
    // 0.0 for a null currency; otherwise as by its id.
    double GetBalance(const Currency* currency) const;
    double Add(const char* currencyId, double amount);
    double Add(const Currency* currency, double amount);
    double AddClipped(const char* currencyId, double amount);
    double AddClipped(const Currency* currency, double amount);

private:
    double Change(const char* op, const char* currencyId, double amount);
    // Not counted: the system owns the bank. Weak, so a bank a host keeps past its system tells
    // no one rather than a freed system.
    WeakPtr<CurrencySystem> m_system;
};

class UserInventory : public UserStateObject<IInventoryListener>
{
public:
    // Once the system is gone (a host kept the inventory past the client) every operation does
    // nothing and answers 0 or null: the services and the client went with it.
    UserInventory(Client* owner, User* user, IStateServices* services, InventorySystem* system,
                  IInventoryListener* forwarder = nullptr);

    int32_t GetCount(const char* catalogueId) const;
    int32_t GetCount(const IStoreItem* item) const;
    int32_t Add(const char* catalogueId, int32_t amount);
    int32_t Add(const IStoreItem* item, int32_t amount);
    int32_t AddClipped(const char* catalogueId, int32_t amount);
    int32_t AddClipped(const IStoreItem* item, int32_t amount);
    // Runs the item's script for any non-zero amount with these parameters; a time or seed of 0 is
    // replaced by the clock or the random generator.
    int32_t AddWithParams(const IStoreItem* item, int32_t amount, const IValue* params, uint32_t time,
                          uint32_t seed);
    int32_t GetItemCount() const;
    const char* GetItemId(int32_t index) const;

    // How deep item scripts may nest additions: the tenth level is dropped.
    static constexpr int32_t c_maxDepth = 9;

private:
    int32_t AddWithOp(const char* op, const char* catalogueId, int32_t amount);
    int32_t RunScript(const CatalogueItem* item, int32_t amount, const IValue* params, uint32_t time,
                      uint32_t seed);
    void Changed();
    bool HasSystem() const { return static_cast<bool>(m_system); }

    WeakPtr<InventorySystem> m_system;
    IStateServices* m_services = nullptr;
    StrongPtr<IInventoryListener> m_forwarder;
    int32_t m_depth = 0;
    bool m_changed = false;
};

// Hands out one inventory object per user.
class InventorySystem : public RefCounted
{
public:
    InventorySystem(Client* owner, IStateServices* services);
    ~InventorySystem() override;

    void AddListener(IInventoryListener* listener);
    void RemoveListener(IInventoryListener* listener);
    void SetUserData(void* data) { m_hostData = data; }
    void* GetUserData() const { return m_hostData; }
    void Update() {}
    // With a reference added; null for a null user.
    UserInventory* GetUserInventory(User* user);
    void Initialise() {}

    // The user's report that its synchronised inventory changed, passed to every listener.
    void NotifyUserDataChanged(IUser* user, int32_t source);

private:
    class Forwarder;

    void* m_hostData = nullptr;
    Client* m_owner = nullptr;
    IStateServices* m_services = nullptr;
    std::set<IInventoryListener*> m_listeners;
    std::map<User*, StrongPtr<UserInventory>> m_inventories;
    StrongPtr<IInventoryListener> m_forwarder;
};

} // namespace Aerie
