/*
 * Keeps what a game asked of the location framework, the updating flag and the monitored regions,
 * and does the distance arithmetic for fences. Fixes and crossings do not start here: each manager
 * registers with the shared LocationSandbox, which reads these members on its ticks and calls the
 * delegate. A change is therefore stored first and announced to the sandbox after.
 */
#include "engine/platform/kits/location/location_manager.h"

#include "engine/platform/kits/location/location_sandbox.h"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace Plinth
{
namespace Kits
{
namespace
{
constexpr double c_earthRadiusMetres = 6371000.0;
constexpr double c_pi = 3.14159265358979323846;

double Radians(double degrees)
{
    return degrees * c_pi / 180.0;
}
} // namespace

double Location::Now()
{
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

double Location::TimeIntervalSinceNow() const
{
    return m_timestamp - Now();
}

// Great-circle distance by the haversine formula, with the edge counted as inside. A coordinate
// 0.001 degrees of latitude away is about 111 metres off: outside a radius of 100, inside one of
// 150. The squared sine also makes longitudes 179.99 and -179.99 close neighbours.
bool CircularRegion::ContainsCoordinate(LocationCoordinate coordinate) const
{
    const double dLatitude = Radians(coordinate.latitude - m_center.latitude);
    const double dLongitude = Radians(coordinate.longitude - m_center.longitude);
    const double a = std::sin(dLatitude / 2) * std::sin(dLatitude / 2) +
                     std::cos(Radians(m_center.latitude)) * std::cos(Radians(coordinate.latitude)) *
                         std::sin(dLongitude / 2) * std::sin(dLongitude / 2);
    // Rounding can lift a slightly above 1 for opposite points; the square root of a negative
    // number would make the distance NaN.
    const double distance = 2 * c_earthRadiusMetres * std::atan2(std::sqrt(a), std::sqrt(std::max(0.0, 1 - a)));
    return distance <= m_radius;
}

LocationManager::LocationManager()
{
    LocationSandbox::Get().Add(this);
}

LocationManager::~LocationManager()
{
    LocationSandbox::Get().Remove(this);
}

void LocationManager::StartUpdatingLocation()
{
    if (m_updating)
        return;
    m_updating = true;
    // The first fix comes a full interval after the start, not at once.
    m_framesSinceFix = 0;
    if (LocationSandbox::Get().GetAnswers().denied)
        LocationSandbox::Get().PostFailure(this, false, nullptr);
    LocationSandbox::Get().Changed(this);
}

void LocationManager::StopUpdatingLocation()
{
    m_updating = false;
}

void LocationManager::StartMonitoringForRegion(const CircularRegion& region, double desiredAccuracy)
{
    (void)desiredAccuracy;
    // Comes before the check for denial, so a refused request also ends the monitoring of an older
    // region with that identifier.
    StopMonitoringForRegion(region);
    if (LocationSandbox::Get().GetAnswers().denied)
    {
        LocationSandbox::Get().PostFailure(this, true, &region);
        return;
    }
    // Starts as inside, so a first fix outside the region is reported as an exit, while one inside
    // it reports nothing.
    m_regions.push_back({region, true});
    LocationSandbox::Get().PostStartedMonitoring(this, region);
    LocationSandbox::Get().Changed(this);
}

void LocationManager::StopMonitoringForRegion(const CircularRegion& region)
{
    m_regions.erase(std::remove_if(m_regions.begin(), m_regions.end(),
                                   [&](const Monitored& monitored) {
                                       return monitored.region.Identifier() == region.Identifier();
                                   }),
                    m_regions.end());
}

std::vector<CircularRegion> LocationManager::MonitoredRegions() const
{
    std::vector<CircularRegion> regions;
    for (const Monitored& monitored : m_regions)
        regions.push_back(monitored.region);
    return regions;
}
} // namespace Kits
} // namespace Plinth
