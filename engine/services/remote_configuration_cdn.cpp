#include "engine/services/remote_configuration_cdn.h"

#include "engine/core/base64.h"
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

bool Decode(const std::string& text, std::string& out, int& length)
{
    out.assign(text.size() + 1, '\0');
    const long written = Base64::Decode(text.c_str(), reinterpret_cast<unsigned char*>(out.data()),
                                        static_cast<unsigned long>(out.size()));
    if (written < 0)
        return false;
    out.resize(static_cast<size_t>(written));
    length = static_cast<int>(written);
    return true;
}

const Json::Value* Member(const Json::Value& object, const char* name)
{
    return object.find(name, name + std::strlen(name));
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
    m_verification.reset();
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
    m_verification.reset();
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
    m_verification.reset();
    m_resolved(REMOTECONFIG_FAILED, m_address.c_str(), nullptr, nullptr, nullptr, 0, 0);
}

void RemoteConfigurationCDN::OnHttpResponse(HttpRequest*, HttpResponse* response)
{
    if (m_state != State_Resolving || m_verification != nullptr || m_reported)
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
    const Json::Value* signature = Member(envelope, "signature");
    const Json::Value* data = Member(envelope, "data");
    const Json::Value* expire = Member(envelope, "expire");
    if (signature == nullptr || !signature->isString() || data == nullptr || !data->isString() || !IsNumber(expire))
    {
        Fail();
        return;
    }
    m_expiry = static_cast<unsigned long long>(RemoteConfigNow()) + ClampExpire(expire->asDouble());
    if (!Decode(data->asString(), m_data, m_dataLength) ||
        !Decode(signature->asString(), m_signature, m_signatureLength) || m_dataLength == 0 ||
        m_signatureLength != static_cast<int>(c_remoteConfigSignatureLength))
    {
        Fail();
        return;
    }
    const unsigned char* signatureBytes = reinterpret_cast<const unsigned char*>(m_signature.data());
    if (m_checkChange(signatureBytes))
    {
        m_verification = std::make_unique<RemoteConfigEnvelope::SteppedVerification>(
            signatureBytes, reinterpret_cast<const unsigned char*>(m_data.data()),
            static_cast<unsigned int>(m_dataLength));
        return;
    }
    m_state = State_Unchanged;
    m_reported = true;
    m_resolved(REMOTECONFIG_UNCHANGED, m_address.c_str(), nullptr, nullptr, nullptr, 0, m_expiry);
}

void RemoteConfigurationCDN::Update()
{
    if (m_client != nullptr)
        m_client->Update();
    if (m_state != State_Resolving || m_verification == nullptr)
        return;
    if (!m_verification->Step(500))
        return;
    const bool verified = m_verification->Verified();
    m_verification.reset();
    std::string text;
    if (!verified || !RemoteConfigEnvelope::Decrypt(reinterpret_cast<const unsigned char*>(m_data.data()),
                                                    static_cast<unsigned int>(m_dataLength), text))
    {
        Fail();
        return;
    }
    m_reported = true;
    m_resolved(REMOTECONFIG_SUCCESS, m_address.c_str(), text.c_str(),
               reinterpret_cast<const unsigned char*>(m_signature.data()),
               reinterpret_cast<const unsigned char*>(m_data.data()), m_dataLength, m_expiry);
}
} // namespace Plinth
