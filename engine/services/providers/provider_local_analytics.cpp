/*
 * Records analytics calls as lines of JSON in memory and writes them to a size-limited log when
 * the game resigns active. Lines come by two routes: direct service calls go through Record, while
 * events mapped in the configuration reach LocalBuilder, whose Send finds the current provider and
 * calls RecordTexts. Both frame their line with BeginLine and EndLine and add it to one pending
 * buffer. Flush hands that buffer to Append, which moves a full log aside first, and then empties
 * it. Initialise sets up the provider slot and the builder creators before loading the mapping;
 * the destructor stops the mapping before removing them.
 */
#include "engine/services/providers/provider_local_analytics.h"

#include "engine/core/event.h"
#include "engine/core/file.h"
#include "engine/core/file_manager.h"
#include "engine/platform/app_events.h"
#include "engine/platform/platform_log.h"
#include "engine/services/analytic_event_mapping.h"
#include "engine/services/service_configuration.h"
#include "engine/services/service_manager.h"

#include <json/json.h>

#include <cstdio>
#include <cstring>

#include <map>
#include <memory>
#include <sstream>
#include <vector>

namespace Plinth
{
namespace
{
// The link from the builders to the provider, which they are not handed when created. It is null
// until a provider with its service switched on initialises, and again once that provider is
// destroyed.
Provider_LocalAnalytics*& CurrentSlot()
{
    static Provider_LocalAnalytics* s_current = nullptr;
    return s_current;
}

// The keys each builder kind reads, in the order its line lists them (a compact JSON writer's).
const char* const c_customKeys[] = {"additionalData", "eventName", "level", "subType1", "subType2", "subType3",
                                    "value"};
const char* const c_transactionKeys[] = {"additionalData", "subType1", "subType2", "subType3", "transactionType",
                                         "value"};
// Sizes the fixed arrays in LocalBuilder. The custom kind fills all 7 places and the transaction
// kind uses 6; the static_assert there stops a longer key list at compile time.
constexpr size_t c_maxKeys = 7;

// Only the keys the kind reads matter, so each keeps the last parameter handed over under it: a
// dispatch allocates nothing but the builder.
class LocalBuilder : public IAnalyticBuilder
{
public:
    // Taking the array by reference lets N be deduced, 7 or 6 for the two lists here. Only the
    // pointer is kept, so the key list must outlive the builder, as the constants above do.
    template <size_t N>
    LocalBuilder(const char* type, const char* const (&keys)[N]) : m_type(type), m_keys(keys), m_count(N)
    {
        static_assert(N <= c_maxKeys);
    }

    // A null parameter or a key outside the list is ignored. The pointer is stored without taking
    // ownership, so the parameter must still exist when Send reads it.
    void AddParameter(const IAnalyticParameter* parameter) override
    {
        if (parameter == nullptr)
            return;
        const AsciiString& key = parameter->GetKey();
        for (size_t i = 0; i < m_count; ++i)
        {
            if (std::strcmp(key._GetPtr(), m_keys[i]) == 0)
            {
                m_parameters[i] = parameter;
                return;
            }
        }
    }

    // Reads the values from the event only now, so one set of parameters can serve many events.
    // With no current provider the event is dropped.
    void Send(const Event& event) override
    {
        Provider_LocalAnalytics* provider = Provider_LocalAnalytics::GetCurrent();
        if (provider == nullptr)
            return;
        // A key without a parameter keeps its empty string, so it appears in the line as ""
        // instead of being left out, and lines of one kind always have the same keys.
        AsciiString values[c_maxKeys];
        for (size_t i = 0; i < m_count; ++i)
        {
            if (m_parameters[i] != nullptr)
                values[i] = m_parameters[i]->GetValue(event);
        }
        provider->RecordTexts(m_type, m_keys, values, m_count);
    }

private:
    const char* m_type;
    const char* const* m_keys;
    size_t m_count;
    const IAnalyticParameter* m_parameters[c_maxKeys] = {};
};

class CustomCreator : public IAnalyticBuilderCreator
{
public:
    const char* GetName() const override { return "LocalCustom"; }
    IAnalyticBuilder* Create() const override { return new LocalBuilder("LocalCustom", c_customKeys); }
};

class TransactionCreator : public IAnalyticBuilderCreator
{
public:
    const char* GetName() const override { return "LocalTransaction"; }
    IAnalyticBuilder* Create() const override { return new LocalBuilder("LocalTransaction", c_transactionKeys); }
};

// Registered and unregistered by address, so these objects must be the same ones both times and
// must outlast the registration.
const CustomCreator s_customCreator;
const TransactionCreator s_transactionCreator;

Json::StreamWriter& LineWriter()
{
    static std::unique_ptr<Json::StreamWriter> s_writer = []
    {
        Json::StreamWriterBuilder builder;
        // An empty indentation makes the writer put everything on one line; line breaks inside a
        // value would split one record over several log lines.
        builder["indentation"] = "";
        return std::unique_ptr<Json::StreamWriter>(builder.newStreamWriter());
    }();
    return *s_writer;
}

// Without a time service the time is 0, so early calls are still recorded.
uint64_t ServiceTime()
{
    ITimeService* time = ServiceManager::GetInstance()->GetService<ITimeService>(static_cast<const char*>(nullptr));
    return time != nullptr ? time->GetTime() : 0;
}

// Empty text counts as written without calling the file.
bool WriteWhole(IFile* file, const std::string& text)
{
    return text.empty() || file->Write(text.data(), static_cast<unsigned int>(text.size()));
}
} // namespace

// The service: each operation one line.

const AsciiString& LocalAnalyticsService::GetProviderName() const
{
    static const AsciiString s_name(Provider_LocalAnalytics::GetStaticProviderName());
    return s_name;
}

void LocalAnalyticsService::SendApplicationInstalled()
{
    // An explicit empty object is written as {}, where a default Json::Value would be written as
    // null; "values" is thus an object here too.
    m_provider->Record("SendApplicationInstalled", Json::Value(Json::objectValue));
}

void LocalAnalyticsService::SendApplicationUninstalled()
{
    m_provider->Record("SendApplicationUninstalled", Json::Value(Json::objectValue));
}

void LocalAnalyticsService::SendUserInformation()
{
    m_provider->Record("SendUserInformation", Json::Value(Json::objectValue));
}

void LocalAnalyticsService::SendAttributionTrackingClick(const char* target, const char* provider,
                                                         const char* kind, const char* content)
{
    Json::Value values(Json::objectValue);
    // Json::Value cannot be built from a null char pointer, so each missing text becomes an empty
    // string.
    values["target"] = target != nullptr ? target : "";
    values["provider"] = provider != nullptr ? provider : "";
    values["kind"] = kind != nullptr ? kind : "";
    values["content"] = content != nullptr ? content : "";
    m_provider->Record("SendAttributionTrackingClick", values);
}

void LocalAnalyticsService::SendOpenByPush(const Json::Value& data)
{
    Json::Value values(Json::objectValue);
    values["data"] = data;
    m_provider->Record("SendOpenByPush", values);
}

void LocalAnalyticsService::ApplicationAddedConfirmation(bool added)
{
    Json::Value values(Json::objectValue);
    values["added"] = added;
    m_provider->Record("ApplicationAddedConfirmation", values);
}

void LocalAnalyticsService::SetAttributionOptions(std::map<std::string, std::string>* options)
{
    Json::Value values(Json::objectValue);
    // A null map gives the same line as an empty one, with {} as its values.
    if (options != nullptr)
    {
        for (const auto& [key, value] : *options)
            values[key] = value;
    }
    m_provider->Record("SetAttributionOptions", values);
}

void LocalAnalyticsService::SetGlobalData(const Json::Value& data)
{
    Json::Value values(Json::objectValue);
    values["data"] = data;
    m_provider->Record("SetGlobalData", values);
}

// The provider.

Provider_LocalAnalytics::Provider_LocalAnalytics(ServiceManagerBackend* backend) : m_backend(backend) {}

Provider_LocalAnalytics::~Provider_LocalAnalytics()
{
    if (m_listening)
        AppEvents::GetInstance()->OnResignActive.Remove(
            Delegate<void()>(this, &Provider_LocalAnalytics::ApplicationResignedActive));
    // The mapping stops listening before the service and the builders go.
    m_events.reset();
    if (m_service)
        m_backend->RemoveService<IAnalyticsService>(m_service.get());
    // A provider whose service was switched off never took the slot or registered the creators, so
    // it must not remove those of another provider.
    if (CurrentSlot() == this)
    {
        CurrentSlot() = nullptr;
        AnalyticBuilderFactory::GetInstance()->Unregister(&s_customCreator);
        AnalyticBuilderFactory::GetInstance()->Unregister(&s_transactionCreator);
    }
}

Provider_LocalAnalytics* Provider_LocalAnalytics::GetCurrent()
{
    return CurrentSlot();
}

bool Provider_LocalAnalytics::Initialise()
{
    // A second call on a running provider changes nothing, which keeps the creators, the service
    // and the listener from being added twice.
    if (m_service)
        return true;
    m_service = std::make_unique<LocalAnalyticsService>(this);
    if (!m_service->Initialise())
    {
        // Switched off in its file: no mapping and no service, but the provider stands.
        m_service.reset();
        return true;
    }
    // The slot and the creators come before LoadMapping, so they are in place for the builders
    // from the moment the mapping is loaded.
    CurrentSlot() = this;
    AnalyticBuilderFactory::GetInstance()->Register(&s_customCreator);
    AnalyticBuilderFactory::GetInstance()->Register(&s_transactionCreator);
    LoadMapping();
    m_backend->AddService<IAnalyticsService>(m_service.get());
    m_service->SetInitialised(true);
    AppEvents::GetInstance()->OnResignActive.Add(
        Delegate<void()>(this, &Provider_LocalAnalytics::ApplicationResignedActive));
    m_listening = true;
    return true;
}

void Provider_LocalAnalytics::LoadMapping()
{
    // The container exists even when no element is found. It then maps no events, but direct calls
    // on the service are still recorded.
    m_events = std::make_unique<AnalyticEventContainer>();
    ServiceConfiguration* configuration = ServiceManager::GetInstance()->GetConfiguration();
    const TiXmlElement* element =
        configuration != nullptr ? configuration->GetServiceConfig(GetStaticProviderName(), "IAnalyticsService")
                                 : nullptr;
    if (element == nullptr)
    {
        const std::string folder = configuration != nullptr ? configuration->GetFolder() : std::string();
        PlatformLog(("Analytics: " + folder + GetStaticProviderName() +
                     ".xml cannot be read or has no IAnalyticsService element; no analytics mapping")
                        .c_str());
        return;
    }
    m_events->Load(element);
}

void Provider_LocalAnalytics::Record(const char* call, const Json::Value& values)
{
    std::ostringstream text;
    LineWriter().write(values, &text);
    const std::string written = text.str();
    // Marks where this line begins, so that EndLine can cut the whole line off again. With time 0,
    // SendApplicationInstalled gives {"call":"SendApplicationInstalled","time":0,"values":{}} and
    // a line break.
    const size_t start = m_pending.size();
    BeginLine(call);
    m_pending += written;
    EndLine(start);
}

// Writes the object straight into the buffer, without building a JSON tree. Every value goes out
// as a quoted string, even one that looks like a number; keys and values must both hold at least
// count entries.
void Provider_LocalAnalytics::RecordTexts(const char* call, const char* const* keys, const AsciiString* values,
                                          size_t count)
{
    const size_t start = m_pending.size();
    BeginLine(call);
    m_pending += '{';
    for (size_t i = 0; i < count; ++i)
    {
        if (i > 0)
            m_pending += ',';
        AppendJsonString(m_pending, keys[i], std::strlen(keys[i]));
        m_pending += ':';
        AppendJsonString(m_pending, values[i]._GetPtr(), values[i].GetLength());
    }
    m_pending += '}';
    EndLine(start);
}

// Every line is {"call":…,"time":…,"values":…}, the members in a compact JSON writer's order.
void Provider_LocalAnalytics::BeginLine(const char* call)
{
    const char* name = call != nullptr ? call : "";
    m_pending += "{\"call\":";
    AppendJsonString(m_pending, name, std::strlen(name));
    // The longest result fits: 8 characters before the number, at most 20 digits, 10 after it and
    // the terminator make 39.
    char time[40];
    std::snprintf(time, sizeof(time), ",\"time\":%llu,\"values\":", static_cast<unsigned long long>(ServiceTime()));
    m_pending += time;
}

// The start must be the buffer's size before BeginLine. Were the limit 1000 with 900 bytes
// pending, a 100-byte line would stay, while a 150-byte line would be cut back to 900, leaving the
// earlier lines whole.
void Provider_LocalAnalytics::EndLine(size_t start)
{
    m_pending += "}\n";
    // Nothing flushes while the game cannot write; what is kept stays bounded.
    if (m_pending.size() > c_maxLogBytes)
    {
        m_pending.resize(start);
        // The flag keeps a long spell of dropped lines from filling the platform log as well.
        if (!m_overflowLogged)
        {
            m_overflowLogged = true;
            PlatformLog("Analytics: lines dropped while the log could not be written");
        }
    }
}

void Provider_LocalAnalytics::ApplicationResignedActive()
{
    Flush();
}

void Provider_LocalAnalytics::Flush()
{
    if (m_pending.empty())
        return;
    const unsigned int mount = ServiceManager::GetInstance()->GetStorageMount();
    // Mount 0 counts as a failed write, without touching any file.
    const bool written = mount != 0 && Append(mount);
    if (!written && !m_writeFailureLogged)
    {
        m_writeFailureLogged = true;
        PlatformLog("Analytics: analytics.log cannot be written; its lines are dropped");
    }
    // Cleared after a failure too: those lines are lost, not tried again at the next flush.
    m_pending.clear();
}

bool Provider_LocalAnalytics::Append(unsigned int mount)
{
    FileManager* files = FileManager::GetInstance();
    const bool exists = files->FileExists(c_logFile, mount);
    const unsigned int size = exists ? files->FileSize(c_logFile, mount) : 0;
    // Were the limit 1000, a log of 800 bytes would take 200 more and stay, but 300 more would
    // move it aside and leave a new log of 300. An empty or missing log is never moved; EndLine
    // already keeps the pending lines within the limit.
    if (size > 0 && size + m_pending.size() > c_maxLogBytes)
    {
        // The full log becomes the previous one (replacing it), and a new one starts with these lines.
        File full(c_logFile, FileOpenMode::Read, mount);
        if (!full.Load())
            return false;
        std::unique_ptr<IFile> previous(
            files->OpenFile(c_previousLogFile, FileOpenMode::Write | FileOpenMode::Truncate, mount));
        if (!previous)
            return false;
        const bool copied = full.Size() == 0 || previous->Write(full.Data(), full.Size());
        if (!copied)
        {
            previous->Abandon();
            return false;
        }
        // The copy must be closed successfully before the log itself is opened with Truncate
        // below. Any earlier failure returns with the current log not yet truncated, so its lines
        // are still there.
        if (!previous->Close())
            return false;
        std::unique_ptr<IFile> fresh(files->OpenFile(c_logFile, FileOpenMode::Write | FileOpenMode::Truncate, mount));
        if (!fresh)
            return false;
        if (!WriteWhole(fresh.get(), m_pending))
        {
            fresh->Abandon();
            return false;
        }
        return fresh->Close();
    }
    // An existing log, even an empty one, is opened for change and keeps its content; a missing
    // one is created and needs no seek.
    const unsigned int mode = exists ? (FileOpenMode::Write | FileOpenMode::Modify)
                                     : (FileOpenMode::Write | FileOpenMode::Truncate);
    std::unique_ptr<IFile> file(files->OpenFile(c_logFile, mode, mount));
    if (!file)
        return false;
    // The order matters: when the seek to the end fails, nothing is written, as the text could
    // otherwise land on top of older lines.
    if ((exists && !file->Seek(FileSeekMode::End, 0, false)) || !WriteWhole(file.get(), m_pending))
    {
        file->Abandon();
        return false;
    }
    // The result of Close is part of the answer, so a failure there is reported by Flush like a
    // failed write.
    return file->Close();
}

namespace ServiceProviders
{
void RegisterProvider_LocalAnalytics()
{
    class Builder : public IProviderBuilder
    {
    public:
        IProvider* Create(ServiceManagerBackend* backend) override { return new Provider_LocalAnalytics(backend); }
        const char* GetProviderName() override { return Provider_LocalAnalytics::GetStaticProviderName(); }
    };
    static Builder s_builder;
    ServiceManager::GetInstance()->RequestProvider(&s_builder);
}
} // namespace ServiceProviders
} // namespace Plinth
