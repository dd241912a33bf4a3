#include "online/client/transport/service_call.h"

#include "online/client/core/device_clock.h"
#include "online/client/net/request_queue.h"
#include "online/client/net/service_host.h"
#include "online/client/platform/platform.h"
#include "online/client/transport/envelope.h"

#include <string>
#include <vector>

namespace Aerie
{
namespace
{
std::string Text(const char* text)
{
    return text != nullptr ? text : "";
}
} // namespace

// One send attempt's own copy of the call; its completion in the request queue holds it.
class ServiceCall::Attempt : public RefCounted
{
public:
    explicit Attempt(const ServiceCall& call) : m_call(call) {}
    ServiceCall m_call;
};

ServiceCall::ServiceCall(const char* service, const char* method)
    : m_service(service != nullptr ? service : ""), m_method(method != nullptr ? method : "")
{
}

ServiceCall::ServiceCall(const ServiceCall& other)
{
    CopyFrom(other);
}

ServiceCall& ServiceCall::operator=(const ServiceCall& other)
{
    if (this != &other)
        CopyFrom(other);
    return *this;
}

ServiceCall::~ServiceCall() = default;

void ServiceCall::CopyFrom(const ServiceCall& other)
{
    m_callNumber = other.m_callNumber;
    m_tag = other.m_tag;
    m_service = other.m_service;
    m_method = other.m_method;
    m_serverRetries = other.m_serverRetries;
    m_retriesLeft = other.m_retriesLeft;
    m_nextDelay = other.m_nextDelay;
    m_params = other.m_params;
    m_reply = other.m_reply;
    m_host = other.m_host;
    m_handler = other.m_handler;
    m_callback = other.m_callback;
    m_user = other.m_user;
    m_missingToken = other.m_missingToken;
    m_deviceId = other.m_deviceId;
}

void ServiceCall::AddToken(const std::string& token)
{
    if (token.empty())
        m_missingToken = true;
    m_params.PushBack(token.c_str());
}

void ServiceCall::AddText(const char* text)
{
    m_params.PushBack(text != nullptr ? text : "");
}

void ServiceCall::AddParams(const std::string& token, const char* text)
{
    AddToken(token);
    AddText(text);
}

void ServiceCall::AddParams(const std::string& token, const char* first, const char* second)
{
    AddToken(token);
    AddText(first);
    AddText(second);
}

void ServiceCall::AddParams(const std::string& token, const char* first, const char* second, const char* third)
{
    AddParams(token, first, second);
    AddText(third);
}

void ServiceCall::AddParams(const std::string& token, const char* first, const char* second, const IValue& value)
{
    AddParams(token, first, second);
    m_params.PushBack(value);
}

void ServiceCall::AddParams(const std::string& token, const char* first, const char* second, int32_t number,
                            const char* third)
{
    AddParams(token, first, second);
    m_params.PushBack(number);
    AddText(third);
}

void ServiceCall::AddParams(const std::string& token, const char* first, const char* second, const std::string& third,
                            const std::string& fourth)
{
    AddParams(token, first, second);
    m_params.PushBack(third.c_str());
    m_params.PushBack(fourth.c_str());
}

IValue* ServiceCall::GetReplyMember(const char* name) const
{
    if (!m_reply || !m_reply->IsObject() || !m_reply->HasMember(name))
        return &NullJsonValue::Instance();
    return m_reply->GetMember(name);
}

void ServiceCall::DispatchTo(ServiceHost* host, RefCounted* handler, const ServiceCallback& callback,
                             IServiceCallUser* user, int32_t tag, int32_t retries)
{
    if (host == nullptr || handler == nullptr || callback.IsEmpty())
        return;
    m_retriesLeft = retries;
    m_deviceId = Text(host->GetDeviceId());
    if (m_callNumber < 0)
        m_callNumber = host->TakeCallNumber();
    m_tag = tag;
    const char* refusal = nullptr;
    if (m_missingToken)
        refusal = "error";
    else if (user != nullptr && user->IsLocked())
        refusal = "user locked";
    if (refusal != nullptr)
    {
        // The handler stays alive through its own callback.
        StrongPtr<RefCounted> keep(handler);
        JsonValue error(refusal);
        JsonValue result;
        callback(*this, &error, &result);
        return;
    }
    Start(host, handler, callback, user);
}

void ServiceCall::Start(ServiceHost* host, RefCounted* handler, const ServiceCallback& callback,
                        IServiceCallUser* user)
{
    m_handler = handler;
    m_callback = callback;
    m_user = user;
    m_host = host;
    Send(0);
}

void ServiceCall::Send(int32_t delay)
{
    const std::string universe = Text(m_host->GetUniverse());
    const std::string buildId = Text(m_host->GetBuildId());
    if (universe.empty() || buildId.empty() || !m_host->IsServiceAvailable() ||
        !m_host->IsUniverseAllowed(universe.c_str()))
    {
        OnResponse(nullptr);
        return;
    }
    const std::string url = universe + m_service;

    EnvelopeFields fields;
    fields.m_method = m_method.c_str();
    fields.m_id = m_callNumber;
    fields.m_buildId = buildId.c_str();
    fields.m_locale = m_host->GetLocale();
    fields.m_time = m_host->GetServerTime();
    fields.m_params = &m_params;
    const std::string text = BuildEnvelopeText(fields);
    std::string body;
    if (!EncodeRequestBody(text.data(), static_cast<uint32_t>(text.size()), body))
    {
        Fail("error");
        return;
    }

    IPlatform* platform = m_host->GetPlatform();
    RequestQueue* queue = m_host->GetRequestQueue();
    StrongPtr<IWebRequest> request =
        platform != nullptr ? StrongPtr<IWebRequest>::Adopt(platform->CreateWebRequest(url.c_str(), WEBREQUESTMODE_POST))
                            : StrongPtr<IWebRequest>();
    if (!request || queue == nullptr)
    {
        OnResponse(nullptr);
        return;
    }
    request->SetRequestHeader("Content-Type", "application/x-aerie");
    StrongPtr<Attempt> attempt(new Attempt(*this));
    RequestHandler completion = [attempt](IWebRequest* finished) { attempt->m_call.OnResponse(finished); };
    const uint32_t length = static_cast<uint32_t>(body.size());
    if (delay > 0)
    {
        queue->Add(request.Get(), completion, new DelayedSend(GetDeviceTime() + delay, body.data(), length));
    }
    else
    {
        request->Send(body.data(), length);
        queue->Add(request.Get(), completion, nullptr);
    }
}

void ServiceCall::OnResponse(IWebRequest* request)
{
    const int32_t code = request != nullptr ? request->GetResponseCode() : -1;
    if (code == 503)
    {
        m_host->MarkServiceUnavailable();
        Fail("service unavailable");
        return;
    }
    if (code == 200)
    {
        const uint32_t available = request->GetBytesAvailable();
        if (request->GetStatus() != WEBREQUESTSTATUS_OK || available == 0)
        {
            Fail("error");
            return;
        }
        std::vector<uint8_t> bytes(available);
        std::string text;
        if (request->Read(bytes.data(), available) != available ||
            !DecodeReplyBody(bytes.data(), available, request->GetResponseContentType(), text))
        {
            Fail("error");
            return;
        }
        StrongPtr<JsonValue> envelope(new JsonValue);
        if (!envelope->Parse(text.c_str()) || !envelope->IsObject())
        {
            Fail("error");
            return;
        }
        m_reply = envelope;
        IValue* error = envelope->GetMember("error");
        IValue* result = envelope->GetMember("result");
        if (error->IsNull() || ApplyErrorPolicy(error))
            Complete(error, result);
        return;
    }
    if (m_retriesLeft > 0)
    {
        IPlatform* platform = m_host->GetPlatform();
        if (platform == nullptr || !platform->IsInternetAvailable())
            m_nextDelay = 1;
        const int32_t delay = m_nextDelay;
        m_nextDelay *= 2;
        --m_retriesLeft;
        Send(delay);
        return;
    }
    Fail("error");
}

bool ServiceCall::ApplyErrorPolicy(IValue* error)
{
    if (error == nullptr || error->IsNull())
        return true;
    const char* text = "error";
    if (error->IsArray() && error->Size() > 1 && error->GetAt(1)->IsString())
        text = error->GetAt(1)->AsString("error");
    const std::string word = text;
    if (word == "invalid token" || word == "user not found")
    {
        IServiceCallUser* user = m_user.Get();
        if (user != nullptr && !user->IsLocked())
            user->ClearAuthToken();
        return true;
    }
    if (word == "retry")
    {
        if (m_serverRetries != 0)
            return true;
        const int32_t delay = GetReplyMember("delay")->AsInt(0);
        ++m_serverRetries;
        Send(delay > 0 ? delay : 0);
        return false;
    }
    if (word == "regenerate deviceid")
    {
        if (m_deviceId == Text(m_host->GetDeviceId()))
            m_host->NotifyRegenerateDeviceIdRequested();
        return true;
    }
    return true;
}

void ServiceCall::Complete(IValue* error, IValue* result)
{
    // The handler's reference is this copy's: keep it through the callback, which may drop others.
    StrongPtr<RefCounted> handler = m_handler;
    ServiceCallback callback = m_callback;
    callback(*this, error, result);
}

void ServiceCall::Fail(const char* text)
{
    JsonValue error(text);
    JsonValue result;
    Complete(&error, &result);
}

} // namespace Aerie
