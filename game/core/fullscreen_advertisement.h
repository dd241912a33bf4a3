#pragma once

#include "game/core/run_records.h"

namespace Plinth
{
class IAdvertisingServiceAggregate;
}

// The full-screen advertisement between runs: every qualifying run counts, and from the fifth on
// one is loaded for "FULLSCREEN_SPACE", then shown at the next, after which the count starts over.
// The pacing is kept without an advertising service; only its two calls need one.
enum class FullscreenAdvertisementStep
{
    Counted,
    Loaded,
    Shown,
};

FullscreenAdvertisementStep StepFullscreenAdvertisement(RunRecords& records,
                                                        Plinth::IAdvertisingServiceAggregate* advertising);

// The game's advertising aggregate, or null while the services have none.
Plinth::IAdvertisingServiceAggregate* GameAdvertising();
