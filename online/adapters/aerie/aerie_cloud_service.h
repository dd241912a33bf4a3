#pragma once

// The cloud service over the online client's cloud objects. The engine's objects are views: each
// call finds the client's object again, so one the client files anew (under the account's id once
// the guest has one) is the one written. Main thread only.

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "engine/services/cloud_object.h"
#include "engine/services/service_interfaces.h"
#include "online/client/cloud/cloud_object_system.h"
#include "online/client/core/ref_counted.h"

namespace Plinth
{
class AerieCloudService;
class Provider_Aerie;

class AerieCloudObject : public ICloudObject
{
public:
    // An empty owner is the user's own object; else the object of the player of that account.
    AerieCloudObject(AerieCloudService* service, std::string guid, std::string owner, std::string name)
        : m_service(service), m_guid(std::move(guid)), m_owner(std::move(owner)), m_name(std::move(name))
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

    // The client's object now; null when the client has no such object for the user.
    Aerie::StrongPtr<Aerie::CloudObject> Resolve() const;

private:
    AerieCloudService* m_service;
    std::string m_guid;
    std::string m_owner;
    std::string m_name;
};

class AerieCloudService : public ICloudService
{
public:
    explicit AerieCloudService(Provider_Aerie* provider);
    ~AerieCloudService() override;

    const AsciiString& GetProviderName() const override;
    ICloudObject* GetUserObject(User* user, const char* name) override;
    ICloudObject* GetFriendObject(User* user, IPlayer* player, const char* name) override;
    void UpdateObject(User* user, ICloudObject* object,
                      const Delegate3<void, User*, ICloudObject*, const char*>& completion) override;
    void UpdateObjects(User* user, ICloudObject** objects, unsigned int count,
                       const Delegate2<void, User*, const char*>& completion) override;
    void UpdatePlayerObject(User* user, IPlayer* player, const char* name,
                            const Delegate4<void, User*, IPlayer*, ICloudObject*, const char*>& completion) override;
    void UpdateProductFriendsObjects(User* user, const char* name,
                                     const Delegate2<void, User*, const char*>& completion) override;
    void AddChangeCallback(const ChangeCallback& callback) override;
    void RemoveChangeCallback(const ChangeCallback& callback) override;

    // The user's container of the client, listened to from then on; null without an account.
    Aerie::UserCloudObjects* ContainerOf(const std::string& guid);
    // Stops listening to the user's container (the user is going).
    void Forget(const std::string& guid);

private:
    class Listener;
    struct PendingCall
    {
        enum Kind
        {
            Object,
            Objects,
            Player,
        } m_kind = Objects;
        std::string m_guid;
        ICloudObject* m_object = nullptr;
        IPlayer* m_player = nullptr;
        Delegate3<void, User*, ICloudObject*, const char*> m_objectDone;
        Delegate2<void, User*, const char*> m_objectsDone;
        Delegate4<void, User*, IPlayer*, ICloudObject*, const char*> m_playerDone;
    };

    AerieCloudObject* ObjectOf(const std::string& guid, const std::string& owner, const char* name);
    // Why a call cannot go out now, or null: no account, or no universe.
    const char* Refusal(User* user) const;
    // Files the call, runs send (which writes the client's call id first and may answer at once) and
    // completes it when the answer has come already.
    void Start(PendingCall call, const std::function<void(uint32_t*)>& send);
    void Finish(uint32_t callId, int32_t error, const char* message, Aerie::ICloudObject* playerObject);
    void Changed(Aerie::UserCloudObjects* container, Aerie::ICloudObject* object, int32_t source);

    Provider_Aerie* m_provider;
    Aerie::StrongPtr<Listener> m_listener;
    std::map<std::string, Aerie::StrongPtr<Aerie::UserCloudObjects>> m_containers;
    std::map<std::tuple<std::string, std::string, std::string>, std::unique_ptr<AerieCloudObject>> m_objects;
    std::map<uint32_t, PendingCall> m_pending;
    std::vector<ChangeCallback> m_callbacks;
    bool m_sending = false;
};
} // namespace Plinth
