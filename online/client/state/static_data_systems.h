#pragma once

// The static-data systems of achievements, actions and currencies. Each turns its section of a newly
// loaded static-data set into a table of small records, answers lookups by position and by id, and
// tells its listeners after every application. Records are updated in place and never removed while
// the system lives, so a host may keep a record across sets: an id that a later set leaves out keeps
// its last values, and a member missing or of another type leaves that field as it was.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "online/client/core/ref_counted.h"
#include "online/client/json/ivalue.h"
#include "online/client/state/listener_set.h"

namespace Aerie
{

class AchievementSystem;
class ActionSystem;
class Client;
class CurrencySystem;
class IUser;
class IUserAchievementsListener;
class User;
class UserAchievements;
class UserBank;

// ---------------------------------------------------------------------------------------------------
// Achievements

class IAchievement : public Listenable<RefCounted>
{
public:
    virtual const char* GetId() const = 0;
    virtual const char* GetName() const = 0;
    // Shared with the static-data tree it came from, not copied; a fresh null value until a set
    // gives an object.
    virtual IValue* GetMetaData() const = 0;
    virtual int32_t GetMaxProgress() const = 0;
    virtual bool IsVisible() const = 0;
};

class Achievement final : public IAchievement
{
public:
    explicit Achievement(Client* owner);
    ~Achievement() override;

    const char* GetId() const override { return m_id.c_str(); }
    const char* GetName() const override { return m_name.c_str(); }
    IValue* GetMetaData() const override { return m_metaData.Get(); }
    int32_t GetMaxProgress() const override { return m_maxProgress; }
    bool IsVisible() const override { return m_visible; }

    void ReadStaticData(IValue& element);

private:
    [[maybe_unused]] Client* m_owner;
    std::string m_id;
    std::string m_name;
    bool m_visible = false;
    int32_t m_maxProgress = 0;
    StrongPtr<IValue> m_metaData;
};

// Every operation has an empty default, so a host implements only what it listens for.
class IAchievementListener : public RefCounted
{
public:
    // The user's report that its synchronised achievement data changed; the system never calls it.
    virtual void OnUserDataChanged(AchievementSystem* system, IUser* user, int32_t source);
    virtual void OnAchievementsChanged(AchievementSystem* system);
    virtual void OnUserAchievementsChanged(UserAchievements* achievements);
};

class AchievementSystem final : public Listenable<IAchievementListener>
{
public:
    explicit AchievementSystem(Client* owner);
    ~AchievementSystem() override;

    virtual void Update() {}
    // The user's object, made on the first request; with a reference added, null for a null user.
    virtual UserAchievements* GetUserAchievements(IUser* user);
    virtual int32_t GetAchievementCount() const { return static_cast<int32_t>(m_ordered.size()); }
    // Lookups add a reference for the caller; null for an unknown position or id.
    virtual IAchievement* GetAchievement(int32_t index) const;
    virtual IAchievement* GetAchievement(const char* referenceId) const;
    virtual void Initialise() {}

    // The "Achievements" section: an array, or an object walked by member position like one.
    void ApplyStaticData(IValue& section);
    // The user's report that its synchronised achievement data changed, passed to every listener.
    void NotifyUserDataChanged(IUser* user, int32_t source);

private:
    class Forwarder;

    [[maybe_unused]] Client* m_owner;
    // Each entry holds a reference to the user and one to its object.
    std::map<User*, StrongPtr<UserAchievements>> m_users;
    std::map<std::string, Achievement*, std::less<>> m_byId;
    // In the order in which each id first appeared; holds the one reference shared with the map.
    std::vector<Achievement*> m_ordered;
    StrongPtr<IUserAchievementsListener> m_forwarder;
};

// ---------------------------------------------------------------------------------------------------
// Actions

class IAction : public RefCounted
{
public:
    virtual const char* GetActionName() const = 0;
    virtual const char* GetObjectName() const = 0;
    virtual const char* GetEndActionName() const = 0;
};

class Action final : public IAction
{
public:
    explicit Action(Client* owner) : m_owner(owner) {}

    const char* GetActionName() const override { return m_actionName.c_str(); }
    const char* GetObjectName() const override { return m_objectName.c_str(); }
    const char* GetEndActionName() const override { return m_endActionName.c_str(); }

    void ReadStaticData(IValue& element);

private:
    [[maybe_unused]] Client* m_owner;
    std::string m_actionName;
    std::string m_objectName;
    std::string m_endActionName;
};

class IActionListener : public RefCounted
{
public:
    virtual void OnActionsChanged(ActionSystem* system);
};

class ActionSystem final : public RefCounted
{
public:
    explicit ActionSystem(Client* owner);
    ~ActionSystem() override = default;

    virtual void AddListener(IActionListener* listener) { m_listeners.Add(listener); }
    virtual void RemoveListener(IActionListener* listener) { m_listeners.Remove(listener); }
    virtual void Update() {}
    virtual uint32_t GetActionCount() const { return static_cast<uint32_t>(m_ordered.size()); }
    // Adds a reference for the caller; null at or past the count. There is no lookup by name.
    virtual IAction* GetAction(uint32_t index) const;

    // The "Actions" section: an object whose member keys file the actions (a key need not equal the
    // action's own name).
    void ApplyStaticData(IValue& section);

private:
    ListenerSet<IActionListener> m_listeners;
    [[maybe_unused]] Client* m_owner;
    std::vector<StrongPtr<Action>> m_ordered;
    std::map<std::string, StrongPtr<Action>, std::less<>> m_byKey;
};

// ---------------------------------------------------------------------------------------------------
// Currencies

// Listenable like every record, although nothing tells its listeners.
class Currency final : public Listenable<RefCounted>
{
public:
    explicit Currency(Client* owner) : m_owner(owner) {}

    virtual const char* GetId() const { return m_id.c_str(); }
    virtual const char* GetName() const { return m_name.c_str(); }
    // No section fills it.
    virtual const char* GetExtraText() const { return m_extraText.c_str(); }
    virtual bool IsEarnable() const { return m_earnable; }
    virtual int32_t GetInitialGiftAmount() const { return m_initialGiftAmount; }

    void ReadStaticData(IValue& element);

private:
    [[maybe_unused]] Client* m_owner;
    std::string m_id;
    std::string m_name;
    std::string m_extraText;
    bool m_earnable = false;
    int32_t m_initialGiftAmount = 0;
};

class IBankListener : public RefCounted
{
public:
    virtual void OnUserBankChanged(UserBank* bank);
    // The user's report that its synchronised bank data changed; the system never calls it.
    virtual void OnUserDataChanged(CurrencySystem* system, IUser* user, int32_t source);
    virtual void OnCurrenciesChanged(CurrencySystem* system);
};

class CurrencySystem final : public Listenable<IBankListener>
{
public:
    explicit CurrencySystem(Client* owner);
    ~CurrencySystem() override;

    // Does nothing; the client does not call it.
    virtual void Update() {}
    // The user's bank, made on the first request; with a reference added, null for a null user.
    virtual UserBank* GetUserBank(IUser* user);
    virtual int32_t GetCurrencyCount() const { return static_cast<int32_t>(m_ordered.size()); }
    virtual Currency* GetCurrency(int32_t index) const;
    virtual Currency* GetCurrency(const char* referenceId) const;

    // The "Currencies" section, read like the achievements'.
    void ApplyStaticData(IValue& section);
    // A bank's change, passed to every listener after the bank's own.
    void NotifyUserBankChanged(UserBank* bank);
    // The user's report that its synchronised bank data changed, passed to every listener.
    void NotifyUserDataChanged(IUser* user, int32_t source);

private:
    [[maybe_unused]] Client* m_owner;
    std::map<User*, StrongPtr<UserBank>> m_users;
    std::map<std::string, Currency*, std::less<>> m_byId;
    std::vector<Currency*> m_ordered;
};

} // namespace Aerie
