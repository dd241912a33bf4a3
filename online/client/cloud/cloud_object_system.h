#pragma once

// The cloud objects of every user: one container per user, made on first request and kept for the
// client's life, and the definitions of the object names that come with the static data. The system
// is also the users' sync-object store: the user's transactions, rebuilds, resets and
// synchronisation reach their objects through it.

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "online/client/cloud/cloud_object.h"
#include "online/client/core/ref_counted.h"
#include "online/client/json/json_value.h"
#include "online/client/state/listener_set.h"
#include "online/client/transport/service_call.h"
#include "online/client/user/sync_object_store.h"

namespace Aerie
{

class Client;
class CloudObjectSystem;
class User;

// The initial value of one object name. It refers to the static data's own value: the static data
// keeps its documents alive, and a reference keeps this one after a newer set replaces it.
class CloudObjectDefinition : public RefCounted
{
public:
    explicit CloudObjectDefinition(const char* name) : m_name(name ? name : "") {}
    const std::string& GetName() const { return m_name; }
    // Null until the static data gives one.
    const IValue* GetInitialValue() const { return m_initialValue.Get(); }
    void SetInitialValue(IValue* value) { m_initialValue = value; }

private:
    std::string m_name;
    StrongPtr<IValue> m_initialValue;
};

class UserCloudObjects : public Listenable<ICloudObjectListener>
{
public:
    using NameMap = std::map<std::string, StrongPtr<CloudObject>>;
    using OwnerMap = std::map<std::string, NameMap>;

    UserCloudObjects(Client* client, User* user, CloudObjectSystem* system);
    ~UserCloudObjects() override;
    UserCloudObjects(const UserCloudObjects&) = delete;
    UserCloudObjects& operator=(const UserCloudObjects&) = delete;

    UserCloudObjects* GetUserObjects() { return this; }
    // The user's own object: the one filed under the user's service id when there is one.
    StrongPtr<CloudObject> GetUserObject(const char* name);
    // Another player's object, fetched by calls rather than kept by the synchronisation.
    StrongPtr<CloudObject> GetPlayerObject(const char* playerAerieId, const char* name);
    User* GetUser() const { return m_user.Get(); }
    // The object of (owner, name), made from its definition when missing; null when the name has
    // no definition. The sync flag of an object never changes once it is made.
    StrongPtr<CloudObject> GetObject(const char* ownerId, const char* name, bool sync);
    CloudObjectSystem* GetSystem() const { return m_system; }
    void CollectListeners(std::vector<StrongPtr<ICloudObjectListener>>& into) const
    {
        Listeners().Notify([&into](ICloudObjectListener& listener) { into.emplace_back(&listener); });
    }
    const OwnerMap& GetObjects() const { return m_objects; }

    // The sync-object store's work for this user.
    StrongPtr<TransactionBatch> TakePendingTransactions(bool hasResetCount, uint32_t resetCount,
                                                        JsonValue* lastCrcs);
    void ApplyCloudObjectData(const IValue& cloudObjectData, int32_t source);
    void ResetObjects();
    void RefileObjects(const std::string& oldId, const std::string& newId);
    // Opens every object that an operation in the user's log names, so that each one meets the
    // log before a synchronisation can settle the operations.
    void OpenLoggedObjects();
    // The user's log file was saved: every object's taken changes are in it now.
    void CommitTakes();

    // Calls for objects the synchronisation does not carry (cloud_object_calls.cpp). Each writes
    // its call id through the last argument first, so refusals carry one too; the outcome reaches
    // every listener with that id.
    void UpdateObject(CloudObject* object, uint32_t* callId);
    void UpdateObjects(CloudObject* const* objects, uint32_t count, uint32_t* callId);
    void UpdatePlayerObject(const char* provider, const char* providerId, const char* name, uint32_t* callId);
    void UpdateProductFriendsObjects(const char* name, uint32_t* callId);
    void OnObjectsReply(ServiceCall& call, IValue* error, IValue* result);
    void OnPlayerObjectReply(ServiceCall& call, IValue* error, IValue* result);
    void OnProductFriendsObjectsReply(ServiceCall& call, IValue* error, IValue* result);
    void ApplyReturnedObjects(IValue& objects, bool allowNew);
    uint32_t GetNow() const;

private:
    void ReportObjects(uint32_t callId, int32_t error, const char* message);
    void ReportPlayerObject(ICloudObject* object, uint32_t callId, int32_t error, const char* message);
    ServiceCall ObjectCall(const char* method);
    void SendUpdateObjects(const std::vector<CloudObject*>& objects, uint32_t callId);
    std::map<std::string, uint32_t> m_throttle;
    std::map<uint32_t, std::string> m_playerCalls;

    Client* m_client = nullptr;
    StrongPtr<User> m_user;
    CloudObjectSystem* m_system = nullptr;
    OwnerMap m_objects;
    std::set<std::pair<std::string, std::string>> m_opening;
};

class CloudObjectSystem : public ISyncObjectStore
{
public:
    explicit CloudObjectSystem(Client* client);
    ~CloudObjectSystem() override;
    CloudObjectSystem(const CloudObjectSystem&) = delete;
    CloudObjectSystem& operator=(const CloudObjectSystem&) = delete;

    virtual void AddListener(ICloudObjectListener* listener) { m_listeners.Add(listener); }
    virtual void RemoveListener(ICloudObjectListener* listener) { m_listeners.Remove(listener); }
    virtual void SetUserData(void* value) { m_userData = value; }
    virtual void* GetUserData() const { return m_userData; }
    CloudObjectSystem* GetCloudObjectSystem() { return this; }
    // The user's container, made on first request; null for a null user.
    StrongPtr<UserCloudObjects> GetUserObjects(User* user);
    // The container when it was made already; never makes one.
    UserCloudObjects* FindUserObjects(User* user) const;
    void ApplyStaticData(const IValue& cloudObjects);
    const CloudObjectDefinition* GetDefinition(const char* name) const;
    const ListenerSet<ICloudObjectListener>& Listeners() const { return m_listeners; }
    // Drops every container (the client's end): the objects release their users.
    void Clear();

    StrongPtr<TransactionBatch> TakePendingTransactions(User* user, bool hasResetCount, uint32_t resetCount,
                                                        JsonValue* lastCrcs) override;
    void ApplyCloudObjectData(User* user, const JsonValue& cloudObjectData, int32_t source) override;
    void ResetUserObjects(User* user) override;
    void RefileUserObjects(User* user, const std::string& oldId, const std::string& newId) override;

private:
    Client* m_client = nullptr;
    std::map<User*, StrongPtr<UserCloudObjects>> m_containers;
    std::map<std::string, StrongPtr<CloudObjectDefinition>> m_definitions;
    ListenerSet<ICloudObjectListener> m_listeners;
    void* m_userData = nullptr;
};

} // namespace Aerie
