#include "engine/services/remote_configuration_cdn.h"

#include "engine/platform/http_client.h"
#include "engine/platform/http_request.h"

#include <json/json.h>

#include <cstring>

namespace Plinth
{
namespace RemoteConfigBuildSettings
{
const char* CdnBase(int index);
} // namespace RemoteConfigBuildSettings

namespace
{
struct CdnSettings
{
    bool m_overridden = false;
    std::string m_bases[2];
    int m_timeoutSeconds = 30;
    // Flipped before every use: the first resolution of a run goes to the second host.
    int m_index = 0;
};

CdnSettings& Settings()
{
    static CdnSettings s_settings;
    return s_settings;
}

std::string BaseUrl(int index)
{
    const CdnSettings& settings = Settings();
    return settings.m_overridden ? settings.m_bases[index] : RemoteConfigBuildSettings::CdnBase(index);
}

const Json::Value* CdnMember(const Json::Value& object, const char* name)
{
    return object.isObject() ? object.find(name, name + std::strlen(name)) : nullptr;
}

bool IsNumber(const Json::Value* value)
{
    return value != nullptr && (value->type() == Json::intValue || value->type() == Json::uintValue ||
                                value->type() == Json::realValue);
}
} // namespace

void RemoteConfigurationCDN::SetBaseUrls(const char* first, const char* second)
{
    CdnSettings& settings = Settings();
    settings.m_overridden = first != nullptr || second != nullptr;
    settings.m_bases[0] = first != nullptr ? first : "";
    settings.m_bases[1] = second != nullptr ? second : "";
}

void RemoteConfigurationCDN::SetTimeoutSeconds(int seconds)
{
    Settings().m_timeoutSeconds = seconds > 0 ? seconds : 30;
}

unsigned int RemoteConfigurationCDN::ClampExpire(double seconds)
{
    // Compared as a double, so a negative, fractional or huge number is bounded without a
    // conversion that could overflow.
    if (!(seconds >= 60.0))
        return 60;
    if (seconds >= 3600.0)
        return 3600;
    return static_cast<unsigned int>(seconds);
}

RemoteConfigurationCDN::RemoteConfigurationCDN() : m_client(HttpClient::CreateInstance()) {}

RemoteConfigurationCDN::~RemoteConfigurationCDN()
{
    m_payload.Clear();
    delete m_client;
}

void RemoteConfigurationCDN::Resolve(const char* address, const RemoteConfigCheckChangeDelegate& checkChange,
                                     const RemoteConfigResolvedDelegate& resolved)
{
    CdnSettings& settings = Settings();
    settings.m_index ^= 1;
    m_checkChange = checkChange;
    m_resolved = resolved;
    m_address = address != nullptr ? address : "";
    m_expiry = 0;
    m_state = State_Resolving;
    m_reported = false;
    m_payload.Clear();
    const std::string base = BaseUrl(settings.m_index);
    if (base.empty() || m_client == nullptr)
    {
        Fail();
        return;
    }
    HttpRequest request((base + m_address + "json").c_str(), Network::HttpRequestType::Get);
    request.SetRequestTimeout(settings.m_timeoutSeconds);
    request.SetResponseCallback(HttpRequest::ResponseCallback(this, &RemoteConfigurationCDN::OnHttpResponse));
    m_client->BeginRequest(request);
}

void RemoteConfigurationCDN::Fail()
{
    if (m_reported)
        return;
    m_reported = true;
    m_state = State_Failed;
    m_payload.Clear();
    m_resolved(REMOTECONFIG_FAILED, m_address.c_str(), nullptr, nullptr, nullptr, 0, 0);
}

void RemoteConfigurationCDN::OnHttpResponse(HttpRequest*, HttpResponse* response)
{
    if (m_state != State_Resolving || m_payload.IsVerifying() || m_reported)
        return;
    if (response == nullptr || response->GetResponseCode() != 200)
    {
        Fail();
        return;
    }
    std::string body;
    Json::Value envelope;
    if (!response->GetResponseAsString(body) || !RemoteConfigEnvelope::ReadConfiguration(body, envelope))
    {
        Fail();
        return;
    }
    const Json::Value* signature = CdnMember(envelope, "signature");
    const Json::Value* data = CdnMember(envelope, "data");
    const Json::Value* expire = CdnMember(envelope, "expire");
    if (signature == nullptr || !signature->isString() || data == nullptr || !data->isString() || !IsNumber(expire))
    {
        Fail();
        return;
    }
    m_expiry = static_cast<unsigned long long>(RemoteConfigNow()) + ClampExpire(expire->asDouble());
    if (!m_payload.Take(data->asString(), signature->asString()))
    {
        Fail();
        return;
    }
    if (m_payload.BeginIfChanged(m_checkChange))
        return;
    m_state = State_Unchanged;
    m_reported = true;
    m_resolved(REMOTECONFIG_UNCHANGED, m_address.c_str(), nullptr, nullptr, nullptr, 0, m_expiry);
}

void RemoteConfigurationCDN::Update()
{
    if (m_client != nullptr)
        m_client->Update();
    if (m_state != State_Resolving)
        return;
    using Progress = RemoteConfigEnvelope::SignedPayload::Progress;
    std::string text;
    const Progress progress = m_payload.Step(text);
    if (progress == Progress::Rejected)
        Fail();
    if (progress != Progress::Accepted)
        return;
    m_reported = true;
    m_resolved(REMOTECONFIG_SUCCESS, m_address.c_str(), text.c_str(), m_payload.Signature(), m_payload.Data(),
               m_payload.DataLength(), m_expiry);
}
} // namespace Plinth
