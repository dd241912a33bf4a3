#pragma once

// The Kontagent analytics service: the engine's analytics requests and the mapping's two builder
// kinds become calls of the Kontagent REST API (KontagentAPI), each identified by a hash of the
// player's online id ("aeid"). While that id is unknown, or no online provider is registered,
// every request is kept as a stored event in "kontagent-precompiled.dat" and replayed in order
// once it is known. A small state file counts the sessions and keeps the first run's time. All
// files are on the service manager's storage mount. Main thread only.

#include "engine/services/service.h"
#include "engine/services/service_interfaces.h"

#include <json/value.h>

#include <cstdint>
#include <deque>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Plinth
{
class AnalyticEventContainer;
class HttpClient;
class KontagentAPI;
class UserHandle;

class AnalyticsService_Kontagent : public IAnalyticsService
{
public:
    static constexpr const char* c_providerName = "Provider_Kontagent";
    static constexpr const char* c_storedEventsFile = "kontagent-precompiled.dat";
    static constexpr const char* c_stateFile = "kontagent/state.dat";
    static constexpr const char* c_installMarker = "kontagent_app_installed";

    // Seconds since 1970 of the device's clock; tests put their own in its place.
    using DeviceClock = long long (*)();
    static void SetDeviceClock(DeviceClock clock);

    AnalyticsService_Kontagent();
    ~AnalyticsService_Kontagent() override;

    bool Initialise() override;
    void Update() override;
    const AsciiString& GetProviderName() const override;

    void SendApplicationInstalled() override;
    void SendApplicationUninstalled() override {}
    void SendUserInformation() override;
    void SendAttributionTrackingClick(const char* target, const char* subtype1, const char* subtype2,
                                      const char* subtype3) override;
    void SendOpenByPush(const Json::Value& payload) override;
    void ApplicationAddedConfirmation(bool ok) override;
    void SetAttributionOptions(std::map<std::string, std::string>* options) override
    {
        m_attributionOptions = options;
    }
    void SetGlobalData(const Json::Value& value) override;

    void ApplicationAdded(const char* trackingTag, const char* inviteTag, uint32_t timestamp,
                          const Json::Value& data);
    void UserInformation(const char* deviceModel, const char* os, const char* country,
                         const char* manufacturer, const char* birthYear, const char* gender,
                         const char* friendCount, uint32_t timestamp, const Json::Value& data);
    void PageRequestAndUserLocation(const char* pageAddress, const char* ipAddress, uint32_t timestamp,
                                    const Json::Value& data);
    void CustomEvent(const char* eventName, const char* value, const char* level, const char* subtype1,
                     const char* subtype2, const char* subtype3, uint32_t timestamp, const Json::Value& data);
    void RevenueTracking(const char* value, const char* transactionType, const char* subtype1,
                         const char* subtype2, const char* subtype3, uint32_t timestamp,
                         const Json::Value& data);
    void AttributionTrackingClick(const char* target, const char* subtype1, const char* subtype2,
                                  const char* subtype3, const char* trackingTag, uint32_t timestamp,
                                  const Json::Value& data);

    void StoreEvent(const Json::Value& event);
    void SendStoredEvents();
    bool SendEvent(const char* deviceIdText, const char* onlineId, const char* hashedUserId,
                   const Json::Value& event);

    bool CheckDeviceId();
    static void HashUserId(const char* id, std::string& out);
    void HashAdvertiserId(std::string& out) const;
    static void ConvertUCharToHexString(const unsigned char* bytes, unsigned int count, std::string& out);
    uint32_t GetTimestamp() const;
    std::string GetVersionText() const;

    // The readers of the two files: the objects of a stored-events array (anything else gives
    // none), and the state's two big-endian values (a value cut short reads as 0).
    static void ParseStoredEvents(const std::string& text, Json::Value& out);
    static void ParseAnalyticsState(const std::string& bytes, uint32_t& firstRunTime, uint32_t& sessionCount);

    bool LoadAnalyticsState();
    bool SaveAnalyticsState();

    // The base URI and key until the remote configuration brings its own: the provider file's
    // "api" element, replaced by the developer options of a run (null keeps the file's).
    static void SetRunTargets(const char* uri, const char* key);

    KontagentAPI* GetAPI() const { return m_api.get(); }
    using StoredEvents = std::deque<Json::Value>;
    const StoredEvents& GetStoredEvents() const { return m_storedEvents; }
    uint32_t GetSessionCount() const { return m_sessionCount; }
    uint32_t GetFirstRunTime() const { return m_firstRunTime; }
    bool IsInstallReported() const { return m_installReported; }

private:
    bool DirectRouteUser(std::string& onlineId) const;
    // The hashed id and the call's data ("d" the device, "b" the online id) when the player's
    // online id is known; false sends the request to the stored events.
    bool DirectRoute(const Json::Value& data, std::string& hashed, Json::Value& direct) const;
    void SendDeviceInformation(const Json::Value& data);
    using TextMember = std::pair<const char*, const char*>;
    void StoreTyped(const char* type, std::initializer_list<TextMember> texts, uint32_t timestamp,
                    const Json::Value& data);
    void ReadRemoteSettings();
    void LoadStoredEvents();
    void WriteStoredEvents();

    UserHandle* m_userHandle = nullptr;
    StoredEvents m_storedEvents;
    // Each stored event's compact text, in step with the events: the file is their join, so a
    // new event costs its own text and a copy, not the writing of every other one again.
    std::deque<std::string> m_storedTexts;
    std::unique_ptr<AnalyticEventContainer> m_events;
    std::unique_ptr<HttpClient> m_client;
    std::unique_ptr<KontagentAPI> m_api;
    bool m_installReported = false;
    bool m_userInformationSent = false;
    bool m_attributionHandled = false;
    bool m_onlineProvider = false;
    bool m_installPending = false;
    int m_maxQueueSize = 1000;
    float m_remoteInterval = 30.0f;
    float m_remoteAccumulator = 30.0f;
    float m_installInterval = 10.0f;
    float m_installAccumulator = 10.0f;
    float m_userInfoInterval = 10.0f;
    float m_userInfoAccumulator = 10.0f;
    std::string m_deviceId;
    long long m_nextPageRequest = 0;
    uint32_t m_sessionCount = 0;
    uint32_t m_firstRunTime = 0;
    std::map<std::string, std::string>* m_attributionOptions = nullptr;
    bool m_storedCapLogged = false;
    bool m_storedWriteFailureLogged = false;
    bool m_replayBlocked = false;
};

void ApplicationAddedCallback(unsigned int callId, int result);
bool AttributionReferalCallback(std::map<std::string, std::string>* options);

// The process-wide list of install-referral callbacks; this platform delivers none.
class AttributionHandler
{
public:
    using Callback = bool (*)(std::map<std::string, std::string>*);
    static AttributionHandler* GetInstance();
    void RegisterCallback(Callback callback);
    void CheckForAttribution() {}

private:
    AttributionHandler() = default;
    std::vector<Callback> m_callbacks;
};
} // namespace Plinth
