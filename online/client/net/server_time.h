#pragma once

// The service's clock as the client sees it: fetched from "<universe>utc", kept as a difference from
// the device clock and stored in "Time.json", so that time-limited content is judged by the
// service's time. A device clock that jumps, or drifts in large steps, makes the time doubtful until
// it is fetched again.

#include <cstdint>
#include <vector>

#include "online/client/core/ref_counted.h"

namespace Aerie
{

class IValue;
class IWebRequest;
class ITimeProvider;
class ServiceHost;

class ITimeProviderListener : public RefCounted
{
public:
    virtual void OnServerTimeSynchronised(ITimeProvider* provider) = 0;
    virtual void OnServerTimeInvalidated(ITimeProvider* provider) = 0;
};

class ITimeProvider : public RefCounted
{
public:
    virtual void AddListener(ITimeProviderListener* listener) = 0;
    virtual void RemoveListener(ITimeProviderListener* listener) = 0;
    virtual void SetUserData(void* value) = 0;
    virtual void* GetUserData() = 0;
    virtual void ClearRetryDelay() = 0;
    virtual void Update() = 0;
    virtual bool GetServerTime(uint32_t& seconds) = 0;
    virtual uint32_t GetServerTime() = 0;
    virtual bool IsValid() = 0;
    virtual void Initialise() = 0;
};

// Where the clock keeps its last fetch: the client backs it with its encrypted "Time.json". Load is
// false when there is no readable file; a failed save is of no consequence.
class ITimeFile : public RefCounted
{
public:
    virtual bool Load(uint32_t& serverTime, uint32_t& timeDifference) = 0;
    virtual void Save(uint32_t serverTime, int32_t timeDifference) = 0;
};

// The file's "data" member: "servertime" (unsigned) and "timedif" (integer), each 0 when missing.
void ReadTimeData(IValue& data, uint32_t& serverTime, uint32_t& timeDifference);
void WriteTimeData(IValue& data, uint32_t serverTime, int32_t timeDifference);

class ServerTime : public ITimeProvider
{
public:
    // The file is not read before Initialise.
    ServerTime(ServiceHost* owner, ITimeFile* file);
    ~ServerTime() override;

    void AddListener(ITimeProviderListener* listener) override;
    void RemoveListener(ITimeProviderListener* listener) override;
    void SetUserData(void* value) override { m_userData = value; }
    void* GetUserData() override { return m_userData; }
    void ClearRetryDelay() override { m_retryCountdown = 0; }
    // Once per frame: the countdowns below count these calls.
    void Update() override;
    // Device time minus the difference; true only after a fetch the clock has not put in doubt.
    bool GetServerTime(uint32_t& seconds) override;
    uint32_t GetServerTime() override;
    bool IsValid() override { return m_valid; }
    // Reads the stored difference (used, but not valid) and starts a fetch.
    void Initialise() override;

    // Frames between fetch attempts: after one is sent, and after one fails.
    static constexpr int32_t c_fetchInterval = 1800;
    static constexpr int32_t c_failedFetchInterval = 120;

private:
    void Fetch();
    void OnReply(IWebRequest* request);
    void RefreshLocalClock();
    void Notify(bool synchronised);

    ServiceHost* m_owner;
    StrongPtr<ITimeFile> m_file;
    std::vector<ITimeProviderListener*> m_listeners; // one reference each
    void* m_userData = nullptr;
    uint32_t m_requestTime = 0;
    uint32_t m_serverTime = 0;
    uint32_t m_lastLocalTime = 0;
    uint32_t m_timeDifference = 0;
    int32_t m_driftTotal = 0;
    int32_t m_retryCountdown = 0;
    bool m_valid = false;
    bool m_fetching = false;
};

} // namespace Aerie
