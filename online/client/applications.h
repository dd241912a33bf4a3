#pragma once

// The maker's applications of this game family with their ids in each store, for cross-promotion
// and for opening a sibling application. The list is the last answer of "system"
// "getApplicationList", kept in "Applications.json"; it only grows, so an application object lives
// as long as the system.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "online/client/core/ref_counted.h"
#include "online/client/files/json_file.h"
#include "online/client/state/error.h"
#include "online/client/state/listener_set.h"

namespace Aerie
{

class ApplicationSystem;
class Client;
class IValue;
class ServiceCall;

class IApplication : public RefCounted
{
public:
    virtual const char* GetName() const = 0;
    virtual const char* GetReferenceId() const = 0;
    // True when a store id is known for the store.
    virtual bool HasStore(const char* store) const = 0;
    // Null for a null or empty store name or a store not listed.
    virtual const char* GetLocalId(const char* store) const = 0;
    virtual const char* GetStoreId(const char* store) const = 0;
};

class Application final : public IApplication
{
public:
    explicit Application(Client* client) : m_client(client) {}

    const char* GetName() const override { return m_name.c_str(); }
    const char* GetReferenceId() const override { return m_referenceId.c_str(); }
    bool HasStore(const char* store) const override { return GetStoreId(store) != nullptr; }
    const char* GetLocalId(const char* store) const override { return Find(m_localIds, store); }
    const char* GetStoreId(const char* store) const override { return Find(m_storeIds, store); }

    // Texts of the wrong type leave what was stored. The store ids are replaced whole; a local id
    // stays known after its store has gone from the list.
    void Parse(IValue& value);

private:
    static const char* Find(const std::map<std::string, std::string>& ids, const char* store);

    [[maybe_unused]] Client* m_client;
    std::string m_name;
    std::string m_referenceId;
    std::map<std::string, std::string> m_localIds;
    std::map<std::string, std::string> m_storeIds;
};

class IApplicationListener : public RefCounted
{
public:
    // Null error on success; code 1 without an active user, code 3 when the call failed.
    virtual void OnApplicationListUpdated(Error* error, ApplicationSystem* system) = 0;
};

class ApplicationSystem final : public RefCounted
{
public:
    explicit ApplicationSystem(Client* client);

    void AddListener(IApplicationListener* listener) { m_listeners.Add(listener); }
    void RemoveListener(IApplicationListener* listener) { m_listeners.Remove(listener); }

    int32_t GetApplicationCount() const { return static_cast<int32_t>(m_applications.size()); }
    // Borrowed; null out of range.
    Application* GetApplicationAt(int32_t index) const;
    // Borrowed; null for a null or empty key or one not listed.
    Application* FindApplication(const char* key) const;
    // Asks the service for the list on behalf of the active user; the listeners hear the outcome.
    void UpdateApplicationList();
    // Opens "Applications.json" and applies what it holds (nothing when it does not load).
    void Load();
    void Update() {}

    // {"applications": {key: {"name", "referenceId", "stores": {store: {"localId", "storeId"}}}}}:
    // new keys are appended, known ones parsed again, missing ones kept.
    void ApplyList(IValue& data);
    void OnApplicationListReply(ServiceCall& call, IValue* error, IValue* result);

    JsonFile* GetFile() const { return m_file.Get(); }

private:
    void Notify(Error* error);

    ListenerSet<IApplicationListener> m_listeners;
    Client* m_client;
    StrongPtr<EncryptedJsonFile> m_file;
    std::vector<StrongPtr<Application>> m_applications;
    std::map<std::string, Application*, std::less<>> m_byKey;
};

} // namespace Aerie
