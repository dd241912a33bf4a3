#pragma once

// The platform's location framework: a location manager reports the device's position to its
// delegate while it updates, and tells it when the device leaves or enters a circular region it
// monitors. Main thread only; the delegate hears at the frame step's pump, never inside the call
// that started the updates.

#include <cstdint>
#include <string>
#include <vector>

namespace Plinth
{
namespace Kits
{
// Desired accuracies, in metres; the best the device can do is below every distance.
constexpr double LocationAccuracyBest = -1.0;
constexpr double LocationAccuracyNearestTenMeters = 10.0;

enum LocationError : int
{
    LocationErrorLocationUnknown = 0,
    LocationErrorDenied = 1,
    LocationErrorRegionMonitoringDenied = 4,
};

struct LocationCoordinate
{
    double latitude = 0.0;
    double longitude = 0.0;
};

// One fix: where, how high, how exact (metres) and when (seconds since 1970).
class Location
{
public:
    Location(LocationCoordinate coordinate, double altitude, double horizontalAccuracy, double timestamp)
        : m_coordinate(coordinate), m_altitude(altitude), m_horizontalAccuracy(horizontalAccuracy),
          m_timestamp(timestamp)
    {
    }

    LocationCoordinate Coordinate() const { return m_coordinate; }
    double Altitude() const { return m_altitude; }
    double HorizontalAccuracy() const { return m_horizontalAccuracy; }
    double Timestamp() const { return m_timestamp; }
    // Negative for a fix taken in the past.
    double TimeIntervalSinceNow() const;

    // The time now, in seconds since 1970.
    static double Now();

private:
    LocationCoordinate m_coordinate;
    double m_altitude;
    double m_horizontalAccuracy;
    double m_timestamp;
};

class CircularRegion
{
public:
    CircularRegion(LocationCoordinate center, double radius, std::string identifier)
        : m_center(center), m_radius(radius), m_identifier(std::move(identifier))
    {
    }

    LocationCoordinate Center() const { return m_center; }
    double Radius() const { return m_radius; }
    const std::string& Identifier() const { return m_identifier; }
    // Within the radius of the centre along the earth's surface.
    bool ContainsCoordinate(LocationCoordinate coordinate) const;

private:
    LocationCoordinate m_center;
    double m_radius;
    std::string m_identifier;
};

class LocationManager;

class ILocationManagerDelegate
{
public:
    virtual ~ILocationManagerDelegate() = default;
    // The newest fix is the last.
    virtual void DidUpdateLocations(LocationManager& manager, const std::vector<Location>& locations) = 0;
    virtual void DidFailWithError(LocationManager& manager, int error) = 0;
    virtual void DidEnterRegion(LocationManager& manager, const CircularRegion& region) = 0;
    virtual void DidExitRegion(LocationManager& manager, const CircularRegion& region) = 0;
    virtual void DidStartMonitoringForRegion(LocationManager& manager, const CircularRegion& region) = 0;
    virtual void MonitoringDidFailForRegion(LocationManager& manager, const CircularRegion& region, int error) = 0;
};

class LocationManager
{
public:
    LocationManager();
    ~LocationManager();
    LocationManager(const LocationManager&) = delete;
    LocationManager& operator=(const LocationManager&) = delete;

    // Not owned; null hears nothing.
    void SetDelegate(ILocationManagerDelegate* delegate) { m_delegate = delegate; }
    ILocationManagerDelegate* Delegate() const { return m_delegate; }
    void SetDesiredAccuracy(double metres) { m_desiredAccuracy = metres; }
    double DesiredAccuracy() const { return m_desiredAccuracy; }

    void StartUpdatingLocation();
    void StopUpdatingLocation();
    bool IsUpdatingLocation() const { return m_updating; }

    // A region of an identifier already monitored replaces it.
    void StartMonitoringForRegion(const CircularRegion& region, double desiredAccuracy);
    void StopMonitoringForRegion(const CircularRegion& region);
    std::vector<CircularRegion> MonitoredRegions() const;

private:
    friend class LocationSandbox;

    struct Monitored
    {
        CircularRegion region;
        // The sandbox's last word on where the device is; a fence starts around it.
        bool inside = true;
    };

    ILocationManagerDelegate* m_delegate = nullptr;
    double m_desiredAccuracy = LocationAccuracyBest;
    bool m_updating = false;
    std::vector<Monitored> m_regions;
    // The sandbox's number for it, never reused in a run: what is posted for it finds it by this.
    uint64_t m_serial = 0;
    int m_framesSinceFix = 0;
};
} // namespace Kits
} // namespace Plinth
