/*
 * Keeps one replaceable clock function for the process and reads device time through it; processor
 * time bypasses it.
 */
#include "online/client/core/device_clock.h"

#include <ctime>

namespace Aerie
{
namespace
{

int64_t SystemTime(void* /*context*/)
{
    return static_cast<int64_t>(std::time(nullptr));
}

DeviceClockFunction s_clock = &SystemTime;
void* s_clockContext = nullptr;

} // namespace

int64_t GetDeviceTime()
{
    return s_clock(s_clockContext);
}

void SetDeviceClock(DeviceClockFunction function, void* context)
{
    // Function and context change together, and s_clock is never null, so GetDeviceTime can call
    // it unchecked.
    s_clock = function != nullptr ? function : &SystemTime;
    s_clockContext = function != nullptr ? context : nullptr;
}

int64_t GetProcessorClock()
{
    return static_cast<int64_t>(std::clock());
}

} // namespace Aerie
