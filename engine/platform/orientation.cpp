/*
 * Translates the platform's orientation numbers into the engine's, and passes orientation queries
 * and rotations to the listeners of the application events. Support is not cached: the mask is
 * rebuilt on each call with one query per orientation.
 */
#include "engine/platform/orientation.h"

#include "engine/core/type_info.h"
#include "engine/platform/app_events.h"

PLINTH_SOURCE_FILE_TYPE_IDS()

namespace Plinth
{
Orientation ToEngineOrientation(int platformOrientation)
{
    switch (platformOrientation)
    {
    case PlatformOrientation::Portrait:
        return Orientation_Portrait;
    case PlatformOrientation::PortraitUpsideDown:
        return Orientation_PortraitUpsideDown;
    case PlatformOrientation::LandscapeRight:
        return Orientation_LandscapeRight;
    // Takes platform landscape left (4) together with Unknown (0) and any other number, so callers
    // get a valid engine value whatever comes in.
    default:
        return Orientation_LandscapeLeft;
    }
}

bool IsOrientationSupported(Orientation orientation)
{
    bool allowed = true;
    AppEvents::GetInstance()->OnIsOrientationSupported.Dispatch(orientation, allowed);
    return allowed;
}

unsigned int GetSupportedOrientations()
{
    // Each bit is added at most once, so the sum equals a bitwise or: both landscapes alone give
    // 16 + 8 = 24, and 0 means every orientation was refused.
    unsigned int mask = 0;
    if (IsOrientationSupported(Orientation_LandscapeLeft))
        mask += PlatformOrientation::MaskLandscapeLeft;
    if (IsOrientationSupported(Orientation_LandscapeRight))
        mask += PlatformOrientation::MaskLandscapeRight;
    if (IsOrientationSupported(Orientation_Portrait))
        mask += PlatformOrientation::MaskPortrait;
    if (IsOrientationSupported(Orientation_PortraitUpsideDown))
        mask += PlatformOrientation::MaskPortraitUpsideDown;
    return mask;
}

bool AreAnyOrientationsSupported()
{
    return GetSupportedOrientations() != 0;
}

void SendOrientationWillChange(int to, int from, double duration)
{
    AppEvents::GetInstance()->OnOrientationWillChange.Dispatch(
        ToEngineOrientation(to), ToEngineOrientation(from), static_cast<float>(duration));
}

void SendOrientationDidChange(int now, int from)
{
    AppEvents::GetInstance()->OnOrientationDidChange.Dispatch(ToEngineOrientation(now),
                                                              ToEngineOrientation(from));
}
} // namespace Plinth
