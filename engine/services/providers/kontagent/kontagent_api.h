#pragma once

// The client of the Kontagent REST API: each operation makes one call of the persistent queue,
// and the update sends the waiting calls one at a time, at most one a second, as GET requests to
// <base URI>/<key>/<type>/?... over the engine's HTTP client. The server's answer decides whether
// a call is done, goes back to the front, or (refused for good) is dropped; a callback named by
// the call hears the outcome. The queue is saved at every update whether or not a key is known.
// Main thread only.

#include "engine/core/ascii_string.h"
#include "engine/core/delegate.h"
#include "engine/services/providers/kontagent/analytics_queue.h"

#include <json/value.h>

#include <map>
#include <memory>
#include <string>

namespace Plinth
{
class HttpClient;
class HttpRequest;
class HttpResponse;

class KontagentAPI
{
public:
    using Callback = Delegate2<void, unsigned int, int>;
    static constexpr const char* c_legacyFile = "kontagent.dat";

    explicit KontagentAPI(HttpClient* client);
    // The call in flight goes back to the front, and the queue saves what is dirty.
    ~KontagentAPI();
    KontagentAPI(const KontagentAPI&) = delete;
    KontagentAPI& operator=(const KontagentAPI&) = delete;

    void Load();
    void Update(float frameTime);
    void Send(AnalyticsCall* call);
    void SendPriority(AnalyticsCall* call);

    unsigned int ApplicationAdded(const char* userId, const char* trackingTag, const char* inviteTag,
                                  uint32_t timestamp, const Json::Value* data, const char* callbackName);
    unsigned int UserInformation(const char* userId, const char* country, const char* version,
                                 const char* deviceModel, const char* os, const char* manufacturer,
                                 const char* birthYear, const char* gender, const char* friendCount,
                                 uint32_t timestamp, const Json::Value* data, const char* callbackName);
    unsigned int PageRequestAndUserLocation(const char* userId, const char* pageAddress,
                                            const char* ipAddress, uint32_t timestamp,
                                            const Json::Value* data, const char* callbackName);
    unsigned int RevenueTracking(const char* userId, const char* value, const char* transactionType,
                                 const char* subtype1, const char* subtype2, const char* subtype3,
                                 uint32_t timestamp, const Json::Value* data, const char* callbackName);
    unsigned int CustomEvent(const char* userId, const char* name, const char* value, const char* level,
                             const char* subtype1, const char* subtype2, const char* subtype3,
                             uint32_t timestamp, const Json::Value* data, const char* callbackName);
    unsigned int ThirdPartyCommunicationClick(const char* target, const char* userId,
                                              const char* trackingType, const char* trackingTag,
                                              const char* subtype1, const char* subtype2,
                                              const char* subtype3, const char* c, uint32_t timestamp,
                                              const Json::Value* data, const char* callbackName);

    // A base URI that is neither https nor http to 127.0.0.0/8 is refused, logged: nothing is sent.
    void SetAPITargets(const char* uri, const char* key);
    const std::string& GetApiKey() const { return m_apiKey; }
    bool HasUsableTargets() const { return m_uriAllowed && !m_apiKey.empty(); }
    void SetGlobalData(const Json::Value& data);
    void SetMaxQueueSize(int size);
    // Seconds a request may take; the HTTP client's default unless set (tests shorten it).
    void SetRequestTimeout(int seconds) { m_requestTimeout = seconds; }
    int GetMaxQueueSize() const { return m_maxQueueSize; }

    void RegisterCallback(const AsciiString& name, const Callback& callback);
    Callback LookupCallback(const AsciiString& name) const;
    void TriggerCallback(AnalyticsCall* call, int result);

    void RestResponseCallback(HttpRequest* request, HttpResponse* response);

    bool JsonEncodeAdditionalData(const Json::Value* data, std::string& out) const;
    void LoadLegacyQueueFile();
    AnalyticsCall* CreateCallFromLegacyJsonFormat(const Json::Value& object);

    AnalyticsQueue* GetQueue() const { return m_queue.get(); }
    AnalyticsCall* GetCallInFlight() const { return m_inFlight; }
    // Calls the server refused for good and that were dropped.
    unsigned int GetRefusedCount() const { return m_refusedCount; }

    // Whether the base URI may carry the key and the player's ids.
    static bool IsAllowedBaseUri(const char* uri);

private:
    AnalyticsCall* MakeCall(const char* type, uint32_t timestamp, const char* callbackName,
                            const char* target);
    const char* EncodeData(const Json::Value* data);
    void PutBack(AnalyticsCall* call);

    HttpClient* m_client;
    std::string m_apiKey;
    std::string m_baseUri;
    bool m_uriAllowed = false;
    std::unique_ptr<AnalyticsQueue> m_queue;
    AnalyticsCall* m_inFlight = nullptr;
    int m_maxQueueSize = 500;
    bool m_legacyRead = false;
    std::unique_ptr<Json::Value> m_globalData;
    float m_dispatchAccumulator = 1.0f;
    float m_dispatchInterval = 1.0f;
    std::map<AsciiString, Callback> m_callbacks;
    std::string m_encodedData;
    unsigned int m_refusedCount = 0;
    int m_requestTimeout = -1;
};

// Fills the target's missing or null members from the source, recursing into objects.
void UpdateJson(Json::Value& target, const Json::Value& source);
} // namespace Plinth
