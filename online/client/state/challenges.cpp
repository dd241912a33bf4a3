/*
 * Keeps the challenge definitions and, for each user, the lists of active and completed challenges
 * built from the user's working data. Definitions arrive through ApplyStaticData, user data
 * through UserChallenges::ApplyState, which passes each list to ChallengeList::ApplyStateExcept.
 * Changes by the host go the other way: they are recorded as transactions, the working data is
 * rebuilt, and the lists follow from it. Entries are identified by ChallengeHash of their
 * description, and an entry with no known definition is removed by an operation of its own.
 * Methods named Find return a plain pointer, while the public getters for challenges, lists and
 * instances add a reference for the caller.
 */
#include "online/client/state/challenges.h"

#include <cstdio>
#include <string_view>

#include "online/client/client.h"
#include "online/client/cloud/cloud_object.h"
#include "online/client/crypto/digest.h"
#include "online/client/json/ivalue_members.h"
#include "online/client/social/reward.h"
#include "online/client/state/challenge_instance.h"
#include "online/client/state/record_transactions.h"
#include "online/client/state/transaction_batch.h"

namespace Aerie
{

namespace
{

// Copies by length, not up to a terminator, so text containing a zero byte is kept whole.
std::string Text(const IValue& value)
{
    uint32_t length = 0;
    const char* bytes = value.AsSizedString(&length);
    return std::string(bytes, length);
}

// The start value lets one checksum continue from another, which is how ChallengeHash ties a value
// to its key.
uint32_t Crc(uint32_t start, const char* bytes, size_t length)
{
    Crc32 crc;
    crc.Reset(start);
    crc.Update(bytes, static_cast<uint32_t>(length));
    return crc.Value();
}

const JsonValue& EmptyServerValue()
{
    static const JsonValue value = []
    {
        JsonValue made;
        made.Parse(R"({"crc":0,"data":null,"meta":null})");
        return made;
    }();
    return value;
}

// An unknown entry leaves the user's data with an operation of its own. Inside an open batch (a
// rebuild run by AddChallenge, for one) the operation joins that batch: a transaction of its own
// would replace the batch and lose the host's changes.
void DropEntry(User* user, Client* owner, uint32_t hash, const char* op)
{
    StrongPtr<ChallengeTransaction> transaction(new ChallengeTransaction(owner));
    transaction->SetOperation(hash, op);
    // The reference that comes with the open batch is taken over here and released on return.
    StrongPtr<TransactionBatch> open = StrongPtr<TransactionBatch>::Adopt(user->GetOpenBatch());
    if (open)
    {
        user->AddTransaction(transaction.Get(), false);
        return;
    }
    user->BeginTransaction();
    user->AddTransaction(transaction.Get(), false);
    user->EndTransaction();
}

} // namespace

// Each child's hash seeds the checksum of its key or index, and the results are combined with XOR.
// Object members may therefore come in any order: {"a":1,"b":2} and {"b":2,"a":1} give the same
// hash. Array elements mix in their index as decimal text, so their order counts. Null, an empty
// object and an empty array all give 0, the value that AddChallenge and ApplyStateExcept treat as
// no hash.
uint32_t ChallengeHash(const IValue& value)
{
    // The walking methods are not const; the value is only read.
    IValue& node = const_cast<IValue&>(value);
    if (node.IsArray())
    {
        uint32_t hash = 0;
        char index[16];
        for (uint32_t i = 0; i < node.Size(); ++i)
        {
            const int length = std::snprintf(index, sizeof(index), "%d", static_cast<int32_t>(i));
            hash ^= Crc(ChallengeHash(*node.GetAt(i)), index, static_cast<size_t>(length));
        }
        return hash;
    }
    if (node.IsObject())
    {
        uint32_t hash = 0;
        for (uint32_t i = 0; i < node.Size(); ++i)
        {
            const std::string key = Text(*node.GetMemberName(i));
            hash ^= Crc(ChallengeHash(*node.GetMemberAt(i)), key.data(), key.size());
        }
        return hash;
    }
    if (node.IsNull())
        return 0;
    const std::string text = Text(node);
    return Crc(0, text.data(), text.size());
}

// ---------------------------------------------------------------------------------------------------
// Definitions

void IChallengeListener::OnChallengesChanged(ChallengeSystem*) {}
void IChallengeListener::OnUserDataChanged(ChallengeSystem*, IUser*, int32_t) {}
void IUserChallengesListener::OnRewardReceived(UserChallenges*, ChallengeList*, ChallengeInstance*, IReward*)
{
}
void IUserChallengesListener::OnUserChallengesCleared(UserChallenges*) {}
void IChallengeListListener::OnChallengeListChanged(ChallengeList*) {}

// Both objects start as empty values rather than null pointers, so they can be queried before any
// static data is read.
Challenge::Challenge(Client* owner)
    : m_owner(owner), m_metaData(new JsonValue()), m_requirementObject(new JsonValue())
{
}

int32_t Challenge::GetDifficulty() const
{
    // Booleans are turned away by name, in case the value type also counts them as integers.
    // Anything but an integer gives -1.
    IValue* difficulty = Member(m_metaData.Get(), "difficulty");
    if (difficulty == nullptr || !(difficulty->IsInt() || difficulty->IsUInt()) || difficulty->IsBool())
        return -1;
    return difficulty->AsInt(-1);
}

// A member that is missing or of the wrong type leaves the field as it was, so an element with
// only referenceId and challengeName keeps the earlier requirement and metadata. The two objects
// are held by reference, not copied.
void Challenge::ReadStaticData(IValue& element)
{
    const auto readText = [&element](const char* name, std::string& field)
    {
        IValue* member = Member(&element, name);
        if (member != nullptr && member->IsString())
            field = Text(*member);
    };
    readText("referenceId", m_referenceId);
    readText("challengeName", m_name);
    readText("challengeRequirement", m_requirement);
    if (IValue* metaData = Member(&element, "challengeMetaData");
        metaData != nullptr && metaData->IsObject())
        m_metaData = metaData;
    if (IValue* requirement = Member(&element, "nasObject");
        requirement != nullptr && requirement->IsObject())
        m_requirementObject = requirement;
}

// Passes a user's data changes on to the system's listeners.
class ChallengeSystem::Receiver final : public IUserDataChangeReceiver
{
public:
    explicit Receiver(ChallengeSystem* system) : m_system(system) {}
    void NotifyUserDataChanged(User* user, int32_t source) override
    {
        // Holds the system for the whole notification, since a listener may let go of it.
        StrongPtr<ChallengeSystem> keep(m_system.Get());
        if (!keep)
            return;
        keep->Listeners().Notify([&keep, user, source](IChallengeListener& listener)
                                 { listener.OnUserDataChanged(keep.Get(), user, source); });
    }

private:
    // The user may hold the receiver longer than the client holds the system.
    WeakPtr<ChallengeSystem> m_system;
};

ChallengeSystem::ChallengeSystem(Client* owner) : m_owner(owner), m_receiver(new Receiver(this)) {}

// Each definition carries one reference for the containers. An active one is in both m_activeById
// and m_active but is released only through m_active; a retired one is released through its map.
ChallengeSystem::~ChallengeSystem()
{
    Clear();
    m_activeById.clear();
    for (Challenge* challenge : m_active)
        challenge->Release();
    m_active.clear();
    std::map<std::string, Challenge*, std::less<>> retired;
    retired.swap(m_retiredById);
    for (auto& [id, challenge] : retired)
        challenge->Release();
}

void ChallengeSystem::Clear()
{
    // Moved to a local map first, so that code reached while the users' challenges are destroyed
    // finds m_users already empty.
    std::map<User*, std::pair<StrongPtr<User>, StrongPtr<UserChallenges>>> users;
    users.swap(m_users);
    users.clear();
}

IChallenge* ChallengeSystem::GetChallenge(int32_t index) const
{
    // Only active definitions have an index. A retired one can still be had by its reference id.
    if (index < 0 || static_cast<size_t>(index) >= m_active.size())
        return nullptr;
    Challenge* challenge = m_active[static_cast<size_t>(index)];
    challenge->AddRef();
    return challenge;
}

IChallenge* ChallengeSystem::GetChallenge(const char* referenceId) const
{
    if (referenceId == nullptr)
        return nullptr;
    Challenge* challenge = FindChallenge(referenceId);
    if (challenge != nullptr)
        challenge->AddRef();
    return challenge;
}

// Retired definitions count as known, so a challenge a user already holds keeps working after it
// is retired. No reference is added.
Challenge* ChallengeSystem::FindChallenge(const std::string& referenceId) const
{
    if (auto found = m_activeById.find(referenceId); found != m_activeById.end())
        return found->second;
    if (auto found = m_retiredById.find(referenceId); found != m_retiredById.end())
        return found->second;
    return nullptr;
}

UserChallenges* ChallengeSystem::GetUserChallenges(User* user)
{
    if (user == nullptr)
        return nullptr;
    // Made on first request. The entry also holds the user, which keeps the raw pointer used as
    // the key valid for as long as the entry exists.
    auto& entry = m_users[user];
    if (!entry.second)
    {
        entry.first = user;
        entry.second = new UserChallenges(m_owner, user);
    }
    entry.second->AddRef();
    return entry.second.Get();
}

// Creates nothing and adds no reference; the result is null for a user whose challenges were never
// asked for.
UserChallenges* ChallengeSystem::FindUserChallenges(User* user) const
{
    const auto found = m_users.find(user);
    return found != m_users.end() ? found->second.second.Get() : nullptr;
}

// Keeps each definition in exactly one of the two maps and updates known ones in place, so
// pointers held by instances stay good. A definition the section does not mention is left as it
// is.
void ChallengeSystem::ApplyStaticData(IValue& section)
{
    // Until this is set, entries with unknown definitions are left alone: before the definitions
    // arrive, each challenge would look unknown.
    m_hasDefinitions = true;
    const uint32_t count = section.IsArray() ? section.Size() : 0;
    for (uint32_t position = 0; position < count; ++position)
    {
        IValue* element = section.GetAt(position);
        if (element == nullptr || element->IsNull())
            continue;
        IValue* idValue = Member(element, "referenceId");
        if (idValue == nullptr || !idValue->IsString())
            continue;
        const std::string id = Text(*idValue);
        IValue* retiredValue = Member(element, "retired");
        const bool retired = retiredValue != nullptr && retiredValue->AsBool(false);
        if (auto active = m_activeById.find(id); active != m_activeById.end())
        {
            // The pointer is copied out because erasing the map entry invalidates the iterator.
            // The containers' reference moves along, so no count changes.
            Challenge* challenge = active->second;
            challenge->ReadStaticData(*element);
            if (retired)
            {
                m_activeById.erase(active);
                std::erase(m_active, challenge);
                m_retiredById.emplace(id, challenge);
            }
            continue;
        }
        if (auto old = m_retiredById.find(id); old != m_retiredById.end())
        {
            Challenge* challenge = old->second;
            challenge->ReadStaticData(*element);
            if (!retired)
            {
                m_retiredById.erase(old);
                m_activeById.emplace(id, challenge);
                // A definition that returns from retirement goes to the end, so its index may
                // differ from the one it had.
                m_active.push_back(challenge);
            }
            continue;
        }
        Challenge* challenge = new Challenge(m_owner);
        // The containers' single reference, given back in the destructor.
        challenge->AddRef();
        challenge->ReadStaticData(*element);
        if (retired)
        {
            m_retiredById.emplace(id, challenge);
        }
        else
        {
            m_activeById.emplace(id, challenge);
            m_active.push_back(challenge);
        }
    }
    StrongPtr<ChallengeSystem> keep(this);
    Listeners().Notify([this](IChallengeListener& listener) { listener.OnChallengesChanged(this); });
    // Entries of challenges the new set no longer knows leave the users' data.
    std::vector<StrongPtr<User>> users;
    for (const auto& [user, entry] : m_users)
        users.push_back(entry.first);
    for (const StrongPtr<User>& user : users)
    {
        IValue* challenges = Member(&user->GetWorkingData(), "challenges");
        StrongPtr<UserChallenges> state(FindUserChallenges(user.Get()));
        if (state)
            state->DropUnknownEntries(challenges);
    }
}

// Empties the user's lists but leaves the challenge metadata; ResetUserChallenges resets that as
// well.
void ChallengeSystem::RefreshUserChallenges(User* user)
{
    StrongPtr<UserChallenges> state(FindUserChallenges(user));
    if (state)
        state->Clear();
}

void ChallengeSystem::ResetUserChallenges(User* user)
{
    StrongPtr<UserChallenges> state(FindUserChallenges(user));
    if (state)
        state->Reset();
}

// ---------------------------------------------------------------------------------------------------
// Pending challenges

PendingChallenge::PendingChallenge(Challenge* challenge) : m_challenge(challenge)
{
    // The host may add to this description before AddChallenge hashes it. Two untouched ones for
    // the same challenge have equal hashes, so the second is refused while the first is active.
    m_description.Parse("{}");
    if (challenge != nullptr)
        m_description["referenceId"] = challenge->GetReferenceId();
}

IChallenge* PendingChallenge::GetChallenge() const
{
    if (m_challenge)
        m_challenge->AddRef();
    return m_challenge.Get();
}

// ---------------------------------------------------------------------------------------------------
// Lists

ChallengeList::ChallengeList(Client* owner, User* user, int32_t kind)
    : m_owner(owner), m_user(user), m_kind(kind)
{
}

ChallengeList::~ChallengeList() = default;

User* ChallengeList::GetUser() const
{
    if (m_user)
        m_user->AddRef();
    return m_user.Get();
}

ChallengeInstance* ChallengeList::GetChallengeInstance(int32_t index) const
{
    if (index < 0 || static_cast<size_t>(index) >= m_ordered.size())
        return nullptr;
    ChallengeInstance* instance = m_ordered[static_cast<size_t>(index)].Get();
    instance->AddRef();
    return instance;
}

ChallengeInstance* ChallengeList::GetChallengeInstance(uint32_t hash) const
{
    ChallengeInstance* instance = FindInstance(hash);
    if (instance != nullptr)
        instance->AddRef();
    return instance;
}

ChallengeInstance* ChallengeList::FindInstance(uint32_t hash) const
{
    const auto found = m_byHash.find(hash);
    return found != m_byHash.end() ? found->second.Get() : nullptr;
}

void ChallengeList::ApplyState(IValue* list)
{
    ApplyStateExcept(list, {});
}

// Rebuilds the list from its JSON object, reusing instances whose hash and instance id both match.
// Hashes in alreadyDropped have had their removal recorded by the caller and get no second one.
void ChallengeList::ApplyStateExcept(IValue* list, const std::set<uint32_t>& alreadyDropped)
{
    ChallengeSystem* system = m_owner != nullptr ? m_owner->GetChallengeSystem() : nullptr;
    // Checked before anything is touched: a missing list leaves the instances as they are, while
    // an empty object removes them.
    if (system == nullptr || list == nullptr || !list->IsObject())
        return;
    StrongPtr<ChallengeList> keep(this);
    std::map<uint32_t, StrongPtr<ChallengeInstance>> setAside;
    setAside.swap(m_byHash);
    m_ordered.clear();
    std::vector<uint32_t> unknown;
    for (uint32_t position = 0; position < list->Size(); ++position)
    {
        IValue* entry = list->GetMemberAt(position);
        if (entry == nullptr || !entry->IsObject())
            continue;
        IValue* hashValue = Member(entry, "hash");
        const uint32_t hash = hashValue != nullptr ? hashValue->AsUInt(0) : 0;
        IValue* idValue = Member(entry, "instanceId");
        const int32_t instanceId = idValue != nullptr ? idValue->AsInt(-1) : -1;
        IValue* referenceId = Member(entry, "referenceId");
        IValue* description = Member(entry, "description");
        if (hash == 0 || referenceId == nullptr || !referenceId->IsString() || description == nullptr ||
            !description->IsObject())
            continue;
        // The lists are keyed by hash: a second member naming a hash already filed would leave an
        // instance in the order that a lookup by its hash cannot reach.
        if (m_byHash.count(hash) != 0)
            continue;
        Challenge* challenge = system->FindChallenge(Text(*referenceId));
        if (challenge == nullptr)
        {
            // Only noted here. The drop records a transaction, which could change the data this
            // loop is walking.
            unknown.push_back(hash);
            continue;
        }
        StrongPtr<ChallengeInstance> instance;
        if (auto found = setAside.find(hash); found != setAside.end())
        {
            // The same hash with another instance id is another instance the service made.
            if (found->second->GetInstanceId() == instanceId)
                instance = found->second;
            // Erased even when the ids differ, so CloseProgress does not run for the old instance.
            // If hash 7 was held with id 3 and now comes with id 4, the new instance's progress
            // object has the same name, and closing the old one could wipe it.
            setAside.erase(found);
        }
        if (!instance)
            instance = new ChallengeInstance(m_owner, m_user.Get(), challenge, *description, hash);
        // Filed before ApplyState, so a listener called from there can already find the instance
        // by its hash.
        m_ordered.push_back(instance);
        m_byHash[hash] = instance;
        instance->ApplyState(entry);
    }
    // These hashes are no longer in the list, so their progress files give up their data.
    for (auto& [hash, instance] : setAside)
        instance->CloseProgress();
    setAside.clear();
    // The two lists are separate in the user's data, and each has its own removal operation.
    const char* op = m_kind == CHALLENGELIST_ACTIVE ? "remove" : "removeComplete";
    for (uint32_t hash : unknown)
    {
        if (alreadyDropped.count(hash) == 0 && m_user && system->HasDefinitions())
            DropEntry(m_user.Get(), m_owner, hash, op);
    }
    NotifyChanged();
}

void ChallengeList::CheckSponsors()
{
    // A copy, since a sponsor's report reaches listeners that may change the list.
    const std::vector<StrongPtr<ChallengeInstance>> instances = m_ordered;
    for (const StrongPtr<ChallengeInstance>& instance : instances)
        instance->CheckSponsors();
}

// Unlike a drop in ApplyStateExcept, this does not call CloseProgress, so the progress files keep
// their data.
void ChallengeList::Clear()
{
    StrongPtr<ChallengeList> keep(this);
    std::vector<StrongPtr<ChallengeInstance>> released;
    // The instances are released only after both containers are empty, so nothing run by their
    // destruction finds a half-cleared list.
    released.swap(m_ordered);
    m_byHash.clear();
    released.clear();
    NotifyChanged();
}

void ChallengeList::NotifyChanged()
{
    Listeners().Notify([this](IChallengeListListener& listener) { listener.OnChallengeListChanged(this); });
}

// ---------------------------------------------------------------------------------------------------
// The user's challenges

UserChallenges::UserChallenges(Client* owner, User* user)
    : m_owner(owner), m_user(user), m_active(new ChallengeList(owner, user, CHALLENGELIST_ACTIVE)),
      m_completed(new ChallengeList(owner, user, CHALLENGELIST_COMPLETED)),
      m_meta(new CloudObject(owner, user, nullptr, user != nullptr ? user->GetId() : "",
                             "challengeSystemMeta", "challengeSystemMeta", false, nullptr))
{
}

UserChallenges::~UserChallenges() = default;

User* UserChallenges::GetUser() const
{
    if (m_user)
        m_user->AddRef();
    return m_user.Get();
}

ChallengeList* UserChallenges::GetActiveChallenges() const
{
    if (m_active)
        m_active->AddRef();
    return m_active.Get();
}

ChallengeList* UserChallenges::GetCompletedChallenges() const
{
    if (m_completed)
        m_completed->AddRef();
    return m_completed.Get();
}

CloudObject* UserChallenges::GetMetaDataObject() const
{
    if (m_meta)
        m_meta->AddRef();
    return m_meta.Get();
}

IPendingChallenge* UserChallenges::PrepareChallengeForAdd(IChallenge* challenge)
{
    if (challenge == nullptr)
        return nullptr;
    // Only this library's definitions can be taken on: they are what the system hands out.
    StrongPtr<PendingChallenge> pending(new PendingChallenge(static_cast<Challenge*>(challenge)));
    // The pending challenge stays in m_prepared, and the caller gets a further reference.
    m_prepared.push_back(pending);
    pending->AddRef();
    return pending.Get();
}

// Records an "add" operation and returns the new instance with a reference for the caller. The
// result is null when the completed list has reached c_maxCompleted, the hash is 0, or an active
// instance already has the same hash.
ChallengeInstance* UserChallenges::AddChallenge(IPendingChallenge* pendingInterface)
{
    PendingChallenge* pending = static_cast<PendingChallenge*>(pendingInterface);
    if (pending == nullptr || pending->GetDefinition() == nullptr || !m_user)
        return nullptr;
    if (!m_active || !m_completed || m_completed->GetChallengeInstanceCount() >= c_maxCompleted)
        return nullptr;
    IValue* description = pending->GetDescriptionObject();
    const uint32_t hash = ChallengeHash(*description);
    if (hash == 0 || m_active->FindInstance(hash) != nullptr)
        return nullptr;
    StrongPtr<UserChallenges> keep(this);
    m_added[hash] = pending;
    StrongPtr<ChallengeTransaction> transaction(new ChallengeTransaction(m_owner));
    transaction->Set("add", pending->GetDefinition()->GetReferenceId(), *description,
                     pending->GetEngagementRating(), hash);
    m_user->AddTransaction(transaction.Get(), false);
    // Nothing here creates the instance: it has to come out of this rebuild, so the transaction
    // must be added first. If the rebuild files none, the lookup below gives null.
    m_user->RebuildWorkingData(ChangeSource_Local);
    m_active->NotifyChanged();
    return m_active->GetChallengeInstance(hash);
}

void UserChallenges::Record(ChallengeInstance* instance, const char* op)
{
    StrongPtr<ChallengeTransaction> transaction(new ChallengeTransaction(m_owner));
    IValue* description = instance->GetDescriptionObject();
    transaction->Set(op, instance->GetDefinition()->GetReferenceId(),
                     description != nullptr ? *description : static_cast<const IValue&>(JsonValue()),
                     instance->GetEngagementRating(), instance->GetHash());
    m_user->AddTransaction(transaction.Get(), false);
    m_user->RebuildWorkingData(ChangeSource_Local);
}

void UserChallenges::RemoveActiveChallenge(ChallengeInstance* instance)
{
    if (instance == nullptr || instance->GetDefinition() == nullptr || !m_user)
        return;
    StrongPtr<UserChallenges> keep(this);
    // The rebuild inside Record may take the instance out of its list and with it the last
    // reference; this one keeps it valid for the rest of the call.
    StrongPtr<ChallengeInstance> held(instance);
    Record(instance, "remove");
    m_active->NotifyChanged();
}

void UserChallenges::CompleteActiveChallenge(ChallengeInstance* instance)
{
    // An instance already marked for removal cannot be completed any more.
    if (instance == nullptr || instance->GetDefinition() == nullptr || !m_user ||
        instance->IsPendingRemoval())
        return;
    StrongPtr<UserChallenges> keep(this);
    StrongPtr<ChallengeInstance> held(instance);
    Record(instance, "complete");
    // Completing concerns both lists, so the listeners of both are told.
    m_active->NotifyChanged();
    m_completed->NotifyChanged();
}

void UserChallenges::RemoveCompletedChallenge(ChallengeInstance* instance)
{
    if (instance == nullptr || instance->GetDefinition() == nullptr || !m_user)
        return;
    StrongPtr<UserChallenges> keep(this);
    StrongPtr<ChallengeInstance> held(instance);
    Record(instance, "removeComplete");
    m_completed->NotifyChanged();
}

// Records a removal for each entry whose reference id has no definition and returns the hashes, so
// that ApplyState can keep the lists from recording them again. The result is empty while no
// definitions have been received.
std::set<uint32_t> UserChallenges::DropUnknownEntries(IValue* challenges)
{
    std::set<uint32_t> dropped;
    ChallengeSystem* system = m_owner != nullptr ? m_owner->GetChallengeSystem() : nullptr;
    if (system == nullptr || !system->HasDefinitions() || !m_user || challenges == nullptr ||
        !challenges->IsObject())
        return dropped;
    const struct
    {
        const char* name;
        const char* op;
    } lists[] = {{"active", "remove"}, {"complete", "removeComplete"}};
    for (const auto& [name, op] : lists)
    {
        IValue* list = Member(challenges, name);
        if (list == nullptr || !list->IsObject() || list->Size() == 0)
            continue;
        // Recording an operation may replace the user's data; the reference keeps this node alive
        // until the loop ends.
        StrongPtr<IValue> heldList(list);
        for (uint32_t position = 0; position < list->Size(); ++position)
        {
            IValue* entry = list->GetMemberAt(position);
            IValue* referenceId = Member(entry, "referenceId");
            // An entry without a readable reference id is passed over, not dropped: it cannot be
            // told whether it is known.
            if (referenceId == nullptr || !referenceId->IsString() ||
                system->FindChallenge(Text(*referenceId)))
                continue;
            // The lists are objects whose member names are the hashes as text, so a member named
            // "123" is dropped as hash 123.
            const uint32_t hash = list->GetMemberName(position)->AsUInt(0);
            DropEntry(m_user.Get(), m_owner, hash, op);
            dropped.insert(hash);
        }
    }
    return dropped;
}

void UserChallenges::ApplyState(IValue* challenges)
{
    if (challenges == nullptr || !challenges->IsObject())
        return;
    StrongPtr<UserChallenges> keep(this);
    // Runs before either list is rebuilt, because both need the set of hashes already handled.
    const std::set<uint32_t> dropped = DropUnknownEntries(challenges);
    m_active->ApplyStateExcept(Member(challenges, "active"), dropped);
    m_completed->ApplyStateExcept(Member(challenges, "complete"), dropped);
    IValue* meta = Member(challenges, "meta");
    // Metadata that is missing or not an object is applied as an empty server value, so old
    // metadata does not linger.
    m_meta->ApplyServerValue(meta != nullptr && meta->IsObject()
                                 ? static_cast<const IValue&>(*meta)
                                 : static_cast<const IValue&>(EmptyServerValue()),
                             ChangeSource_Local);
}

void UserChallenges::CheckSponsors()
{
    if (m_active)
        m_active->CheckSponsors();
}

// Gathers the pending progress changes of the active challenges into one batch. The batch is made
// only when the first change turns up, so the result is null when there is nothing to send.
StrongPtr<TransactionBatch> UserChallenges::CollectProgressTransactions()
{
    StrongPtr<TransactionBatch> batch;
    for (int32_t i = 0; i < m_active->GetChallengeInstanceCount(); ++i)
    {
        StrongPtr<ChallengeInstance> instance =
            StrongPtr<ChallengeInstance>::Adopt(m_active->GetChallengeInstance(i));
        StrongPtr<CloudObject> progress = StrongPtr<CloudObject>::Adopt(instance->GetProgressObject());
        StrongPtr<Transaction> transaction = progress->TakePendingTransaction("challengeProgress");
        if (!transaction)
            continue;
        if (!batch)
        {
            batch = new TransactionBatch(m_owner, false);
            batch->SetUser(m_user.Get());
        }
        batch->AddTransaction(transaction.Get());
    }
    return batch;
}

// Second half of CollectProgressTransactions: it settles what was taken there. Objects with no
// uncommitted take are left alone.
void UserChallenges::CommitProgressTakes()
{
    for (int32_t i = 0; i < m_active->GetChallengeInstanceCount(); ++i)
    {
        StrongPtr<ChallengeInstance> instance =
            StrongPtr<ChallengeInstance>::Adopt(m_active->GetChallengeInstance(i));
        StrongPtr<CloudObject> progress = StrongPtr<CloudObject>::Adopt(instance->GetProgressObject());
        if (progress->HasUncommittedTake())
            progress->CommitTake();
    }
}

void UserChallenges::Reset()
{
    StrongPtr<UserChallenges> keep(this);
    // Done before Clear, so listeners told that the challenges were cleared already see the reset
    // metadata.
    m_meta->Reset();
    Clear();
}

// The listeners of the two lists are notified first, then those of this object, by which time both
// lists are empty.
void UserChallenges::Clear()
{
    StrongPtr<UserChallenges> keep(this);
    m_active->Clear();
    m_completed->Clear();
    Listeners().Notify([this](IUserChallengesListener& listener) { listener.OnUserChallengesCleared(this); });
}

// Only completed challenges are searched, and only their visible rewards. An unknown hash or
// reward id ends the call without telling any listener.
void UserChallenges::NotifyRewardGiven(uint32_t challengeHash, const char* rewardId)
{
    if (challengeHash == 0 || rewardId == nullptr || !m_completed)
        return;
    // FindInstance adds no reference, so one is taken here, while the reference that FindReward
    // adds is adopted below.
    StrongPtr<ChallengeInstance> instance(m_completed->FindInstance(challengeHash));
    if (!instance)
        return;
    StrongPtr<IReward> reward = StrongPtr<IReward>::Adopt(instance->FindReward("beintoo", rewardId));
    if (!reward)
        return;
    StrongPtr<UserChallenges> keep(this);
    // Holds the list through the callbacks, as the instance and the reward are held above.
    StrongPtr<ChallengeList> list(m_completed);
    Listeners().Notify([&](IUserChallengesListener& listener)
                       { listener.OnRewardReceived(this, list.Get(), instance.Get(), reward.Get()); });
}

} // namespace Aerie
