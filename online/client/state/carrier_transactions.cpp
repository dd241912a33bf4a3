/*
 * Applies stored operations to a user's JSON data and converts them to and from their entries.
 * Migrations fold in one section after another, program carriers find or build a record by path
 * and run an update program on it, and the remaining carriers leave the user data alone. Apply
 * changes the data in place, adds the sections it touched to the optional changeBits, and returns
 * false when the operation could not be carried out. Read leaves a field as it was when the entry
 * lacks it, and Write puts in the type name by which a factory can recreate the operation.
 */
#include "online/client/state/carrier_transactions.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "online/client/client.h"
#include "online/client/core/log.h"
#include "online/client/json/istring.h"
#include "online/client/state/static_data_systems.h"
#include "online/client/state/transaction_batch.h"
#include "online/client/state/update_program.h"

namespace Aerie
{

namespace
{

// Null in gives null out, so lookups can be nested: a missing "bank" makes the lookup of
// "currencies" inside it null as well. HasMember is asked first because GetMember adds a missing
// member, which RunOn relies on but a read must not do.
IValue* Member(IValue* object, const char* name)
{
    if (!object || !object->IsObject() || !object->HasMember(name))
        return nullptr;
    return object->GetMember(name);
}

// Fills only a record that is still null, as ResolveValuePath leaves a new one. Callers that
// report a creation must test IsNull before this call, since afterwards a new record looks like an
// old one.
void CreateRecord(IValue* record, const char* idMember, const char* id, const char* amountMember)
{
    if (!record->IsNull())
        return;
    (*record)[idMember] = id;
    (*record)["ts"] = int32_t{0};
    (*record)[amountMember] = int32_t{0};
}

// Calls visit(key, value) for each member of an object whose key is a string.
template <typename Visit>
bool EachMember(IValue* object, Visit visit)
{
    // A missing section counts as fully visited, so a migration without items succeeds.
    if (!object || !object->IsObject())
        return true;
    for (ValueIterator it = object->Begin(); it != object->End(); ++it)
    {
        IValue* key = it.GetKey();
        if (!key || !key->IsString())
            continue;
        // Stops at the first refusal. Members already visited keep their changes and later ones
        // are not reached.
        if (!visit(key->AsString(""), it.GetValue()))
            return false;
    }
    return true;
}

// Sums are made in 64 bits and narrowed here: 2147483647 + 5 is stored as 2147483647 instead of
// wrapping to a negative amount.
int32_t Saturate(int64_t value)
{
    if (value > INT32_MAX)
        return INT32_MAX;
    if (value < INT32_MIN)
        return INT32_MIN;
    return static_cast<int32_t>(value);
}

// A share of 0.5 of a maximum of 40 is 20; the small addend keeps a share that is a whole number of
// steps from falling one short.
int32_t MigratedProgress(Client* client, const char* id, IValue& share)
{
    // The owner can be null, as when an operation is created without a client; the target is then
    // 0.
    AchievementSystem* achievements = client != nullptr ? client->GetAchievementSystem() : nullptr;
    const StrongPtr<IAchievement> achievement =
        achievements != nullptr ? StrongPtr<IAchievement>::Adopt(achievements->GetAchievement(id)) : StrongPtr<IAchievement>();
    if (!achievement)
        return 0;
    // In doubles 0.29 * 100 comes out just under 29, and floor alone would give 28. With the
    // addend it gives 29.
    const double target = std::floor(share.AsDouble() * achievement->GetMaxProgress() + 0.000000119);
    // NaN and infinity have to go before the cast, because converting them to an integer is
    // undefined. The clamp does the same for large finite values: 3000000000 becomes 2147483647.
    if (!std::isfinite(target))
        return 0;
    return Saturate(static_cast<int64_t>(std::clamp(target, -2147483648.0, 2147483647.0)));
}

std::string Text(const IValue& value)
{
    // The characters are copied into the returned string while the adopted IString is still held.
    StrongPtr<IString> text = StrongPtr<IString>::Adopt(value.ToString());
    return text->GetString();
}

} // namespace

// ---------------------------------------------------------------------------------------------------
// Migrations

bool SkytrailMigrationTransaction::Apply(IValue* userData, int32_t* changeBits)
{
    // Nothing to migrate is a success, so a malformed value does not make the operation fail.
    if (!m_value.IsObject() || !userData)
        return true;
    int32_t bits = 0;
    EachMember(Member(&m_value, "achievements"), [&](const char* id, IValue* value) {
        if (value->IsNull())
            return true;
        // The migrated value is the share of the achievement done, scaled by its maximum progress
        // from the static data; an achievement it does not know migrates to 0, which only creates a
        // missing record.
        const int32_t target = MigratedProgress(GetOwner(), id, *value);
        // A missing record is added to the data and comes back null. The bit is set for that
        // alone, since a negative target creates the record but leaves its progress at 0.
        IValue* record = ResolveValuePath(userData, "achievements", id);
        if (record->IsNull())
            bits |= ChangeBits_Achievements;
        CreateRecord(record, "achievementId", id, "progress");
        // Progress only rises: 30 against a target of 20 stays 30. Equal progress is written again
        // and still reported as a change.
        if ((*record)["progress"].AsInt() <= target)
        {
            (*record)["progress"] = target;
            bits |= ChangeBits_Achievements;
        }
        return true;
    });
    EachMember(Member(&m_value, "currency"), [&](const char* id, IValue* value) {
        if (value->IsNull())
            return true;
        const double amount = value->AsDouble();
        IValue* record = ResolveValuePath(userData, "bank", id);
        if (record->IsNull())
            bits |= ChangeBits_Bank;
        CreateRecord(record, "currencyId", id, "qty");
        // The larger balance wins. With 1 held and 2.5 migrated, floor(2.5 + addend) stores 2;
        // with 9 held and 5 migrated, the 9 stays.
        if (!((*record)["qty"].AsDouble() > amount))
        {
            (*record)["qty"] = std::floor(amount + 0.000000119);
            bits |= ChangeBits_Bank;
        }
        return true;
    });
    // The only section whose outcome is kept, because only its visitor can refuse. It runs last,
    // after achievements and currency are already written.
    const bool itemsFit = EachMember(Member(&m_value, "items"), [&](const char* id, IValue* value) {
        if (value->IsNull())
            return true;
        const int32_t count = value->AsInt();
        IValue* record = ResolveValuePath(userData, "inventory", id);
        if (record->IsNull())
            bits |= ChangeBits_Inventory;
        CreateRecord(record, "catalogueId", id, "count");
        // Holding 2 of an item against a migrated count of 1 fails the operation. Equal or larger
        // counts replace the user's.
        if ((*record)["count"].AsInt() > count)
            return false;
        (*record)["count"] = count;
        bits |= ChangeBits_Inventory;
        return true;
    });
    // The bits are added to what the caller already collected, and also on failure, because the
    // earlier sections stay changed.
    if (changeBits)
        *changeBits |= bits;
    return itemsFit;
}

void SkytrailMigrationTransaction::Read(IValue* entry)
{
    if (IValue* value = Member(entry, "value"))
        m_value.Assign(*value);
}

void SkytrailMigrationTransaction::Write(IValue* entry)
{
    (*entry)["type"] = "skytrailMigration";
    (*entry)["value"].Assign(m_value);
}

// Adds the migrated amounts to the user's own, where the skytrail form compares the two and
// replaces.
bool MigrationTransaction::Apply(IValue* userData, int32_t* changeBits)
{
    if (!m_value.IsObject() || !userData)
        return true;
    int32_t bits = 0;
    IValue* achievements = Member(Member(&m_value, "achievementProgress"), "items");
    EachMember(achievements, [&](const char* id, IValue* value) {
        if (!value->IsObject())
            return true;
        // Held in 64 bits so that adding it to the stored progress cannot overflow. It may be
        // negative.
        const int64_t delta = (*value)["progress"].AsInt();
        IValue* record = ResolveValuePath(userData, "achievements", id);
        if (record->IsNull())
            bits |= ChangeBits_Achievements;
        CreateRecord(record, "achievementId", id, "progress");
        const int64_t progress = (*record)["progress"].AsInt() + delta;
        // A total below zero is passed over, not failed: progress 3 with a delta of -5 stays 3.
        if (progress >= 0)
        {
            (*record)["progress"] = Saturate(progress);
            bits |= ChangeBits_Achievements;
        }
        return true;
    });
    EachMember(Member(Member(&m_value, "bank"), "currencies"), [&](const char* id, IValue* value) {
        if (!value->IsObject())
            return true;
        IValue* record = ResolveValuePath(userData, "bank", id);
        // Taken before CreateRecord fills the record. A new currency must be reported even when a
        // negative total leaves its quantity at 0.
        const bool wasNull = record->IsNull();
        CreateRecord(record, "currencyId", id, "qty");
        if (wasNull)
            bits |= ChangeBits_Bank;
        // The cast makes the whole sum a double, so two large integers cannot overflow. A migrated
        // 3 with a difference of -1 on a balance of 10 gives 12.
        const double total = (*value)["qty"].AsInt() + static_cast<double>((*value)["differenceSinceLastSync"].AsInt()) +
                             (*record)["qty"].AsDouble();
        if (total >= 0.0)
        {
            (*record)["qty"] = std::floor(total + 0.000000119);
            bits |= ChangeBits_Bank;
        }
        return true;
    });
    const bool itemsFit =
        EachMember(Member(Member(&m_value, "inventory"), "items"), [&](const char* id, IValue* value) {
            if (!value->IsObject())
                return true;
            IValue* record = ResolveValuePath(userData, "inventory", id);
            CreateRecord(record, "catalogueId", id, "count");
            // The first operand is widened so that the whole sum is made in 64 bits.
            const int64_t total = int64_t{(*value)["count"].AsInt()} + (*value)["differenceSinceLastSync"].AsInt() +
                                  (*record)["count"].AsInt();
            // Unlike progress and currency, a negative total here ends the walk and fails the
            // operation: a count of -5 on 2 held gives -3, and the 2 is kept.
            if (total < 0)
                return false;
            (*record)["count"] = Saturate(total);
            bits |= ChangeBits_Inventory;
            return true;
        });
    if (changeBits)
        *changeBits |= bits;
    return itemsFit;
}

void MigrationTransaction::Read(IValue* entry)
{
    if (IValue* value = Member(entry, "value"))
        m_value.Assign(*value);
}

void MigrationTransaction::Write(IValue* entry)
{
    (*entry)["type"] = "migration";
    (*entry)["value"].Assign(m_value);
}

// ---------------------------------------------------------------------------------------------------
// Program carriers

void CloudObjectTransaction::Set(const char* ownerId, const char* objectName, const IValue& program)
{
    // Null becomes empty text, because assigning a null pointer to a std::string is undefined.
    m_ownerId = ownerId ? ownerId : "";
    m_objectName = objectName ? objectName : "";
    m_program.Assign(program);
}

void CloudObjectTransaction::RunOn(IValue* record)
{
    // Without an owner there is no server time, and the program runs at time 0.
    const uint32_t now = GetOwner() ? GetOwner()->GetServerTime() : 0;
    StrongPtr<UpdateProgram> program = new UpdateProgram();
    // GetMember adds "data" and "meta" when they are missing, so even a failed program can leave
    // them behind as new members.
    if (!program->Run(now, &m_program, record->GetMember("data"), record->GetMember("meta")))
        Log("Failed to apply %s", Text(m_program).c_str());
}

bool CloudObjectTransaction::Apply(IValue* userData, int32_t*)
{
    if (!userData)
        return true;
    // Only the object name is split at its dots. Owner "u1" with object "a.b" resolves to
    // cloudObjectData, u1, a, b, while the owner id goes in afterwards as one part and is not
    // split.
    std::vector<std::string> parts = SplitValuePath(m_objectName);
    parts.insert(parts.begin(), {"cloudObjectData", m_ownerId});
    RunOn(ResolveValuePath(userData, parts));
    return true;
}

void CloudObjectTransaction::Read(IValue* entry)
{
    if (!entry || !entry->IsObject())
        return;
    IValue* obj = Member(entry, "obj");
    if (obj && obj->IsArray())
    {
        // The owner comes first and the name second, the order Write uses. Each is checked by
        // itself, so one of the wrong type does not discard the other.
        if (obj->HasIndex(0) && obj->GetAt(0)->IsString())
            m_ownerId = obj->GetAt(0)->AsString("");
        if (obj->HasIndex(1) && obj->GetAt(1)->IsString())
            m_objectName = obj->GetAt(1)->AsString("");
    }
    if (IValue* value = Member(entry, "value"))
        m_program.Assign(*value);
    // Booleans are turned away explicitly, so a "take" of true is not accepted as a count.
    if (IValue* take = Member(entry, "take"); take && take->IsNumber() && !take->IsBool())
        m_takeCount = take->AsUInt();
}

void CloudObjectTransaction::WriteLogOnly(IValue* entry)
{
    // Zero is left out, which matches the default a fresh object has when its entry holds no
    // "take".
    if (m_takeCount != 0)
        (*entry)["take"] = m_takeCount;
}

// Shared by the derived carriers: the virtual GetTypeName gives each its own type.
void CloudObjectTransaction::Write(IValue* entry)
{
    (*entry)["type"] = GetTypeName();
    IValue& obj = (*entry)["obj"];
    // Emptied first, so that writing into an entry that already has an "obj" does not append a
    // second owner and name.
    obj.Assign(JsonValue());
    obj.PushBack(m_ownerId.c_str());
    obj.PushBack(m_objectName.c_str());
    (*entry)["op"] = "update";
    (*entry)["value"].Assign(m_program);
}

void CloudObjectTransaction::ReplaceUserId(const char* oldId, const char* newId)
{
    // Only an operation that belongs to the old id is moved, so this can be called on operations
    // of any owner.
    if (oldId && newId && m_ownerId == oldId)
        m_ownerId = newId;
}

bool ChallengeProgressTransaction::Apply(IValue* userData, int32_t* changeBits)
{
    if (!userData)
        return false;
    // FindValuePath adds nothing, unlike ResolveValuePath, so an unknown challenge fails without
    // leaving an empty record. An active entry that is null falls through to the complete ones.
    IValue* record = FindValuePath(userData, {"challenges", "active", m_objectName}, 3);
    if (!record || !record->IsObject())
        record = FindValuePath(userData, {"challenges", "complete", m_objectName}, 3);
    if (!record || !record->IsObject())
        return false;
    // The program works one level down, in "progress", which is added if the challenge has none
    // yet.
    RunOn(record->GetMember("progress"));
    if (changeBits)
        *changeBits |= ChangeBits_Challenges;
    return true;
}

bool ChallengeSystemMetaTransaction::Apply(IValue* userData, int32_t* changeBits)
{
    if (!userData)
        return true;
    // The path is fixed: the owner id and object name play no part in where the program runs.
    RunOn(ResolveValuePath(userData, "challenges", "meta"));
    if (changeBits)
        *changeBits |= ChangeBits_Challenges;
    return true;
}

// ---------------------------------------------------------------------------------------------------
// Carriers for the service alone

void ReasonTransaction::Read(IValue* entry)
{
    if (IValue* value = Member(entry, "value"); value && value->IsString())
        m_reason = value->AsString("");
}

void ReasonTransaction::Write(IValue* entry)
{
    (*entry)["type"] = "reason";
    (*entry)["value"] = m_reason.c_str();
}

void IapTransaction::Set(const char* catalogueId, const char* store, const char* transactionIdentifier,
                         const char* transactionReceipt)
{
    m_catalogueId = catalogueId ? catalogueId : "";
    m_store = store ? store : "";
    m_transactionIdentifier = transactionIdentifier ? transactionIdentifier : "";
    m_transactionReceipt = transactionReceipt ? transactionReceipt : "";
}

void IapTransaction::Read(IValue* entry)
{
    if (!entry || !entry->IsObject())
        return;
    // The store sits outside "value" and is read before that is checked, so an entry with only
    // "obj" still restores it.
    if (IValue* obj = Member(entry, "obj"); obj && obj->IsString())
        m_store = obj->AsString("");
    IValue* value = Member(entry, "value");
    if (!value || !value->IsObject())
        return;
    const auto take = [value](const char* name, std::string& field) {
        if (IValue* member = Member(value, name); member && member->IsString())
            field = member->AsString("");
    };
    take("catalogueId", m_catalogueId);
    take("transactionIdentifier", m_transactionIdentifier);
    take("transactionReceipt", m_transactionReceipt);
}

void IapTransaction::Write(IValue* entry)
{
    (*entry)["type"] = "iap";
    (*entry)["obj"] = m_store.c_str();
    (*entry)["op"] = "purchase";
    IValue& value = (*entry)["value"];
    value["catalogueId"] = m_catalogueId.c_str();
    value["transactionIdentifier"] = m_transactionIdentifier.c_str();
    value["transactionReceipt"] = m_transactionReceipt.c_str();
}

void MarkerTransaction::Write(IValue* entry)
{
    (*entry)["type"] = "marker";
}

// ---------------------------------------------------------------------------------------------------
// Game messages

MessageTransaction::~MessageTransaction() = default;

void MessageTransaction::SetMessage(Message* message)
{
    if (message)
        message->SetTransaction(this);
    m_message = message;
}

void MessageTransaction::Read(IValue* entry)
{
    if (!entry || !entry->IsObject())
        return;
    // The temporary pointer holds the new message until SetMessage has stored it in m_message.
    if (!m_message)
        SetMessage(StrongPtr<Message>(new Message(GetOwner())).Get());
    // Receives null when the entry has no "value".
    m_message->ReadJson(Member(entry, "value"));
}

void MessageTransaction::Write(IValue* entry)
{
    (*entry)["type"] = "msg";
    if (m_message)
        m_message->WriteJson(&(*entry)["value"]);
}

void MessageTransaction::OnResult(bool success, IValue* result)
{
    TransactionBatch* batch = GetBatch();
    RefCounted* user = batch ? batch->GetUser() : nullptr;
    if (!user || !m_message)
        return;
    // The local pointer keeps the response held through Send.
    StrongPtr<MessageResponse> response = new MessageResponse(GetOwner(), user, m_message.Get(), success, result);
    response->Send();
}

} // namespace Aerie
