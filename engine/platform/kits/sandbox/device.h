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
};
} // namespace Kits
} // namespace Plinth
