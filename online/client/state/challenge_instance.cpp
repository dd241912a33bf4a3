/*
 * Turns one entry of the user's challenge data into live objects and reports their changes back.
 * ApplyState stores a copy of the entry, hands its progress to the cloud object, rebuilds the
 * reward records and then tells the listeners. The records are filed by id in m_byId and divided
 * between m_visible, which the host can reach, and m_hiddenSponsors. They call back through
 * delegates: OnRecordImage passes images on, while OnRecordReport picks the confirm, cancel or
 * expire path, each of which records a transaction with the user. CheckSponsors has to be called
 * repeatedly, since expiry is noticed only there.
 */
#include "online/client/state/challenge_instance.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "online/client/client.h"
#include "online/client/cloud/cloud_object.h"
#include "online/client/json/ivalue_members.h"
#include "online/client/net/server_time.h"
#include "online/client/social/reward.h"
#include "online/client/state/challenges.h"
#include "online/client/state/record_transactions.h"
#include "online/client/user/user.h"

namespace Aerie
{

namespace
{

const JsonValue& EmptyServerValue()
{
    // Parsed once, on the first call, and shared by later ones. It stands in for an entry that has
    // no progress object.
    static const JsonValue value = []
    {
        JsonValue made;
        made.Parse(R"({"crc":0,"data":null,"meta":null})");
        return made;
    }();
    return value;
}

} // namespace

void IChallengeInstanceListener::OnInstanceUpdated(ChallengeInstance*) {}
void IChallengeInstanceListener::OnSponsorImageDownloaded(ChallengeInstance*, int32_t, const char*) {}
void IChallengeInstanceListener::OnSponsorAvailable(ChallengeInstance*) {}
void IChallengeInstanceListener::OnSponsorExpired(ChallengeInstance*, IReward*) {}

ChallengeInstance::ChallengeInstance(Client* owner, User* user, Challenge* challenge,
                                     const IValue& description, uint32_t hash)
    : m_owner(owner), m_challenge(challenge), m_user(user), m_hash(hash)
{
    // The state starts with the description alone, so until the first ApplyState GetInstanceId
    // answers -1 and GetEngagementRating 0.
    m_state.Parse("{}");
    m_state["description"].Assign(description);
    // The largest hash, 4294967295, takes ten digits and a terminator, so 16 bytes are enough.
    char name[16];
    std::snprintf(name, sizeof(name), "%u", hash);
    m_progress =
        new CloudObject(owner, user, nullptr, "challengeProgress", name, "challengeProgress", false, nullptr);
}

ChallengeInstance::~ChallengeInstance()
{
    // The delegates capture this without holding a reference, and a host may keep a record longer
    // than the instance, so the records are disconnected before the instance goes.
    DropRecords();
}

IChallenge* ChallengeInstance::GetChallenge() const
{
    // The caller receives a reference of its own and has to release it; GetDefinition returns the
    // same object without one.
    if (m_challenge)
        m_challenge->AddRef();
    return m_challenge.Get();
}

int32_t ChallengeInstance::GetEngagementRating() const
{
    IValue* rating = Member(const_cast<JsonValue*>(&m_state), "engagementRating");
    return rating != nullptr ? rating->AsInt(0) : 0;
}

int32_t ChallengeInstance::GetInstanceId() const
{
    // ChallengeList reads a missing id as -1 too, so an entry without an id still matches an
    // instance without one.
    IValue* id = Member(const_cast<JsonValue*>(&m_state), "instanceId");
    return id != nullptr ? id->AsInt(-1) : -1;
}

bool ChallengeInstance::IsPendingRemoval() const
{
    IValue* pending = Member(const_cast<JsonValue*>(&m_state), "pendingRemoval");
    return pending != nullptr && pending->AsBool(false);
}

IValue* ChallengeInstance::GetDescriptionObject()
{
    return Member(&m_state, "description");
}

CloudObject* ChallengeInstance::GetProgressObject() const
{
    if (m_progress)
        m_progress->AddRef();
    return m_progress.Get();
}

IReward* ChallengeInstance::GetReward(int32_t index) const
{
    // The index counts visible records only; a hidden sponsor cannot be reached here or through
    // FindReward.
    if (index < 0 || static_cast<size_t>(index) >= m_visible.size())
        return nullptr;
    Reward* reward = m_visible[static_cast<size_t>(index)].Get();
    reward->AddRef();
    return reward;
}

IReward* ChallengeInstance::FindReward(const char* provider, const char* id) const
{
    if (provider == nullptr || id == nullptr)
        return nullptr;
    for (const StrongPtr<Reward>& reward : m_visible)
    {
        if (std::strcmp(reward->GetProvider(), provider) == 0 && std::strcmp(reward->GetId(), id) == 0)
        {
            reward->AddRef();
            return reward.Get();
        }
    }
    return nullptr;
}

// An entry without a nonzero hash, a text referenceId and an object description is ignored whole:
// the old state stays and no listener is called.
void ChallengeInstance::ApplyState(IValue* entry)
{
    IValue* hash = Member(entry, "hash");
    IValue* referenceId = Member(entry, "referenceId");
    IValue* description = Member(entry, "description");
    if (hash == nullptr || hash->AsUInt(0) == 0 || referenceId == nullptr || !referenceId->IsString() ||
        description == nullptr || !description->IsObject())
        return;
    // A listener may release the last outside reference during the notification; this one keeps
    // the instance alive until the method returns.
    StrongPtr<ChallengeInstance> keep(this);
    m_state.Assign(*entry);
    // Looked up in the stored copy, after the assignment, because replacing m_state would
    // invalidate an earlier pointer into it.
    IValue* progress = Member(&m_state, "progress");
    m_progress->ApplyServerValue(progress != nullptr && progress->IsObject()
                                     ? static_cast<const IValue&>(*progress)
                                     : static_cast<const IValue&>(EmptyServerValue()),
                                 ChangeSource_Local);
    ApplyRewardLists();
    Listeners().Notify([this](IChallengeInstanceListener& listener) { listener.OnInstanceUpdated(this); });
}

void ChallengeInstance::ApplyRewardLists()
{
    IValue* sponsors = Member(&m_state, "sponsors");
    IValue* rewards = Member(&m_state, "rewards");
    // Taken back by id below, so a record keeps its downloads and callbacks across updates.
    std::map<std::string, StrongPtr<Reward>> setAside;
    setAside.swap(m_byId);
    m_visible.clear();
    m_hiddenSponsors.clear();
    const struct
    {
        IValue* list;
        int32_t type;
    } lists[] = {{sponsors, REWARDTYPE_SPONSOR}, {rewards, REWARDTYPE_REWARD}};
    // Sponsors are read before rewards. If id "x" is in both arrays, the sponsor's record is filed
    // first, then disconnected and replaced by a new reward record.
    for (const auto& [list, type] : lists)
    {
        if (list == nullptr || !list->IsArray())
            continue;
        for (uint32_t i = 0; i < list->Size(); ++i)
        {
            IValue* element = list->GetAt(i);
            IValue* idValue = Member(element, "id");
            if (idValue == nullptr)
                continue;
            const char* idText = idValue->AsString(nullptr);
            if (idText == nullptr || *idText == '\0')
                continue;
            const std::string id = idText;
            StrongPtr<Reward> record;
            if (auto found = setAside.find(id); found != setAside.end())
            {
                record = found->second;
                setAside.erase(found);
            }
            else
            {
                record = new Reward(m_owner, type);
                record->SetImageDelegate([this](Reward* reward, int32_t size, const char* path)
                                         { OnRecordImage(reward, size, path); });
                record->SetStateDelegate([this](Reward* reward, int32_t report)
                                         { OnRecordReport(reward, report); });
            }
            // A later element with the same id replaces the earlier record.
            StrongPtr<Reward>& filed = m_byId[id];
            if (filed && filed.Get() != record.Get())
                filed->Disconnect();
            filed = record;
            record->ReadState(*element);
        }
    }
    // What is still set aside was named by neither array. A missing array counts as empty, so its
    // records end here as well.
    for (auto& [id, record] : setAside)
        record->Disconnect();
    setAside.clear();
    // Walking the map puts both lists in the order of the id text, not of the arrays: "10" comes
    // before "9". A sponsor is hidden while it is unconfirmed and has no small image file.
    for (const auto& [id, record] : m_byId)
    {
        const bool hidden = record->IsSponsor() && !record->IsConfirmed() &&
                            record->GetImageFilePath(REWARDIMAGE_SMALL) == nullptr;
        (hidden ? m_hiddenSponsors : m_visible).push_back(record);
    }
}

void ChallengeInstance::CheckSponsors()
{
    // The loop runs over a copy because a report can empty m_byId through DropRecords. If the
    // first of three records expires, the other two are no longer found and are skipped.
    std::vector<StrongPtr<Reward>> records;
    records.reserve(m_byId.size());
    for (const auto& [id, record] : m_byId)
        records.push_back(record);
    StrongPtr<ChallengeInstance> keep(this);
    for (const StrongPtr<Reward>& record : records)
    {
        // An earlier record's report may have dropped every record of the instance.
        auto found = m_byId.find(record->GetId());
        if (found == m_byId.end() || found->second.Get() != record.Get())
            continue;
        // Done before the clock is consulted, so the icon download starts even when no server time
        // system is there.
        if (record->NeedsCheck())
        {
            record->ClearNeedsCheck();
            record->DownloadImage(REWARDIMAGE_ICON);
        }
        ServerTime* clock = m_owner != nullptr ? m_owner->GetServerTimeSystem() : nullptr;
        if (clock == nullptr)
            continue;
        const uint32_t now = clock->GetServerTime();
        // An expiration time of 0 means no expiry. The comparison is strict: an offer ending at
        // 100 is still kept at 100 and expires at 101.
        if (record->GetExpirationTime() != 0 && record->GetExpirationTime() < now)
        {
            record->Report(REWARDREPORT_EXPIRED);
            continue;
        }
        for (const StrongPtr<RewardImageRequest>& request : record->GetPendingRequests())
            request->CheckTimeout(now);
    }
}

void ChallengeInstance::OnRecordImage(Reward*, int32_t size, const char* path)
{
    StrongPtr<ChallengeInstance> keep(this);
    Listeners().Notify([this, size, path](IChallengeInstanceListener& listener)
                       { listener.OnSponsorImageDownloaded(this, size, path); });
}

void ChallengeInstance::OnRecordReport(Reward* record, int32_t report)
{
    StrongPtr<ChallengeInstance> keep(this);
    if (report == REWARDREPORT_EXPIRED)
        ExpireSponsor(record);
    else if (report == REWARDREPORT_CANCEL)
        CancelSponsor(record);
    else if (report == REWARDREPORT_CONFIRM)
        ConfirmSponsor(record);
}

bool ChallengeInstance::IsOwnUnconfirmedSponsor(Reward* record) const
{
    if (!m_challenge || record == nullptr || !record->IsSponsor() || record->IsConfirmed() ||
        *record->GetId() == '\0')
        return false;
    // The id alone is not enough: a replaced record can share it, so the filed record must be this
    // very object.
    const auto found = m_byId.find(record->GetId());
    return found != m_byId.end() && found->second.Get() == record;
}

void ChallengeInstance::CancelSponsor(Reward* record)
{
    if (!IsOwnUnconfirmedSponsor(record))
        return;
    // The lists may hold the last references, and the record's id is still read after it leaves
    // them.
    StrongPtr<Reward> keep(record);
    std::erase_if(m_hiddenSponsors, [record](const StrongPtr<Reward>& held) { return held.Get() == record; });
    RecordSponsorOperation(record, "cancelSponsors");
    // Cancelling one sponsor drops the instance's other records too; the next ApplyState builds
    // new ones from the entry.
    DropRecords();
}

void ChallengeInstance::ExpireSponsor(Reward* record)
{
    // Unlike cancelling, expiry also applies to a confirmed sponsor, so IsOwnUnconfirmedSponsor is
    // not asked.
    if (!m_challenge || record == nullptr)
        return;
    StrongPtr<Reward> keep(record);
    std::erase_if(m_visible, [record](const StrongPtr<Reward>& held) { return held.Get() == record; });
    RecordSponsorOperation(record, "cancelSponsors");
    DropRecords();
    // Listeners run after the drop: GetRewardCount is already 0, while the expired record stays
    // valid through keep.
    Listeners().Notify([this, record](IChallengeInstanceListener& listener)
                       { listener.OnSponsorExpired(this, record); });
}

void ChallengeInstance::ConfirmSponsor(Reward* record)
{
    if (!IsOwnUnconfirmedSponsor(record))
        return;
    StrongPtr<Reward> keep(record);
    std::erase_if(m_hiddenSponsors, [record](const StrongPtr<Reward>& held) { return held.Get() == record; });
    // Appended at the end; the next ApplyRewardLists sorts it in by id.
    m_visible.push_back(keep);
    RecordSponsorOperation(record, "confirmSponsors");
    Listeners().Notify([this](IChallengeInstanceListener& listener) { listener.OnSponsorAvailable(this); });
}

void ChallengeInstance::RecordSponsorOperation(Reward* record, const char* op)
{
    // The user is held weakly, so once it is gone the operation is not recorded.
    User* user = m_user.Get();
    if (user == nullptr || !m_challenge)
        return;
    StrongPtr<ChallengeTransaction> transaction(new ChallengeTransaction(m_owner));
    transaction->SetSponsor(m_challenge->GetReferenceId(), m_hash, op, record->GetId());
    user->AddTransaction(transaction.Get(), false);
}

void ChallengeInstance::DropRecords()
{
    std::map<std::string, StrongPtr<Reward>> records;
    // Swapped out first, so that m_byId is already empty while the records are being disconnected.
    records.swap(m_byId);
    m_visible.clear();
    m_hiddenSponsors.clear();
    for (auto& [id, record] : records)
        record->Disconnect();
}

void ChallengeInstance::CloseProgress()
{
    // Without a file there is nothing to forget. Otherwise the data is replaced by a default value
    // and saved, so that the stored copy changes too.
    JsonFile* file = m_progress ? m_progress->GetFile() : nullptr;
    if (file == nullptr)
        return;
    file->GetData().Assign(JsonValue());
    file->Save();
}

} // namespace Aerie
