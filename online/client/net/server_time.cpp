#include "online/client/net/server_time.h"

#include "online/client/core/device_clock.h"
#include "online/client/json/json_value.h"
#include "online/client/net/request_queue.h"
#include "online/client/net/service_host.h"
#include "online/client/platform/platform.h"

#include <algorithm>
#include <string>

namespace Aerie
{
namespace
{
// A refresh this far from the last one, or this much drift in large steps, puts the time in doubt.
constexpr uint32_t c_jumpSeconds = 600;
constexpr int32_t c_driftLimit = 600;
// Gaps longer than this (a suspended app) add up as drift.
constexpr uint32_t c_suspendSeconds = 60;

uint32_t Now()
{
    return static_cast<uint32_t>(GetDeviceTime());
}
} // namespace

void ReadTimeData(IValue& data, uint32_t& serverTime, uint32_t& timeDifference)
{
    serverTime = 0;
    timeDifference = 0;
    if (!data.IsObject())
        return;
    if (data.HasMember("servertime"))
        serverTime = data.GetMember("servertime")->AsUInt(0);
    if (data.HasMember("timedif"))
    {
        // Stored signed; the difference is kept in wrapping unsigned arithmetic.
        IValue* difference = data.GetMember("timedif");
        timeDifference = difference->IsInt() ? static_cast<uint32_t>(difference->AsInt(0)) : difference->AsUInt(0);
    }
}

void WriteTimeData(IValue& data, uint32_t serverTime, int32_t timeDifference)
{
    *data.GetMember("servertime") = serverTime;
    *data.GetMember("timedif") = timeDifference;
}

ServerTime::ServerTime(ServiceHost* owner, ITimeFile* file) : m_owner(owner), m_file(file), m_lastLocalTime(Now()) {}

ServerTime::~ServerTime()
{
    for (ITimeProviderListener* listener : m_listeners)
        listener->Release();
}

void ServerTime::AddListener(ITimeProviderListener* listener)
{
    if (listener == nullptr || std::find(m_listeners.begin(), m_listeners.end(), listener) != m_listeners.end())
        return;
    listener->AddRef();
    m_listeners.push_back(listener);
}

void ServerTime::RemoveListener(ITimeProviderListener* listener)
{
    auto found = std::find(m_listeners.begin(), m_listeners.end(), listener);
    if (found == m_listeners.end())
        return;
    m_listeners.erase(found);
    listener->Release();
}

void ServerTime::Initialise()
{
    uint32_t serverTime = 0;
    uint32_t difference = 0;
    if (m_file && m_file->Load(serverTime, difference))
    {
        m_serverTime = serverTime;
        m_timeDifference = difference;
        m_valid = false;
        Notify(false);
    }
    Fetch();
}

void ServerTime::Fetch()
{
    if (m_fetching || m_retryCountdown > 0 || m_owner == nullptr)
        return;
    const char* universe = m_owner->GetUniverse();
    if (universe == nullptr || universe[0] == '\0')
        return;
    m_fetching = true;
    m_requestTime = Now();
    m_retryCountdown = c_fetchInterval;

    // The universe's own scheme: moving to plain http would let anyone on the path set the clock
    // that decides leagues, expiry and throttles.
    std::string url = universe;
    if (url.back() != '/')
        url += '/';
    url += "utc";
    IPlatform* platform = m_owner->GetPlatform();
    RequestQueue* queue = m_owner->GetRequestQueue();
    StrongPtr<IWebRequest> request;
    if (platform != nullptr && queue != nullptr && m_owner->IsUniverseAllowed(universe))
        request = StrongPtr<IWebRequest>::Adopt(platform->CreateWebRequest(url.c_str(), WEBREQUESTMODE_GET));
    if (!request)
    {
        // Nothing goes out: the same as a failed fetch.
        m_fetching = false;
        m_retryCountdown = c_failedFetchInterval;
        return;
    }
    request->Send(nullptr, 0);
    StrongPtr<ServerTime> self(this);
    queue->Add(request.Get(), [self](IWebRequest* finished) { self->OnReply(finished); }, nullptr);
}

void ServerTime::OnReply(IWebRequest* request)
{
    m_fetching = false;
    const uint32_t available = request != nullptr ? request->GetBytesAvailable() : 0;
    if (request == nullptr || request->GetStatus() != WEBREQUESTSTATUS_OK || available == 0)
    {
        m_retryCountdown = c_failedFetchInterval;
        return;
    }
    std::string text(available, '\0');
    JsonValue reply;
    if (request->Read(text.data(), available) != available || !reply.Parse(text.c_str()) || !reply.IsNumber())
    {
        m_retryCountdown = c_failedFetchInterval;
        return;
    }
    const uint32_t now = Now();
    const uint32_t answered = reply.AsUInt(0);
    // The service read its clock about half a round trip before the reply arrived, so its time
    // now is that much later than the value it sent.
    m_lastLocalTime = now;
    m_serverTime = answered + ((now - m_requestTime) >> 1);
    m_timeDifference = now - m_serverTime;
    m_valid = true;
    m_driftTotal = 0;
    if (m_file)
        m_file->Save(m_serverTime, static_cast<int32_t>(m_timeDifference));
    Notify(true);
}

void ServerTime::RefreshLocalClock()
{
    const uint32_t now = Now();
    const bool wasValid = m_valid;
    if (m_valid && (now < m_lastLocalTime || now - m_lastLocalTime >= c_jumpSeconds || m_driftTotal >= c_driftLimit))
    {
        m_valid = false;
        Notify(false);
    }
    const uint32_t gap = now - m_lastLocalTime;
    if (wasValid && gap > c_suspendSeconds)
        m_driftTotal = static_cast<int32_t>(static_cast<uint32_t>(m_driftTotal) + gap);
    m_lastLocalTime = now;
}

void ServerTime::Update()
{
    RefreshLocalClock();
    if (m_retryCountdown > 0)
    {
        const int32_t before = m_retryCountdown--;
        if (before > 1)
            return;
    }
    if (!m_valid)
        Fetch();
}

bool ServerTime::GetServerTime(uint32_t& seconds)
{
    RefreshLocalClock();
    seconds = m_lastLocalTime - m_timeDifference;
    return m_valid;
}

uint32_t ServerTime::GetServerTime()
{
    RefreshLocalClock();
    return m_lastLocalTime - m_timeDifference;
}

void ServerTime::Notify(bool synchronised)
{
    // A copy: listeners may add or remove listeners while they are told.
    const std::vector<ITimeProviderListener*> listeners = m_listeners;
    for (ITimeProviderListener* listener : listeners)
        listener->AddRef();
    for (ITimeProviderListener* listener : listeners)
    {
        if (synchronised)
            listener->OnServerTimeSynchronised(this);
        else
            listener->OnServerTimeInvalidated(this);
    }
    for (ITimeProviderListener* listener : listeners)
        listener->Release();
}

} // namespace Aerie
