#include "online/client/state/record_transactions.h"

#include <cmath>
#include <cstdio>
#include <limits>

#include "online/client/client.h"
#include "online/client/messaging/notification_system.h"

namespace Aerie
{

namespace
{

// A member that is there, without adding it.
IValue* Member(IValue* object, const char* name)
{
    if (!object || !object->IsObject() || !object->HasMember(name))
        return nullptr;
    return object->GetMember(name);
}

bool IsIntegerNumber(const IValue* value)
{
    return value && !value->IsBool() && (value->IsInt() || value->IsUInt());
}

// The value's reading counts a boolean as a number; the service's entries never do.
bool IsPlainNumber(const IValue* value)
{
    return value && value->IsNumber() && !value->IsBool();
}

const char* TextOf(const std::string& text)
{
    return text.c_str();
}

int32_t Saturate(int64_t value)
{
    if (value > std::numeric_limits<int32_t>::max())
        return std::numeric_limits<int32_t>::max();
    if (value < std::numeric_limits<int32_t>::min())
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(value);
}

// Fills a null record with its identity and zeroes, members in this order, as integers.
void CreateRecord(IValue* record, const char* idMember, const std::string& id, const char* amountMember)
{
    if (!record->IsNull())
        return;
    (*record)[idMember] = id.c_str();
    (*record)["ts"] = int32_t{0};
    (*record)[amountMember] = int32_t{0};
}

bool IsEmptyList(IValue* value)
{
    return !value || value->IsNull() || (value->IsArray() && value->Size() == 0);
}

bool IsNonEmptyList(IValue* value)
{
    return value && value->IsArray() && value->Size() > 0;
}

} // namespace

// ---------------------------------------------------------------------------------------------------
// Achievement progress

void AchievementTransaction::Set(const char* achievementId, int32_t amount, const char* op)
{
    if (!op)
        return;
    m_achievementId = achievementId ? achievementId : "";
    m_amount = amount;
    m_op = op;
}

bool AchievementTransaction::Apply(IValue* userData, int32_t* changeBits)
{
    m_before.Clear();
    if (m_achievementId.empty() || m_amount == 0 || !userData)
        return true;
    if (m_op != "add" && m_op != "set")
        return false;
    std::vector<std::string> parts{"achievements", m_achievementId};
    m_before.Take(userData, parts);
    IValue* record = ResolveValuePath(userData, parts);
    CreateRecord(record, "achievementId", m_achievementId, "progress");
    const int32_t progress = (*record)["progress"].AsInt();
    int32_t result = 0;
    if (m_op == "add")
    {
        const int64_t sum = int64_t{progress} + m_amount;
        if (sum < 0)
        {
            m_before.Restore(userData);
            return false;
        }
        result = Saturate(sum);
    }
    else
    {
        m_oldProgress = progress;
        if (m_amount < 0 || m_amount < progress)
        {
            m_before.Restore(userData);
            return false;
        }
        result = m_amount;
    }
    (*record)["progress"] = result;
    if (changeBits)
        *changeBits |= ChangeBits_Achievements;
    return true;
}

void AchievementTransaction::Revert(IValue* userData)
{
    m_before.Restore(userData);
}

void AchievementTransaction::Read(IValue* entry)
{
    if (!entry || !entry->IsObject())
        return;
    if (IValue* obj = Member(entry, "obj"); obj && obj->IsString())
        m_achievementId = obj->AsString("");
    if (IValue* op = Member(entry, "op"); op && op->IsString())
        m_op = op->AsString("");
    if (IValue* value = Member(entry, "value"); IsIntegerNumber(value))
        m_amount = value->AsInt();
    if (IValue* old = Member(entry, "oldProgress"); IsIntegerNumber(old))
        m_oldProgress = old->AsInt();
}

void AchievementTransaction::Write(IValue* entry)
{
    (*entry)["type"] = "achievement";
    (*entry)["obj"] = TextOf(m_achievementId);
    (*entry)["op"] = TextOf(m_op);
    (*entry)["value"] = m_amount;
    if (m_op == "set")
        (*entry)["oldProgress"] = m_oldProgress;
}

// ---------------------------------------------------------------------------------------------------
// Currency balances

void BankTransaction::Set(const char* op, const char* currencyId, double amount)
{
    m_op = op ? op : "";
    m_currencyId = currencyId ? currencyId : "";
    m_amount = amount;
}

bool BankTransaction::Apply(IValue* userData, int32_t* changeBits)
{
    m_before.Clear();
    if (m_currencyId.empty() || m_amount == 0.0 || !userData)
        return true;
    std::vector<std::string> parts{"bank", m_currencyId};
    m_before.Take(userData, parts);
    IValue* record = ResolveValuePath(userData, parts);
    CreateRecord(record, "currencyId", m_currencyId, "qty");
    const double balance = (*record)["qty"].AsDouble() + m_amount;
    if (balance < 0.0)
    {
        if (m_op != "addC")
        {
            m_before.Restore(userData);
            return false;
        }
        (*record)["qty"] = int32_t{0};
    }
    else
    {
        // The service rounds the same way: a sum a hair under a whole number still reaches it.
        (*record)["qty"] = std::floor(balance + 0.000000119);
    }
    if (changeBits)
        *changeBits |= ChangeBits_Bank;
    return true;
}

void BankTransaction::Revert(IValue* userData)
{
    m_before.Restore(userData);
}

void BankTransaction::Read(IValue* entry)
{
    if (!entry || !entry->IsObject())
        return;
    if (IValue* obj = Member(entry, "obj"); obj && obj->IsString())
        m_currencyId = obj->AsString("");
    if (IValue* op = Member(entry, "op"); op && op->IsString())
        m_op = op->AsString("");
    if (IValue* value = Member(entry, "value"); IsPlainNumber(value))
        m_amount = value->AsDouble();
}

void BankTransaction::Write(IValue* entry)
{
    (*entry)["type"] = "bank";
    (*entry)["obj"] = TextOf(m_currencyId);
    (*entry)["op"] = TextOf(m_op);
    (*entry)["value"] = m_amount;
}

// ---------------------------------------------------------------------------------------------------
// Inventory counts

void InventoryTransaction::Set(const char* op, const char* catalogueId, int32_t amount)
{
    m_op = op ? op : "";
    m_catalogueId = catalogueId ? catalogueId : "";
    m_amount = amount;
}

bool InventoryTransaction::Apply(IValue* userData, int32_t* changeBits)
{
    m_before.Clear();
    if (m_catalogueId.empty() || m_amount == 0 || !userData)
        return true;
    std::vector<std::string> parts{"inventory", m_catalogueId};
    m_before.Take(userData, parts);
    IValue* record = ResolveValuePath(userData, parts);
    CreateRecord(record, "catalogueId", m_catalogueId, "count");
    const int64_t count = int64_t{(*record)["count"].AsInt()} + m_amount;
    if (count < 0)
    {
        if (m_op != "addC")
        {
            m_before.Restore(userData);
            return false;
        }
        (*record)["count"] = int32_t{0};
    }
    else
    {
        (*record)["count"] = Saturate(count);
    }
    if (changeBits)
        *changeBits |= ChangeBits_Inventory;
    return true;
}

void InventoryTransaction::Revert(IValue* userData)
{
    m_before.Restore(userData);
}

void InventoryTransaction::Read(IValue* entry)
{
    if (!entry || !entry->IsObject())
        return;
    if (IValue* obj = Member(entry, "obj"); obj && obj->IsString())
        m_catalogueId = obj->AsString("");
    if (IValue* op = Member(entry, "op"); op && op->IsString())
        m_op = op->AsString("");
    if (IValue* value = Member(entry, "value"); IsIntegerNumber(value))
        m_amount = value->AsInt();
}

void InventoryTransaction::Write(IValue* entry)
{
    (*entry)["type"] = "inventory";
    (*entry)["obj"] = TextOf(m_catalogueId);
    (*entry)["op"] = TextOf(m_op);
    (*entry)["value"] = m_amount;
}

// ---------------------------------------------------------------------------------------------------
// Challenge instances

void ChallengeTransaction::SetSponsor(const char* referenceId, uint32_t hash, const char* op, const char* sponsorId)
{
    if (!referenceId || !op || !sponsorId)
        return;
    m_op = op;
    m_hash = hash;
    m_referenceId = referenceId;
    m_description["id"] = sponsorId;
}

void ChallengeTransaction::SetOperation(uint32_t hash, const char* op)
{
    if (hash == 0 || !op)
        return;
    m_hash = hash;
    m_op = op;
}

void ChallengeTransaction::Set(const char* op, const char* referenceId, const IValue& description,
                               int32_t engagementRating, uint32_t hash)
{
    if (!op || !referenceId)
        return;
    m_op = op;
    m_referenceId = referenceId;
    m_description.Assign(description);
    m_engagementRating = engagementRating;
    m_hash = hash;
}

bool ChallengeTransaction::Apply(IValue* userData, int32_t* changeBits)
{
    m_activeBefore.Clear();
    m_completeBefore.Clear();
    if (m_hash == 0 || !userData)
        return true;
    char id[16];
    std::snprintf(id, sizeof(id), "%u", m_hash);
    std::vector<std::string> activePath{"challenges", "active", id};
    std::vector<std::string> completePath{"challenges", "complete", id};
    m_activeBefore.Take(userData, activePath);
    m_completeBefore.Take(userData, completePath);
    const auto fail = [&] {
        m_completeBefore.Restore(userData);
        m_activeBefore.Restore(userData);
        return false;
    };

    if (m_op == "removeComplete")
    {
        IValue* record = FindValuePath(userData, completePath, completePath.size());
        if (!record || record->IsNull())
            return fail();
        m_savedRecord.Assign(*record);
        record->Assign(JsonValue());
    }
    else
    {
        IValue* record = FindValuePath(userData, activePath, activePath.size());
        if (!record || record->IsNull())
        {
            if (m_op != "add")
                return fail();
            record = ResolveValuePath(userData, activePath);
            (*record)["referenceId"] = m_referenceId.c_str();
            (*record)["ts"] = int32_t{0};
            (*record)["description"].Assign(m_description);
            (*record)["hash"] = m_hash;
            (*record)["engagementRating"] = m_engagementRating;
        }
        else if (m_op == "remove")
        {
            m_savedRecord.Assign(*record);
            record->Assign(JsonValue());
        }
        else if (m_op == "complete")
        {
            if (IsEmptyList(Member(record, "rewards")) && IsEmptyList(Member(record, "sponsors")))
            {
                m_savedRecord.Assign(*record);
                record->Assign(JsonValue());
                ResolveValuePath(userData, completePath)->Assign(m_savedRecord);
            }
            else
            {
                (*record)["pendingRemoval"] = true;
            }
        }
        else if (m_op == "cancelSponsors")
        {
            IValue* sponsors = Member(record, "sponsors");
            if (!IsNonEmptyList(sponsors))
                return fail();
            sponsors->Assign(JsonValue());
        }
        else if (m_op == "confirmSponsors")
        {
            IValue* sponsors = Member(record, "sponsors");
            if (!IsNonEmptyList(sponsors))
                return fail();
            IValue* wanted = Member(&m_description, "id");
            const std::string sponsorId = wanted && wanted->IsString() ? wanted->AsString("") : "";
            for (uint32_t i = 0; i < sponsors->Size(); ++i)
            {
                IValue* sponsor = sponsors->GetAt(i);
                IValue* sponsorName = Member(sponsor, "id");
                if (sponsorName && sponsorName->IsString() && sponsorId == sponsorName->AsString(""))
                {
                    (*sponsor)["confirmed"] = true;
                    break;
                }
            }
        }
        else
        {
            return fail();
        }
    }
    if (changeBits)
        *changeBits |= ChangeBits_Challenges;
    return true;
}

void ChallengeTransaction::Revert(IValue* userData)
{
    m_completeBefore.Restore(userData);
    m_activeBefore.Restore(userData);
}

void ChallengeTransaction::Read(IValue* entry)
{
    if (!entry || !entry->IsObject())
        return;
    if (IValue* op = Member(entry, "op"); op && op->IsString())
        m_op = op->AsString("");
    if (IValue* obj = Member(entry, "obj"); IsPlainNumber(obj))
        m_hash = obj->AsUInt();
    IValue* value = Member(entry, "value");
    IValue* referenceId = Member(value, "referenceId");
    IValue* description = Member(value, "description");
    IValue* hash = Member(value, "hash");
    if (!referenceId || !referenceId->IsString() || !description || !description->IsObject() || !IsPlainNumber(hash))
    {
        // A confirmation is written with its sponsor's description alone; read back from the log
        // without it, it would confirm no sponsor after a restart.
        if (m_op == "confirmSponsors" && description && description->IsObject())
            m_description.Assign(*description);
        return;
    }
    m_referenceId = referenceId->AsString("");
    m_description.Assign(*description);
    IValue* rating = Member(value, "engagementRating");
    m_engagementRating = rating ? rating->AsInt() : 0;
    m_hash = hash->AsUInt();
}

void ChallengeTransaction::Write(IValue* entry)
{
    (*entry)["type"] = "challenge";
    (*entry)["obj"] = m_hash;
    (*entry)["op"] = TextOf(m_op);
    IValue& value = (*entry)["value"];
    if (m_op == "add")
    {
        value["referenceId"] = TextOf(m_referenceId);
        value["description"].Assign(m_description);
        value["engagementRating"] = m_engagementRating;
    }
    else if (m_op == "confirmSponsors")
    {
        value["description"].Assign(m_description);
    }
    value["hash"] = m_hash;
}

// ---------------------------------------------------------------------------------------------------
// Metadata texts

void MetaDataTransaction::Set(const char* keyPath, const char* newText)
{
    m_keyPath = keyPath ? keyPath : "";
    m_newText = newText ? newText : "";
}

bool MetaDataTransaction::Apply(IValue* userData, int32_t*)
{
    m_before.Clear();
    if (m_keyPath.empty() || !userData)
        return true;
    std::vector<std::string> parts = SplitValuePath(m_keyPath);
    parts.insert(parts.begin(), "metaData");
    m_before.Take(userData, parts);
    IValue* target = ResolveValuePath(userData, parts);
    if (!target->IsString() && !target->IsNull())
    {
        m_before.Restore(userData);
        return false;
    }
    m_lastText = target->IsString() ? target->AsString("") : "";
    *target = m_newText.c_str();
    return true;
}

void MetaDataTransaction::Revert(IValue* userData)
{
    m_before.Restore(userData);
}

void MetaDataTransaction::Read(IValue* entry)
{
    if (!entry || !entry->IsObject())
        return;
    if (IValue* obj = Member(entry, "obj"); obj && obj->IsString())
        m_keyPath = obj->AsString("");
    if (IValue* value = Member(entry, "value"); value && value->IsString())
        m_newText = value->AsString("");
    if (IValue* last = Member(entry, "lastValue"); last && last->IsString())
        m_lastText = last->AsString("");
}

void MetaDataTransaction::Write(IValue* entry)
{
    (*entry)["type"] = "metaData";
    (*entry)["obj"] = TextOf(m_keyPath);
    (*entry)["op"] = "set";
    (*entry)["value"] = TextOf(m_newText);
    (*entry)["lastValue"] = TextOf(m_lastText);
}

// ---------------------------------------------------------------------------------------------------
// Clearing the whole data

bool ClearDataTransaction::Apply(IValue* userData, int32_t* changeBits)
{
    if (userData)
        userData->Assign(JsonValue());
    if (changeBits)
        *changeBits = ChangeBits_All;
    return true;
}

void ClearDataTransaction::Write(IValue* entry)
{
    (*entry)["type"] = "clearData";
}

// ---------------------------------------------------------------------------------------------------
// Deleted notifications

void DeleteNotificationTransaction::Set(const char* notificationId)
{
    m_notificationId = notificationId ? notificationId : "";
}

bool DeleteNotificationTransaction::Apply(IValue* userData, int32_t*)
{
    IValue* notifications = Member(userData, "notifications");
    if (!notifications || !notifications->IsArray())
        return true;
    for (uint32_t i = 0; i < notifications->Size(); ++i)
    {
        IValue* id = Member(notifications->GetAt(i), "id");
        if (id && id->IsString() && m_notificationId == id->AsString(""))
        {
            notifications->RemoveAt(i);
            break;
        }
    }
    return true;
}

void DeleteNotificationTransaction::Read(IValue* entry)
{
    if (!entry || !entry->IsObject())
        return;
    if (IValue* value = Member(entry, "value"); value && value->IsString())
        m_notificationId = value->AsString("");
}

void DeleteNotificationTransaction::OnResult(bool success, IValue* result)
{
    Transaction::OnResult(success, result);
    NotificationSystem* notifications = GetOwner() ? GetOwner()->GetNotificationSystem() : nullptr;
    if (success && notifications)
        notifications->RemoveNotification(m_notificationId.c_str());
}

void DeleteNotificationTransaction::Write(IValue* entry)
{
    (*entry)["type"] = "deleteNotification";
    (*entry)["value"] = TextOf(m_notificationId);
}

} // namespace Aerie
