/*
 * Gives the engine its view of the client's cloud objects: reads, conditional writes and updates
 * that are answered later. An AerieCloudObject finds the client's object by guid, owner and name
 * on each call, through ContainerOf, which caches one container per user and listens to it. An
 * update passes Refusal, is filed in m_pending by Start, and ends in Finish when the listener
 * hears the answer. Changes to a user's own objects go through Changed to the registered
 * callbacks. Forget drops what is held for one user, views included.
 */
#include "online/adapters/aerie/aerie_cloud_service.h"

#include "engine/services/leaderboard_interfaces.h"
#include "engine/services/user.h"
#include "online/adapters/aerie/aerie_bank_value.h"
#include "online/adapters/aerie/provider_aerie.h"
#include "online/adapters/aerie_value.h"
#include "online/client/cloud/cloud_object.h"
#include "online/client/user/user.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace Plinth
{
namespace
{
// The client's operands are 32-bit or doubles: a value outside both travels as a double.
template <typename Apply>
bool WithOperand(int64_t value, const Apply& apply)
{
    if (value >= std::numeric_limits<int32_t>::min() && value <= std::numeric_limits<int32_t>::max())
        return apply(static_cast<int32_t>(value));
    // Past the first test a value is below -2147483648 or above 2147483647, so the sign test keeps
    // the negatives out. 3000000000 travels as uint32_t; -3000000000 and 5000000000 travel as
    // doubles, which hold integers exactly up to 2^53.
    if (value > 0 && value <= std::numeric_limits<uint32_t>::max())
        return apply(static_cast<uint32_t>(value));
    return apply(static_cast<double>(value));
}

const Aerie::IValue* StoredMember(const Aerie::IValue& data, const char* member)
{
    // Looks without the [] that the writers use, since that may change the value it is asked on.
    // Null means the data is not an object or lacks the member.
    return data.IsObject() && data.HasMember(member) ? const_cast<Aerie::IValue&>(data).GetMember(member) : nullptr;
}

bool ValidMember(const char* member)
{
    // Also guards friend ids and object names, not just members.
    return member != nullptr && member[0] != '\0';
}

// The integer goes into the holder's member only when it is greater than the stored one.
bool SetGreaterThan(Aerie::CloudObject& object, Aerie::IValue& holder, const char* member, int64_t value)
{
    // Must be read before holder[member] below, so that it shows the value as it was and not what
    // asking for the member may have made.
    const Aerie::IValue* stored = StoredMember(holder, member);
    const bool number = stored != nullptr && stored->IsNumber();
    // Equality is refused too: with 10 stored, 10 and 9 return false without a write, while 11
    // goes on to the conditional set.
    if (number && static_cast<double>(value) <= stored->AsDouble(0.0))
        return false;
    // A member that is missing or not a number is smaller than anything: the value replaces it.
    Aerie::IValue* target = &holder[member];
    const int32_t condition = number ? Aerie::CLOUDCONDITION_GREATER_THAN : Aerie::CLOUDCONDITION_NEWER;
    return WithOperand(value, [&](auto operand) { return object.ConditionalSet(target, condition, operand); });
}
} // namespace

// The objects.

Aerie::StrongPtr<Aerie::CloudObject> AerieCloudObject::Resolve() const
{
    // Nothing of the client is kept in the view, so each call sees the container as it is now and
    // gets null while there is none. With an owner the object is another player's, found in this
    // user's container; without one it is the user's own.
    Aerie::UserCloudObjects* container = m_service->ContainerOf(m_guid);
    if (container == nullptr)
        return {};
    return m_owner.empty() ? container->GetUserObject(m_name.c_str())
                           : container->GetPlayerObject(m_owner.c_str(), m_name.c_str());
}

SmartConstValue AerieCloudObject::GetValue() const
{
    const Aerie::StrongPtr<Aerie::CloudObject> object = Resolve();
    // An object that does not resolve still gives a value, an AerieValue made from null.
    const Aerie::StrongPtr<Aerie::IValue> data =
        Aerie::StrongPtr<Aerie::IValue>::Adopt(object.Get() != nullptr ? object->GetValue() : nullptr);
    return SmartConstValue(new AerieValue(data.Get()));
}

void AerieCloudObject::ConditionalSetNewer(const char* member, int64_t value)
{
    const Aerie::StrongPtr<Aerie::CloudObject> object = Resolve();
    if (object.Get() == nullptr || !ValidMember(member))
        return;
    const Aerie::StrongPtr<Aerie::IValue> data = Aerie::StrongPtr<Aerie::IValue>::Adopt(object->GetValue());
    // The target points into data, which is why data is held in a variable until the set is done.
    Aerie::IValue* target = &(*data)[member];
    WithOperand(value, [&](auto operand) { return object->ConditionalSet(target, Aerie::CLOUDCONDITION_NEWER, operand); });
}

void AerieCloudObject::ConditionalSetNewer(const char* member, const char* text)
{
    const Aerie::StrongPtr<Aerie::CloudObject> object = Resolve();
    // A null text is dropped here and leaves the stored member as it was.
    if (object.Get() == nullptr || !ValidMember(member) || text == nullptr)
        return;
    const Aerie::StrongPtr<Aerie::IValue> data = Aerie::StrongPtr<Aerie::IValue>::Adopt(object->GetValue());
    object->ConditionalSet(&(*data)[member], Aerie::CLOUDCONDITION_NEWER, text);
}

bool AerieCloudObject::ConditionalSetGreaterThan(const char* member, int64_t value)
{
    const Aerie::StrongPtr<Aerie::CloudObject> object = Resolve();
    if (object.Get() == nullptr || !ValidMember(member))
        return false;
    const Aerie::StrongPtr<Aerie::IValue> data = Aerie::StrongPtr<Aerie::IValue>::Adopt(object->GetValue());
    // True only when the value passed the comparison and the client's conditional set accepted it.
    return SetGreaterThan(*object, *data, member, value);
}

void AerieCloudObject::ConditionalSetNewer(const char* member, const char* field, int64_t value)
{
    const Aerie::StrongPtr<Aerie::CloudObject> object = Resolve();
    if (object.Get() == nullptr || !ValidMember(member) || !ValidMember(field))
        return;
    const Aerie::StrongPtr<Aerie::IValue> data = Aerie::StrongPtr<Aerie::IValue>::Adopt(object->GetValue());
    // Asking the member for a field makes it an object when it is not one.
    Aerie::IValue* target = &(*data)[member][field];
    WithOperand(value, [&](auto operand) { return object->ConditionalSet(target, Aerie::CLOUDCONDITION_NEWER, operand); });
}

bool AerieCloudObject::ConditionalSetGreaterThan(const char* member, const char* field, int64_t value)
{
    const Aerie::StrongPtr<Aerie::CloudObject> object = Resolve();
    if (object.Get() == nullptr || !ValidMember(member) || !ValidMember(field))
        return false;
    const Aerie::StrongPtr<Aerie::IValue> data = Aerie::StrongPtr<Aerie::IValue>::Adopt(object->GetValue());
    // If the member is not an object, the [] makes it one before the comparison. The field is then
    // missing, so the value is set whatever the member held before.
    return SetGreaterThan(*object, (*data)[member], field, value);
}

int64_t AerieCloudObject::AtomicAdd(const char* member, int64_t delta)
{
    const Aerie::StrongPtr<Aerie::CloudObject> object = Resolve();
    if (object.Get() == nullptr || !ValidMember(member))
        return 0;
    const Aerie::StrongPtr<Aerie::IValue> data = Aerie::StrongPtr<Aerie::IValue>::Adopt(object->GetValue());
    const Aerie::IValue* stored = StoredMember(*data, member);
    // Noted before the member is asked for with [], because it decides below between adding and
    // setting.
    const bool number = stored != nullptr && stored->IsNumber();
    // Adding nothing is a plain read: it writes nothing and does not create a missing member.
    if (delta == 0)
        return number ? BankValueFloor(stored->AsDouble(0.0)) : 0;
    // With 5 stored, a delta of 3 is sent as an addition of 3. With no number stored, 3 itself is
    // set, replacing a member of another type.
    Aerie::IValue* target = &(*data)[member];
    // A missing member counts as 0: the sum is set.
    if (number)
        WithOperand(delta, [&](auto operand) { return object->Atomic(target, Aerie::CLOUDOPERATION_ADD, operand); });
    else
        WithOperand(delta, [&](auto operand) { return object->ConditionalSet(target, Aerie::CLOUDCONDITION_NEWER, operand); });
    // Read again instead of computed, so the result is what the data now holds even if the client
    // refused the write. The earlier pointer is not reused, as the write may have replaced the
    // member.
    const Aerie::IValue* after = StoredMember(*data, member);
    return after != nullptr && after->IsNumber() ? BankValueFloor(after->AsDouble(0.0)) : 0;
}

bool AerieCloudObject::SaveLocalChanges()
{
    const Aerie::StrongPtr<Aerie::CloudObject> object = Resolve();
    // False also when the object does not resolve.
    return object.Get() != nullptr && object->SaveLocalChanges();
}

// The service.

class AerieCloudService::Listener : public Aerie::ICloudObjectListener
{
public:
    explicit Listener(AerieCloudService* service) : m_service(service) {}
    // After this the events do nothing, so a container that still holds the listener cannot reach
    // a destroyed service.
    void Detach() { m_service = nullptr; }

    void OnObjectChanged(Aerie::UserCloudObjects* container, Aerie::ICloudObject* object, int32_t source) override
    {
        if (m_service != nullptr)
            m_service->Changed(container, object, source);
    }
    void OnObjectsUpdated(Aerie::UserCloudObjects*, uint32_t callId, int32_t error, const char* message) override
    {
        // This answer covers a whole update and names no object, hence the null.
        if (m_service != nullptr)
            m_service->Finish(callId, error, message, nullptr);
    }
    void OnPlayerObjectUpdated(Aerie::UserCloudObjects*, Aerie::ICloudObject* object, uint32_t callId,
                               int32_t error, const char* message) override
    {
        // Finish does not use the object; the completion gets the view that was filed with the
        // call.
        if (m_service != nullptr)
            m_service->Finish(callId, error, message, object);
    }

private:
    AerieCloudService* m_service;
};

AerieCloudService::AerieCloudService(Provider_Aerie* provider)
    : m_provider(provider), m_listener(new Listener(this))
{
}

AerieCloudService::~AerieCloudService()
{
    // Detached before the loop, so nothing a container does while removing the listener can call
    // back into the service.
    m_listener->Detach();
    for (auto& [guid, container] : m_containers)
        container->RemoveListener(m_listener.Get());
}

const AsciiString& AerieCloudService::GetProviderName() const
{
    return AerieProviderName();
}

Aerie::UserCloudObjects* AerieCloudService::ContainerOf(const std::string& guid)
{
    // A cached container is returned without another AddListener, so the listener is registered
    // once for each entry.
    if (const auto found = m_containers.find(guid); found != m_containers.end())
        return found->second.Get();
    Aerie::Client* client = m_provider->GetClient();
    Aerie::CloudObjectSystem* system = client != nullptr ? client->GetCloudObjectSystem() : nullptr;
    const Aerie::StrongPtr<Aerie::User> user = client != nullptr ? client->GetUser(guid.c_str()) : Aerie::StrongPtr<Aerie::User>();
    // A failure is not cached: once the client knows the user, a later call can succeed.
    if (system == nullptr || user.Get() == nullptr)
        return nullptr;
    Aerie::StrongPtr<Aerie::UserCloudObjects> container = system->GetUserObjects(user.Get());
    if (container.Get() == nullptr)
        return nullptr;
    // Adding the listener goes together with filing the container. Forget and the destructor go
    // through m_containers to remove it, so a container left out of the map would keep the
    // listener.
    container->AddListener(m_listener.Get());
    return m_containers.emplace(guid, container).first->second.Get();
}

void AerieCloudService::Forget(const std::string& guid)
{
    const auto found = m_containers.find(guid);
    if (found != m_containers.end())
    {
        // Removed while the entry still holds the container, since the erase gives up that
        // reference.
        found->second->RemoveListener(m_listener.Get());
        m_containers.erase(found);
    }
    // This destroys the user's views, so pointers from GetUserObject or GetFriendObject must not
    // be used after Forget. The pending calls go as well, because they keep plain pointers to such
    // views; their completions are not called.
    for (auto it = m_objects.begin(); it != m_objects.end();)
        it = std::get<0>(it->first) == guid ? m_objects.erase(it) : std::next(it);
    for (auto it = m_pending.begin(); it != m_pending.end();)
        it = it->second.m_guid == guid ? m_pending.erase(it) : std::next(it);
}

AerieCloudObject* AerieCloudService::ObjectOf(const std::string& guid, const std::string& owner, const char* name)
{
    auto key = std::make_tuple(guid, owner, std::string(name));
    // One view per user, owner and name, so equal requests get the same pointer and it stays valid
    // until Forget or the end of the service.
    auto found = m_objects.find(key);
    if (found == m_objects.end())
        found = m_objects.emplace(key, std::make_unique<AerieCloudObject>(this, guid, owner, name)).first;
    return found->second.get();
}

ICloudObject* AerieCloudService::GetUserObject(User* user, const char* name)
{
    if (user == nullptr || !ValidMember(name))
        return nullptr;
    // The view is filed even when it does not resolve; a later request for the name reuses it and
    // tries again.
    AerieCloudObject* object = ObjectOf(user->GetLocalGUID(), "", name);
    // A name the static data does not define has no object.
    return object->Resolve().Get() != nullptr ? object : nullptr;
}

ICloudObject* AerieCloudService::GetFriendObject(User* user, IPlayer* player, const char* name)
{
    const Aerie::StrongPtr<Aerie::User> account = m_provider->AerieUserOf(user);
    const char* friendId = player != nullptr ? player->GetId("aerieId") : nullptr;
    // Friends' objects need a member account. A null player leaves friendId null, which
    // ValidMember turns away here.
    if (account.Get() == nullptr || !account->IsMember() || !ValidMember(friendId) || !ValidMember(name))
        return nullptr;
    AerieCloudObject* object = ObjectOf(user->GetLocalGUID(), friendId, name);
    return object->Resolve().Get() != nullptr ? object : nullptr;
}

const char* AerieCloudService::Refusal(User* user) const
{
    // The user is checked first, so once this returns null the callers may use the user pointer.
    // The text goes straight to the completion as its error.
    if (m_provider->AerieUserOf(user).Get() == nullptr)
        return "invalid user";
    if (m_provider->GetUniverse().empty())
        return "offline";
    return nullptr;
}

void AerieCloudService::Start(PendingCall call, const std::function<void(uint32_t*)>& send)
{
    // The call's id is written before any answer, and an answer given at once finds it filed.
    uint32_t callId = 0;
    const uint32_t placeholder = 0;
    // Filed under 0 until the client has given the id. If send writes 7, the call moves from 0 to
    // 7 and waits there; if the answer comes during send, Finish takes it from 0.
    m_pending[placeholder] = call;
    m_sending = true;
    send(&callId);
    m_sending = false;
    const auto early = m_pending.find(placeholder);
    // The entry is gone when the call was already answered inside send; filing it again would
    // leave a call that nobody answers.
    if (early == m_pending.end())
        return;
    PendingCall filed = std::move(early->second);
    m_pending.erase(early);
    m_pending[callId] = std::move(filed);
}

void AerieCloudService::Finish(uint32_t callId, int32_t error, const char* message, Aerie::ICloudObject*)
{
    auto found = m_pending.find(callId);
    // An answer inside the send comes before the call is filed under its id.
    if (found == m_pending.end() && m_sending)
        found = m_pending.find(0);
    // An answer without a filed call, such as one whose user was forgotten meanwhile, is dropped.
    if (found == m_pending.end())
        return;
    // Copied and erased before the completion runs, since a completion may start another update or
    // forget the user, and both change m_pending. It also keeps a repeated answer from completing
    // the call twice.
    const PendingCall call = found->second;
    m_pending.erase(found);
    // Looked up from the guid now, so no engine user pointer is kept while the call is under way.
    User* user = m_provider->GetEngineUser(call.m_guid.c_str());
    // Null stands for success, so a failure without a message still needs a text.
    const char* why = error == Aerie::AERIEERROR_SUCCESS ? nullptr : (message != nullptr ? message : "error");
    switch (call.m_kind)
    {
    case PendingCall::Object:
        call.m_objectDone(user, call.m_object, why);
        break;
    case PendingCall::Objects:
        // Serves both UpdateObjects and UpdateProductFriendsObjects, which report no single
        // object.
        call.m_objectsDone(user, why);
        break;
    case PendingCall::Player:
        // The object is handed over only on success; after an error the completion gets null in
        // its place.
        call.m_playerDone(user, call.m_player, why == nullptr ? call.m_object : nullptr, why);
        break;
    }
}

void AerieCloudService::UpdateObject(User* user, ICloudObject* object,
                                     const Delegate3<void, User*, ICloudObject*, const char*>& completion)
{
    if (const char* why = Refusal(user))
    {
        // A refusal is answered before UpdateObject returns, so callers must be ready for the
        // completion during the call.
        completion(user, object, why);
        return;
    }
    auto* own = static_cast<AerieCloudObject*>(object);
    // Held here so that the client's object lasts through the send. A null object goes on as a
    // null target.
    const Aerie::StrongPtr<Aerie::CloudObject> target = own != nullptr ? own->Resolve() : Aerie::StrongPtr<Aerie::CloudObject>();
    PendingCall call;
    call.m_guid = user->GetLocalGUID();
    call.m_kind = PendingCall::Object;
    call.m_object = object;
    call.m_objectDone = completion;
    Aerie::UserCloudObjects* container = ContainerOf(call.m_guid);
    // The lambda may capture locals by reference because Start runs it before returning and does
    // not store it.
    Start(call, [&](uint32_t* id) { container->UpdateObject(target.Get(), id); });
}

void AerieCloudService::UpdateObjects(User* user, ICloudObject** objects, unsigned int count,
                                      const Delegate2<void, User*, const char*>& completion)
{
    if (const char* why = Refusal(user))
    {
        completion(user, why);
        return;
    }
    std::vector<Aerie::StrongPtr<Aerie::CloudObject>> held;
    std::vector<Aerie::CloudObject*> targets;
    // With a null array the count is ignored. Null entries keep their place, so three objects with
    // a null in the middle still give three targets.
    for (unsigned int i = 0; objects != nullptr && i < count; ++i)
    {
        held.push_back(objects[i] != nullptr ? static_cast<AerieCloudObject*>(objects[i])->Resolve()
                                             : Aerie::StrongPtr<Aerie::CloudObject>());
        // The targets are plain pointers; the references in held keep them valid until the send is
        // over.
        targets.push_back(held.back().Get());
    }
    PendingCall call;
    call.m_guid = user->GetLocalGUID();
    call.m_objectsDone = completion;
    Aerie::UserCloudObjects* container = ContainerOf(call.m_guid);
    Start(call, [&](uint32_t* id)
          { container->UpdateObjects(targets.data(), static_cast<uint32_t>(targets.size()), id); });
}

void AerieCloudService::UpdatePlayerObject(
    User* user, IPlayer* player, const char* name,
    const Delegate4<void, User*, IPlayer*, ICloudObject*, const char*>& completion)
{
    // A refusal takes precedence: the parameters are judged only when the user may make the call.
    const char* why = Refusal(user);
    const char* friendId = player != nullptr ? player->GetId("aerieId") : nullptr;
    if (why == nullptr && (!ValidMember(friendId) || !ValidMember(name)))
        why = "invalid parameters";
    if (why != nullptr)
    {
        completion(user, player, nullptr, why);
        return;
    }
    PendingCall call;
    call.m_guid = user->GetLocalGUID();
    call.m_kind = PendingCall::Player;
    call.m_player = player;
    // Unlike in GetFriendObject, the view is not required to resolve before the update is sent.
    call.m_object = ObjectOf(call.m_guid, friendId, name);
    call.m_playerDone = completion;
    Aerie::UserCloudObjects* container = ContainerOf(call.m_guid);
    // Copied so that both texts last through the send without relying on the player's or the
    // caller's memory.
    const std::string id = friendId;
    const std::string objectName = name;
    Start(call, [&](uint32_t* callId) { container->UpdatePlayerObject("aerie", id.c_str(), objectName.c_str(), callId); });
}

void AerieCloudService::UpdateProductFriendsObjects(User* user, const char* name,
                                                    const Delegate2<void, User*, const char*>& completion)
{
    if (const char* why = Refusal(user))
    {
        completion(user, why);
        return;
    }
    PendingCall call;
    call.m_guid = user->GetLocalGUID();
    call.m_objectsDone = completion;
    Aerie::UserCloudObjects* container = ContainerOf(call.m_guid);
    // The copy cannot tell a null name from an empty one, so the send below tests name again and
    // passes null on as null.
    const std::string objectName = name != nullptr ? name : "";
    Start(call, [&](uint32_t* id) { container->UpdateProductFriendsObjects(name != nullptr ? objectName.c_str() : nullptr, id); });
}

void AerieCloudService::AddChangeCallback(const ChangeCallback& callback)
{
    m_callbacks.push_back(callback);
}

void AerieCloudService::RemoveChangeCallback(const ChangeCallback& callback)
{
    // Removes every equal entry, however many times the callback was added.
    m_callbacks.erase(std::remove(m_callbacks.begin(), m_callbacks.end(), callback), m_callbacks.end());
}

void AerieCloudService::Changed(Aerie::UserCloudObjects* container, Aerie::ICloudObject* object, int32_t source)
{
    Aerie::User* account = container != nullptr ? container->GetUser() : nullptr;
    if (account == nullptr || object == nullptr || account->GetId() == nullptr)
        return;
    // Copied into a string of its own, as it serves both the user lookup and the key of the view.
    const std::string guid = account->GetId();
    User* user = m_provider->GetEngineUser(guid.c_str());
    // Players' objects are not the user's data.
    if (user == nullptr || container->GetUserObject(object->GetObjectId()).Get() != object)
        return;
    // Made on demand when the game has not asked for the object yet; a later GetUserObject with
    // this id returns the same pointer.
    AerieCloudObject* changed = ObjectOf(guid, "", object->GetObjectId());
    // The game's own writes are told apart from what a load or a synchronisation brought, as the
    // device-only service tells them.
    const ChangeSource engineSource = source == Aerie::ChangeSource_Local ? ChangeSource_Remote : ChangeSource_Local;
    // The loop runs over a copy, so a callback may add or remove callbacks; the change takes
    // effect from the next event.
    const std::vector<ChangeCallback> copy = m_callbacks;
    for (const ChangeCallback& callback : copy)
        callback(user, changed, engineSource);
}
} // namespace Plinth
