/*
 * Turns game events into analytics messages and decides for each whether it can leave now or has
 * to wait. The public event methods ask DirectRoute for an online user id: with one, the call goes
 * straight to the API object; without one, it becomes a JSON object kept in memory and in a
 * storage file. Update drives the timers and later replays the waiting events through SendEvent,
 * once a device id and an online id are both known. The event mapping reaches the same methods
 * through the two builder classes. Initialise has to succeed first, since it creates the client,
 * the API object and the loaded state that the rest works on.
 */
#include "engine/services/providers/kontagent/analytics_service_kontagent.h"

#include "engine/core/file.h"
#include "engine/core/security_sha.h"
#include "engine/core/timing.h"
#include "engine/platform/device_properties.h"
#include "engine/platform/http_client.h"
#include "engine/platform/platform_log.h"
#include "engine/services/analytic_event_mapping.h"
#include "engine/services/providers/kontagent/analytics_queue.h"
#include "engine/services/providers/kontagent/kontagent_api.h"
#include "engine/services/providers/kontagent/kontagent_json.h"
#include "engine/services/service_configuration.h"
#include "engine/services/service_manager.h"
#include "engine/services/user.h"
#include "engine/services/user_store.h"

#include <tinyxml.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <strings.h>

namespace Plinth
{
namespace
{
// The calendar time at the first reading, moved on by the engine's clock: a run on the fixed
// frame clock sends its heartbeats at the same frames however fast the machine runs it.
long long SystemClock()
{
    // Both statics are set on the first call and together form the base, so later changes to the
    // system's calendar time do not move the result.
    static const long long s_start = static_cast<long long>(std::time(nullptr));
    static const uint64_t s_startMicroseconds = Timing::GetMachineTimeMicroseconds();
    const uint64_t now = Timing::GetMachineTimeMicroseconds();
    // The difference is unsigned: without the test, a reading below the start would wrap to a huge
    // elapsed time.
    const uint64_t elapsed = now > s_startMicroseconds ? now - s_startMicroseconds : 0;
    // Whole seconds only: 2,500,000 microseconds after a start of 1000 gives 1002.
    return s_start + static_cast<long long>(elapsed / 1000000u);
}

// Returns a reference, so SetDeviceClock replaces the function that GetTimestamp and the heartbeat
// in Update call.
AnalyticsService_Kontagent::DeviceClock& Clock()
{
    static AnalyticsService_Kontagent::DeviceClock s_clock = &SystemClock;
    return s_clock;
}

// Overrides for the API address and key. The flags are separate from the texts so that an override
// with an empty text still differs from no override.
struct RunTargets
{
    std::string m_uri;
    std::string m_key;
    bool m_uriSet = false;
    bool m_keySet = false;
};

RunTargets& Targets()
{
    static RunTargets s_targets;
    return s_targets;
}

const char* Text(const AsciiString& text)
{
    return text._GetPtr();
}

// An empty text gives a null JSON value. DirectRoute and SendEvent both put an empty object in
// place of anything that is not an object, so callers need not build one.
Json::Value ParseData(const AsciiString& text)
{
    Json::Value data;
    if (!text.IsEmpty())
        KontagentJson::Parse(text._GetPtr(), text._GetPtr() + text.GetLength(), data);
    return data;
}

// The static_cast is not checked at run time: the service registered under this provider name has
// to be an AnalyticsService_Kontagent.
AnalyticsService_Kontagent* FindService()
{
    return static_cast<AnalyticsService_Kontagent*>(
        ServiceManager::GetInstance()->GetService<IAnalyticsService>(
            AnalyticsService_Kontagent::c_providerName));
}

// The two builder kinds of the mapping: each keeps the parameters by key and asks them for their
// texts when its event is sent.
class KontagentBuilder : public IAnalyticBuilder
{
public:
    // The service is looked up once, here. A builder made before the service is registered keeps a
    // null pointer, and its Send does nothing from then on.
    KontagentBuilder() : m_service(FindService()) {}
    void AddParameter(const IAnalyticParameter* parameter) override
    {
        // A second parameter with the same key replaces the first. The pointer is stored and not
        // deleted here, so the parameter has to outlive the builder.
        if (parameter != nullptr)
            m_parameters[parameter->GetKey()] = parameter;
    }
    void GetParameterData(const Event& event, const char* key, AsciiString& out) const
    {
        // A key that was not added gives an empty text, so an event with missing parameters is
        // still sent.
        auto found = m_parameters.find(AsciiString(key));
        out = found != m_parameters.end() ? found->second->GetValue(event) : AsciiString();
    }

protected:
    AnalyticsService_Kontagent* m_service;
    std::map<AsciiString, const IAnalyticParameter*> m_parameters;
};

class AnalyticBuilder_KontagentCustom : public KontagentBuilder
{
public:
    void Send(const Event& event) override
    {
        if (m_service == nullptr)
            return;
        AsciiString name, value, level, s1, s2, s3, data;
        GetParameterData(event, "eventName", name);
        GetParameterData(event, "value", value);
        GetParameterData(event, "level", level);
        GetParameterData(event, "subType1", s1);
        GetParameterData(event, "subType2", s2);
        GetParameterData(event, "subType3", s3);
        GetParameterData(event, "additionalData", data);
        // A decimal value is sent as its whole part: "12.50" → "12", "1.2.3" → "1.2".
        const int dot = value.LastIndexOf('.');
        // LastIndexOf has to find the dot past the first character: "12" and ".5" both stay as
        // they are.
        if (dot > 0)
            value = value.Substring(0, static_cast<unsigned int>(dot));
        // The zero is the timestamp; CustomEvent replaces it with the current time.
        m_service->CustomEvent(Text(name), Text(value), Text(level), Text(s1), Text(s2), Text(s3), 0,
                               ParseData(data));
    }
};

class AnalyticBuilder_KontagentMTU : public KontagentBuilder
{
public:
    void Send(const Event& event) override
    {
        if (m_service == nullptr)
            return;
        AsciiString value, type, s1, s2, s3, data;
        GetParameterData(event, "value", value);
        GetParameterData(event, "transactionType", type);
        GetParameterData(event, "subType1", s1);
        GetParameterData(event, "subType2", s2);
        GetParameterData(event, "subType3", s3);
        GetParameterData(event, "additionalData", data);
        // Here the zero timestamp is passed on as it is, unlike in CustomEvent.
        m_service->RevenueTracking(Text(value), Text(type), Text(s1), Text(s2), Text(s3), 0, ParseData(data));
    }
};

// Lets the factory make builders by name. Each Create call allocates a new builder, which the
// caller has to own.
class AnalyticBuilderCreator_KontagentCustom : public IAnalyticBuilderCreator
{
public:
    const char* GetName() const override { return "KontagentCustom"; }
    IAnalyticBuilder* Create() const override { return new AnalyticBuilder_KontagentCustom(); }
};

class AnalyticBuilderCreator_KontagentMTU : public IAnalyticBuilderCreator
{
public:
    const char* GetName() const override { return "KontagentMTU"; }
    IAnalyticBuilder* Create() const override { return new AnalyticBuilder_KontagentMTU(); }
};

// Folds a missing property store and a missing value into an empty string, so callers can test
// with empty() alone.
std::string DeviceProperty(DeviceProperties::DevicePropertyName name)
{
    DeviceProperties::Init();
    const char* value =
        DeviceProperties::m_instance != nullptr ? DeviceProperties::m_instance->GetProperty(name) : nullptr;
    return value != nullptr ? value : "";
}

// The position of a name is the case number in SendEvent's switch, with the last one handled by
// its default. A new type has to go at the end, and the loop bound of 6 there has to grow with it.
// The names are also written into the stored file, so renaming one would make events already on
// disk unknown.
const char* const c_storedTypes[] = {"applicationAdded", "userInformation", "pageRequestAndUserLocation",
                                     "customEvent",      "revenueTracking", "thirdPartyCommClick"};
} // namespace

void AnalyticsService_Kontagent::SetDeviceClock(DeviceClock clock)
{
    // Null brings back the system clock, so Clock() holds a callable function at all times.
    Clock() = clock != nullptr ? clock : &SystemClock;
}

void AnalyticsService_Kontagent::SetRunTargets(const char* uri, const char* key)
{
    // Initialise reads these values, so a call made after it has no effect on targets already set.
    // Null withdraws an override, and the two are independent: a run may replace the address and
    // keep the build's key.
    RunTargets& targets = Targets();
    targets.m_uriSet = uri != nullptr;
    targets.m_keySet = key != nullptr;
    targets.m_uri = uri != nullptr ? uri : "";
    targets.m_key = key != nullptr ? key : "";
}

AttributionHandler* AttributionHandler::GetInstance()
{
    static AttributionHandler s_handler;
    return &s_handler;
}

void AttributionHandler::RegisterCallback(Callback callback)
{
    m_callbacks.push_back(callback);
}

// Carries the reply to the install message back to the services. A result of exactly 1 counts as
// success; it leads to the marker file being written in ApplicationAddedConfirmation.
void ApplicationAddedCallback(unsigned int /*callId*/, int result)
{
    IAnalyticsServiceAggregate* analytics =
        ServiceManager::GetInstance()->GetServiceAggregate<IAnalyticsService>();
    if (analytics != nullptr)
        analytics->ApplicationAddedConfirmation(result == 1);
}

// Passes the referral options on through the aggregate; Update picks them up from
// m_attributionOptions after its check. False means that there was no aggregate to take them.
bool AttributionReferalCallback(std::map<std::string, std::string>* options)
{
    IAnalyticsServiceAggregate* analytics =
        ServiceManager::GetInstance()->GetServiceAggregate<IAnalyticsService>();
    if (analytics == nullptr)
        return false;
    analytics->SetAttributionOptions(options);
    return true;
}

AnalyticsService_Kontagent::AnalyticsService_Kontagent()
{
    // The factory is given pointers, so the creators are statics: they outlive this service, and a
    // second instance registers the same two objects.
    static const AnalyticBuilderCreator_KontagentCustom s_custom;
    static const AnalyticBuilderCreator_KontagentMTU s_mtu;
    AnalyticBuilderFactory::GetInstance()->Register(&s_custom);
    AnalyticBuilderFactory::GetInstance()->Register(&s_mtu);
}

AnalyticsService_Kontagent::~AnalyticsService_Kontagent()
{
    // The mapping stops listening first, then the API saves its queue, then its client goes.
    m_events.reset();
    m_api.reset();
    m_client.reset();
}

const AsciiString& AnalyticsService_Kontagent::GetProviderName() const
{
    static const AsciiString s_name(c_providerName);
    return s_name;
}

bool AnalyticsService_Kontagent::Initialise()
{
    ServiceConfiguration* configuration = ServiceManager::GetInstance()->GetConfiguration();
    if (!IService::Initialise() || configuration == nullptr)
        return false;
    const TiXmlElement* provider = configuration->GetProviderConfig(c_providerName);
    // The service's element is asked for once the provider's own file is known to have been read;
    // either one missing ends in the same message and a false return.
    const TiXmlElement* element =
        provider != nullptr ? configuration->GetServiceConfig(c_providerName, "IAnalyticsService") : nullptr;
    if (element == nullptr)
    {
        PlatformLog(("Analytics: " + configuration->GetFolder() + c_providerName +
                     ".xml cannot be read or has no IAnalyticsService element; no analytics mapping")
                        .c_str());
        return false;
    }
    m_client.reset(HttpClient::CreateInstance());
    // The API object works with a raw pointer to the client, which this class owns. The client is
    // therefore made first and, in the destructor, released last.
    m_api = std::make_unique<KontagentAPI>(m_client.get());
    m_api->SetMaxQueueSize(m_maxQueueSize);
    AttributionHandler::GetInstance()->RegisterCallback(&AttributionReferalCallback);
    // The name is the same as the last argument of both ApplicationAdded calls on the API; they
    // have to change together.
    m_api->RegisterCallback(AsciiString("ApplicationAdded"),
                            KontagentAPI::Callback(&ApplicationAddedCallback));

    // Until the remote configuration names its own: the build's, then the run's.
    const TiXmlElement* api = provider->FirstChildElement("api");
    // Either attribute may be absent, in which case a null is passed on unless the run supplies a
    // value.
    const char* uri = api != nullptr ? api->Attribute("uri") : nullptr;
    const char* key = api != nullptr ? api->Attribute("key") : nullptr;
    // The c_str() pointer stays valid for the call because the string lives in a static.
    if (Targets().m_uriSet)
        uri = Targets().m_uri.c_str();
    if (Targets().m_keySet)
        key = Targets().m_key.c_str();
    m_api->SetAPITargets(uri, key);

    m_events = std::make_unique<AnalyticEventContainer>();
    m_events->Load(element);

    // This flag opens the direct route. Without the provider, m_userHandle is not fetched and
    // events go to the store.
    m_onlineProvider = ServiceManager::GetInstance()->IsProviderRegistered("Provider_Aerie");
    UserStore* users = ServiceManager::GetInstance()->GetUserStore();
    if (m_onlineProvider && users != nullptr)
        m_userHandle = users->GetUserSlotHandle(0);
    // The results of these three are not part of the return value: a missing device id or an
    // unwritable file does not stop the service, and CheckDeviceId is tried again from Update.
    CheckDeviceId();
    LoadStoredEvents();
    LoadAnalyticsState();
    return true;
}

// Any text that is not a JSON array gives an empty array, so callers can loop over the result
// without testing it. Elements that are not objects are skipped: [{"type":"customEvent"}, 3] gives
// one event.
void AnalyticsService_Kontagent::ParseStoredEvents(const std::string& text, Json::Value& out)
{
    out = Json::Value(Json::arrayValue);
    // The file ends in a zero byte.
    const size_t end = text.find('\0');
    Json::Value root;
    if (!KontagentJson::Parse(text.data(), text.data() + (end != std::string::npos ? end : text.size()),
                              root) ||
        !root.isArray())
        return;
    for (const Json::Value& event : root)
        if (event.isObject())
            out.append(event);
}

void AnalyticsService_Kontagent::LoadStoredEvents()
{
    std::string text;
    // The two lists run in step: entry i of m_storedTexts is the written form of entry i of
    // m_storedEvents. Both are cleared before reading, so a missing file leaves both empty.
    m_storedEvents.clear();
    m_storedTexts.clear();
    Json::Value events;
    if (!ReadStorageFile(c_storedEventsFile, text))
        return;
    ParseStoredEvents(text, events);
    for (Json::Value& event : events)
    {
        // The text has to be made before the move, which leaves the event without its contents.
        m_storedTexts.push_back(KontagentJson::Write(event));
        m_storedEvents.push_back(std::move(event));
    }
}

// Writes the whole list anew from the texts kept beside the events, so no event is turned into
// text a second time.
void AnalyticsService_Kontagent::WriteStoredEvents()
{
    // Room for two brackets and the closing zero byte, plus each text and a comma. Two texts of 10
    // characters reserve 25 and use 24, since the last one has no comma after it.
    size_t length = 3;
    for (const std::string& event : m_storedTexts)
        length += event.size() + 1;
    std::string text;
    text.reserve(length);
    text.push_back('[');
    for (const std::string& event : m_storedTexts)
    {
        // More than the opening bracket is there, so this is not the first event and needs a comma
        // before it.
        if (text.size() > 1)
            text.push_back(',');
        text += event;
    }
    text.push_back(']');
    text.push_back('\0');
    const bool written =
        ReplaceStorageFile(c_storedEventsFile, text.data(), static_cast<unsigned int>(text.size()));
    // The events stay in memory and the next change writes them all; one line says so.
    if (!written && !m_storedWriteFailureLogged)
        PlatformLog(
            "Kontagent: kontagent-precompiled.dat cannot be written; its events are kept until it can");
    // A successful write clears the flag, so a later series of failures is reported once again.
    m_storedWriteFailureLogged = !written;
}

// Counts this start as a session. The count is raised and saved at once, so a run that ends early
// is still counted.
bool AnalyticsService_Kontagent::LoadAnalyticsState()
{
    std::string bytes;
    if (!ReadStorageFile(c_stateFile, bytes))
    {
        // No file means a first run: the count starts at 1, and the present time becomes the
        // first-run time that the install message carries.
        m_sessionCount = 1;
        m_firstRunTime = GetTimestamp();
        return SaveAnalyticsState();
    }
    // An empty file leaves both fields as they were and is not rewritten.
    if (bytes.empty())
        return true;
    uint32_t sessions = 0;
    ParseAnalyticsState(bytes, m_firstRunTime, sessions);
    // The file holds the count up to the previous start: a stored 4 makes this session 5, and 5 is
    // written back.
    m_sessionCount = sessions + 1;
    return SaveAnalyticsState();
}

// Two 32-bit numbers, highest byte first: the first-run time, then the session count. Bytes past
// the end read as zero, so a short file is accepted: the six bytes 00 00 00 0A 00 01 give a time
// of 10 and a count of 65536.
void AnalyticsService_Kontagent::ParseAnalyticsState(const std::string& bytes, uint32_t& firstRunTime,
                                                     uint32_t& sessionCount)
{
    auto readU32 = [&bytes](size_t at)
    {
        uint32_t value = 0;
        for (size_t i = 0; i < 4; ++i)
            value = (value << 8) | (at + i < bytes.size() ? static_cast<unsigned char>(bytes[at + i]) : 0u);
        return value;
    };
    firstRunTime = readU32(0);
    sessionCount = readU32(4);
}

bool AnalyticsService_Kontagent::SaveAnalyticsState()
{
    // Has to keep the layout ParseAnalyticsState reads. The shifts 24, 16, 8 and 0 put the highest
    // byte first whatever the machine's own byte order.
    unsigned char bytes[8];
    const uint32_t values[2] = {m_firstRunTime, m_sessionCount};
    for (int v = 0; v < 2; ++v)
        for (int i = 0; i < 4; ++i)
            bytes[v * 4 + i] = static_cast<unsigned char>(values[v] >> (24 - 8 * i));
    return ReplaceStorageFile(c_stateFile, bytes, sizeof(bytes));
}

// Prefers the time service while it calls itself reliable and falls back to the device clock, so
// two calls in one run may come from different sources.
uint32_t AnalyticsService_Kontagent::GetTimestamp() const
{
    const ITimeService* time =
        ServiceManager::GetInstance()->GetService<ITimeService>(static_cast<const char*>(nullptr));
    if (time != nullptr && time->IsReliable())
        return static_cast<uint32_t>(time->GetTime());
    return static_cast<uint32_t>(Clock()());
}

// Takes the first source that gives a text and keeps it, so the id does not change later in the
// run even if a preferred source starts to answer. False means that no source has one yet, and
// callers may simply try again.
bool AnalyticsService_Kontagent::CheckDeviceId()
{
    if (!m_deviceId.empty())
        return true;
    m_deviceId = DeviceProperty(DeviceProperties::DEVICE_ID);
    // This platform leaves the property empty. The identifier kept in the documents folder, the
    // one the online client sends too, stands for it: the user store makes a new one at every
    // start, and the service would count each start as a new device with a new install.
    if (m_deviceId.empty())
        m_deviceId = DeviceProperty(DeviceProperties::EX_DEVICE_ID);
    if (m_deviceId.empty())
    {
        UserStore* users = ServiceManager::GetInstance()->GetUserStore();
        if (users != nullptr)
            m_deviceId = users->GetDeviceIdentifier();
    }
    return !m_deviceId.empty();
}

// Two lower-case digits for each byte, high half first: 0x3F becomes "3f". The previous contents
// of out are dropped.
void AnalyticsService_Kontagent::ConvertUCharToHexString(const unsigned char* bytes, unsigned int count,
                                                         std::string& out)
{
    static const char c_digits[] = "0123456789abcdef";
    out.clear();
    for (unsigned int i = 0; i < count; ++i)
    {
        out.push_back(c_digits[bytes[i] >> 4]);
        out.push_back(c_digits[bytes[i] & 15]);
    }
}

// Turns an id into a decimal number text: the first eight bytes of its SHA-256 digest are read
// lowest byte first, then halved. Null is hashed like an empty text. Changing any step would give
// existing users a different number.
void AnalyticsService_Kontagent::HashUserId(const char* id, std::string& out)
{
    unsigned char digest[32] = {};
    Security::SHA256 sha;
    sha.Begin();
    sha.HashData(reinterpret_cast<const unsigned char*>(id != nullptr ? id : ""),
                 static_cast<unsigned int>(id != nullptr ? std::strlen(id) : 0));
    sha.End(digest);
    unsigned long long value = 0;
    // Starts at byte 7 so that byte 0 ends up lowest: a digest that begins with 02 and seven zero
    // bytes gives 2, and the text "1".
    for (int i = 7; i >= 0; --i)
        value = (value << 8) | digest[i];
    // After the halving the value is below 2^63, at most 19 digits, so the text and its closing
    // zero fit.
    char text[24];
    std::snprintf(text, sizeof(text), "%llu", value >> 1);
    out = text;
}

// Gives 64 hexadecimal digits made from the advertiser id or, when that property is null, from the
// device id. With neither, out is left empty.
void AnalyticsService_Kontagent::HashAdvertiserId(std::string& out) const
{
    out.clear();
    DeviceProperties::Init();
    const char* advertiser = DeviceProperties::m_instance != nullptr
                                 ? DeviceProperties::m_instance->GetProperty(DeviceProperties::ADVERTISER_ID)
                                 : nullptr;
    std::string source;
    if (advertiser != nullptr)
        source = advertiser;
    else if (!m_deviceId.empty())
        source = m_deviceId;
    else
        return;
    unsigned char digest[32] = {};
    Security::SHA256 sha;
    sha.Begin();
    sha.HashData(reinterpret_cast<const unsigned char*>(source.data()),
                 static_cast<unsigned int>(source.size()));
    sha.End(digest);
    ConvertUCharToHexString(digest, 32, out);
}

// Joins the two remote values with a dot: "1.4" and "210" give "1.4.210". An empty result means
// that they have not arrived or are not strings; user information is held back on that sign.
std::string AnalyticsService_Kontagent::GetVersionText() const
{
    ServiceConfiguration* configuration = ServiceManager::GetInstance()->GetConfiguration();
    if (configuration == nullptr)
        return std::string();
    const Json::Value* version = configuration->GetRemoteConfig("version");
    const Json::Value* build = configuration->GetRemoteConfig("buildId");
    if (version == nullptr || build == nullptr || !version->isString() || !build->isString())
        return std::string();
    return version->asString() + "." + build->asString();
}

// The configuration and m_api are used without a test here, so both have to exist before the call.
void AnalyticsService_Kontagent::ReadRemoteSettings()
{
    ServiceConfiguration* configuration = ServiceManager::GetInstance()->GetConfiguration();
    const Json::Value* settings = configuration->GetRemoteConfig("kontagent");
    if (settings == nullptr || !settings->isObject())
        return;
    const char* uri = KontagentJson::GetString(*settings, "uri");
    const char* key = KontagentJson::GetString(*settings, "key");
    // Address and key are taken as a pair, so a configuration naming just one of them does not mix
    // with the targets in use.
    if (uri != nullptr && key != nullptr)
        m_api->SetAPITargets(uri, key);
    const Json::Value* maxQueue = KontagentJson::Find(*settings, "maxQueue");
    if (maxQueue != nullptr && maxQueue->isInt())
    {
        // The number limits two things: the API's own queue at once, and the stored events the
        // next time StoreEvent adds one.
        m_maxQueueSize = maxQueue->asInt();
        m_api->SetMaxQueueSize(m_maxQueueSize);
    }
}

void AnalyticsService_Kontagent::Update()
{
    if (!IsEnabled())
        return;
    const float frameTime = ServiceManager::GetInstance()->GetDeltaTime();
    if (m_client)
        m_client->Update();
    ServiceConfiguration* configuration = ServiceManager::GetInstance()->GetConfiguration();
    if (configuration != nullptr && configuration->HasRemoteConfig())
    {
        m_remoteAccumulator += frameTime;
        if (m_remoteAccumulator > m_remoteInterval)
        {
            // Set to zero rather than reduced by the interval: the time beyond the limit is
            // dropped, so a long frame does not cause several readings in a row.
            m_remoteAccumulator = 0.0f;
            ReadRemoteSettings();
        }
    }
    if (!m_api)
        return;
    m_api->Update(frameTime);

    m_installAccumulator += frameTime;
    if (m_installAccumulator > m_installInterval)
    {
        m_installAccumulator = 0.0f;
        if (!m_installReported)
            m_installPending = true;
        // Without a device id the request stays pending and is tried again after the next
        // interval.
        if (m_installPending && CheckDeviceId())
        {
            SendApplicationInstalled();
            m_installPending = false;
        }
    }

    // Runs once for each service object, whether or not any options were found.
    if (!m_attributionHandled)
    {
        AttributionHandler::GetInstance()->CheckForAttribution();
        // Looked at after the check, because AttributionReferalCallback is the way the options get
        // here.
        if (m_attributionOptions != nullptr)
        {
            // The map is not const because operator[] adds an empty entry for a missing key, so
            // the click carries an empty text rather than a null.
            std::map<std::string, std::string>& options = *m_attributionOptions;
            SendAttributionTrackingClick(m_api->GetApiKey().c_str(), options["utm_source"].c_str(),
                                         options["utm_medium"].c_str(), options["utm_content"].c_str());
        }
        m_attributionHandled = true;
    }

    m_userInfoAccumulator += frameTime;
    if (m_userInfoAccumulator > m_userInfoInterval)
    {
        m_userInfoAccumulator = 0.0f;
        // Sent once in a run. If no device id is known, the accumulator has already been reset and
        // the next try comes after another full interval.
        if (!m_userInformationSent && CheckDeviceId())
        {
            SendUserInformation();
            m_userInformationSent = true;
        }
    }

    const long long now = Clock()();
    if (now > m_nextPageRequest)
    {
        // Moved on even when nothing is sent, so an online id that appears later waits for the
        // next turn. The test is strict: a heartbeat at second 100 sets 130, and the next one goes
        // at 131.
        m_nextPageRequest = now + 30;
        // The heartbeat says the player is here now: kept for a later online id it would say
        // nothing true, and keeping it made an offline run's frames allocate every half-minute.
        std::string onlineId;
        if (DirectRouteUser(onlineId))
            PageRequestAndUserLocation(nullptr, nullptr, GetTimestamp(), Json::Value());
    }

    // Reached each frame while anything is stored; SendStoredEvents has its own quick way out when
    // a pass would achieve nothing.
    if (CheckDeviceId() && m_storedEvents.size() > 0)
        SendStoredEvents();
}

// Tells whether an event can go out now, and under which online id. It reads m_deviceId but does
// not look it up, so CheckDeviceId has to have succeeded before. When it returns false, onlineId
// is left untouched.
bool AnalyticsService_Kontagent::DirectRouteUser(std::string& onlineId) const
{
    if (!m_onlineProvider || m_deviceId.empty() || m_userHandle == nullptr)
        return false;
    const User* user = m_userHandle->GetUser();
    const char* id = user != nullptr ? user->GetId("aeid") : nullptr;
    if (id == nullptr || id[0] == 0)
        return false;
    onlineId = id;
    return true;
}

// Prepares what a direct call needs: the hashed user id and a copy of the data with the device and
// online ids added. When it returns false, neither output has been changed and the caller stores
// the event instead.
bool AnalyticsService_Kontagent::DirectRoute(const Json::Value& data, std::string& hashed,
                                             Json::Value& direct) const
{
    std::string onlineId;
    if (!DirectRouteUser(onlineId))
        return false;
    HashUserId(onlineId.c_str(), hashed);
    // A null or a plain number becomes an empty object here, because members are added next. A "d"
    // or "b" already in the data is overwritten.
    direct = data.isObject() ? data : Json::Value(Json::objectValue);
    direct["d"] = m_deviceId;
    direct["b"] = onlineId;
    return true;
}

// Builds the stored form of an event. The member names have to match those SendEvent reads back.
// No user id is put in, since none may be known yet; SendEvent adds the ids at replay.
void AnalyticsService_Kontagent::StoreTyped(const char* type, std::initializer_list<TextMember> texts,
                                            uint32_t timestamp, const Json::Value& data)
{
    Json::Value event(Json::objectValue);
    event["type"] = type;
    // A text member only when its text was given, the time only when there is one.
    for (const TextMember& member : texts)
        if (member.second != nullptr)
            event[member.first] = member.second;
    if (timestamp != 0)
        event["timestamp"] = Json::UInt(timestamp);
    // Kept as given, even when it is not an object; SendEvent sorts that out.
    event["additionalData"] = data;
    StoreEvent(event);
}

void AnalyticsService_Kontagent::StoreEvent(const Json::Value& event)
{
    // Both lists grow and shrink together, here and in the dropping below, because replay takes
    // the event and its text by the same index.
    m_storedEvents.push_back(event);
    m_storedTexts.push_back(KontagentJson::Write(event));
    // The new event may be of a kind that can go without the version, so the next pass has to look
    // at the list again.
    m_replayBlocked = false;
    // Without an online id nothing leaves, so the heartbeat alone would grow the file for ever.
    const size_t cap = static_cast<size_t>(m_maxQueueSize > 0 ? m_maxQueueSize : 1);
    if (m_storedEvents.size() > cap)
    {
        // A loop, because the remote configuration may have lowered the limit: with 100 events
        // stored and a new limit of 10, the next event makes 101 and 91 are dropped from the
        // front.
        while (m_storedEvents.size() > cap)
        {
            m_storedEvents.pop_front();
            m_storedTexts.pop_front();
        }
        if (!m_storedCapLogged)
        {
            m_storedCapLogged = true;
            PlatformLog("Kontagent: stored events past the queue's maximum; the oldest are dropped");
        }
    }
    // Each stored event rewrites the file, so what is in memory also survives a sudden end of the
    // run.
    WriteStoredEvents();
}

// Tries every stored event once and keeps those SendEvent refuses, in their old order. The file is
// rewritten just when something left the list.
void AnalyticsService_Kontagent::SendStoredEvents()
{
    // What stayed at the last pass waits for the version; until it comes a pass would only make
    // the same list again, every frame.
    if (m_replayBlocked && GetVersionText().empty())
        return;
    std::string onlineId;
    if (!IsEnabled() || !CheckDeviceId() || !DirectRouteUser(onlineId))
        return;
    // The online id is the same for the whole pass, so it is hashed once.
    std::string hashed;
    HashUserId(onlineId.c_str(), hashed);
    StoredEvents remaining;
    std::deque<std::string> remainingTexts;
    for (size_t i = 0; i < m_storedEvents.size(); ++i)
    {
        // One that cannot go yet stays; those behind it go on in their order.
        if (!SendEvent(m_deviceId.c_str(), onlineId.c_str(), hashed.c_str(), m_storedEvents[i]))
        {
            // Moving out of the old lists is fine, as the swap below replaces them. Their sizes do
            // not change, which the comparison after the loop relies on.
            remaining.push_back(std::move(m_storedEvents[i]));
            remainingTexts.push_back(std::move(m_storedTexts[i]));
        }
    }
    const bool changed = remaining.size() != m_storedEvents.size();
    m_storedEvents.swap(remaining);
    m_storedTexts.swap(remainingTexts);
    // Set when a pass sent nothing. With a user information event and two others stored but no
    // version, the first pass sends the two and leaves the flag clear; the next sends none and
    // sets it, and later frames return early.
    m_replayBlocked = !changed;
    if (changed)
        WriteStoredEvents();
}

// True means that the event is finished with and may leave the store, not that the server has it.
// False keeps it for a later pass.
bool AnalyticsService_Kontagent::SendEvent(const char* deviceIdText, const char* onlineId,
                                           const char* hashedUserId, const Json::Value& event)
{
    if (!IsEnabled())
        return false;
    const char* type = KontagentJson::GetString(event, "type");
    // An event without a type, or with an unknown one below, can never be sent, so it is reported
    // as finished; otherwise it would stay in the file and be tried again and again.
    if (type == nullptr)
        return true;
    int kind = -1;
    for (int i = 0; i < 6; ++i)
        if (strcasecmp(type, c_storedTypes[i]) == 0)
            kind = i;
    if (kind < 0)
        return true;
    const Json::Value* extra = KontagentJson::Find(event, "additionalData");
    // Works on a copy, because the ids added next must not end up in an event that stays stored.
    Json::Value data = extra != nullptr && extra->isObject() ? *extra : Json::Value(Json::objectValue);
    data["d"] = deviceIdText;
    data["b"] = onlineId;
    const Json::Value* stamp = KontagentJson::Find(event, "timestamp");
    // A missing or unsuitable time becomes 0, the same value StoreTyped leaves out.
    const uint32_t timestamp =
        stamp != nullptr && stamp->isUInt() ? static_cast<uint32_t>(stamp->asUInt()) : 0;
    // A text that was null when the event was stored has no member, and reads back as null here.
    auto get = [&event](const char* name) { return KontagentJson::GetString(event, name); };
    switch (kind)
    {
    case 0:
        m_api->ApplicationAdded(hashedUserId, get("advertismentTrackingTag"), get("inviteTrackingTag"),
                                timestamp, &data, "ApplicationAdded");
        break;
    case 1:
    {
        const std::string version = GetVersionText();
        // The one kind that can be refused for lack of data: it stays stored until the remote
        // configuration supplies a version.
        if (version.empty())
            return false;
        m_api->UserInformation(hashedUserId, get("country"), version.c_str(), get("deviceModel"), get("os"),
                               get("manufacturer"), get("birthYear"), get("gender"), get("friendCount"),
                               timestamp, &data, nullptr);
        break;
    }
    case 2:
        m_api->PageRequestAndUserLocation(hashedUserId, get("pageAddress"), get("ipAddress"), timestamp,
                                          &data, nullptr);
        break;
    case 3:
        m_api->CustomEvent(hashedUserId, get("eventName"), get("value"), get("level"), get("subtype1"),
                           get("subtype2"), get("subtype3"), timestamp, &data, nullptr);
        break;
    case 4:
        m_api->RevenueTracking(hashedUserId, get("value"), get("transactionType"), get("subtype1"),
                               get("subtype2"), get("subtype3"), timestamp, &data, nullptr);
        break;
    // Reached for index 5 alone, since negative kinds have returned above. The "ad" is given
    // directly; the stored trackingType is not read back.
    default:
        m_api->ThirdPartyCommunicationClick(get("attributionTarget"), hashedUserId, "ad",
                                            get("advertisingTrackingTag"), get("subtype1"), get("subtype2"),
                                            get("subtype3"), "0", timestamp, &data, nullptr);
        break;
    }
    return true;
}

void AnalyticsService_Kontagent::ApplicationAdded(const char* trackingTag, const char* inviteTag,
                                                  uint32_t timestamp, const Json::Value& data)
{
    if (!IsEnabled())
        return;
    std::string hashed;
    Json::Value direct;
    // The pattern the event methods share: either the call goes out with the ids added, or the
    // original data is stored without them.
    if (DirectRoute(data, hashed, direct))
    {
        m_api->ApplicationAdded(hashed.c_str(), trackingTag, inviteTag, timestamp, &direct,
                                "ApplicationAdded");
        return;
    }
    StoreTyped("applicationAdded",
               {{"advertismentTrackingTag", trackingTag}, {"inviteTrackingTag", inviteTag}}, timestamp, data);
}

// Differs from the other events in needing the application's version too: without it the event is
// stored even when the user is online.
void AnalyticsService_Kontagent::UserInformation(const char* deviceModel, const char* os, const char* country,
                                                 const char* manufacturer, const char* birthYear,
                                                 const char* gender, const char* friendCount,
                                                 uint32_t timestamp, const Json::Value& data)
{
    if (!IsEnabled())
        return;
    // The additions go into a copy made before the route is chosen, so a stored event keeps the
    // session count of the session it was made in, not of the one that replays it.
    Json::Value extra = data.isObject() ? data : Json::Value(Json::objectValue);
    extra["session_count"] = Json::UInt(m_sessionCount);
    if (os != nullptr)
        extra["os"] = os;
    if (deviceModel != nullptr)
        extra["dm"] = deviceModel;
    std::string hashed;
    Json::Value direct;
    const std::string version = GetVersionText();
    if (!version.empty() && DirectRoute(extra, hashed, direct))
    {
        // The API takes country and version ahead of the model and system, unlike this method's
        // own order. All are plain texts, so the compiler would not notice a swap.
        m_api->UserInformation(hashed.c_str(), country, version.c_str(), deviceModel, os, manufacturer,
                               birthYear, gender, friendCount, timestamp, &direct, nullptr);
        return;
    }
    StoreTyped("userInformation",
               {{"os", os},
                {"country", country},
                {"manufacturer", manufacturer},
                {"deviceModel", deviceModel},
                {"birthYear", birthYear},
                {"gender", gender},
                {"friendCount", friendCount}},
               timestamp, extra);
}

// The heartbeat in Update calls this after checking for an online id; the storing branch serves
// callers that do not check.
void AnalyticsService_Kontagent::PageRequestAndUserLocation(const char* pageAddress, const char* ipAddress,
                                                            uint32_t timestamp, const Json::Value& data)
{
    if (!IsEnabled())
        return;
    std::string hashed;
    Json::Value direct;
    if (DirectRoute(data, hashed, direct))
    {
        m_api->PageRequestAndUserLocation(hashed.c_str(), pageAddress, ipAddress, timestamp, &direct,
                                          nullptr);
        return;
    }
    StoreTyped("pageRequestAndUserLocation", {{"pageAddress", pageAddress}, {"ipAddress", ipAddress}},
               timestamp, data);
}

void AnalyticsService_Kontagent::CustomEvent(const char* eventName, const char* value, const char* level,
                                             const char* subtype1, const char* subtype2, const char* subtype3,
                                             uint32_t timestamp, const Json::Value& data)
{
    if (!IsEnabled())
        return;
    // Stamped before the route is chosen, so an event that has to wait keeps the time it happened.
    if (timestamp == 0)
        timestamp = GetTimestamp();
    std::string hashed;
    Json::Value direct;
    if (DirectRoute(data, hashed, direct))
    {
        m_api->CustomEvent(hashed.c_str(), eventName, value, level, subtype1, subtype2, subtype3, timestamp,
                           &direct, nullptr);
        return;
    }
    StoreTyped("customEvent",
               {{"eventName", eventName},
                {"value", value},
                {"level", level},
                {"subtype1", subtype1},
                {"subtype2", subtype2},
                {"subtype3", subtype3}},
               timestamp, data);
}

void AnalyticsService_Kontagent::RevenueTracking(const char* value, const char* transactionType,
                                                 const char* subtype1, const char* subtype2,
                                                 const char* subtype3, uint32_t timestamp,
                                                 const Json::Value& data)
{
    if (!IsEnabled())
        return;
    std::string hashed;
    Json::Value direct;
    if (DirectRoute(data, hashed, direct))
    {
        // The direct call passes the timestamp as given; a zero is not replaced here.
        m_api->RevenueTracking(hashed.c_str(), value, transactionType, subtype1, subtype2, subtype3,
                               timestamp, &direct, nullptr);
        return;
    }
    // Stored without its time: it is stamped when it is sent.
    StoreTyped("revenueTracking",
               {{"value", value},
                {"transactionType", transactionType},
                {"subtype1", subtype1},
                {"subtype2", subtype2},
                {"subtype3", subtype3}},
               0, data);
}

void AnalyticsService_Kontagent::AttributionTrackingClick(const char* target, const char* subtype1,
                                                          const char* subtype2, const char* subtype3,
                                                          const char* trackingTag, uint32_t timestamp,
                                                          const Json::Value& data)
{
    if (!IsEnabled())
        return;
    std::string hashed;
    Json::Value direct;
    if (DirectRoute(data, hashed, direct))
    {
        m_api->ThirdPartyCommunicationClick(target, hashed.c_str(), "ad", trackingTag, subtype1, subtype2,
                                            subtype3, "0", timestamp, &direct, nullptr);
        return;
    }
    // Stored without the given timestamp, which is used on the direct route alone; replay
    // therefore passes 0.
    StoreTyped("thirdPartyCommClick",
               {{"attributionTarget", target},
                {"trackingType", "ad"},
                {"advertisingTrackingTag", trackingTag},
                {"subtype1", subtype1},
                {"subtype2", subtype2},
                {"subtype3", subtype3}},
               0, data);
}

// Reports the install until it is confirmed. The flag stops repeats within this run, the marker
// file across runs; the marker is written after a good reply, so an install that was sent but not
// confirmed is sent again at the next start.
void AnalyticsService_Kontagent::SendApplicationInstalled()
{
    if (!IsEnabled())
        return;
    if (File::Exists(c_installMarker, ServiceManager::GetInstance()->GetStorageMount()))
    {
        m_installReported = true;
        return;
    }
    std::string advertiser;
    HashAdvertiserId(advertiser);
    // Carries the first-run time from the state file, so a report repeated days later still names
    // the original moment.
    ApplicationAdded(advertiser.c_str(), nullptr, m_firstRunTime, Json::Value());
    m_installReported = true;
}

// Takes the LANGUAGE property first and DEVICE_LANGUAGE when that is empty; with neither, an empty
// "Lang" is sent.
void AnalyticsService_Kontagent::SendUserInformation()
{
    if (!IsEnabled())
        return;
    std::string language = DeviceProperty(DeviceProperties::LANGUAGE);
    if (language.empty())
        language = DeviceProperty(DeviceProperties::DEVICE_LANGUAGE);
    Json::Value data(Json::objectValue);
    data["Lang"] = language;
    SendDeviceInformation(data);
}

void AnalyticsService_Kontagent::SendOpenByPush(const Json::Value& payload)
{
    if (IsEnabled())
        SendDeviceInformation(payload);
}

// Shared by the start-up report and the push report; they differ in the extra data alone.
void AnalyticsService_Kontagent::SendDeviceInformation(const Json::Value& data)
{
    const std::string name = DeviceProperty(DeviceProperties::DEVICE_NAME);
    // A version of "16.4" gives "ios_16.4".
    const std::string os = "ios_" + DeviceProperty(DeviceProperties::OS_VERSION);
    // The nulls are country, birth year, gender and friend count: StoreTyped leaves them out of a
    // stored event.
    UserInformation(name.c_str(), os.c_str(), nullptr, "apple", nullptr, nullptr, nullptr, GetTimestamp(),
                    data);
}

void AnalyticsService_Kontagent::SendAttributionTrackingClick(const char* target, const char* subtype1,
                                                              const char* subtype2, const char* subtype3)
{
    std::string advertiser;
    HashAdvertiserId(advertiser);
    // The time is one second before the first-run time that the install carries: 999 for a first
    // run at 1000. The data is the number 0, which DirectRoute or SendEvent turns into an empty
    // object.
    AttributionTrackingClick(target, subtype1, subtype2, subtype3, advertiser.c_str(),
                             static_cast<uint32_t>(m_firstRunTime - 1u), Json::Value(Json::Int(0)));
}

void AnalyticsService_Kontagent::ApplicationAddedConfirmation(bool ok)
{
    // The marker is an empty file: its existence is the whole message, and
    // SendApplicationInstalled tests for that. A failed reply writes nothing, which leaves the
    // install to be reported at the next start.
    if (ok && !ReplaceStorageFile(c_installMarker, nullptr, 0))
        PlatformLog("Kontagent: the install marker cannot be written");
}

void AnalyticsService_Kontagent::SetGlobalData(const Json::Value& value)
{
    // Before Initialise has made the API object the value is dropped, not kept for later.
    if (m_api)
        m_api->SetGlobalData(value);
}
} // namespace Plinth
