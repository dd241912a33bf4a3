#pragma once

// The platform's location service: named trackers, each over a location manager of its own, that
// hand accepted fixes to their caller. A tracker may filter fixes by accuracy and age and expire
// at a time, or turn itself into a geo-fence around its last fix until the device leaves it. No
// coordinate is ever logged. Main thread only; the callbacks run inside the manager's message.

#include "engine/platform/kits/location/location_manager.h"
#include "engine/services/service_interfaces.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>

namespace Plinth
{
class LocationDelegate : public Kits::ILocationManagerDelegate
{
public:
    using Callback = ILocationService::LocationCallback;

    // Every tracker starts in continuous tracking.
    LocationDelegate(const char* name, const Callback& callback, bool runInBackground);
    LocationDelegate(const char* name, double geoFenceRadius, const Callback& callback, bool runInBackground);
    LocationDelegate(const char* name, int requiredAccuracy, int maxSecondsOld, uint64_t timeoutUTC,
                     const Callback& callback, bool runInBackground);
    ~LocationDelegate() override;

    // Lets the tracker go: at once, or, when it is inside one of its manager's messages (its
    // callback stopped it), once that message returns; it tracks nothing from now on either way.
    static void Release(std::unique_ptr<LocationDelegate> tracker);

    void StartActiveTracking();
    void StopActiveTracking();
    void StartGeoFenceTracking();
    void StopGeoFenceTracking();
    const std::string& GetName() const { return m_name; }
    double GetTimeoutUTC() const { return static_cast<double>(m_timeoutUTC); }
    uint64_t TimeoutUTC() const { return m_timeoutUTC; }
    void AppBackgrounded();
    void AppForegrounded();
    const Callback& GetCallback() const { return m_callback; }
    void SetCallback(const Callback& callback) { m_callback = callback; }

    bool IsTracking() const { return m_isTracking; }
    bool IsActiveTracking() const { return m_isTracking && m_isActiveTracking; }
    bool IsGeoFenceTracking() const { return m_isTracking && !m_isActiveTracking; }
    Kits::LocationManager& GetLocationManager() { return *m_locationManager; }
    // The last fence made; null before the first.
    const Kits::CircularRegion* GetGeoFenceRegion() const { return m_geoFenceRegion.get(); }

    void DidUpdateLocations(Kits::LocationManager& manager, const std::vector<Kits::Location>& locations) override;
    void DidFailWithError(Kits::LocationManager&, int) override {}
    void DidEnterRegion(Kits::LocationManager&, const Kits::CircularRegion&) override {}
    void DidExitRegion(Kits::LocationManager& manager, const Kits::CircularRegion& region) override;
    void DidStartMonitoringForRegion(Kits::LocationManager&, const Kits::CircularRegion&) override {}
    void MonitoringDidFailForRegion(Kits::LocationManager&, const Kits::CircularRegion&, int) override {}

private:
    LocationDelegate(const char* name, const Callback& callback, bool runInBackground, double geoFenceRadius,
                     int requiredAccuracy, int maxSecondsOld, uint64_t timeoutUTC);

    std::unique_ptr<Kits::LocationManager> m_locationManager;
    bool m_isTracking = false;
    bool m_isActiveTracking = false;
    std::unique_ptr<Kits::CircularRegion> m_geoFenceRegion;
    double m_lastLatitude = 0.0;
    double m_lastLongitude = 0.0;
    std::string m_name;
    bool m_runInBackground;
    double m_geoFenceRadius;
    uint64_t m_timeoutUTC;
    int m_requiredAccuracy;
    int m_maxSecondsOld;
    Callback m_callback;
    // How deep in its manager's messages the tracker is, and whether it was let go meanwhile.
    int m_messageDepth = 0;
    bool m_released = false;
};

class AppleLocationService : public ILocationService
{
public:
    AppleLocationService();
    ~AppleLocationService() override;

    bool Initialise() override { return true; }
    const AsciiString& GetProviderName() const override;
    // Removes the trackers whose expiry has passed.
    void Update() override;

    void StartTracking(const char* name, const LocationCallback& callback, bool runInBackground) override;
    void StartGeoFenceTracking(const char* name, double geoFenceRadius, const LocationCallback& callback,
                               bool runInBackground) override;
    // Needs the time service for the expiry: without one no tracker is started.
    void StartTrackingWithAccuracy(const char* name, double requiredAccuracy, int maxSecondsOld, int timeoutSeconds,
                                   const LocationCallback& callback, bool runInBackground) override;
    void StopTracking(const char* name) override;
    bool IsTracking() override { return !m_trackers.empty(); }

    // Null when no tracker has the name.
    LocationDelegate* FindTracker(const char* name) const;
    size_t GetTrackerCount() const { return m_trackers.size(); }

private:
    // False (and nothing done) for a null name or one in use.
    bool IsFree(const char* name) const;

    std::map<std::string, std::unique_ptr<LocationDelegate>, std::less<>> m_trackers;
};
} // namespace Plinth
