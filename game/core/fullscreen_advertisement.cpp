/*
 * Moves the advertisement pacing on by one step per call, with its whole state kept in the
 * caller's records, and looks up the service that the load and show calls go to.
 */
#include "game/core/fullscreen_advertisement.h"

#include "engine/core/ascii_string.h"
#include "engine/services/service_interfaces.h"
#include "engine/services/service_manager.h"

#include <cstdint>

namespace
{
// Compared with the count before this run: starting from 0, calls one to four only count, the
// fifth finds 4 and loads, the sixth shows.
constexpr int32_t c_runsBeforeAdvertisement = 4;
} // namespace

FullscreenAdvertisementStep StepFullscreenAdvertisement(RunRecords& records,
                                                        Plinth::IAdvertisingServiceAggregate* advertising)
{
    const int32_t before = records.runsSinceAdvertisement;
    // The count stops at INT32_MAX, as a signed overflow would be undefined.
    if (before < INT32_MAX)
        records.runsSinceAdvertisement = before + 1;
    if (before < c_runsBeforeAdvertisement)
        return FullscreenAdvertisementStep::Counted;
    if (records.advertisementLoaded)
    {
        if (advertising != nullptr)
            advertising->ShowFullscreenAd();
        // Replaces the increment above, so the showing run is not counted towards the next
        // advertisement.
        records.runsSinceAdvertisement = 0;
        records.advertisementLoaded = false;
        return FullscreenAdvertisementStep::Shown;
    }
    if (advertising != nullptr)
        advertising->LoadFullscreenAd(Plinth::AsciiString("FULLSCREEN_SPACE"));
    records.advertisementLoaded = true;
    return FullscreenAdvertisementStep::Loaded;
}

Plinth::IAdvertisingServiceAggregate* GameAdvertising()
{
    Plinth::ServiceManager* services = Plinth::ServiceManager::GetInstance();
    return services != nullptr ? services->GetServiceAggregate<Plinth::IAdvertisingService>() : nullptr;
}
