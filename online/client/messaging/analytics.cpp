/*
 * Builds small event records and files each one with a user, or in a JSON file when there is no
 * user to take it. Both tracking calls go through Record, which picks the destination;
 * MoveUnknownEventsToUser later hands the file's list to a user and clears it. Load has to run
 * first, because recording and moving both return without effect while the file is not open.
 */
#include "online/client/messaging/analytics.h"

#include "online/client/client.h"
#include "online/client/core/device_clock.h"
#include "online/client/json/json_value.h"
#include "online/client/net/server_time.h"
#include "online/client/user/user.h"

namespace Aerie
{

namespace
{
constexpr uint32_t c_maxWaiting = 100;
const char* const c_unknown = "unknown";
} // namespace

AnalyticsSystem::AnalyticsSystem(Client* client) : m_client(client) {}

void AnalyticsSystem::Load()
{
    if (!m_file)
        m_file = m_client->CreateJsonFile(m_client->GetStoragePath("Analytics.json").c_str());
    m_file->Load();
}

uint32_t AnalyticsSystem::GetTimestamp()
{
    ServerTime* clock = m_client->GetServerTimeSystem();
    return clock != nullptr ? clock->GetServerTime() : static_cast<uint32_t>(GetDeviceTime());
}

void AnalyticsSystem::TrackEvent(const char* name, const IValue* meta, User* user)
{
    Record(name, meta, user, nullptr);
}

void AnalyticsSystem::TrackEventWithValue(const char* name, const IValue* meta, User* user, double value)
{
    Record(name, meta, user, &value);
}

void AnalyticsSystem::Record(const char* name, const IValue* meta, User* user, const double* value)
{
    if (!m_file || name == nullptr || name[0] == '\0')
        return;
    JsonValue record;
    record["evt"] = name;
    record["ts"] = GetTimestamp();
    // The pointer is tested, not the number, so a value of 0 is still recorded as "val".
    if (value != nullptr)
        record["val"] = *value;
    if (meta != nullptr && !meta->IsNull())
        record["meta"].Assign(*meta);

    StrongPtr<User> destination(user);
    if (!destination)
        destination = m_client->GetActiveUser();
    if (destination)
    {
        destination->QueueAnalyticsEvent(record);
        return;
    }
    IValue& waiting = m_file->GetDataObject()[c_unknown];
    // Whatever else a damaged file holds here counts as nothing waiting.
    if (!waiting.IsArray())
        waiting.Assign(JsonValue());
    waiting.PushBack(record);
    // Each call adds one record, so one removal holds the limit: with 100 waiting, the 101st goes
    // in at the back and the oldest leaves the front.
    if (waiting.Size() > c_maxWaiting)
        waiting.PopFront();
    m_file->Save();
}

void AnalyticsSystem::MoveUnknownEventsToUser(User* user)
{
    if (!m_file || user == nullptr)
        return;
    IValue& data = m_file->GetData();
    if (!data.IsObject() || !data.HasMember(c_unknown) || data.GetMember(c_unknown)->IsNull())
        return;
    user->QueueAnalyticsEvents(*data.GetMember(c_unknown));
    // Cleared and saved after the hand-over, so a later call or a restart does not move the same
    // events twice.
    data[c_unknown].Assign(JsonValue());
    m_file->Save();
}

} // namespace Aerie
