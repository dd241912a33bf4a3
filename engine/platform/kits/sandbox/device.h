#pragma once

// The device as the kits' frameworks describe it.

#include <string>

namespace Plinth
{
namespace Kits
{
class Device
{
public:
    // The system's version text: the sandbox answers' "device" "systemVersion", "7.0" unless set.
    static std::string SystemVersion();

    // The screen in points: the host's view, unless a test set a size; 0 x 0 without either.
    static void GetScreenSize(float& width, float& height);
    // Tests stand in for the host's view; 0 x 0 goes back to it.
    static void SetScreenSizeForTesting(float width, float height);
    // 1 (a tablet) for a 1024 x 768 screen in either orientation, 0 (a phone) otherwise.
    static int UserInterfaceIdiom();
};
} // namespace Kits
} // namespace Plinth
