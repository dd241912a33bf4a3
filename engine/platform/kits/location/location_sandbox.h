#pragma once

// The location kit on a machine with no positioning: every manager that updates is handed the
// run's fix (--platform-sandbox, member "location") every few frames, and a monitored region is
// left or entered when that fix lies outside or inside it. "location": "denied" refuses updates
// and monitoring, as a player who said no would. Main thread only.

#include "engine/platform/kits/location/location_manager.h"

#include <json/value.h>

#include <cstdint>
#include <vector>

namespace Plinth
{
namespace Kits
{
struct LocationAnswers
{
    bool denied = false;
    double latitude = 0.0;
    double longitude = 0.0;
    double altitude = 0.0;
    double horizontalAccuracy = 5.0;
    // How long before it is handed out the fix was taken.
    double ageSeconds = 0.0;
    // A fix every this many frames, counted from the start of the updates.
    int fixEveryFrames = 30;
};

// The answers in the member: an object of those keys, or the text "denied"; anything else is
// logged and gives the defaults.
LocationAnswers ReadLocationAnswers(const Json::Value& member);

class LocationSandbox
{
public:
    static LocationSandbox& Get();

    // The run's answers are read at first use unless set here.
    void SetAnswers(const LocationAnswers& answers);
    const LocationAnswers& GetAnswers();
    // Forgets the answers and the frame count, as a new launch would; managers stay. For tests.
    void Reset();

    // The managers alive, oldest first.
    const std::vector<LocationManager*>& Managers() const { return m_managers; }
    // The framework's own calls, made now: for tests that fire them directly.
    void Deliver(LocationManager& manager, const std::vector<Location>& locations);
    void SimulateRegionExit(LocationManager& manager, const CircularRegion& region);
    // The run's fix as it would be handed out now.
    Location CurrentFix();

private:
    friend class LocationManager;

    LocationSandbox() = default;
    void Add(LocationManager* manager);
    void Remove(LocationManager* manager);
    void Changed(LocationManager* manager);
    void PostFailure(LocationManager* manager, bool region, const CircularRegion* fence);
    void PostStartedMonitoring(LocationManager* manager, const CircularRegion& region);
    // Runs once per frame while some manager updates or monitors.
    void Tick();
    void EnsureTicking();
    LocationManager* Find(uint64_t serial) const;
    // Tells the manager of the fix: its updates, then each region it crosses.
    void HandOut(uint64_t serial, const Location& fix);

    bool m_answersSet = false;
    LocationAnswers m_answers;
    std::vector<LocationManager*> m_managers;
    // Reused from frame to frame.
    std::vector<uint64_t> m_due;
    uint64_t m_nextSerial = 1;
    bool m_ticking = false;
    // Raised by Reset, so a tick posted before it does nothing.
    uint64_t m_generation = 0;
};
} // namespace Kits
} // namespace Plinth
