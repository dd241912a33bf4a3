#pragma once

// The other applications the device can open by their URL.

namespace Plinth
{
namespace Kits
{
class Application
{
public:
    // Whether an installed application takes the URL's scheme.
    static bool CanOpenUrl(const char* url);
    // Opens the application that takes it; false when none does.
    static bool OpenUrl(const char* url);
};
} // namespace Kits
} // namespace Plinth
