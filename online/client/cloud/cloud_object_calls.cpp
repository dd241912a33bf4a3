// The cloud-object calls of a user's container: other players' objects fetched and pushed with
// their operations, one player's object by provider id (throttled per player), and the objects of
// the friends who play this product together with the friend list.

#include <cstring>

#include "online/client/client.h"
#include "online/client/cloud/cloud_object_system.h"
#include "online/client/core/device_clock.h"
#include "online/client/net/server_time.h"
#include "online/client/social/friends.h"
#include "online/client/user/user.h"

namespace Aerie
{

namespace
{

IValue* Member(IValue* object, const char* name)
{
    if (!object || !object->IsObject() || !object->HasMember(name))
        return nullptr;
    return object->GetMember(name);
}

// Element 1 of the error array in its text reading.
const char* ErrorText(IValue* error)
{
    // An error of [7, "busy"] gives "busy"; a value that is no array, an array of one element, or
    // a null or nested second element gives the fixed text "error".
    if (error->IsArray() && error->Size() > 1)
    {
        IValue* text = error->GetAt(1);
        if (text && !text->IsNull() && !text->IsArray() && !text->IsObject())
            return text->AsString("error");
    }
    return "error";
}

// Builds one request entry: [owner, name, operations] for an object with local changes, [owner,
// name, crc] for one without. Callers finish their refusal checks before they get here, so a
// refused request never takes an object's operations.
void AddEntry(IValue& entries, CloudObject& object)
{
    JsonValue entry;
    entry.Parse("[]");
    entry.PushBack(object.GetServiceOwner().c_str());
    entry.PushBack(object.GetName().c_str());
    if (object.HasLocalChanges())
        entry.PushBack(*object.TakeLocalOperations());
    else
        entry.PushBack(object.GetLastCrc());
    entries.PushBack(entry);
}

} // namespace

uint32_t UserCloudObjects::GetNow() const
{
    uint32_t now = 0;
    ServerTime* time = m_client ? m_client->GetServerTimeSystem() : nullptr;
    if (time && time->GetServerTime(now))
        return now;
    return static_cast<uint32_t>(GetDeviceTime());
}

// Listeners are collected into strong references before the first one is called, so one that
// removes itself or others cannot disturb the loop. A listener may also drop the last outside
// reference to this container; keep holds it until the loop ends.
void UserCloudObjects::ReportObjects(uint32_t callId, int32_t error, const char* message)
{
    StrongPtr<UserCloudObjects> keep(this);
    std::vector<StrongPtr<ICloudObjectListener>> listeners;
    CollectListeners(listeners);
    for (const StrongPtr<ICloudObjectListener>& listener : listeners)
        listener->OnObjectsUpdated(this, callId, error, message);
}

void UserCloudObjects::ReportPlayerObject(ICloudObject* object, uint32_t callId, int32_t error, const char* message)
{
    StrongPtr<UserCloudObjects> keep(this);
    std::vector<StrongPtr<ICloudObjectListener>> listeners;
    CollectListeners(listeners);
    for (const StrongPtr<ICloudObjectListener>& listener : listeners)
        listener->OnPlayerObjectUpdated(this, object, callId, error, message);
}

// Starts a call with the three leading parameters: auth token, device id and build id. Callers
// append their own afterwards, so the order of their PushBack calls is the order in the request.
ServiceCall UserCloudObjects::ObjectCall(const char* method)
{
    ServiceCall call("cloudObject", method);
    call.AddParams(m_user ? m_user->GetAuthTokenString() : std::string(), m_client ? m_client->GetDeviceId() : "",
                   m_client ? m_client->GetBuildId() : "");
    return call;
}

void UserCloudObjects::SendUpdateObjects(const std::vector<CloudObject*>& objects, uint32_t callId)
{
    ServiceCall call = ObjectCall("updateObjects");
    JsonValue entries;
    entries.Parse("[]");
    for (CloudObject* object : objects)
        AddEntry(entries, *object);
    call.GetParams().PushBack(entries);
    call.Dispatch(m_client, this, &UserCloudObjects::OnObjectsReply, m_user.Get(), static_cast<int32_t>(callId), 0);
}

void UserCloudObjects::UpdateObject(CloudObject* object, uint32_t* callId)
{
    // The id is drawn and written out before any check, because a refusal is reported inside this
    // call and a listener may already compare against the caller's variable.
    int32_t id = 0;
    NextRequestId(&id);
    if (callId)
        *callId = static_cast<uint32_t>(id);
    if (!object)
    {
        ReportObjects(static_cast<uint32_t>(id), AERIEERROR_REFUSED, "no objects to update");
        return;
    }
    if (object->IsSyncObject())
    {
        ReportObjects(static_cast<uint32_t>(id), AERIEERROR_REFUSED, "cannot call update on a sync object");
        return;
    }
    // A changed object goes out through updateObjects with its operations; an unchanged one is
    // asked for through getObjects with its last crc. Both replies arrive at OnObjectsReply, which
    // reads the request id back from the call's tag.
    if (object->HasLocalChanges())
    {
        SendUpdateObjects({object}, static_cast<uint32_t>(id));
        return;
    }
    ServiceCall call = ObjectCall("getObjects");
    JsonValue entries;
    entries.Parse("[]");
    JsonValue entry;
    entry.Parse("[]");
    entry.PushBack(object->GetServiceOwner().c_str());
    entry.PushBack(object->GetName().c_str());
    entry.PushBack(object->GetLastCrc());
    entries.PushBack(entry);
    call.GetParams().PushBack(entries);
    call.Dispatch(m_client, this, &UserCloudObjects::OnObjectsReply, m_user.Get(), id, 0);
}

void UserCloudObjects::UpdateObjects(CloudObject* const* objects, uint32_t count, uint32_t* callId)
{
    int32_t id = 0;
    NextRequestId(&id);
    if (callId)
        *callId = static_cast<uint32_t>(id);
    std::vector<CloudObject*> list;
    for (uint32_t i = 0; objects && i < count; ++i)
    {
        if (objects[i])
            list.push_back(objects[i]);
    }
    if (list.empty())
    {
        ReportObjects(static_cast<uint32_t>(id), AERIEERROR_REFUSED, "no objects to update");
        return;
    }
    // One sync object refuses the whole list. The check covers the full list before
    // SendUpdateObjects starts, so a refusal leaves all operations untaken.
    for (CloudObject* object : list)
    {
        if (object->IsSyncObject())
        {
            ReportObjects(static_cast<uint32_t>(id), AERIEERROR_REFUSED, "cannot call update on a sync object");
            return;
        }
    }
    SendUpdateObjects(list, static_cast<uint32_t>(id));
}

void UserCloudObjects::OnObjectsReply(ServiceCall& call, IValue* error, IValue* result)
{
    const uint32_t id = static_cast<uint32_t>(call.GetTag());
    if (!error->IsNull())
    {
        ReportObjects(id, AERIEERROR_CALL_FAILED, ErrorText(error));
        return;
    }
    if (!result->IsArray())
    {
        ReportObjects(id, AERIEERROR_CALL_FAILED, "error");
        return;
    }
    // With allowNew false, entries for objects that are not in m_objects are ignored, and the call
    // still reports success.
    ApplyReturnedObjects(*result, false);
    ReportObjects(id, AERIEERROR_SUCCESS, nullptr);
}

void UserCloudObjects::ApplyReturnedObjects(IValue& objects, bool allowNew)
{
    StrongPtr<UserCloudObjects> keep(this);
    for (uint32_t i = 0; objects.IsArray() && i < objects.Size(); ++i)
    {
        IValue* element = objects.GetAt(i);
        IValue* owner = Member(element, "ownerId");
        IValue* name = Member(element, "cloudObjectId");
        if (!owner || !owner->IsString() || !name || !name->IsString())
            continue;
        StrongPtr<CloudObject> object;
        // The false given to GetObject counts just when it makes the object: one already open as a
        // sync object comes back as such and is skipped below.
        if (allowNew)
            object = GetObject(owner->AsString(""), name->AsString(""), false);
        else
        {
            const auto byOwner = m_objects.find(owner->AsString(""));
            if (byOwner != m_objects.end())
            {
                const auto found = byOwner->second.find(name->AsString(""));
                if (found != byOwner->second.end())
                    object = found->second;
            }
        }
        if (!object || object->IsSyncObject())
            continue;
        // The order matters: the pending operations are emptied first, then the server's value is
        // applied, and the save comes last so that it covers both steps.
        object->GetPendingOperations().Assign(JsonValue());
        object->ApplyServerValue(*element, ChangeSource_Sync);
        object->SaveLocalChanges();
    }
}

void UserCloudObjects::UpdatePlayerObject(const char* provider, const char* providerId, const char* name,
                                          uint32_t* callId)
{
    int32_t id = 0;
    NextRequestId(&id);
    if (callId)
        *callId = static_cast<uint32_t>(id);
    // These refusals come before the throttle is touched, so a call with bad parameters does not
    // use up the player's turn.
    if (!provider || !*provider || !providerId || !*providerId || !name || !*name)
    {
        ReportPlayerObject(nullptr, static_cast<uint32_t>(id), AERIEERROR_REFUSED, "invalid parameters");
        return;
    }
    // The object name is not part of the key: after a request for one object of a player, a
    // request for another object of the same player is refused until the deadline passes.
    const std::string key = std::string(provider) + "-" + providerId;
    const uint32_t now = GetNow();
    if (const auto found = m_throttle.find(key); found != m_throttle.end())
    {
        // The deadline itself is allowed: with a stored value of 1060, a call at 1059 is refused
        // and one at 1060 goes out. A refused call leaves the deadline alone, so repeated attempts
        // do not extend the wait.
        if (now < found->second)
        {
            ReportPlayerObject(nullptr, static_cast<uint32_t>(id), AERIEERROR_REFUSED, "too early to call again");
            return;
        }
        m_throttle.erase(found);
    }
    // A provisional deadline that holds while the call is under way; the reply replaces it.
    m_throttle[key] = now + 60;
    // Recorded before Dispatch, because OnPlayerObjectReply drops a reply whose id it does not
    // find here.
    m_playerCalls[static_cast<uint32_t>(id)] = key;
    ServiceCall call = ObjectCall("updatePlayerObject");
    JsonValue who;
    who["provider"] = provider;
    who["providerId"] = providerId;
    call.GetParams().PushBack(who);
    call.GetParams().PushBack(name);
    call.Dispatch(m_client, this, &UserCloudObjects::OnPlayerObjectReply, m_user.Get(), id, 0);
}

void UserCloudObjects::OnPlayerObjectReply(ServiceCall& call, IValue* error, IValue* result)
{
    const uint32_t id = static_cast<uint32_t>(call.GetTag());
    const auto found = m_playerCalls.find(id);
    if (found == m_playerCalls.end())
        return;
    IValue* ttl = call.GetReplyMember("ttl");
    // The wait counts from the reply's arrival, also when the call failed: a reply at 1002 with
    // ttl 300 moves the deadline to 1302, and one without ttl moves it to 1062. The key has to be
    // read through found before the erase below invalidates it.
    m_throttle[found->second] = GetNow() + static_cast<uint32_t>(ttl && !ttl->IsNull() ? ttl->AsInt() : 60);
    m_playerCalls.erase(found);
    if (!error->IsNull())
    {
        ReportPlayerObject(nullptr, id, AERIEERROR_CALL_FAILED, ErrorText(error));
        return;
    }
    if (!result->IsArray())
    {
        ReportPlayerObject(nullptr, id, AERIEERROR_CALL_FAILED, "response is not an array");
        return;
    }
    ApplyReturnedObjects(*result, true);
    IValue* first = result->GetAt(0);
    if (!first || !first->IsObject())
    {
        ReportPlayerObject(nullptr, id, AERIEERROR_CALL_FAILED, "no object at index 0 in array");
        return;
    }
    IValue* owner = Member(first, "ownerId");
    IValue* name = Member(first, "cloudObjectId");
    StrongPtr<CloudObject> object;
    // Finds the object that ApplyReturnedObjects has just filed. A missing id or a name with no
    // definition leaves it null, and the success report then carries that null.
    if (owner && owner->IsString() && name && name->IsString())
        object = GetObject(owner->AsString(""), name->AsString(""), false);
    ReportPlayerObject(object.Get(), id, AERIEERROR_SUCCESS, nullptr);
}

void UserCloudObjects::UpdateProductFriendsObjects(const char* name, uint32_t* callId)
{
    int32_t id = 0;
    NextRequestId(&id);
    if (callId)
        *callId = static_cast<uint32_t>(id);
    if (!name)
    {
        ReportObjects(static_cast<uint32_t>(id), AERIEERROR_REFUSED, "invalid cloudObjectId");
        return;
    }
    if (!m_user || !m_user->IsMember())
    {
        ReportObjects(static_cast<uint32_t>(id), AERIEERROR_REFUSED, "user is a guest");
        return;
    }
    FriendsSystem* friendsSystem = m_client ? m_client->GetFriendSystem() : nullptr;
    if (!m_client || !m_client->GetServerTimeSystem() || !friendsSystem)
    {
        ReportObjects(static_cast<uint32_t>(id), AERIEERROR_REFUSED, "aerie providers missing");
        return;
    }
    StrongPtr<Friends> friends = StrongPtr<Friends>::Adopt(friendsSystem->GetFriends(m_user.Get()));
    const uint32_t now = GetNow();
    std::vector<CloudObject*> objects;
    // The objects vector holds raw pointers for UpdateObjects and AddEntry; this one owns the same
    // objects until the request is built.
    std::vector<StrongPtr<CloudObject>> keep;
    if (friends)
    {
        for (uint32_t i = 0; i < friends->GetFriendCount(FriendList_Product); ++i)
        {
            StrongPtr<Player> player = StrongPtr<Player>::Adopt(friends->GetFriend(i, FriendList_Product));
            const char* aerieId = player ? player->GetId("aerieId") : nullptr;
            StrongPtr<CloudObject> object = aerieId ? GetPlayerObject(aerieId, name) : StrongPtr<CloudObject>();
            if (!object)
                continue;
            if (object->IsSyncObject())
            {
                ReportObjects(static_cast<uint32_t>(id), AERIEERROR_REFUSED, "cannot call update on a sync object");
                return;
            }
            objects.push_back(object.Get());
            keep.push_back(object);
        }
        // A friend list still valid at this time needs no refresh, so the objects go through the
        // ordinary updateObjects call. UpdateObjects draws a request id of its own and writes it
        // over *callId, so the outcome arrives under that second id.
        if (friends->IsCacheValid(now))
        {
            if (objects.empty())
                ReportObjects(static_cast<uint32_t>(id), AERIEERROR_REFUSED, "no objects to update");
            else
                UpdateObjects(objects.data(), static_cast<uint32_t>(objects.size()), callId);
            return;
        }
    }
    // Otherwise one call refreshes the friend list and the objects together. Unlike in
    // UpdateObjects, the list of entries may be empty here, since the reply can bring friends and
    // objects not known yet.
    ServiceCall call = ObjectCall("updateProductFriendsObjects");
    JsonValue entries;
    entries.Parse("[]");
    for (CloudObject* object : objects)
        AddEntry(entries, *object);
    call.GetParams().PushBack(entries);
    call.GetParams().PushBack(name);
    call.GetParams().PushBack(int32_t(1));
    call.GetParams().PushBack(friends ? friends->GetMasterHash() : "");
    call.Dispatch(m_client, this, &UserCloudObjects::OnProductFriendsObjectsReply, m_user.Get(), id, 0);
}

void UserCloudObjects::OnProductFriendsObjectsReply(ServiceCall& call, IValue* error, IValue* result)
{
    const uint32_t id = static_cast<uint32_t>(call.GetTag());
    if (!error->IsNull())
    {
        ReportObjects(id, AERIEERROR_CALL_FAILED, ErrorText(error));
        return;
    }
    IValue* objects = Member(result, "objects");
    IValue* friendsReply = Member(result, "friends");
    // Both parts must be present before either is applied, so a malformed reply changes neither
    // the friend list nor the objects.
    if (!objects || !objects->IsArray() || !friendsReply || !friendsReply->IsObject())
    {
        ReportObjects(id, AERIEERROR_CALL_FAILED, "error");
        return;
    }
    FriendsSystem* friendsSystem = m_client ? m_client->GetFriendSystem() : nullptr;
    StrongPtr<Friends> friends =
        friendsSystem && m_user ? StrongPtr<Friends>::Adopt(friendsSystem->GetFriends(m_user.Get())) : StrongPtr<Friends>();
    if (!friends)
    {
        ReportObjects(id, AERIEERROR_REFUSED, "aerie providers missing");
        return;
    }
    JsonValue noError;
    friends->OnRefreshReply(call, &noError, friendsReply);
    ApplyReturnedObjects(*objects, true);
    // The data has been applied in both cases. Expired tokens change just the code that listeners
    // get, so AERIEERROR_FAILED_WITH_RESULT does not mean that nothing was updated.
    if (m_user && m_user->GetExpiredTokenCount() > 0)
        ReportObjects(id, AERIEERROR_FAILED_WITH_RESULT, "invalid tokens");
    else
        ReportObjects(id, AERIEERROR_SUCCESS, nullptr);
}

} // namespace Aerie
