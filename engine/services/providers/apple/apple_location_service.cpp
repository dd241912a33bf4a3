/*
 * Keeps a map of named trackers, each of which receives the messages of its own location manager
 * as that manager's delegate. A fix goes through the accuracy and age filters to the callback;
 * with a fence radius set, the tracker then swaps continuous updates for a monitored region, and
 * leaving that region swaps back. Update drops the trackers whose expiry has passed. Since a
 * callback may stop the very tracker that is calling it, the service removes trackers through
 * LocationDelegate::Release, which puts off the deletion until the message has returned.
 */
#include "engine/services/providers/apple/apple_location_service.h"

#include "engine/services/providers/apple/apple_purchase_service.h"
#include "engine/services/service_manager.h"

#include <algorithm>
#include <cmath>

namespace Plinth
{
namespace
{
// The expiry of a time-out from now; one already past for a time-out below zero, never 0 (which
// would mean none).
uint64_t ExpiryFrom(uint64_t now, int timeoutSeconds)
{
    // Signed arithmetic lets a negative time-out go below zero instead of wrapping: now 10 with
    // -30 gives -20, which becomes 1, while 1000000 with 120 gives 1000120.
    const int64_t expiry = static_cast<int64_t>(now) + timeoutSeconds;
    return static_cast<uint64_t>(std::max<int64_t>(expiry, 1));
}

ITimeService* FindTimeService()
{
    return ServiceManager::GetInstance()->GetService<ITimeService>(nullptr);
}
} // namespace

// The public constructors delegate here and pass 0 for what they lack; 0 turns off the fence, the
// accuracy filter, the age filter or the expiry. The delegate is set before tracking starts, so
// updates never begin without a receiver.
LocationDelegate::LocationDelegate(const char* name, const Callback& callback, bool runInBackground, double geoFenceRadius,
                                   int requiredAccuracy, int maxSecondsOld, uint64_t timeoutUTC)
    : m_locationManager(std::make_unique<Kits::LocationManager>()), m_name(name), m_runInBackground(runInBackground),
      m_geoFenceRadius(geoFenceRadius), m_timeoutUTC(timeoutUTC), m_requiredAccuracy(requiredAccuracy),
      m_maxSecondsOld(maxSecondsOld), m_callback(callback)
{
    m_locationManager->SetDelegate(this);
    StartActiveTracking();
}

LocationDelegate::LocationDelegate(const char* name, const Callback& callback, bool runInBackground)
    : LocationDelegate(name, callback, runInBackground, 0.0, 0, 0, 0)
{
}

LocationDelegate::LocationDelegate(const char* name, double geoFenceRadius, const Callback& callback,
                                   bool runInBackground)
    : LocationDelegate(name, callback, runInBackground, geoFenceRadius, 0, 0, 0)
{
}

LocationDelegate::LocationDelegate(const char* name, int requiredAccuracy, int maxSecondsOld, uint64_t timeoutUTC,
                                   const Callback& callback, bool runInBackground)
    : LocationDelegate(name, callback, runInBackground, 0.0, requiredAccuracy, maxSecondsOld, timeoutUTC)
{
}

LocationDelegate::~LocationDelegate()
{
    if (m_locationManager != nullptr)
    {
        StopActiveTracking();
        StopGeoFenceTracking();
        m_locationManager->SetDelegate(nullptr);
    }
}

void LocationDelegate::Release(std::unique_ptr<LocationDelegate> tracker)
{
    if (tracker == nullptr || tracker->m_messageDepth == 0)
        return; // freed here
    // The message under way still runs on this tracker: it frees itself when that returns.
    tracker->StopActiveTracking();
    tracker->StopGeoFenceTracking();
    // DidUpdateLocations reads this flag after the callback and deletes the tracker, so ownership
    // is given up here without freeing it.
    tracker->m_released = true;
    (void)tracker.release();
}

void LocationDelegate::StartActiveTracking()
{
    if (IsActiveTracking())
        return;
    // The fence has to stop while the flags still say fence; after they change,
    // StopGeoFenceTracking would return early and leave the region monitored.
    StopGeoFenceTracking();
    m_isTracking = true;
    m_isActiveTracking = true;
    m_locationManager->SetDesiredAccuracy(Kits::LocationAccuracyBest);
    m_locationManager->StartUpdatingLocation();
}

void LocationDelegate::StopActiveTracking()
{
    if (!IsActiveTracking())
        return;
    m_isTracking = false;
    m_locationManager->StopUpdatingLocation();
}

void LocationDelegate::StartGeoFenceTracking()
{
    if (IsGeoFenceTracking())
        return;
    StopActiveTracking();
    m_isTracking = true;
    m_isActiveTracking = false;
    // The region carries the tracker's name, which DidExitRegion compares. Its centre is the last
    // fix received, even one the filters refused.
    m_geoFenceRegion =
        std::make_unique<Kits::CircularRegion>(Kits::LocationCoordinate{m_lastLatitude, m_lastLongitude}, m_geoFenceRadius,
                                               m_name);
    m_locationManager->StartMonitoringForRegion(*m_geoFenceRegion, Kits::LocationAccuracyNearestTenMeters);
}

void LocationDelegate::StopGeoFenceTracking()
{
    if (!IsGeoFenceTracking())
        return;
    m_isTracking = false;
    m_locationManager->StopMonitoringForRegion(*m_geoFenceRegion);
}

void LocationDelegate::AppBackgrounded()
{
    if (m_runInBackground)
        return;
    StopGeoFenceTracking();
    StopActiveTracking();
}

void LocationDelegate::AppForegrounded()
{
    // A tracker that was fenced comes back in continuous mode too, and its next accepted fix makes
    // a new fence.
    if (!m_runInBackground)
        StartActiveTracking();
}

void LocationDelegate::DidUpdateLocations(Kits::LocationManager& manager, const std::vector<Kits::Location>& locations)
{
    if (&manager != m_locationManager.get() || locations.empty() || m_released)
        return;
    const Kits::Location& location = locations.back();
    // The age is cut to whole seconds, so 300.9 counts as 300 and passes a limit of 300, while 301
    // does not. With fabs, a fix stamped in the future gets a positive age.
    const auto age = static_cast<unsigned long long>(std::fabs(location.TimeIntervalSinceNow()));
    m_lastLatitude = location.Coordinate().latitude;
    m_lastLongitude = location.Coordinate().longitude;
    if (m_requiredAccuracy != 0 && location.HorizontalAccuracy() > m_requiredAccuracy)
        return;
    if (m_maxSecondsOld != 0 && age > static_cast<unsigned long long>(m_maxSecondsOld))
        return;
    // While the depth is above zero, a StopTracking from inside the callback makes Release leave
    // this object alive for the lines below.
    ++m_messageDepth;
    m_callback(m_lastLatitude, m_lastLongitude, location.Altitude(), location.HorizontalAccuracy(), age);
    --m_messageDepth;
    if (m_released)
    {
        // When messages are nested, only the outermost one deletes. No member may be touched after
        // that.
        if (m_messageDepth == 0)
            delete this;
        return;
    }
    if (m_geoFenceRadius != 0.0)
    {
        StopActiveTracking();
        StartGeoFenceTracking();
    }
}

void LocationDelegate::DidExitRegion(Kits::LocationManager& manager, const Kits::CircularRegion& region)
{
    if (&manager == m_locationManager.get() && region.Identifier() == m_name && !m_released)
        StartActiveTracking();
}

AppleLocationService::AppleLocationService() = default;

AppleLocationService::~AppleLocationService()
{
    for (auto& [name, tracker] : m_trackers)
        LocationDelegate::Release(std::move(tracker));
}

const AsciiString& AppleLocationService::GetProviderName() const
{
    return AppleProviderName();
}

void AppleLocationService::Update()
{
    ITimeService* time = FindTimeService();
    if (time == nullptr)
        return;
    const uint64_t now = time->GetTime();
    for (auto it = m_trackers.begin(); it != m_trackers.end();)
    {
        const uint64_t expiry = it->second->TimeoutUTC();
        // The comparison is strict: an expiry of 1000030 survives at 1000030 and goes at 1000031.
        // An expiry of 0 never runs out.
        if (expiry != 0 && now > expiry)
        {
            LocationDelegate::Release(std::move(it->second));
            it = m_trackers.erase(it);
        }
        else
        {
            ++it;
        }
    }
}

bool AppleLocationService::IsFree(const char* name) const
{
    return name != nullptr && m_trackers.find(std::string_view(name)) == m_trackers.end();
}

void AppleLocationService::StartTracking(const char* name, const LocationCallback& callback, bool runInBackground)
{
    if (IsFree(name))
        m_trackers.emplace(name, std::make_unique<LocationDelegate>(name, callback, runInBackground));
}

void AppleLocationService::StartGeoFenceTracking(const char* name, double geoFenceRadius,
                                                 const LocationCallback& callback, bool runInBackground)
{
    if (IsFree(name))
        m_trackers.emplace(name, std::make_unique<LocationDelegate>(name, geoFenceRadius, callback, runInBackground));
}

void AppleLocationService::StartTrackingWithAccuracy(const char* name, double requiredAccuracy, int maxSecondsOld,
                                                     int timeoutSeconds, const LocationCallback& callback,
                                                     bool runInBackground)
{
    if (!IsFree(name))
        return;
    ITimeService* time = FindTimeService();
    if (time == nullptr)
        return;
    // The accuracy loses its fraction, so 1000.9 becomes a limit of 1000 and a fix with an
    // accuracy of 1000.5 is refused.
    m_trackers.emplace(name, std::make_unique<LocationDelegate>(name, static_cast<int>(requiredAccuracy), maxSecondsOld,
                                                                ExpiryFrom(time->GetTime(), timeoutSeconds), callback,
                                                                runInBackground));
}

void AppleLocationService::StopTracking(const char* name)
{
    if (name == nullptr)
        return;
    const auto found = m_trackers.find(std::string_view(name));
    if (found == m_trackers.end())
        return;
    // The entry is erased before the tracker is released, so a callback that stops its own tracker
    // can start another under the same name at once.
    std::unique_ptr<LocationDelegate> tracker = std::move(found->second);
    m_trackers.erase(found);
    LocationDelegate::Release(std::move(tracker));
}

// The map still owns the result, so the pointer holds only until the tracker is stopped, expires
// or goes with the service.
LocationDelegate* AppleLocationService::FindTracker(const char* name) const
{
    if (name == nullptr)
        return nullptr;
    const auto found = m_trackers.find(std::string_view(name));
    return found != m_trackers.end() ? found->second.get() : nullptr;
}
} // namespace Plinth
