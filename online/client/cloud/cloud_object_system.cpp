/*
 * Files each user's cloud objects by owner id and name, and opens them on demand from the
 * definitions in the static data. The system functions find the user's container and hand the work
 * to it. For a synchronisation the container first opens the objects named in the transaction log,
 * then gathers pending changes of its sync objects into one batch; those takes are committed when
 * the log reports that it was saved. Server values return through ApplyCloudObjectData. An empty
 * owner and the user's own service id both mean the user's own objects. Definitions must arrive
 * before objects of their names can be opened.
 */
#include "online/client/cloud/cloud_object_system.h"

#include <string_view>
#include <utility>
#include <vector>

#include "online/client/client.h"
#include "online/client/state/carrier_transactions.h"
#include "online/client/state/transaction_log.h"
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

std::string AerieIdOf(User* user)
{
    const char* id = user ? user->GetAerieId() : nullptr;
    return id ? id : "";
}

// Calls visit(key, value) for each member of an object whose key is a string and whose value is an
// object.
template <typename Visit>
void EachObjectMember(IValue* object, Visit visit)
{
    if (!object || !object->IsObject())
        return;
    for (ValueIterator it = object->Begin(); it != object->End(); ++it)
    {
        IValue* key = it.GetKey();
        IValue* value = it.GetValue();
        if (key && key->IsString() && value && value->IsObject())
            visit(key->AsString(""), value);
    }
}

bool LogNamesCloudObjects(User* user)
{
    TransactionLog* log = user ? user->GetTransactionLog() : nullptr;
    if (!log)
        return false;
    for (const StrongPtr<TransactionBatch>& batch : log->GetBatches())
    {
        for (const StrongPtr<Transaction>& transaction : batch->GetTransactions())
        {
            if (transaction->AsCloudObjectCarrier())
                return true;
        }
    }
    return false;
}

} // namespace

// ---- The user's container ------------------------------------------------------------------

UserCloudObjects::UserCloudObjects(Client* client, User* user, CloudObjectSystem* system)
    : m_client(client)
    , m_user(user)
    , m_system(system)
{
    if (TransactionLog* log = m_user ? m_user->GetTransactionLog() : nullptr)
        log->SetSavedHandler(Callback<void()>(this, &UserCloudObjects::CommitTakes));
}

UserCloudObjects::~UserCloudObjects()
{
    // The saved handler points at this container, so it is removed before the members go; a later
    // save of the log would otherwise call into a destroyed object.
    if (TransactionLog* log = m_user ? m_user->GetTransactionLog() : nullptr)
        log->SetSavedHandler(nullptr);
    // Others may still hold these objects by StrongPtr; without this step they would keep a
    // pointer to a container that is gone.
    for (auto& [owner, names] : m_objects)
    {
        for (auto& [name, object] : names)
            object->SetContainer(nullptr);
    }
}

// The sync argument counts only when the object is made; one already filed is returned with the
// flag it has. A null owner is filed under the empty string, and the result is null for a null
// name.
StrongPtr<CloudObject> UserCloudObjects::GetObject(const char* ownerId, const char* name, bool sync)
{
    if (!name)
        return {};
    const std::string owner = ownerId ? ownerId : "";
    const auto names = m_objects.find(owner);
    if (names != m_objects.end())
    {
        const auto found = names->second.find(name);
        if (found != names->second.end())
            return found->second;
    }
    const CloudObjectDefinition* definition = m_system ? m_system->GetDefinition(name) : nullptr;
    if (!definition)
        return {};
    // Opening notifies: a listener asking for the same object meanwhile gets none, not a second one.
    const std::pair<std::string, std::string> key(owner, name);
    if (!m_opening.insert(key).second)
        return {};
    StrongPtr<CloudObject> object = new CloudObject(m_client, m_user.Get(), this, owner.c_str(), name, "cloudObject",
                                                    sync, definition->GetInitialValue());
    m_opening.erase(key);
    m_objects[owner][name] = object;
    return object;
}

StrongPtr<CloudObject> UserCloudObjects::GetUserObject(const char* name)
{
    if (!name)
        return {};
    const std::string aerieId = AerieIdOf(m_user.Get());
    if (!aerieId.empty())
    {
        const auto names = m_objects.find(aerieId);
        if (names != m_objects.end())
        {
            const auto found = names->second.find(name);
            if (found != names->second.end())
                return found->second;
        }
    }
    // A new object is made under the empty owner even if the user has an id. Later requests miss
    // in the lookup above and find it here, until RefileObjects moves it under the id.
    return GetObject("", name, true);
}

StrongPtr<CloudObject> UserCloudObjects::GetPlayerObject(const char* playerAerieId, const char* name)
{
    if (!playerAerieId || !*playerAerieId)
        return {};
    return GetObject(playerAerieId, name, false);
}

void UserCloudObjects::OpenLoggedObjects()
{
    TransactionLog* log = m_user ? m_user->GetTransactionLog() : nullptr;
    if (!log)
        return;
    const std::string aerieId = AerieIdOf(m_user.Get());
    // The names are copied out before anything is opened, because opening notifies listeners, and
    // one that changes the log would upset the loops over it.
    std::vector<std::pair<std::string, std::string>> named;
    for (const StrongPtr<TransactionBatch>& batch : log->GetBatches())
    {
        for (const StrongPtr<Transaction>& transaction : batch->GetTransactions())
        {
            CloudObjectTransaction* carrier = transaction->AsCloudObjectCarrier();
            if (carrier && std::string_view(carrier->GetTypeName()) == "cloudObject")
                named.emplace_back(carrier->GetOwnerId(), carrier->GetObjectName());
        }
    }
    for (const auto& [owner, name] : named)
    {
        // The user's own objects can be logged with an empty owner or with the id; both forms go
        // through GetUserObject, so that they reach the same object.
        if (owner.empty() || owner == aerieId)
            GetUserObject(name.c_str());
        else
            GetObject(owner.c_str(), name.c_str(), true);
    }
}

StrongPtr<TransactionBatch> UserCloudObjects::TakePendingTransactions(bool hasResetCount, uint32_t resetCount,
                                                                      JsonValue* lastCrcs)
{
    // Opening inserts into m_objects, so it has to finish before the loop below starts.
    OpenLoggedObjects();
    const std::string aerieId = AerieIdOf(m_user.Get());
    StrongPtr<TransactionBatch> batch;
    for (const auto& [owner, names] : m_objects)
    {
        for (const auto& [name, object] : names)
        {
            // Skips objects that are fetched by calls, and the user's own ones while the user has
            // no id, since there is no owner to file them under in the request.
            if (!object->IsSyncObject() || (object->GetOwnerId().empty() && aerieId.empty()))
                continue;
            if (lastCrcs)
            {
                // The crc is noted for unchanged objects too. With a user id of "u1", the object
                // "save" with an empty owner is recorded as lastCrcs["u1"]["save"].
                const std::string key = object->GetOwnerId().empty() ? aerieId : object->GetOwnerId();
                (*lastCrcs)[key.c_str()][name.c_str()] = object->GetLastCrc();
            }
            StrongPtr<Transaction> transaction = object->TakePendingTransaction(object->GetTypeName().c_str());
            if (!transaction)
                continue;
            // The batch is made with the first transaction, so a null result means that nothing
            // was pending.
            if (!batch)
            {
                batch = new TransactionBatch(m_client, false);
                if (hasResetCount)
                    batch->SetResetCount(resetCount);
            }
            batch->AddTransaction(transaction.Get());
        }
    }
    return batch;
}

void UserCloudObjects::ApplyCloudObjectData(const IValue& cloudObjectData, int32_t source)
{
    // The names first: a listener told of one object may change the working data they live in.
    IValue* all = const_cast<IValue*>(&cloudObjectData);
    std::vector<std::pair<std::string, std::string>> named;
    EachObjectMember(all, [&](const char* owner, IValue* objects) {
        EachObjectMember(objects, [&](const char* name, IValue*) { named.emplace_back(owner, name); });
    });
    const std::string aerieId = AerieIdOf(m_user.Get());
    for (const auto& [owner, name] : named)
    {
        // Looked up again by name, since the listeners of an object applied earlier may have
        // removed or replaced this value; one that is gone is skipped.
        IValue* value = Member(Member(all, owner.c_str()), name.c_str());
        if (!value || !value->IsObject())
            continue;
        StrongPtr<CloudObject> object = owner.empty() || owner == aerieId ? GetUserObject(name.c_str())
                                                                          : GetObject(owner.c_str(), name.c_str(), true);
        if (object)
            object->ApplyServerValue(*value, source);
    }
}

void UserCloudObjects::ResetObjects()
{
    for (auto& [owner, names] : m_objects)
    {
        for (auto& [name, object] : names)
            object->Reset();
    }
}

void UserCloudObjects::RefileObjects(const std::string& oldId, const std::string& newId)
{
    if (oldId == newId)
        return;
    const auto found = m_objects.find(oldId);
    if (found == m_objects.end())
        return;
    // The whole set is moved out and filed under the new id before the first object is saved, so
    // lookups made during a save already find the objects there.
    NameMap taken = std::move(found->second);
    m_objects.erase(found);
    NameMap& into = m_objects[newId];
    for (auto& [name, object] : taken)
        into[name] = object;
    for (auto& [name, object] : taken)
    {
        object->SetOwnerId(newId.c_str());
        object->SaveLocalChanges();
    }
}

// Runs as the log's saved handler. Until then a take stays uncommitted, because the log on disk
// does not hold its changes yet; objects with no open take are passed over.
void UserCloudObjects::CommitTakes()
{
    for (auto& [owner, names] : m_objects)
    {
        for (auto& [name, object] : names)
        {
            if (object->HasUncommittedTake())
                object->CommitTake();
        }
    }
}

// ---- The system ----------------------------------------------------------------------------

CloudObjectSystem::CloudObjectSystem(Client* client) : m_client(client) {}

CloudObjectSystem::~CloudObjectSystem()
{
    Clear();
}

void CloudObjectSystem::Clear()
{
    // Swapped out first: destroying the containers releases objects and users, and code that runs
    // on the way finds an empty map instead of one being torn down.
    std::map<User*, StrongPtr<UserCloudObjects>> containers;
    containers.swap(m_containers);
    containers.clear();
}

StrongPtr<UserCloudObjects> CloudObjectSystem::GetUserObjects(User* user)
{
    if (!user)
        return {};
    const auto found = m_containers.find(user);
    if (found != m_containers.end())
        return found->second;
    StrongPtr<UserCloudObjects> container = new UserCloudObjects(m_client, user, this);
    // Filed before the logged objects open, because opening notifies listeners, and one that asks
    // for this user's container must get this one. The container holds the user, so the raw
    // pointer used as the key stays valid while the entry exists.
    m_containers[user] = container;
    container->OpenLoggedObjects();
    return container;
}

UserCloudObjects* CloudObjectSystem::FindUserObjects(User* user) const
{
    const auto found = m_containers.find(user);
    return found == m_containers.end() ? nullptr : found->second.Get();
}

void CloudObjectSystem::ApplyStaticData(const IValue& cloudObjects)
{
    EachObjectMember(const_cast<IValue*>(&cloudObjects), [this](const char* name, IValue* entry) {
        // A later set updates the definitions in place: names it leaves out stay defined, and an
        // entry without an object as its initialValue keeps the value it had.
        StrongPtr<CloudObjectDefinition>& definition = m_definitions[name];
        if (!definition)
            definition = new CloudObjectDefinition(name);
        IValue* initial = Member(entry, "initialValue");
        if (initial && initial->IsObject())
            definition->SetInitialValue(initial);
    });
}

const CloudObjectDefinition* CloudObjectSystem::GetDefinition(const char* name) const
{
    if (!name)
        return nullptr;
    const auto found = m_definitions.find(name);
    return found == m_definitions.end() ? nullptr : found->second.Get();
}

StrongPtr<TransactionBatch> CloudObjectSystem::TakePendingTransactions(User* user, bool hasResetCount,
                                                                       uint32_t resetCount, JsonValue* lastCrcs)
{
    UserCloudObjects* container = FindUserObjects(user);
    // A user whose objects were never asked for has none to take, unless its log names some: those
    // must meet the log before it is sent.
    if (!container && !LogNamesCloudObjects(user))
        return {};
    StrongPtr<UserCloudObjects> held = container ? StrongPtr<UserCloudObjects>(container) : GetUserObjects(user);
    return held->TakePendingTransactions(hasResetCount, resetCount, lastCrcs);
}

void CloudObjectSystem::ApplyCloudObjectData(User* user, const JsonValue& cloudObjectData, int32_t source)
{
    // Empty data returns before GetUserObjects, so it does not create a container.
    if (!user || !cloudObjectData.IsObject() || cloudObjectData.Size() == 0)
        return;
    GetUserObjects(user)->ApplyCloudObjectData(cloudObjectData, source);
}

void CloudObjectSystem::ResetUserObjects(User* user)
{
    // Uses FindUserObjects, so that a reset does not create a container and open its logged
    // objects.
    if (UserCloudObjects* container = FindUserObjects(user))
        container->ResetObjects();
}

void CloudObjectSystem::RefileUserObjects(User* user, const std::string& oldId, const std::string& newId)
{
    if (UserCloudObjects* container = FindUserObjects(user))
        container->RefileObjects(oldId, newId);
}

} // namespace Aerie
