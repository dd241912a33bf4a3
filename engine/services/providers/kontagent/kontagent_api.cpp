/*
 * Turns analytics operations into calls owned by an AnalyticsQueue and carries them, one request
 * in flight at a time, to an HTTP server. An operation fills a call and hands it to the queue;
 * Update takes the front one and gives it to Send, which checks it, builds the URL and locks it as
 * m_inFlight. RestResponseCallback ends that flight: it removes the call or returns it to the
 * front. Outcomes reach the game through callbacks looked up by name, since a name can be stored
 * with a call. The constructor also reads calls from an older JSON file, so storage must be ready
 * before an object is made.
 */
#include "engine/services/providers/kontagent/kontagent_api.h"

#include "engine/core/base64.h"
#include "engine/platform/http_client.h"
#include "engine/platform/http_request.h"
#include "engine/platform/platform_log.h"
#include "engine/platform/reachability.h"
#include "engine/services/providers/kontagent/kontagent_json.h"

#include <cstdio>
#include <cstring>
#include <strings.h>

namespace Plinth
{
namespace
{
void LogCall(const char* what, const AnalyticsCall* call)
{
    // The URL carries the key and the player's ids: the type and the id name a call in the log.
    char line[160];
    // The type may come from a file and be no real type, so at most three characters of it are
    // printed.
    std::snprintf(line, sizeof(line), "Kontagent: %s call %u of type %.3s", what, call->GetCallID(),
                  call->GetCallType());
    PlatformLog(line);
}

bool IsLoopbackHost(const char* host)
{
    // 127.a.b.c, each part a decimal number up to 255, then the end, a port or a path.
    if (std::strncmp(host, "127.", 4) != 0)
        return false;
    const char* c = host + 4;
    for (int part = 0; part < 3; ++part)
    {
        int value = 0;
        int digits = 0;
        // Stopping after four digits keeps value at 9999 or less, so a long run of digits cannot
        // overflow it; four digits are then rejected below, as is an empty part.
        while (*c >= '0' && *c <= '9' && digits < 4)
        {
            value = value * 10 + (*c - '0');
            ++digits;
            ++c;
        }
        if (digits == 0 || digits > 3 || value > 255)
            return false;
        if (part < 2)
        {
            if (*c != '.')
                return false;
            ++c;
        }
    }
    return *c == 0 || *c == ':' || *c == '/';
}

// A refusal that no number of retries will change; 408 and 429 ask to come back later.
bool IsRefusedForGood(int code)
{
    // For example 400 and 404 give true. 500, 503, and the 0 that stands for a failed transfer
    // give false, so those calls are tried again.
    return code >= 400 && code < 500 && code != 408 && code != 429;
}
} // namespace

void UpdateJson(Json::Value& target, const Json::Value& source)
{
    if (!target.isObject() || !source.isObject())
        return;
    for (const std::string& name : source.getMemberNames())
    {
        const Json::Value& from = source[name];
        // Indexing a missing name creates it as null, so a missing member and a null one take the
        // same branch below.
        Json::Value& to = target[name];
        if (to.isNull())
            to = from;
        else if (to.isObject())
            UpdateJson(to, from);
    }
}

// The client is kept as a plain pointer and not deleted here, so the caller must keep it alive
// while calls are sent.
KontagentAPI::KontagentAPI(HttpClient* client) : m_client(client)
{
    Load();
}

KontagentAPI::~KontagentAPI()
{
    // A call still waiting for its answer has left the queue's waiting order. It must go back
    // before the queue is destroyed, so that the next run can send it again; its callback is not
    // told.
    if (m_inFlight != nullptr)
    {
        m_inFlight->Unlock();
        m_queue->EnqueueFront(m_inFlight);
        m_inFlight = nullptr;
    }
    // The queue saves what is dirty as it goes.
    m_queue.reset();
}

void KontagentAPI::Load()
{
    // An existing queue is kept, as pointers to its calls, m_inFlight among them, may be in use.
    if (!m_queue)
    {
        m_queue = std::make_unique<AnalyticsQueue>("kontagent");
        m_queue->SetMaxQueueSize(m_maxQueueSize);
    }
    LoadLegacyQueueFile();
}

bool KontagentAPI::IsAllowedBaseUri(const char* uri)
{
    if (uri == nullptr)
        return false;
    if (strncasecmp(uri, "https://", 8) == 0)
        return uri[8] != 0 && uri[8] != '/';
    if (strncasecmp(uri, "http://", 7) == 0)
        return IsLoopbackHost(uri + 7);
    return false;
}

void KontagentAPI::SetAPITargets(const char* uri, const char* key)
{
    // Null counts as an empty string for both values. An empty key makes HasUsableTargets false,
    // so Update dispatches nothing while it goes on saving.
    const std::string newUri = uri != nullptr ? uri : "";
    const bool changed = newUri != m_baseUri;
    m_baseUri = newUri;
    m_apiKey = key != nullptr ? key : "";
    m_uriAllowed = IsAllowedBaseUri(m_baseUri.c_str());
    // Only a changed URI is logged, so setting the same refused one again does not repeat the
    // message. An empty one is refused silently.
    if (changed && !m_baseUri.empty() && !m_uriAllowed)
        PlatformLog("Kontagent: the base URI is neither https nor http to 127.0.0.0/8; nothing is sent");
}

void KontagentAPI::SetGlobalData(const Json::Value& data)
{
    // The value is copied, so the caller's may go away. A null value clears the global data.
    m_globalData.reset();
    if (!data.isNull())
        m_globalData = std::make_unique<Json::Value>(data);
}

void KontagentAPI::SetMaxQueueSize(int size)
{
    // Remembered as well as passed on, because Load gives this size to a queue it creates.
    m_maxQueueSize = size;
    if (m_queue)
        m_queue->SetMaxQueueSize(size);
}

void KontagentAPI::RegisterCallback(const AsciiString& name, const Callback& callback)
{
    // A second registration under the same name replaces the first.
    m_callbacks[name] = callback;
}

KontagentAPI::Callback KontagentAPI::LookupCallback(const AsciiString& name) const
{
    auto found = m_callbacks.find(name);
    return found != m_callbacks.end() ? found->second : Callback();
}

void KontagentAPI::TriggerCallback(AnalyticsCall* call, int result)
{
    // A call without a callback name has nobody to tell. A name that is not registered, perhaps
    // because the call was queued in an earlier run, is passed over in the same way.
    if (call == nullptr || call->GetCallbackName()[0] == 0)
        return;
    // This is a copy, so a callback may register another under its own name while it runs.
    Callback callback = LookupCallback(AsciiString(call->GetCallbackName()));
    if (!callback.IsEmpty())
        callback(call->GetCallID(), result);
}

void KontagentAPI::Update(float frameTime)
{
    if (HasUsableTargets())
    {
        // The accumulator starts at a full interval, so the first update with usable targets
        // dispatches at once.
        m_dispatchAccumulator += frameTime;
        if (m_dispatchAccumulator >= m_dispatchInterval)
        {
            // Set to zero rather than reduced by the interval, so a long frame brings no burst:
            // after 5 seconds in one frame one call goes, not five. With frames of 0.4 the next
            // dispatch comes at 1.2. It is also reset when a call is in flight and nothing can be
            // sent.
            m_dispatchAccumulator = 0.0f;
            if (m_inFlight == nullptr)
                Send(m_queue->Dequeue());
        }
    }
    // Saving waits for no key: calls made before one arrives survive the run.
    const bool saved = m_queue->Update(frameTime);
    // The old file is emptied only after the queue reports its calls saved; emptying it earlier
    // would lose them if the process ended in between. If emptying fails, the flag stays set and a
    // later update tries again.
    if (m_legacyRead && saved)
    {
        if (ReplaceStorageFile(c_legacyFile, nullptr, 0))
            m_legacyRead = false;
    }
}

void KontagentAPI::PutBack(AnalyticsCall* call)
{
    // The call is back in the queue before its callback runs, so a callback that makes new calls
    // finds the queue complete.
    m_queue->EnqueueFront(call);
    TriggerCallback(call, 0);
}

// Takes a call that is out of the waiting order and must leave it in one of three states: back in
// the queue, removed, or in flight. Nothing may be in flight on entry, as m_inFlight would be
// overwritten; Update and SendPriority both check that first.
void KontagentAPI::Send(AnalyticsCall* call)
{
    if (call == nullptr)
        return;
    // Without a timestamp the call cannot be sent yet. It goes to the back, so it does not hold up
    // those behind it.
    if (!call->ApplyTimestamp())
    {
        m_queue->Enqueue(call);
        return;
    }
    if (!call->HasAppTargetKey())
    {
        // Update does not come here without a key, but SendPriority does. The call waits at the
        // front and its callback hears nothing, as no attempt was made.
        if (m_apiKey.empty())
        {
            m_queue->EnqueueFront(call);
            return;
        }
        // A call that brought its own target key keeps it; only one without takes the key of this
        // object.
        call->SetAppTargetKey(m_apiKey.c_str());
    }
    // What a file says becomes part of the request path only when it has the form a key and a
    // type have.
    if (!AnalyticsCall::IsValidAppTargetKey(call->GetAppTargetKey()) ||
        !AnalyticsCall::IsValidCallType(call->GetCallType()))
    {
        // Logged before the removal, because the message reads the call. No callback is triggered
        // for a call dropped here.
        LogCall("dropped, its key or type cannot name a request path:", call);
        m_queue->RemoveCall(call);
        return;
    }
    // SendPriority does not look at the URI either, so it is checked again here. This counts as a
    // failed attempt: the callback hears 0.
    if (!m_uriAllowed || Reachability::ReachabilityForInternetConnection() == Reachability::NotReachable)
    {
        PutBack(call);
        return;
    }
    std::string url = m_baseUri;
    // back() needs a string that is not empty, which an allowed URI always is.
    if (url.back() != '/')
        url += '/';
    url += call->BuildCallURL();
    HttpRequest request(url.c_str(), Network::HttpRequestType::Get);
    // An answer kept by the URL cache would mark a call accepted that never left.
    request.AddHeader("Cache-Control: no-store");
    // The initial -1 leaves the client's own timeout in place.
    if (m_requestTimeout >= 0)
        request.SetRequestTimeout(m_requestTimeout);
    request.SetResponseCallback(HttpRequest::ResponseCallback(this, &KontagentAPI::RestResponseCallback));
    // The call is recorded and locked before the request begins, so that the answer finds it
    // however early it comes.
    m_inFlight = call;
    call->Lock();
    m_queue->SetCallInFlight(call);
    m_client->BeginRequest(request);
}

void KontagentAPI::SendPriority(AnalyticsCall* call)
{
    // With a request under way the call becomes the next to go, unless the one in flight fails and
    // is put ahead of it. Otherwise it leaves at once, without waiting for the dispatch interval.
    if (m_inFlight != nullptr)
        m_queue->EnqueueFront(call);
    else
        Send(call);
}

void KontagentAPI::RestResponseCallback(HttpRequest* /*request*/, HttpResponse* response)
{
    AnalyticsCall* call = m_inFlight;
    // An answer may arrive after its flight was already ended; it is ignored.
    if (call == nullptr)
        return;
    // Cleared before any callback runs: a callback that calls SendPriority can then send straight
    // away, and the steps below work on the local pointer alone.
    m_inFlight = nullptr;
    call->Unlock();
    // A transfer that failed has no response, or one with code 0: not accepted either way.
    const int code = response != nullptr ? response->GetResponseCode() : 0;
    if (code == 200)
    {
        // The callback comes before the removal because it reads the name and the id from the
        // call.
        TriggerCallback(call, 1);
        m_queue->RemoveCall(call);
        return;
    }
    if (IsRefusedForGood(code))
    {
        ++m_refusedCount;
        char what[64];
        std::snprintf(what, sizeof(what), "refused for good (%d) and dropped:", code);
        LogCall(what, call);
        TriggerCallback(call, 0);
        m_queue->RemoveCall(call);
        return;
    }
    PutBack(call);
}

// Gives false when there is nothing to send, and then the data parameter is left out. With both
// values present the call's own members win over the global ones.
bool KontagentAPI::JsonEncodeAdditionalData(const Json::Value* data, std::string& out) const
{
    const bool global = m_globalData != nullptr && !m_globalData->isNull();
    // Only a merge needs a value of its own; otherwise the chosen one is written as it is.
    Json::Value merged;
    const Json::Value* chosen = data;
    if (global && data != nullptr)
    {
        // The merge works on a copy, as the caller's data is const. Data that is not an object,
        // such as an array, is not merged and is sent as it stands.
        merged = *data;
        UpdateJson(merged, *m_globalData);
        chosen = &merged;
    }
    else if (global)
        chosen = m_globalData.get();
    if (chosen == nullptr || chosen->isNull())
        return false;
    const std::string text = KontagentJson::Write(*chosen);
    // The buffer gets the size the encoder asks for and is then cut back at the terminator: the 9
    // bytes of {"a":"b"} end as 12 characters.
    out.resize(Base64::GetRequiredEncodeBufferSize(text.size()));
    if (!Base64::Encode(reinterpret_cast<const unsigned char*>(text.data()), text.size(), out.data(),
                        out.size()))
        return false;
    out.resize(std::strlen(out.c_str()));
    return true;
}

const char* KontagentAPI::EncodeData(const Json::Value* data)
{
    // The pointer leads into m_encodedData and holds only until the next EncodeData, so it must be
    // used up in the same statement, as the operations do.
    return JsonEncodeAdditionalData(data, m_encodedData) ? m_encodedData.c_str() : nullptr;
}

AnalyticsCall* KontagentAPI::MakeCall(const char* type, uint32_t timestamp, const char* callbackName,
                                      const char* target)
{
    // The call belongs to the queue but does not wait in it until Enqueue or SendPriority. A
    // timestamp of 0 is filled in by Send.
    return m_queue->CreateCall(type, timestamp, callbackName, target, nullptr, 0);
}

unsigned int KontagentAPI::ApplicationAdded(const char* userId, const char* trackingTag,
                                            const char* inviteTag, uint32_t timestamp,
                                            const Json::Value* data, const char* callbackName)
{
    AnalyticsCall* call = MakeCall("apa", timestamp, callbackName, nullptr);
    // The number is the count of name and value pairs that follow and must change with them: here
    // four names and four values. A null value leaves its parameter out of the request.
    call->SetCallParametersByArray(4, "s", userId, "u", inviteTag, "su", trackingTag, "data",
                                   EncodeData(data));
    m_queue->Enqueue(call);
    return call->GetCallID();
}

unsigned int KontagentAPI::UserInformation(const char* userId, const char* country, const char* version,
                                           const char* deviceModel, const char* os, const char* manufacturer,
                                           const char* /*birthYear*/, const char* /*gender*/,
                                           const char* /*friendCount*/, uint32_t timestamp,
                                           const Json::Value* data, const char* callbackName)
{
    // Birth year, gender and friend count are accepted for the callers' sake but never put into
    // the call.
    AnalyticsCall* call = MakeCall("cpu", timestamp, callbackName, nullptr);
    call->SetCallParametersByArray(7, "s", userId, "lc", country, "v_maj", version, "d", deviceModel, "os",
                                   os, "m", manufacturer, "data", EncodeData(data));
    m_queue->Enqueue(call);
    return call->GetCallID();
}

unsigned int KontagentAPI::PageRequestAndUserLocation(const char* userId, const char* pageAddress,
                                                      const char* ipAddress, uint32_t timestamp,
                                                      const Json::Value* data, const char* callbackName)
{
    AnalyticsCall* call = MakeCall("pgr", timestamp, callbackName, nullptr);
    call->SetCallParametersByArray(4, "s", userId, "u", pageAddress, "ip", ipAddress, "data",
                                   EncodeData(data));
    m_queue->Enqueue(call);
    return call->GetCallID();
}

unsigned int KontagentAPI::RevenueTracking(const char* userId, const char* value, const char* transactionType,
                                           const char* subtype1, const char* subtype2, const char* subtype3,
                                           uint32_t timestamp, const Json::Value* data,
                                           const char* callbackName)
{
    AnalyticsCall* call = MakeCall("mtu", timestamp, callbackName, nullptr);
    call->SetCallParametersByArray(7, "s", userId, "v", value, "tu", transactionType, "st1", subtype1, "st2",
                                   subtype2, "st3", subtype3, "data", EncodeData(data));
    m_queue->Enqueue(call);
    return call->GetCallID();
}

unsigned int KontagentAPI::CustomEvent(const char* userId, const char* name, const char* value,
                                       const char* level, const char* subtype1, const char* subtype2,
                                       const char* subtype3, uint32_t timestamp, const Json::Value* data,
                                       const char* callbackName)
{
    AnalyticsCall* call = MakeCall("evt", timestamp, callbackName, nullptr);
    call->SetCallParametersByArray(8, "s", userId, "n", name, "v", value, "l", level, "st1", subtype1, "st2",
                                   subtype2, "st3", subtype3, "data", EncodeData(data));
    m_queue->Enqueue(call);
    return call->GetCallID();
}

unsigned int KontagentAPI::ThirdPartyCommunicationClick(const char* target, const char* /*userId*/,
                                                        const char* trackingType, const char* trackingTag,
                                                        const char* subtype1, const char* subtype2,
                                                        const char* subtype3, const char* c,
                                                        uint32_t timestamp, const Json::Value* data,
                                                        const char* callbackName)
{
    // The target becomes the call's own key in the request path; a null target falls back to the
    // key of this object. The user id is not sent.
    AnalyticsCall* call = MakeCall("ucc", timestamp, callbackName, target);
    call->SetCallParametersByArray(8, "tu", trackingType != nullptr ? trackingType : "ad", "i", "0", "su",
                                   trackingTag, "st1", subtype1, "st2", subtype2, "st3", subtype3, "c", c,
                                   "data", EncodeData(data));
    SendPriority(call);
    return call->GetCallID();
}

void KontagentAPI::LoadLegacyQueueFile()
{
    std::string text;
    if (!ReadStorageFile(c_legacyFile, text) || text.empty())
        return;
    // Set before parsing, so that a file whose text cannot be parsed is also emptied after the
    // next save instead of being read at every start.
    m_legacyRead = true;
    Json::Value root;
    if (!KontagentJson::Parse(text.data(), text.data() + text.size(), root) || !root.isArray())
        return;
    for (const Json::Value& element : root)
    {
        if (element.isNull())
            continue;
        // Elements are queued in file order. One without a callType yields null here and adds no
        // call.
        m_queue->Enqueue(CreateCallFromLegacyJsonFormat(element));
    }
}

AnalyticsCall* KontagentAPI::CreateCallFromLegacyJsonFormat(const Json::Value& object)
{
    const char* type = KontagentJson::GetString(object, "callType");
    if (type == nullptr)
        return nullptr;
    const Json::Value* stamp = KontagentJson::Find(object, "timestamp");
    // A timestamp that is missing, negative or too large for 32 bits becomes 0, which Send
    // replaces with the current time.
    const uint32_t timestamp =
        stamp != nullptr && stamp->isUInt() ? static_cast<uint32_t>(stamp->asUInt()) : 0;
    AnalyticsCall* call =
        m_queue->CreateCall(type, timestamp, KontagentJson::GetString(object, "callbackName"),
                            KontagentJson::GetString(object, "apiTargetKey"), nullptr, 0);
    const Json::Value* parameters = KontagentJson::Find(object, "parameters");
    if (parameters != nullptr && parameters->isObject())
    {
        for (const std::string& name : parameters->getMemberNames())
        {
            const Json::Value& value = (*parameters)[name];
            // Only strings are taken over: from {"n":"old 1","x":3} the call gets n and not x.
            if (value.isString())
                call->SetCallParameter(name.c_str(), value.asCString());
        }
    }
    return call;
}
} // namespace Plinth
