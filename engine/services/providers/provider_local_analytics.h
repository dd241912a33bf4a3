#pragma once

// The analytics provider that stays on the device: it hosts the analytics mapping of its
// "IAnalyticsService" element with two builder kinds of its own, "LocalCustom" and
// "LocalTransaction", and writes every call (a mapped event or an operation of its analytics
// service) as one JSON line to "analytics.log" on the service manager's storage mount. Lines are
// kept in memory and appended at the provider's update and when the application resigns active;
// past 1 MiB the file becomes "analytics.log.1" and a new one starts. Main thread only.

#include "engine/services/service.h"
#include "engine/services/service_interfaces.h"

#include <json/value.h>

#include <memory>
#include <string>

namespace Plinth
{
class AnalyticEventContainer;
class Provider_LocalAnalytics;
class ServiceManagerBackend;

class LocalAnalyticsService : public IAnalyticsService
{
public:
    explicit LocalAnalyticsService(Provider_LocalAnalytics* provider) : m_provider(provider) {}

    const AsciiString& GetProviderName() const override;
    void SendApplicationInstalled() override;
    void SendApplicationUninstalled() override;
    void SendUserInformation() override;
    void SendAttributionTrackingClick(const char* target, const char* provider, const char* kind,
                                      const char* content) override;
    void SendOpenByPush(const Json::Value& data) override;
    void ApplicationAddedConfirmation(bool added) override;
    void SetAttributionOptions(std::map<std::string, std::string>* options) override;
    void SetGlobalData(const Json::Value& data) override;

private:
    Provider_LocalAnalytics* m_provider;
};

class Provider_LocalAnalytics : public IProvider
{
public:
    static constexpr const char* c_logFile = "analytics.log";
    static constexpr const char* c_previousLogFile = "analytics.log.1";
    static constexpr unsigned int c_maxLogBytes = 1u << 20;

    explicit Provider_LocalAnalytics(ServiceManagerBackend* backend);
    ~Provider_LocalAnalytics() override;

    static const char* GetStaticProviderName() { return "Provider_LocalAnalytics"; }

    bool Initialise() override;
    const char* GetProviderName() override { return GetStaticProviderName(); }
    void Update() override { Flush(); }

    // One line: the first time service's time (0 without one), the call's name and its values by
    // key, kept until the next flush.
    void Record(const char* call, const Json::Value& values);
    // The same with text values under the given keys, written as JSON strings.
    void RecordTexts(const char* call, const char* const* keys, const AsciiString* values, size_t count);
    // Appends the kept lines to the log; a failed write drops them, logged once.
    void Flush();

    // The provider that is initialised now, for its builders; null when none is.
    static Provider_LocalAnalytics* GetCurrent();

    const AnalyticEventContainer* GetEvents() const { return m_events.get(); }
    const std::string& GetPendingLines() const { return m_pending; }

private:
    void ApplicationResignedActive();
    void LoadMapping();
    void BeginLine(const char* call);
    void EndLine(size_t start);
    bool Append(unsigned int mount);

    ServiceManagerBackend* m_backend;
    std::unique_ptr<LocalAnalyticsService> m_service;
    std::unique_ptr<AnalyticEventContainer> m_events;
    std::string m_pending;
    bool m_listening = false;
    bool m_writeFailureLogged = false;
    bool m_overflowLogged = false;
};

namespace ServiceProviders
{
void RegisterProvider_LocalAnalytics();
} // namespace ServiceProviders
} // namespace Plinth
