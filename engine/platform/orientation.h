#pragma once

namespace Plinth
{
// The engine's interface orientation. The platform numbers its orientations differently; the
// orientation functions map between the two.
enum Orientation : int
{
    Orientation_Portrait = 0,
    Orientation_PortraitUpsideDown = 1,
    Orientation_LandscapeLeft = 2,
    Orientation_LandscapeRight = 3,
};

// The platform's interface orientations and the bits of its supported-orientation mask.
namespace PlatformOrientation
{
enum : int
{
    Unknown = 0,
    Portrait = 1,
    PortraitUpsideDown = 2,
    LandscapeRight = 3,
    LandscapeLeft = 4,
};

enum : unsigned int
{
    MaskPortrait = 2,
    MaskPortraitUpsideDown = 4,
    MaskLandscapeRight = 8,
    MaskLandscapeLeft = 16,
    MaskAll = MaskPortrait | MaskPortraitUpsideDown | MaskLandscapeRight | MaskLandscapeLeft,
};
} // namespace PlatformOrientation

// Platform orientation to engine orientation; anything the platform cannot name counts as
// landscape left.
Orientation ToEngineOrientation(int platformOrientation);

// Each asks the orientation query of the application events; with nobody listening, every
// orientation is allowed.
bool IsOrientationSupported(Orientation orientation);
bool AreAnyOrientationsSupported();
unsigned int GetSupportedOrientations();

// Rotations of the view, reported to the application events' listeners.
void SendOrientationWillChange(int to, int from, double duration);
void SendOrientationDidChange(int now, int from);
} // namespace Plinth
