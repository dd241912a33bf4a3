// The user's synchronisation with the service: the schedule and the throttle, the "game"/"sync"
// request, and the reply that settles the logged batches and replaces the synchronised sections.

#include <cstring>

#include "online/client/client.h"
#include "online/client/core/device_clock.h"
#include "online/client/json/istring.h"
#include "online/client/platform/platform.h"
#include "online/client/social/leagues.h"
#include "online/client/state/challenges.h"
#include "online/client/static_data.h"
#include "online/client/user/sync_object_store.h"
#include "online/client/user/user.h"
#include "online/client/user/user_task_kinds.h"

namespace Aerie
{

namespace
{

// Keeps a user's data in step with the service by sending what the log holds and merging what
// comes back. SyncTick starts a due schedule, Synchronize goes through its refusals,
// BuildSyncRequest gathers section times, logged batches and events, and ApplySyncReply settles
// the answer. m_syncInFlight lets one synchronisation run at a time; m_busy is the wider lock,
// shared with the user's queued calls and released through FinishTaskAndRunNext. Merged sections
// go into the stored data first, and the working data is then rebuilt.
const uint32_t c_maxBatchesPerSync = 50;
const uint32_t c_maxEventsPerSync = 50;
const uint32_t c_maxPendingEvents = 100;
// How many start times ThrottleAllows can look back on; forced synchronisations are not among
// them.
const size_t c_historyLength = 10;

// BuildSyncRequest sends each of these, null when the file has none, and ApplySyncedUserData
// stores the one a reply returns. A section added on one side needs its time name on the other
// too.
const char* const c_sectionTimes[] = {"inventory_ts",  "bank_ts",     "achievements_ts", "challenges_ts",
                                      "trophies_ts",   "metaData_ts", "notifications_ts"};

// Null for a null or non-object parent, so look-ups nest: asking for "sync" inside "settings"
// gives null when either is missing. The cast relies on the value being a JsonValue.
IValue* Member(IValue* object, const char* name)
{
    if (!object || !object->IsObject())
        return nullptr;
    // One look-up, not HasMember and GetMember: the merge asks this of every record of a reply.
    return static_cast<JsonValue*>(object)->FindMemberNamed(name);
}

// The member of a section that goes by the same name as a reply's record. The two sections keep
// their members in the same order and mostly hold the same ones, so the member at the walk's
// position (or the one after it, past a record only the section has) is tried before a look-up;
// a walk that has lost step still finds every member, only less quickly. A record added to the
// section sends its next positional read back to the first member, so after a few misses (a reply
// of new records) the walk gives way to plain look-ups.
struct SectionWalk
{
    // Counted over the whole walk, not in a row: a hit does not bring m_misses back down.
    static constexpr uint32_t c_missesBeforeLookUps = 8;

    IValue* m_section = nullptr;
    uint32_t m_position = 0;
    uint32_t m_misses = 0;

    IValue* Find(const char* name, uint32_t length)
    {
        if (!m_section || !m_section->IsObject())
            return nullptr;
        // Take a section of a, b, c and a reply of a, c. The a is found at 0 and moves the
        // position to 1; for c, the member at 1 is b, the one at 2 matches, and the position
        // becomes 3.
        for (uint32_t ahead = 0; ahead < 2 && m_misses < c_missesBeforeLookUps; ++ahead)
        {
            IValue* key = m_section->GetMemberName(m_position + ahead);
            uint32_t keyLength = 0;
            const char* text = key->IsString() ? key->AsSizedString(&keyLength) : nullptr;
            if (text && keyLength == length && std::memcmp(text, name, length) == 0)
            {
                m_position += ahead + 1;
                return m_section->GetMemberAt(m_position - 1);
            }
        }
        // The position stays put on a miss, so a record only the reply has does not push the walk
        // past the next shared one.
        if (m_misses < c_missesBeforeLookUps)
            ++m_misses;
        return Member(m_section, name);
    }
};

bool IsNullOrMissing(const IValue* value)
{
    return !value || value->IsNull();
}

// The default periods stand whenever the settings leave none.
void PutDefaultPeriods(std::map<uint32_t, uint32_t>& periods)
{
    // Seconds, then count: no more than 2 synchronisations within 5 seconds, 2 within 10 and 3
    // within 30.
    periods = {{5u, 2u}, {10u, 2u}, {30u, 3u}};
}

// The non-negative whole-number test the settings are read with.
bool IsUnsignedInteger(const IValue* value)
{
    if (!value || !value->IsNumber())
        return false;
    if (value->IsBool() || value->IsUInt())
        return true;
    if (value->IsInt())
    {
        const double number = value->AsDouble();
        return number >= 0.0 && number <= 4294967295.0;
    }
    return false;
}

// The message of a failed call: element 1 of the service's error array, or the local text.
const char* ErrorMessage(IValue* error)
{
    if (!error)
        return "error";
    if (error->IsString())
        return error->AsString("error");
    if (error->IsArray() && error->Size() > 1)
    {
        IValue* text = error->GetAt(1);
        if (text && text->IsString())
            return text->AsString("error");
    }
    return "error";
}

} // namespace

// ---- Settings and the schedule ----------------------------------------------------------------

void User::ReadSyncThrottleSettings()
{
    // The defaults go in before the file is looked at and again at the end, because a "periods"
    // array without a usable entry clears the map and would leave only the ttl to hold
    // synchronisations back.
    if (m_syncPeriods.empty())
        PutDefaultPeriods(m_syncPeriods);
    if (m_userData)
    {
        IValue* sync = Member(Member(&m_userData->GetData(), "settings"), "sync");
        if (sync && sync->IsObject())
        {
            IValue* ttl = Member(sync, "ttl");
            m_syncTtl = ttl ? ttl->AsUInt(1) : 1;
            IValue* periods = Member(sync, "periods");
            if (periods && periods->IsArray())
            {
                m_syncPeriods.clear();
                for (uint32_t i = 0; i < periods->Size(); ++i)
                {
                    IValue* period = periods->GetAt(i);
                    IValue* seconds = Member(period, "s");
                    IValue* count = Member(period, "c");
                    if (IsUnsignedInteger(seconds) && IsUnsignedInteger(count))
                        m_syncPeriods[seconds->AsUInt()] = count->AsUInt();
                }
            }
        }
    }
    if (m_syncPeriods.empty())
        PutDefaultPeriods(m_syncPeriods);
}

void User::SetProgressParam(const char* text)
{
    // An empty text or one longer than three bytes is ignored, and the former value stays.
    if (!text || !*text || std::strlen(text) > 3)
        return;
    m_progressParam = text;
}

// There is one schedule, not a list: a new call replaces the due time and the force flag of one
// still waiting.
void User::ScheduleSync(uint32_t delaySeconds, bool force)
{
    m_syncScheduled = true;
    m_scheduledForce = force;
    m_syncDueTime = GetDeviceTime() + static_cast<int64_t>(delaySeconds);
}

// Runs every frame for every user, so the path with nothing due reads two fields and leaves.
void User::SyncTick()
{
    if (!m_syncScheduled)
        return;
    const int64_t now = GetDeviceTime();
    if (now < m_syncDueTime)
        return;
    // A schedule that falls due while a synchronisation is in flight is dropped: the log keeps the
    // batches for the next one.
    m_syncScheduled = false;
    if (m_syncInFlight)
        return;
    // Flag and schedule are both reset before Synchronize runs, since it may schedule again when
    // there is no universe; resetting them afterwards would wipe that out.
    const bool force = m_scheduledForce;
    m_scheduledForce = false;
    Synchronize(force);
}

// Says yes when the ttl has passed since the last recorded start and each period has room, or when
// the log holds an urgent batch. With the default periods, a ttl of 1 and starts at 100 and 103, a
// call at 104 passes the ttl but fails the 5-second period, as 99 is before 100. At 105 the
// 10-second one still refuses, and 110 is allowed.
bool User::ThrottleAllows(uint32_t now) const
{
    if (m_syncHistory.empty())
        return true;
    bool allowed = now >= static_cast<uint32_t>(m_syncHistory.back() + m_syncTtl);
    for (const auto& [seconds, count] : m_syncPeriods)
    {
        // With fewer starts recorded than the period permits, it cannot be full. A count of 0
        // switches the period off, and would otherwise index one past the end of the history.
        if (count == 0 || m_syncHistory.size() < count)
            continue;
        allowed = allowed && static_cast<uint32_t>(now - seconds) >= m_syncHistory[m_syncHistory.size() - count];
    }
    if (allowed)
        return true;
    // An urgent batch overrides a refusal and is looked for only after one, so an allowed call
    // does not walk the log.
    for (const StrongPtr<TransactionBatch>& batch : m_log->GetBatches())
    {
        if (batch->IsUrgent())
            return true;
    }
    return false;
}

void User::NotifySynchronize(int32_t error, const char* message)
{
    for (const StrongPtr<IUserListener>& listener : ListenerCopy())
        listener->OnSynchronize(this, error, message);
}

// Ends the one-shot batches as failed when a synchronisation is refused or fails; the others stay
// logged for a later one.
void User::DropOneShotBatches()
{
    // Gathered first because Remove changes the list being walked; the strong pointers keep each
    // batch alive past its removal.
    std::vector<StrongPtr<TransactionBatch>> dropped;
    for (const StrongPtr<TransactionBatch>& batch : m_log->GetBatches())
    {
        if (batch->IsOneShot())
            dropped.push_back(batch);
    }
    for (const StrongPtr<TransactionBatch>& batch : dropped)
    {
        batch->ProcessResults(false, nullptr);
        m_log->Remove(batch.Get());
    }
}

bool User::HoldsBatchStampedAtMost(uint32_t clock) const
{
    for (const StrongPtr<TransactionBatch>& batch : m_log->GetBatches())
    {
        if (batch->GetClock() <= clock)
            return true;
    }
    return false;
}

// ---- The request ------------------------------------------------------------------------------

void User::Synchronize(bool force)
{
    StrongPtr<User> keep(this);
    for (const StrongPtr<IUserListener>& listener : ListenerCopy())
        listener->OnPreSynchronize(this);
    // The checks run in a fixed order: in flight, throttle, busy, connection, token, universe. A
    // refusal fails the one-shot batches and tells the listeners. A busy user or a missing
    // universe does neither, as the synchronisation is only put off.
    if (m_syncInFlight)
    {
        DropOneShotBatches();
        NotifySynchronize(AERIEERROR_CALL_FAILED, "pending sync");
        return;
    }
    const uint32_t now = m_client ? m_client->GetServerTime() : static_cast<uint32_t>(GetDeviceTime());
    // A forced call skips the throttle and, further down, is not recorded in the history either,
    // so it does not use up a period's count.
    if (!force && !ThrottleAllows(now))
    {
        ++m_throttledSyncs;
        DropOneShotBatches();
        NotifySynchronize(AERIEERROR_CALL_FAILED, "too early to sync");
        return;
    }
    if (m_busy)
    {
        if (!IsTaskQueued("Synchronize"))
            QueueTask(StrongPtr<UserTask>(new SynchronizeTask(this, force)).Get());
        return;
    }
    IPlatform* platform = m_client ? m_client->GetPlatform() : nullptr;
    // A null client gives a null platform, so past this point m_client can be used without a test.
    if (!platform || !platform->IsInternetAvailable())
    {
        DropOneShotBatches();
        NotifySynchronize(AERIEERROR_NO_CONNECTION, "no connection");
        return;
    }
    // Nothing is sent without a token, so this is a refusal before any call.
    if (!IsAuthenticated())
    {
        DropOneShotBatches();
        NotifySynchronize(AERIEERROR_REFUSED, "not authenticated");
        return;
    }
    const char* universe = m_client->GetUniverse();
    if (!universe || !*universe)
    {
        // Put off by a second rather than refused; SyncTick makes the next attempt.
        ScheduleSync(1);
        return;
    }

    JsonValue request;
    BuildSyncRequest(request);
    const char* deviceId = platform->GetDeviceProperty(0);
    // Saved before the call goes out, so the batches just sent are still on file if the process
    // dies before the reply.
    m_log->Save();
    // Both flags go up only after the last check that can turn back. ApplySyncReply lowers the
    // first at its start and frees the user at its end.
    m_syncInFlight = true;
    m_busy = true;
    if (!force)
    {
        m_syncHistory.push_back(now);
        if (m_syncHistory.size() > c_historyLength)
            m_syncHistory.pop_front();
    }
    m_throttledSyncs = 0;
    ServiceCall call("game", "sync");
    call.AddParams(GetAuthTokenString(), deviceId, m_client->GetBuildId(), request);
    call.Dispatch(m_client, this, &User::ApplySyncReply, this, 0, 0);
}

// Fills the request and changes state as well: it may add batches to the log, and it moves events
// out of the pending list. Without a client the request is left null.
void User::BuildSyncRequest(IValue& request)
{
    request.Assign(JsonValue());
    if (!m_client)
        return;
    request["device"].Assign(m_client->GetDeviceInfo());
    std::string fingerprint;
    if (StaticDataSystem* staticData = m_client->GetStaticData())
    {
        fingerprint = staticData->GetCurrentHash();
        if (fingerprint.empty())
            staticData->ComputeHash(fingerprint);
    }
    request["staticData"] = fingerprint.c_str();
    IValue* settingsTime = Member(Member(&m_userData->GetData(), "settings"), "ts");
    request["settings_ts"] = settingsTime ? settingsTime->AsUInt() : 0u;
    if (m_throttledSyncs != 0)
        request["throttledSyncs"] = m_throttledSyncs;
    double latitude = 0.0;
    double longitude = 0.0;
    double error = 0.0;
    if (m_client->GetCoordinates(latitude, longitude, error))
    {
        IValue& location = request["location"];
        location["latitude"] = latitude;
        location["longitude"] = longitude;
        location["error"] = error;
    }

    JsonValue userData;
    userData.Assign(JsonValue());
    IValue& data = m_userData->GetData();
    for (const char* name : c_sectionTimes)
    {
        IValue* time = Member(&data, name);
        if (time)
            userData[name].Assign(*time);
        else
            userData[name].Assign(JsonValue());
    }
    userData["progress_param"] = m_progressParam.c_str();
    IValue* counter = Member(&data, "resetCounter");
    if (counter && counter->IsNumber())
        userData["resetCounter"].Assign(*counter);

    bool addedBatch = false;
    if (ISyncObjectStore* store = m_client->GetSyncObjectStore())
    {
        IValue* workingCounter = Member(&m_workingData, "resetCounter");
        const bool hasReset = workingCounter && workingCounter->IsNumber();
        JsonValue lastCrcs;
        lastCrcs.Parse("{}");
        // Cloud objects and challenge progress hand over their changes before the loop over the
        // log below, so batches added here can go out in this same request.
        StrongPtr<TransactionBatch> batch =
            store->TakePendingTransactions(this, hasReset, hasReset ? workingCounter->AsUInt() : 0u, &lastCrcs);
        userData["cloudObjectData"].Assign(lastCrcs);
        if (batch)
        {
            AddBatchToLog(batch.Get(), false);
            addedBatch = true;
        }
    }
    ChallengeSystem* challengeSystem = m_client->GetChallengeSystem();
    StrongPtr<UserChallenges> challenges(challengeSystem ? challengeSystem->FindUserChallenges(this)
                                                         : nullptr);
    bool takenProgress = false;
    if (challenges)
    {
        if (StrongPtr<TransactionBatch> progress = challenges->CollectProgressTransactions())
        {
            AddBatchToLog(progress.Get(), false);
            addedBatch = true;
            takenProgress = true;
        }
    }
    IValue* beintoo = Member(&data, "beintoo");
    if (beintoo && beintoo->IsObject())
    {
        IValue* time = Member(beintoo, "ts");
        userData["beintoo_ts"].Assign(time ? *time : static_cast<const IValue&>(JsonValue()));
    }
    request["userData"].Assign(userData);

    IValue& pending = request["transactionsPending"];
    pending.Assign(JsonValue());
    pending.Parse("[]");
    for (const StrongPtr<TransactionBatch>& batch : m_log->GetBatches())
    {
        // Counts entries written, not batches looked at: one that WriteForSync declines takes no
        // place. Batches over the cap stay in the log for the follow-up in ApplySyncReply.
        if (pending.Size() >= c_maxBatchesPerSync)
            break;
        JsonValue entry;
        if (batch->WriteForSync(&entry))
            pending.PushBack(entry);
    }
    request["transactionsClockId"] = m_log->GetClockId().c_str();
    TakeAnalyticsForRequest(request);
    // The progress objects forget what they gave only once the log's file holds it.
    if (addedBatch && m_log->Save() && takenProgress)
        challenges->CommitProgressTakes();
}

// Moves events from "pending" to "sent" with one save, 50 at most: of 70 pending, 50 go and 20
// stay. The "sent" copy waits for the reply: a success clears it, and a service error has
// ReturnSentAnalytics put it back.
void User::TakeAnalyticsForRequest(IValue& request)
{
    IValue& analytics = m_analytics->GetData();
    JsonValue events;
    events.Parse("[]");
    IValue* pending = Member(&analytics, "pending");
    while (pending && pending->IsArray() && pending->Size() > 0 && events.Size() < c_maxEventsPerSync)
    {
        events.PushBack(*pending->GetAt(0));
        pending->PopFront();
    }
    request["analytics"].Assign(events);
    analytics["sent"].Assign(events);
    m_analytics->Save();
}

// A failed synchronisation delivered none of the events it carried: they go back before the
// pending ones, so the next request sends them first, and the cap drops the oldest.
void User::ReturnSentAnalytics()
{
    IValue& analytics = m_analytics->GetData();
    IValue* sent = Member(&analytics, "sent");
    if (!sent || !sent->IsArray() || sent->Size() == 0)
        return;
    JsonValue merged;
    merged.Assign(*sent);
    IValue* pending = Member(&analytics, "pending");
    if (pending && pending->IsArray())
        merged.Append(*pending);
    // With 50 returned and 70 pending, the 120 are cut to 100 from the front, so 20 of the
    // returned ones go.
    while (merged.Size() > c_maxPendingEvents)
        merged.PopFront();
    analytics["pending"].Assign(merged);
    analytics["sent"].Assign(JsonValue());
    m_analytics->Save();
}

// ---- The reply --------------------------------------------------------------------------------

void User::ApplySyncReply(ServiceCall&, IValue* error, IValue* result)
{
    StrongPtr<User> keep(this);
    // Lowered first, or the follow-up Synchronize below would be refused as a pending one.
    m_syncInFlight = false;
    const size_t before = m_log->GetBatches().size();
    if (error && !error->IsNull())
    {
        const std::string message = ErrorMessage(error);
        ReturnSentAnalytics();
        DropOneShotBatches();
        NotifySynchronize(AERIEERROR_CALL_FAILED, message.c_str());
        FinishTaskAndRunNext();
        return;
    }
    IValue* profile = Member(result, "user");
    if (profile && !profile->IsObject())
        profile = nullptr;
    const char* id = GetAerieId();
    IValue* replyId = Member(profile, "aerieId");
    // Nothing of the reply is stored before this test. Its profile must name the same aerieId as
    // this user, and an id missing on either side counts as a mismatch, so a reply for someone
    // else is not merged here.
    if (!id || !replyId || !replyId->IsString() || std::strcmp(replyId->AsString(""), id) != 0)
    {
        NotifySynchronize(AERIEERROR_CALL_FAILED, "incorrect aerieId in response");
        FinishTaskAndRunNext();
        return;
    }

    StoreProfile(*profile);
    if (IValue* processed = Member(result, "transactionsProcessed"); processed && processed->IsObject())
    {
        for (const char* list : {"success", "failed"})
        {
            IValue* clocks = Member(processed, list);
            if (!clocks || !clocks->IsArray())
                continue;
            const bool success = std::strcmp(list, "success") == 0;
            for (uint32_t i = 0; i < clocks->Size(); ++i)
            {
                // An entry is a bare clock such as 7 or a pair such as [7, results]; other shapes
                // are passed over. So is a clock the log no longer holds.
                IValue* element = clocks->GetAt(i);
                IValue* clock = nullptr;
                IValue* results = nullptr;
                if (element->IsNumber())
                    clock = element;
                else if (element->IsArray() && element->Size() == 2 && element->GetAt(0)->IsNumber())
                {
                    clock = element->GetAt(0);
                    results = element->GetAt(1);
                }
                if (!clock)
                    continue;
                if (StrongPtr<TransactionBatch> batch = m_log->FindBatchByClock(clock->AsUInt()))
                    batch->ProcessResults(success, results);
            }
        }
    }
    if (IValue* clock = Member(result, "transactionsClock"); clock && clock->IsNumber())
        m_log->AcknowledgeClock(clock->AsUInt());
    m_analytics->GetData()["sent"].Assign(JsonValue());
    m_analytics->Save();
    m_profile->Save();

    // The merged sections reach their file before the log forgets the batches they confirm: a kill
    // between the two writes then leaves a confirmed batch that the next synchronisation settles
    // again, never a confirmed change that is in neither file.
    JsonValue none;
    IValue* userData = Member(result, "userData");
    // Called even when the reply has no user data: a null value merges nothing, but the working
    // data still has to be rebuilt after the batches were settled.
    ApplySyncedUserData(userData && userData->IsObject() ? *userData : static_cast<IValue&>(none), ChangeSource_Sync);
    m_log->Save();

    IValue* staticData = Member(result, "staticData");
    if (staticData && !staticData->IsNull())
    {
        IValue* hash = Member(staticData, "hash");
        IValue* url = Member(staticData, "url");
        IValue* table = Member(staticData, "hashTable");
        StaticDataSystem* system = m_client ? m_client->GetStaticData() : nullptr;
        if (system && hash && hash->IsString() && url && url->IsString() && table && table->IsObject())
            system->StartUpdate(hash->AsString(""), url->AsString(""), *table);
    }
    if (IValue* settings = Member(result, "settings"); settings && settings->IsObject())
    {
        // Replaced whole, so the "ts" inside is what the next request sends as settings_ts.
        // Reading the throttle again right away puts new limits to work without a restart.
        m_userData->GetData()["settings"].Assign(*settings);
        m_userData->Save();
        ReadSyncThrottleSettings();
    }
    if (m_client)
        m_client->SaveActiveUserKeys(this);

    // The request was capped at 50 batches, or a message waits in a one-shot batch: the next
    // synchronisation follows at once.
    const size_t after = m_log->GetBatches().size();
    // Asks that the log has shrunk: after a reply that settles nothing, a forced call could
    // otherwise follow another without end.
    if (after < before)
    {
        bool oneShotLeft = false;
        for (const StrongPtr<TransactionBatch>& batch : m_log->GetBatches())
            oneShotLeft = oneShotLeft || batch->IsOneShot();
        // With 60 logged and 50 settled, 10 are left and this forced call follows. m_busy is still
        // set from the finished call, so it is queued as a task, and FinishTaskAndRunNext below
        // comes after the listeners have heard of this success.
        if (before >= c_maxBatchesPerSync || oneShotLeft)
            Synchronize(true);
    }
    NotifySynchronize(AERIEERROR_SUCCESS, nullptr);
    FinishTaskAndRunNext();
}

void User::ReportTrophyDeltas(IValue* deltas)
{
    LeagueSystem* leagues = m_client ? m_client->GetLeagueSystem() : nullptr;
    if (!leagues || !deltas || !deltas->IsObject())
        return;
    const auto count = [&](const char* name) {
        IValue* value = Member(deltas, name);
        return value && value->IsNumber() ? value->AsUInt() : 0u;
    };
    const uint32_t gold = count("gold");
    const uint32_t silver = count("silver");
    const uint32_t bronze = count("bronze");
    if (gold != 0 || silver != 0 || bronze != 0)
        leagues->TellTrophyCountChanged(this, gold, silver, bronze);
}

// Merges the reply into the stored data, then rebuilds the working data. Record sections and cloud
// objects are merged entry by entry, so an entry the reply leaves out stays; trophies, metaData,
// challenges and notifications are replaced whole. Change bits come from comparing the reply with
// the working data, so the comparison has to happen before the rebuild at the end.
void User::ApplySyncedUserData(IValue& reply, int32_t source)
{
    IValue& data = m_userData->GetData();
    // A reply mostly restates records the file already holds: overwriting them where they stand
    // spares freeing and making again every node of a large user data.
    const auto store = [](IValue& target, const IValue& value) {
        static_cast<JsonValue&>(target).AssignInPlace(value);
    };
    if (!data.IsObject())
        data.Parse("{}");
    const auto storeTime = [&](const char* name) {
        // A null or missing time keeps the stored one, and the next request then sends that same
        // time again.
        IValue* time = Member(&reply, name);
        if (!IsNullOrMissing(time))
            data[name].Assign(*time);
    };

    struct Records
    {
        const char* name;
        const char* time;
        const char* amount;
        int32_t bit;
    };
    const Records records[] = {{"achievements", "achievements_ts", "progress", ChangeBits_Achievements},
                               {"bank", "bank_ts", "qty", ChangeBits_Bank},
                               {"inventory", "inventory_ts", "count", ChangeBits_Inventory}};
    for (const Records& part : records)
    {
        storeTime(part.time);
        IValue* section = Member(&reply, part.name);
        if (!section || !section->IsObject())
            continue;
        IValue& stored = data[part.name];
        if (!stored.IsObject())
            stored.Parse("{}");
        SectionWalk working{Member(&m_workingData, part.name)};
        SectionWalk storedWalk{&stored};
        for (uint32_t i = 0; i < section->Size(); ++i)
        {
            IValue* key = section->GetMemberName(i);
            if (!key || !key->IsString())
                continue;
            // Read as C text, as it always was: a key with a NUL inside goes by the text before it.
            const char* name = key->AsString("");
            const uint32_t length = static_cast<uint32_t>(std::strlen(name));
            IValue* value = section->GetMemberAt(i);
            // Once the section's bit is set, no further record needs comparing. A working "qty" of
            // 1000 against a reply of 1000 leaves it clear, and 990 sets it. A record missing from
            // the working data sets it too, unless the reply gives no amount either.
            if ((m_changeFlags & part.bit) == 0)
            {
                IValue* had = Member(working.Find(name, length), part.amount);
                IValue* now = Member(value, part.amount);
                const bool same = (had == nullptr && now == nullptr) || (had && now && *had == *now);
                if (!same)
                    m_changeFlags |= part.bit;
            }
            IValue* target = storedWalk.Find(name, length);
            store(target ? *target : stored[name], *value);
        }
    }

    storeTime("trophies_ts");
    IValue* trophies = Member(&reply, "trophies");
    if (!IsNullOrMissing(trophies))
    {
        store(data["trophies"], *trophies);
        ReportTrophyDeltas(Member(trophies, "deltas"));
    }

    storeTime("metaData_ts");
    if (IValue* metaData = Member(&reply, "metaData"); !IsNullOrMissing(metaData))
        store(data["metaData"], *metaData);

    if (IValue* objects = Member(&reply, "cloudObjectData"); objects && objects->IsObject())
    {
        IValue& stored = data["cloudObjectData"];
        if (!stored.IsObject())
            stored.Parse("{}");
        for (uint32_t i = 0; i < objects->Size(); ++i)
        {
            IValue* owner = objects->GetMemberName(i);
            IValue* named = objects->GetMemberAt(i);
            if (!owner || !owner->IsString() || !named->IsObject())
                continue;
            // Two levels, owner and then object name; an object the reply does not name keeps its
            // stored value.
            IValue& ownerStored = stored[owner->AsString("")];
            if (!ownerStored.IsObject())
                ownerStored.Parse("{}");
            for (uint32_t j = 0; j < named->Size(); ++j)
            {
                IValue* name = named->GetMemberName(j);
                if (name && name->IsString())
                    store(ownerStored[name->AsString("")], *named->GetMemberAt(j));
            }
        }
    }

    storeTime("challenges_ts");
    if (IValue* challenges = Member(&reply, "challenges"); !IsNullOrMissing(challenges))
    {
        if ((m_changeFlags & ChangeBits_Challenges) == 0)
        {
            IValue* working = Member(&m_workingData, "challenges");
            if (!working || *working != *challenges)
                m_changeFlags |= ChangeBits_Challenges;
        }
        store(data["challenges"], *challenges);
    }

    if (IValue* beintoo = Member(&reply, "beintoo"); beintoo && beintoo->IsObject())
    {
        IValue& stored = data["beintoo"];
        if (!stored.IsObject())
            stored.Parse("{}");
        // Copied one by one and only with the right type, so other members, such as the "ism" that
        // OnAccountReply stores, survive the merge. For "ts" a boolean is turned away as well.
        if (IValue* token = Member(beintoo, "token"); token && token->IsString())
            stored["token"].Assign(*token);
        if (IValue* time = Member(beintoo, "ts"); time && time->IsNumber() && !time->IsBool())
            stored["ts"].Assign(*time);
        if (IValue* geopush = Member(beintoo, "geopush"); geopush && geopush->IsBool())
            stored["geopush"].Assign(*geopush);
    }

    storeTime("notifications_ts");
    if (IValue* notifications = Member(&reply, "notifications"); !IsNullOrMissing(notifications))
    {
        store(data["notifications"], *notifications);
        m_notificationsChanged = true;
    }

    // Only a number can be compared with the stored counter; anything else is not a counter.
    if (IValue* counter = Member(&reply, "resetCounter"); counter && counter->IsNumber())
    {
        IValue* stored = Member(&data, "resetCounter");
        bool reset = false;
        // With no counter stored, a first value of 0 is just recorded and another one means a
        // reset. With one stored, only a higher value resets: 2 to 3 does, 2 to 2 does not.
        if (IsNullOrMissing(stored))
        {
            data["resetCounter"].Assign(*counter);
            reset = counter->AsUInt() != 0;
        }
        else
        {
            reset = *counter > *stored;
            stored->Assign(*counter);
        }
        if (reset)
        {
            // This comes ahead of the save and the rebuild at the end, so a listener told of the
            // reset here is called before that rebuild.
            if (ISyncObjectStore* store = m_client ? m_client->GetSyncObjectStore() : nullptr)
                store->ResetUserObjects(this);
            if (ChallengeSystem* challenges = m_client ? m_client->GetChallengeSystem() : nullptr)
                challenges->RefreshUserChallenges(this);
            for (const StrongPtr<IUserListener>& listener : ListenerCopy())
                listener->OnUserDataCleared(this, AERIEERROR_SUCCESS, nullptr);
        }
    }

    // File first, then working data, then rewards: whoever is told of a reward finds the new data
    // already in place.
    m_userData->Save();
    RebuildWorkingData(source);
    NotifyRewardsGiven(Member(&reply, "beintoo"));
}

// Passes the rewards a reply lists on to the user's challenges. An entry needs a challengeHash
// other than 0 and an id that reads as text; others are passed over.
void User::NotifyRewardsGiven(IValue* beintoo)
{
    IValue* given = Member(beintoo, "rewardsGiven");
    ChallengeSystem* system = m_client ? m_client->GetChallengeSystem() : nullptr;
    if (!given || !given->IsArray() || !system)
        return;
    StrongPtr<UserChallenges> challenges(system->FindUserChallenges(this));
    if (!challenges)
        return;
    for (uint32_t i = 0; i < given->Size(); ++i)
    {
        IValue* element = given->GetAt(i);
        if (!element || !element->IsObject())
            continue;
        IValue* hash = Member(element, "challengeHash");
        IValue* id = Member(element, "id");
        const uint32_t challengeHash = hash ? hash->AsUInt() : 0;
        const char* rewardId = id ? id->AsString(nullptr) : nullptr;
        if (challengeHash != 0 && rewardId)
            challenges->NotifyRewardGiven(challengeHash, std::string(rewardId).c_str());
    }
}

} // namespace Aerie
